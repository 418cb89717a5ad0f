#pragma once

#include <cstdlib>

namespace tarvo::test
{
/** Sets a variable of this process's environment, which child processes inherit. */
inline void setEnvironment (const char* name, const char* value)
{
   #if defined (_WIN32)
    ::_putenv_s (name, value);
   #else
    ::setenv (name, value, 1);
   #endif
}

inline void unsetEnvironment (const char* name)
{
   #if defined (_WIN32)
    ::_putenv_s (name, "");
   #else
    ::unsetenv (name);
   #endif
}
} // namespace tarvo::test

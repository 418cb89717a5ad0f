#pragma once

// windows.h as the host tests use it: without its min and max macros. Include it after every
// JUCE header, whose names its other macros clash with.

#if defined(_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#endif

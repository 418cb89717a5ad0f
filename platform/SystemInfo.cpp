/*
 * Reads total memory and the log-in name straight from the system where it can, and falls back to
 * the framework's reports elsewhere.
 */
#include "platform/SystemInfo.h"

#include <iterator>

#if JUCE_WINDOWS
 #include <windows.h>
#elif JUCE_LINUX || JUCE_BSD
 #include <sys/sysinfo.h>
#endif

namespace olvo
{
juce::int64 SystemInfo::totalMemoryMiB()
{
    constexpr juce::uint64 bytesPerMiB = 1024 * 1024;

   #if JUCE_WINDOWS
    MEMORYSTATUSEX status {};
    status.dwLength = sizeof (status);

    if (GlobalMemoryStatusEx (&status) == 0)
        return 0;

    return (juce::int64) (status.ullTotalPhys / bytesPerMiB);
   #elif JUCE_LINUX
    struct sysinfo info {};

    if (sysinfo (&info) != 0)
        return 0;

    // totalram counts units of mem_unit bytes, so both are widened to 64 bits before multiplying:
    // 4194304 units of 4096 bytes gives 16384 MiB.
    return (juce::int64) ((juce::uint64) info.totalram * (juce::uint64) info.mem_unit / bytesPerMiB);
   #else
    return (juce::int64) juce::SystemStats::getMemorySizeInMegabytes();
   #endif
}

juce::String SystemInfo::operatingSystemName()
{
    return juce::SystemStats::getOperatingSystemName();
}

juce::String SystemInfo::userLogonName()
{
   #if JUCE_WINDOWS
    WCHAR name[255] = {};
    DWORD length = (DWORD) std::size (name);

    // On success the length counts the terminating zero.
    if (GetUserNameW (name, &length) == 0 || length == 0)
        return {};

    // Minus one leaves the zero out: a three-letter name reports 4 and keeps three characters.
    return juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (name)),
                         (size_t) (length - 1));
   #else
    return juce::SystemStats::getLogonName();
   #endif
}
} // namespace olvo

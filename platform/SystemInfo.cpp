#include "platform/SystemInfo.h"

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
    return juce::SystemStats::getLogonName();
}
} // namespace olvo

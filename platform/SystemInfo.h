#pragma once

#include <juce_core/juce_core.h>

namespace olvo
{
/** Facts about the running system that the product takes from the operating system directly.
    Every member may be called from any thread. */
class SystemInfo
{
public:
    /** Total physical memory in MiB, rounded down; 0 when the system does not say. */
    static juce::int64 totalMemoryMiB();

    /** The operating system's name as the framework reports it (for example "Linux"). */
    static juce::String operatingSystemName();

    /** The log-in name of the user running the host; empty when the system does not say. */
    static juce::String userLogonName();
};
} // namespace olvo

/*
 * Builds the plain-text diagnostic lines from the processor, the host description and system
 * queries. systemInfoLines() joins one string from each helper in a fixed order. audioLine() and
 * layoutLine() read the processor's rate, block size, latency and buses at the call, and
 * productLine() names the format through pluginFormatName().
 */
#include "services/Diagnostics.h"

#include "platform/SystemInfo.h"
#include "services/ProductInfo.h"

namespace olvo
{
namespace
{
/** The compiler's build date, "Nov 19 2026" (the padding space of single-digit days removed). */
juce::String buildDate()
{
    // __DATE__ pads a single-digit day with a second space; replacing double spaces leaves one.
    return juce::String (__DATE__).replace ("  ", " ");
}

/** 48000 rather than 48000.0; fractional rates keep their fraction. */
juce::String rateText (double sampleRate)
{
    // Whole rates go through int64, so 44100.0 prints as 44100; 22050.5 goes through the double
    // constructor and keeps its fraction.
    if (sampleRate == std::floor (sampleRate))
        return juce::String ((juce::int64) sampleRate);

    return juce::String (sampleRate);
}

int mainBusChannels (const juce::AudioProcessor& processor, bool isInput)
{
    // Bus 0 is the main bus; a processor without one reports 0 channels.
    if (auto* bus = processor.getBus (isInput, 0))
        return bus->getNumberOfChannels();

    return 0;
}

bool hasSidechain (const juce::AudioProcessor& processor)
{
    // Input bus 1 reads as a sidechain only when it exists and has channels, so a disabled bus
    // reads as off.
    auto* bus = processor.getBus (true, 1);
    return bus != nullptr && bus->getNumberOfChannels() > 0;
}

juce::String productLine (const juce::AudioProcessor& processor)
{
    return juce::String (productCode) + " " + productVersion + " (build " + juce::String (buildNumber) + ", "
         + pluginFormatName (processor) + ", 64-bit, built " + buildDate() + ")";
}

juce::String cpuLine()
{
    // Adds 1 MiB before dividing, so 16383 MiB shows as 16.0 GB.
    const auto memoryGb = (double) (SystemInfo::totalMemoryMiB() + 1) / 1024.0;

    return "CPU: " + juce::SystemStats::getCpuModel().trim() + ", "
         + juce::String (juce::SystemStats::getNumPhysicalCpus()) + " cores / "
         + juce::String (juce::SystemStats::getNumCpus()) + " threads"
         + (juce::SystemStats::hasAVX2() ? ", AVX2" : "")
         + "; RAM " + juce::String (memoryGb, 1) + " GB";
}

juce::String audioLine (const juce::AudioProcessor& processor)
{
    const auto rate = processor.getSampleRate();
    const auto latency = processor.getLatencySamples();

    // Before the host prepares the processor the rate is 0, so the text says "not playing" and the
    // milliseconds are skipped, which also avoids dividing by zero.
    auto line = juce::String ("Audio: ") + (rate > 0.0 ? rateText (rate) + " Hz" : juce::String ("not playing"))
              + ", buffer " + juce::String (processor.getBlockSize())
              + ", latency " + juce::String (latency) + " samples";

    // For example, 512 samples at 48000 Hz gives 10.67 ms.
    if (rate > 0.0)
        line << " (" << juce::String ((double) latency * 1000.0 / rate, 2) << " ms)";

    if (processor.isNonRealtime())
        line << ", offline render";

    return line;
}

juce::String layoutLine (const juce::AudioProcessor& processor)
{
    return "Layout: " + juce::String (mainBusChannels (processor, true)) + " in / "
         + juce::String (mainBusChannels (processor, false)) + " out, sidechain "
         + (hasSidechain (processor) ? "on" : "off");
}
} // namespace

juce::StringArray systemInfoLines (const juce::AudioProcessor& processor)
{
    // The OS line always appends "64-bit", as productLine does, instead of asking the system.
    return { productLine (processor),
             "Host: " + juce::String (juce::PluginHostType().getHostDescription()),
             "OS: " + SystemInfo::operatingSystemName() + " 64-bit",
             cpuLine(),
             audioLine (processor),
             layoutLine (processor) };
}

juce::String pluginFormatName (const juce::AudioProcessor& processor)
{
    // Any processor whose wrapper type is undefined is named CLAP, whatever actually loaded it.
    if (processor.wrapperType == juce::AudioProcessor::wrapperType_Undefined)
        return "CLAP";

    return juce::AudioProcessor::getWrapperTypeDescription (processor.wrapperType);
}
} // namespace olvo

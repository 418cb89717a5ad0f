/*
 * Checks the diagnostic text a processor reports: the format name, the six system-info lines, and
 * how the audio and layout lines follow sample rate, buffer size, latency, offline rendering and
 * buses. Each test builds its processor through processorFor inside a fresh ScopedTestFolders. It
 * then compares systemInfoLines with text assembled from the same JUCE system queries.
 * Platform-specific tests check that SystemInfo's memory, operating system and log-in name agree
 * with the kernel's figure on Linux or with the framework's figures on Windows.
 */
#include "core/Processor.h"
#include "core/SettingsTestSupport.h"
#include "platform/SystemInfo.h"
#include "services/Diagnostics.h"

#include <gtest/gtest.h>

#include <cstring>

#include <regex>

using namespace olvo;

namespace
{
/** Makes the next processor as the given plug-in wrapper would. */
std::unique_ptr<TarvoProcessor> processorFor (juce::AudioProcessor::WrapperType type)
{
    // The AudioProcessor constructor reads the wrapper type, so it must be set before make_unique.
    // Resetting it to undefined afterwards keeps later processors in the same test binary from
    // inheriting it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto processor = std::make_unique<TarvoProcessor>();
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return processor;
}

// Each test gets its own settings folders, which are removed when the fixture is destroyed.
class Diagnostics : public ::testing::Test
{
protected:
    tarvo::test::ScopedTestFolders folders;
};
} // namespace

TEST_F (Diagnostics, FirstLineNamesTheFormatOfEachDeliverable)
{
    // The undefined wrapper type stands for the CLAP build here: pluginFormatName is expected to
    // map it to that name, and VST3 to its own.
    const std::pair<juce::AudioProcessor::WrapperType, const char*> formats[] = {
        { juce::AudioProcessor::wrapperType_VST3, "VST3" },
        { juce::AudioProcessor::wrapperType_Undefined, "CLAP" },
    };

    for (const auto& [type, name] : formats)
    {
        const auto processor = processorFor (type);
        EXPECT_EQ (pluginFormatName (*processor), name);

        const auto line = systemInfoLines (*processor)[0].toStdString();
        // The first line must give the product, the version, build 0, the format and 64-bit, then
        // a build date made of a three-letter month, a day of one or two digits and a four-digit
        // year.
        EXPECT_TRUE (std::regex_match (line, std::regex (std::string (R"(TARVO-QUELM 1\.0\.4 \(build 0, )") + name
                                                         + R"(, 64-bit, built [A-Z][a-z]{2} \d{1,2} \d{4}\))")))
            << line;
    }
}

TEST_F (Diagnostics, SixLinesDescribeHostSystemAndProcessing)
{
    const auto processor = processorFor (juce::AudioProcessor::wrapperType_VST3);
    // At 48000 Hz, a latency of 96 samples is 96 / 48000 = 2 ms, which is the "(2.00 ms)" expected
    // in lines[4].
    processor->setRateAndBufferSizeDetails (48000.0, 512);
    processor->setLatencySamples (96);

    const auto lines = systemInfoLines (*processor);
    ASSERT_EQ (lines.size(), 6);

    EXPECT_EQ (lines[1], "Host: " + juce::String (juce::PluginHostType().getHostDescription()));
    EXPECT_EQ (lines[2], "OS: " + juce::SystemStats::getOperatingSystemName() + " 64-bit");

    // Memory is expected as totalMemoryMiB plus one, converted to GiB with one decimal. For
    // example, 16383 MiB gives (16383 + 1) / 1024 = 16.0 GB.
    const auto gigabytes = (double) (SystemInfo::totalMemoryMiB() + 1) / 1024.0;
    EXPECT_EQ (lines[3], "CPU: " + juce::SystemStats::getCpuModel().trim() + ", "
                             + juce::String (juce::SystemStats::getNumPhysicalCpus()) + " cores / "
                             + juce::String (juce::SystemStats::getNumCpus()) + " threads"
                             + (juce::SystemStats::hasAVX2() ? ", AVX2" : "")
                             + "; RAM " + juce::String (gigabytes, 1) + " GB");

    EXPECT_EQ (lines[4], "Audio: 48000 Hz, buffer 512, latency 96 samples (2.00 ms)");
    // A processor left at its default layout reports stereo in and out with no active sidechain.
    EXPECT_EQ (lines[5], "Layout: 2 in / 2 out, sidechain off");
}

TEST_F (Diagnostics, AudioLineStates)
{
    const auto processor = processorFor (juce::AudioProcessor::wrapperType_VST3);
    processor->setLatencySamples (3);

    // At 44100 Hz, 3 samples is 0.068 ms, printed with two decimals as 0.07. At 96000 Hz the same
    // latency is 0.031 ms, printed as 0.03.
    processor->setRateAndBufferSizeDetails (44100.0, 64);
    EXPECT_EQ (systemInfoLines (*processor)[4], "Audio: 44100 Hz, buffer 64, latency 3 samples (0.07 ms)");

    // A zero sample rate counts as not playing: the line drops both the rate and the latency in
    // milliseconds, since no duration can be derived from it.
    processor->setRateAndBufferSizeDetails (0.0, 256);
    EXPECT_EQ (systemInfoLines (*processor)[4], "Audio: not playing, buffer 256, latency 3 samples");

    processor->setRateAndBufferSizeDetails (96000.0, 1024);
    // Non-realtime processing appends "offline render" after the latency figure.
    processor->setNonRealtime (true);
    EXPECT_EQ (systemInfoLines (*processor)[4], "Audio: 96000 Hz, buffer 1024, latency 3 samples (0.03 ms), offline render");
}

TEST_F (Diagnostics, LayoutLineFollowsTheBuses)
{
    const auto processor = processorFor (juce::AudioProcessor::wrapperType_VST3);
    // The layout must be accepted before the line is checked; the channel counts then come from
    // the active buses rather than a fixed stereo pair.
    ASSERT_TRUE (processor->setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    EXPECT_EQ (systemInfoLines (*processor)[5], "Layout: 1 in / 1 out, sidechain off");
}

#if JUCE_LINUX
TEST (SystemInfoTest, MemoryMatchesTheKernelsFigure)
{
    juce::int64 kilobytes = 0;

    // /proc/meminfo gives MemTotal in kB, and integer division by 1024 floors it to whole MiB. For
    // example, 16384000 kB gives 16000 MiB.
    for (auto& line : juce::StringArray::fromLines (juce::File ("/proc/meminfo").loadFileAsString()))
        if (line.startsWith ("MemTotal:"))
            kilobytes = line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();

    ASSERT_GT (kilobytes, 0);
    EXPECT_EQ (SystemInfo::totalMemoryMiB(), kilobytes / 1024);
    EXPECT_EQ (SystemInfo::operatingSystemName(), "Linux");
    EXPECT_EQ (SystemInfo::userLogonName(), juce::SystemStats::getLogonName());
}
#elif JUCE_WINDOWS
TEST (SystemInfoTest, MemoryAndUserComeFromWindows)
{
    // The framework rounds the same figure up by one MiB.
    EXPECT_GT (SystemInfo::totalMemoryMiB(), 0);
    EXPECT_EQ (SystemInfo::totalMemoryMiB() + 1, (juce::int64) juce::SystemStats::getMemorySizeInMegabytes());
    EXPECT_TRUE (SystemInfo::operatingSystemName().startsWith ("Windows"));

    // The log-in name, whole: no terminating zero or padding from the 255-character buffer.
    const auto user = SystemInfo::userLogonName();
    EXPECT_FALSE (user.isEmpty());
    // The USERNAME environment variable gives an independent source for the same name.
    EXPECT_EQ (user, juce::SystemStats::getEnvironmentVariable ("USERNAME", {}));
    EXPECT_EQ (user.length(), (int) std::strlen (user.toRawUTF8()));
}
#endif

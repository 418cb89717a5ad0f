// A session under load, as a host runs it: 32 instances of the built VST3 in one process, each
// processing on its own audio thread at the pace of real time with host automation, several of
// them with their windows open on the message thread meanwhile.

#include "core/ParameterLayout.h"
#include "core/SettingsStore.h"
#include "support/HostedVst3.h"
#include "support/PrivateHome.h"
#include "support/QuietHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "ClapTestHost.h"
#include "Vst3Frame.h"

using namespace tarvo::test;

namespace
{
constexpr int instanceCount = 32;
constexpr int editorCount = 4;
constexpr double rate = 48000.0;
constexpr int blockSize = 256;
constexpr auto runTime = std::chrono::milliseconds (3000);
// One pass through the noise each instance plays, however slowly a loaded machine renders it.
constexpr int leastBlocks = 16;
constexpr float inputPeak = 0.7f;

// The loudest the plug-in can be asked to be: the input at the largest make-up (+22 dB), with
// the same again as headroom for the character stage and the oversampling filters' overshoot.
const float outputBound = inputPeak * juce::Decibels::decibelsToGain (22.0f) * 2.0f;

// Every parameter but bypass and oversampling; the oversampling factor is set per instance.
constexpr int automatedParameters = tarvo::numParameters - 2;
constexpr int oversamplingIndex = tarvo::numParameters - 1;

/** Host automation: for parameter index p at block b, a normalised value that moves every block
    and differs between parameters. */
float automationValue (int parameterIndex, int block)
{
    const auto v = 0.37 * parameterIndex + 0.013 * block;
    return (float) (v - std::floor (v));
}

/** One hosted instance and what its audio thread saw. */
struct Instance
{
    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::atomic<int> blocks { 0 };
    std::atomic<int> badSamples { 0 };
    std::atomic<float> peak { 0.0f };
    std::atomic<bool> finished { false };
};

/** Processes blocks of noise at the pace of real time until runTime has passed and at least
    leastBlocks are done, automating two parameters per block as a host's automation lanes do
    from its audio thread. */
void runAudio (Instance& instance, int seed)
{
    auto& plugin = *instance.plugin;
    const auto input = noise (2, leastBlocks * blockSize, inputPeak, seed);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    const auto start = std::chrono::steady_clock::now();
    const auto blockTime = std::chrono::duration<double> (blockSize / rate);

    for (int block = 0; std::chrono::steady_clock::now() - start < runTime || block < leastBlocks; ++block)
    {
        for (int n = 0; n < 2; ++n)
        {
            const auto p = (2 * block + n + seed) % automatedParameters;
            plugin.getParameters()[p]->setValue (automationValue (p, block));
        }

        for (int c = 0; c < 2; ++c)
            buffer.copyFrom (c, 0, input, c, (block % leastBlocks) * blockSize, blockSize);
        plugin.processBlock (buffer, midi);

        float peak = instance.peak;
        for (int c = 0; c < 2; ++c)
            for (int i = 0; i < blockSize; ++i)
            {
                const auto s = buffer.getSample (c, i);
                if (! std::isfinite (s))
                    ++instance.badSamples;
                else
                    peak = std::max (peak, std::abs (s));
            }
        instance.peak = peak;
        ++instance.blocks;

        std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime * (block + 1)));
    }
    instance.finished = true;
}

bool allFinished (const std::vector<Instance>& instances)
{
    return std::all_of (instances.begin(), instances.end(), [] (const Instance& i) { return i.finished.load(); });
}

/** One more block after the run: finite output and a name. */
bool answers (juce::AudioPluginInstance& plugin)
{
    auto buffer = noise (2, blockSize, inputPeak, 99);
    juce::MidiBuffer midi;
    plugin.processBlock (buffer, midi);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < blockSize; ++i)
            if (! std::isfinite (buffer.getSample (c, i)))
                return false;
    return plugin.getName() == "TARVO Quelm";
}
} // namespace

TEST (Load, ThirtyTwoInstancesProcessAtOnceWhileWindowsAreOpen)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    std::vector<Instance> instances (instanceCount);
    for (int i = 0; i < instanceCount; ++i)
    {
        auto& plugin = instances[(size_t) i].plugin;
        plugin = loadBuiltVst3 (rate, blockSize);
        ASSERT_NE (plugin, nullptr) << i;
        // 1x, 2x and 4x oversampling across the session.
        plugin->getParameters()[oversamplingIndex]->setValueNotifyingHost ((float) (i % 3) * 0.5f);
        plugin->setPlayConfigDetails (2, 2, rate, blockSize);
        plugin->prepareToPlay (rate, blockSize);
    }

    std::vector<std::thread> audio;
    for (int i = 0; i < instanceCount; ++i)
        audio.emplace_back (runAudio, std::ref (instances[(size_t) i]), i + 1);

    // The windows open and close on the message thread while every instance processes.
    {
        std::vector<std::unique_ptr<Vst3Frame>> frames;
        std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;
        for (int e = 0; e < editorCount; ++e)
        {
            frames.push_back (std::make_unique<Vst3Frame>());
            editors.emplace_back (instances[(size_t) e * instanceCount / editorCount].plugin->createEditorIfNeeded());
            ASSERT_NE (editors.back(), nullptr) << e;
            EXPECT_TRUE (frames.back()->embed (*editors.back())) << e;
        }

        // The message loop keeps turning (timers, repaints, the hosts' parameter dispatch) until
        // every audio thread has ended; a thread that hangs fails here, not in the join below.
        const auto deadline = std::chrono::steady_clock::now() + runTime + std::chrono::milliseconds (waitLimitMs);
        while (! allFinished (instances) && std::chrono::steady_clock::now() < deadline)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        ASSERT_TRUE (allFinished (instances)) << "an audio thread did not end";

        for (int e = 0; e < editorCount; ++e)
            EXPECT_NE (frames[(size_t) e]->pluginWindow(), WindowId {}) << "window " << e << " no longer shows";
        editors.clear();
        for (auto& frame : frames)
            EXPECT_TRUE (pumpUntil ([&] { return frame->isEmpty(); }));
    }
    for (auto& thread : audio)
        thread.join();

    for (int i = 0; i < instanceCount; ++i)
    {
        SCOPED_TRACE (i);
        auto& instance = instances[(size_t) i];
        auto& plugin = *instance.plugin;
        EXPECT_GE (instance.blocks, leastBlocks);
        EXPECT_EQ (instance.badSamples, 0);
        EXPECT_LE (instance.peak, outputBound);
        EXPECT_TRUE (answers (plugin));

        // The state after all that automation comes back as it was saved.
        const auto saved = vst3ComponentState (plugin);
        ASSERT_FALSE (saved.isEmpty());
        plugin.getParameters()[0]->setValueNotifyingHost (plugin.getParameters()[0]->getValue() < 0.5f ? 0.9f : 0.1f);
        ASSERT_NE (vst3ComponentState (plugin), saved);
        setVst3ComponentState (plugin, saved);
        EXPECT_EQ (vst3ComponentState (plugin), saved);

        plugin.releaseResources();
    }
}

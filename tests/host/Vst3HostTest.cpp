/*
 * Loads the built VST3 module through JUCE's VST3 host format and checks it against an in-process
 * TarvoProcessor. The checks cover the module's description, its parameter list, audio and latency
 * at the same settings, a latency change sent from an audio thread, and damaged saved states. Each
 * test loads its own plug-in instance, so no state carries over between tests. Within a test,
 * parameters are set before prepareToPlay so that the latency read when prepare returns reflects
 * them, and listeners are added before the call whose notifications they count.
 */
#include "core/Processor.h"
#include "support/HostedVst3.h"
#include "support/HostileStates.h"
#include "support/ProcessorHarness.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include "support/LatencyCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace tarvo::test;

// findAllTypesForFile reads the identity that the module reports to a scanning host, without
// running the plug-in's audio.
TEST (Vst3Host, DescriptionMatchesThePluginIdentity)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtVst3Module());
    // On failure the build path is printed, so a module missing at that path shows in the log
    // rather than as a size mismatch.
    ASSERT_EQ (types.size(), 1) << TARVO_VST3_PATH;
    const auto& d = *types[0];
    EXPECT_EQ (d.name, "TARVO Quelm");
    EXPECT_EQ (d.manufacturerName, "Olvo DSP");
    EXPECT_EQ (d.version, "1.0.4");
    EXPECT_EQ (d.category, "Fx|Dynamics");
    EXPECT_FALSE (d.isInstrument);
    EXPECT_EQ (d.numInputChannels, 2);
    EXPECT_EQ (d.numOutputChannels, 2);
}

TEST (Vst3Host, ParametersAsTheHostSeesThem)
{
    auto plugin = loadBuiltVst3 (48000.0, 256);
    ASSERT_NE (plugin, nullptr);

    TarvoProcessor reference;
    const auto& expected = reference.getParameters();
    const auto& hosted = plugin->getParameters();
    // The VST3 wrapper offers the preset list to the host through one extra program parameter.
    ASSERT_EQ (hosted.size(), 15);
    // 100 is the longest name the host is allowed to return, which leaves room for the full name.
    EXPECT_EQ (hosted[14]->getName (100), "Program");
    // Compares by index, so the hosted order of the first 14 parameters must be the processor's
    // own order.
    for (int i = 0; i < 14; ++i)
    {
        auto* r = dynamic_cast<juce::RangedAudioParameter*> (expected[i]);
        // The parameter found by id must be the same object as the one at this index, so the id
        // lookup and the index order agree.
        EXPECT_EQ (hostedParameter (*plugin, r->getParameterID()), hosted[i]);
        EXPECT_EQ (hosted[i]->getName (100), r->getName (100));
        // Defaults are compared as normalised 0..1 values, with a tolerance for float rounding on
        // the host side.
        EXPECT_NEAR (hosted[i]->getDefaultValue(), r->getDefaultValue(), 1e-6f) << r->getParameterID();
        EXPECT_EQ (hosted[i]->getCurrentValueAsText(), r->getCurrentValueAsText()) << r->getParameterID();
        EXPECT_EQ (hosted[i]->getNumSteps(), r->getNumSteps()) << r->getParameterID();
    }
    // The wrapper's bypass parameter must be the plug-in's own "bypass" parameter, not one the
    // host adds.
    EXPECT_EQ (plugin->getBypassParameter(), hostedParameter (*plugin, "bypass"));
}

TEST (Vst3Host, AudioAndLatencyMatchTheInProcessProcessor)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    auto plugin = loadBuiltVst3 (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    TarvoProcessor reference;

    struct Setting { const char* id; float plain; };
    // Plain values are used for these settings; the next test sets oversampling to this same plain
    // 2 on its reference processor and calls that processor at4x.
    const Setting settings[] = { { "threshold", -28.0f }, { "ratio", 3.0f }, { "attack", 1.0f }, { "release", 2.0f },
                                 { "character", 3.0f },   { "drive", 6.0f }, { "oversampling", 2.0f } };
    for (const auto& s : settings)
    {
        auto* ranged = reference.parameters.getParameter (s.id);
        auto* hosted = hostedParameter (*plugin, s.id);
        ASSERT_NE (hosted, nullptr) << s.id;
        // The plain value is normalised with the reference's own range, so both sides receive the
        // same setting.
        hosted->setValueNotifyingHost (ranged->convertTo0to1 (s.plain));
        setPlain (reference, s.id, s.plain);
        // Equal display text shows that the hosted plug-in decoded the normalised value to the
        // same plain value.
        EXPECT_EQ (hosted->getCurrentValueAsText(), ranged->getCurrentValueAsText()) << s.id;
    }

    reference.prepareToPlay (rate, blockSize);
    tarvo::test::LatencyCounter host;
    // The listener is added before prepareToPlay, so the latency change made during preparation is
    // counted.
    plugin->addListener (&host);
    plugin->setPlayConfigDetails (2, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);

    // The host reads the latency as its preparing call returns. JUCE's host takes in a component
    // restart at once only on its message thread (from any other it posts one to itself), so the
    // new latency is already there only if the plug-in told it within the call, on its thread.
    EXPECT_EQ (plugin->getLatencySamples(), reference.getLatencySamples());
    EXPECT_GT (plugin->getLatencySamples(), 0);
    // Exactly one change: the plug-in reports its latency once during preparation and not again
    // after it.
    EXPECT_EQ (host.latencyChanges, 1);
    EXPECT_EQ (host.callsOffMessageThread, 0);
    plugin->removeListener (&host);

    // Half a second of noise, 24000 samples per channel, with a different seed per channel so a
    // channel swap would show; both sides get the same input.
    const auto input = stereoOf (noise ((int) rate / 2, 0.6f, 21), noise ((int) rate / 2, 0.6f, 22));
    const auto hostedOut = runBlocks (*plugin, input, blockSize);
    const auto referenceOut = runBlocks (reference, input, blockSize);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_NEAR (hostedOut.getSample (c, i), referenceOut.getSample (c, i), 1e-6f) << c << ":" << i;
    plugin->releaseResources();
}

TEST (Vst3Host, OversamplingChangeMidStreamReachesTheHostOnItsMessageThread)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 256;
    auto plugin = loadBuiltVst3 (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    TarvoProcessor at4x;
    // The reference is prepared at the target oversampling and only supplies the latency the
    // hosted plug-in should end up with.
    setPlain (at4x, "oversampling", 2.0f);
    at4x.prepareToPlay (rate, blockSize);

    tarvo::test::LatencyCounter listener;

    plugin->setPlayConfigDetails (2, 2, rate, blockSize);
    plugin->prepareToPlay (rate, blockSize);
    const auto latency2x = plugin->getLatencySamples();
    // The test cannot see a change unless the default latency differs from the target latency.
    ASSERT_NE (latency2x, at4x.getLatencySamples());
    // The listener is added after prepare, so only changes caused by the parameter are counted.
    plugin->addListener (&listener);

    auto* oversampling = hostedParameter (*plugin, "oversampling");
    ASSERT_NE (oversampling, nullptr);
    // Normalised 1.0 is the top of the range; the check below expects it to give the same latency
    // as the plain value 2 on the reference.
    oversampling->setValueNotifyingHost (1.0f);
    // Blocks run on a separate thread, so the latency change begins off the message thread; the
    // join makes the whole stream finish before the message loop runs.
    std::thread audio ([&plugin]
    {
        const auto input = stereoOf (noise (4096, 0.5f, 23), noise (4096, 0.5f, 24));
        runBlocks (*plugin, input, blockSize);
    });
    audio.join();

    // Runs the message loop for up to 100 turns of 50 ms (5 s in all), so that a restart posted to
    // the message thread is delivered; it stops as soon as the latency matches.
    for (int turn = 0; turn < 100 && plugin->getLatencySamples() != at4x.getLatencySamples(); ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (plugin->getLatencySamples(), at4x.getLatencySamples());
    EXPECT_GE (listener.latencyChanges, 1);
    // Every listener call, including those caused from the audio thread, must have arrived on the
    // message thread.
    EXPECT_EQ (listener.callsOffMessageThread, 0);
    plugin->removeListener (&listener);
    plugin->releaseResources();
}

TEST (Vst3Host, DamagedStatesFromAProjectLeaveThePluginAsItWas)
{
    auto plugin = loadBuiltVst3();
    ASSERT_NE (plugin, nullptr);
    // Moves threshold off its default, so the reference state differs from a fresh instance's
    // state and a reset to defaults would be noticed.
    hostedParameter (*plugin, "threshold")->setValueNotifyingHost (0.3f);
    const auto before = vst3ComponentState (*plugin);
    ASSERT_FALSE (before.isEmpty());

    const std::pair<const char*, juce::MemoryBlock> states[] = {
        { "nested 40000 deep", HostileStates::nested (40000) },
        { "trailer claiming more private data than there is",
          HostileStates::vst3TrailerClaimingTooMuch (HostileStates::claimWithinTheAddressSpace) },
        { "unfinished entity, not utf-8", HostileStates::unfinishedEntity() },
    };

    // The wrapper passes the plug-in a size of about 2 GiB for the 30 bytes of the second state.
    ASSERT_GT (HostileStates::sizeTheVst3WrapperPasses (states[1].second), 1 << 30);

    // The reference state is never refreshed, so after every damaged state the plug-in must still
    // save exactly its first state, byte for byte.
    for (const auto& [name, state] : states)
    {
        setVst3ComponentState (*plugin, state);
        EXPECT_EQ (vst3ComponentState (*plugin), before) << name;
    }
}

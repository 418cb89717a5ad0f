/*
 * Drives the plug-in through its CLAP entry point the way a host would, with ClapTestHost creating
 * the instance from the factory, querying its extensions, sending parameter events, and activating
 * and processing it. The audio tests run one input through the CLAP instance and through an
 * in-process TarvoProcessor given the same settings. firstDifference must return -1 for these,
 * meaning every sample is equal. Settings are applied before activation, so both sides prepare
 * with the same oversampling. Other tests check ports, parameter info and text against the
 * processor's own parameters, and latency and restart requests across threads. The rest cover
 * lifecycle calls made out of order.
 */
#include "ClapTestHost.h"

#include "core/Processor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <thread>

using namespace tarvo::test;

namespace
{
// Looks the id up in the reference processor's parameter tree, so tests can compare the CLAP view
// with the parameter's range, default and text. A missing id is reported as a test failure
// carrying the id.
juce::RangedAudioParameter& referenceParameter (TarvoProcessor& processor, const juce::String& id)
{
    auto* parameter = processor.parameters.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}

// Walks the descriptor's null-terminated feature list in order; a null list gives an empty vector.
std::vector<std::string> featuresOf (const clap_plugin_descriptor_t& descriptor)
{
    std::vector<std::string> features;
    for (auto** f = descriptor.features; f != nullptr && *f != nullptr; ++f)
        features.emplace_back (*f);
    return features;
}
} // namespace

// The factory must offer exactly one descriptor, at index 0. Index 1, an unknown factory id, an
// unknown plug-in id and an unknown extension all give null.
TEST (ClapPlugin, FactoryOffersOnePluginWithItsIdentity)
{
    auto* factory = clapFactory();
    ASSERT_NE (factory, nullptr);
    ASSERT_EQ (factory->get_plugin_count (factory), 1u);
    EXPECT_EQ (factory->get_plugin_descriptor (factory, 1), nullptr);
    EXPECT_EQ (clapEntry()->get_factory ("clap.no-such-factory"), nullptr);

    const auto& d = *factory->get_plugin_descriptor (factory, 0);
    EXPECT_TRUE (clap_version_is_compatible (d.clap_version));
    EXPECT_STREQ (d.id, "com.olvodsp.tarvoquelm");
    EXPECT_STREQ (d.name, "TARVO Quelm");
    EXPECT_STREQ (d.vendor, "Olvo DSP");
    EXPECT_STREQ (d.version, "1.0.4");
    // Compared as a vector, so the order of the features matters as well as their set.
    EXPECT_EQ (featuresOf (d), (std::vector<std::string> { "audio-effect", "compressor", "stereo", "mono" }));

    ClapTestHost host;
    EXPECT_EQ (factory->create_plugin (factory, host.host(), "com.olvodsp.other"), nullptr);
    ASSERT_TRUE (host.createPlugin());
    // The created instance must point at the very descriptor the factory handed out, not a copy.
    EXPECT_EQ (host.plugin->desc, &d);
    EXPECT_EQ (host.extension<void> ("clap.no-such-extension"), nullptr);
}

TEST (ClapPlugin, OneMainPortEachWayAndAStereoAndAMonoConfiguration)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* ports = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    auto* configs = host.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    ASSERT_NE (ports, nullptr);
    ASSERT_NE (configs, nullptr);

    // Checks both directions for the given channel count and port type. Index 0 is read again
    // after the refused index 1, so the field checks do not depend on what the refused call left
    // in info.
    auto expectPorts = [&] (uint32_t channels, const char* type)
    {
        for (bool isInput : { true, false })
        {
            ASSERT_EQ (ports->count (host.plugin, isInput), 1u);
            clap_audio_port_info_t info {};
            ASSERT_TRUE (ports->get (host.plugin, 0, isInput, &info));
            EXPECT_FALSE (ports->get (host.plugin, 1, isInput, &info));
            ASSERT_TRUE (ports->get (host.plugin, 0, isInput, &info));
            EXPECT_EQ (info.id, 0u);
            EXPECT_STREQ (info.name, isInput ? "Input" : "Output");
            EXPECT_EQ (info.flags & CLAP_AUDIO_PORT_IS_MAIN, (uint32_t) CLAP_AUDIO_PORT_IS_MAIN);
            EXPECT_EQ (info.channel_count, channels);
            EXPECT_STREQ (info.port_type, type);
            EXPECT_EQ (info.in_place_pair, 0u);
        }
    };
    expectPorts (2, CLAP_PORT_STEREO);

    // Index 0 is the stereo configuration and index 1 the mono one; index 2 is refused.
    ASSERT_EQ (configs->count (host.plugin), 2u);
    clap_audio_ports_config_t stereo {}, mono {};
    ASSERT_TRUE (configs->get (host.plugin, 0, &stereo));
    ASSERT_TRUE (configs->get (host.plugin, 1, &mono));
    EXPECT_FALSE (configs->get (host.plugin, 2, &mono));
    // Re-read so mono's fields are those of a successful get, not whatever the refused call for
    // index 2 left behind.
    ASSERT_TRUE (configs->get (host.plugin, 1, &mono));
    for (const auto* c : { &stereo, &mono })
    {
        EXPECT_EQ (c->input_port_count, 1u);
        EXPECT_EQ (c->output_port_count, 1u);
        EXPECT_TRUE (c->has_main_input);
        EXPECT_TRUE (c->has_main_output);
    }
    EXPECT_EQ (stereo.main_input_channel_count, 2u);
    EXPECT_EQ (stereo.main_output_channel_count, 2u);
    EXPECT_STREQ (stereo.main_output_port_type, CLAP_PORT_STEREO);
    EXPECT_EQ (mono.main_input_channel_count, 1u);
    EXPECT_EQ (mono.main_output_channel_count, 1u);
    EXPECT_STREQ (mono.main_input_port_type, CLAP_PORT_MONO);
    // The two ids must differ, since select picks a configuration by id, not by index.
    EXPECT_NE (stereo.id, mono.id);

    // Selecting mono changes what the audio-ports extension reports; an unknown id such as 77 is
    // refused.
    ASSERT_TRUE (configs->select (host.plugin, mono.id));
    expectPorts (1, CLAP_PORT_MONO);
    EXPECT_FALSE (configs->select (host.plugin, 77));

    // Ports stay as they are while active.
    ASSERT_TRUE (host.activate (48000.0, 256));
    // While active, select is refused and the ports keep their mono shape; after deactivation the
    // stereo selection succeeds.
    EXPECT_FALSE (configs->select (host.plugin, stereo.id));
    expectPorts (1, CLAP_PORT_MONO);
    host.deactivate();
    ASSERT_TRUE (configs->select (host.plugin, stereo.id));
    expectPorts (2, CLAP_PORT_STEREO);
}

// Parameter info at index i must describe tarvo::parameterIds()[i], with the CLAP id given by
// clapIdOf. Each id must be unique and valid.
TEST (ClapPlugin, EveryParameterInfoMatchesTheProcessor)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* params = host.params();
    ASSERT_NE (params, nullptr);

    TarvoProcessor reference;
    const auto& ids = tarvo::parameterIds();
    ASSERT_EQ (params->count (host.plugin), (uint32_t) ids.size());

    std::set<clap_id> seen;
    for (uint32_t i = 0; i < params->count (host.plugin); ++i)
    {
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (host.plugin, i, &info));
        const juce::String id (ids[i]);
        auto& expected = referenceParameter (reference, id);

        EXPECT_EQ (info.id, clapIdOf (id)) << id;
        EXPECT_TRUE (seen.insert (info.id).second) << id;
        EXPECT_NE (info.id, CLAP_INVALID_ID);
        // The name is compared with the parameter's name cut to at most 100 characters.
        EXPECT_EQ (juce::String::fromUTF8 (info.name), expected.getName (100)) << id;
        EXPECT_STREQ (info.module, "");
        // CLAP ranges are in plain units, so they match the normalisable range's ends, and the
        // default is the normalised default converted to plain.
        EXPECT_DOUBLE_EQ (info.min_value, expected.getNormalisableRange().start) << id;
        EXPECT_DOUBLE_EQ (info.max_value, expected.getNormalisableRange().end) << id;
        EXPECT_NEAR (info.default_value, expected.convertFrom0to1 (expected.getDefaultValue()), 1e-5) << id;
        // A freshly created instance must sit at each parameter's default.
        EXPECT_NEAR (host.value (id), info.default_value, 1e-5) << id;

        // Only choice and bool parameters are stepped, only "bypass" carries the bypass flag, and
        // every parameter is automatable but none is hidden, read-only or modulatable.
        const bool stepped = dynamic_cast<juce::AudioParameterChoice*> (&expected) != nullptr
                             || dynamic_cast<juce::AudioParameterBool*> (&expected) != nullptr;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_STEPPED) != 0, stepped) << id;
        EXPECT_EQ ((info.flags & CLAP_PARAM_IS_BYPASS) != 0, id == "bypass") << id;
        EXPECT_NE (info.flags & CLAP_PARAM_IS_AUTOMATABLE, 0u) << id;
        EXPECT_EQ (info.flags & (CLAP_PARAM_IS_HIDDEN | CLAP_PARAM_IS_READONLY | CLAP_PARAM_IS_MODULATABLE), 0u) << id;
    }

    clap_param_info_t info {};
    // One index past the end, and an unknown id such as 12345, are refused.
    EXPECT_FALSE (params->get_info (host.plugin, (uint32_t) ids.size(), &info));
    double value = 0.0;
    EXPECT_FALSE (params->get_value (host.plugin, 12345, &value));
}

// For each parameter, the tested plain values are both range ends, the default, and the plain
// value at normalised 0.37. Discrete parameters also get every whole step from start to end.
TEST (ClapPlugin, ValueTextsComeFromTheProcessorAndRoundTrip)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* params = host.params();
    TarvoProcessor reference;

    for (const char* rawId : tarvo::parameterIds())
    {
        const juce::String id (rawId);
        auto& expected = referenceParameter (reference, id);
        const auto& range = expected.getNormalisableRange();
        const auto clapId = clapIdOf (id);

        std::vector<double> plains { range.start, range.end, expected.convertFrom0to1 (expected.getDefaultValue()),
                                     expected.convertFrom0to1 (0.37f) };
        if (expected.isDiscrete())
            for (double v = range.start; v <= range.end; v += 1.0)
                plains.push_back (v);

        for (auto plain : plains)
        {
            char text[256] {};
            // The text must be exactly what the processor's parameter produces for the same
            // normalised value, with 255 as the length limit so it fits the 256-byte buffer with
            // its terminator.
            ASSERT_TRUE (params->value_to_text (host.plugin, clapId, plain, text, sizeof (text))) << id;
            const auto expectedText = expected.getText (expected.convertTo0to1 ((float) plain), 255);
            EXPECT_EQ (juce::String::fromUTF8 (text), expectedText) << id << " " << plain;

            // Starts as NaN so a text_to_value that reports success without writing would fail the
            // later checks.
            double parsed = std::nan ("");
            ASSERT_TRUE (params->text_to_value (host.plugin, clapId, text, &parsed)) << id << " " << text;
            char again[256] {};
            // Rendering the parsed value must give back the same text. Discrete values must parse
            // back exactly; continuous ones may be off by up to 0.051, allowing for the rounding
            // in their text.
            ASSERT_TRUE (params->value_to_text (host.plugin, clapId, parsed, again, sizeof (again)));
            EXPECT_STREQ (again, text) << id;
            EXPECT_NEAR (parsed, plain, expected.isDiscrete() ? 0.0 : 0.051) << id << " " << text;
        }
    }

    // A buffer of four bytes gets a terminated, shortened text; a zero-size buffer nothing.
    char small[4] = { 'x', 'x', 'x', 'x' };
    // The check is only that the text ends inside the four bytes, whatever it was cut to.
    ASSERT_TRUE (params->value_to_text (host.plugin, clapIdOf ("threshold"), -14.0, small, sizeof (small)));
    EXPECT_LT (std::strlen (small), sizeof (small));
    // A zero-size buffer and an unknown id are refused, as is parsing for an unknown id.
    EXPECT_FALSE (params->value_to_text (host.plugin, clapIdOf ("threshold"), -14.0, small, 0));
    EXPECT_FALSE (params->value_to_text (host.plugin, 999, 0.0, small, sizeof (small)));
    double parsed = 0.0;
    EXPECT_FALSE (params->text_to_value (host.plugin, 999, "1", &parsed));
}

// Flush applies events while the instance has never been activated or processed anything.
TEST (ClapPlugin, FlushAppliesValuesWithoutProcessingAndClampsThem)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());

    InputEvents events;
    events.addValue (0, clapIdOf ("threshold"), -20.0);
    events.addValue (0, clapIdOf ("ratio"), 3.0);
    events.addValue (0, clapIdOf ("mix"), 250.0);        // beyond the range: clamped
    events.addValue (0, clapIdOf ("character"), 2.7);    // stepped: truncated, as CLAP converts
    events.addValue (0, clapIdOf ("bypass"), 1.0);
    events.addValue (0, 4242, 1.0);                      // unknown: ignored
    // A NaN value is not applied: drive is expected to keep 3.0.
    events.addValue (0, clapIdOf ("drive"), std::nan (""));
    const auto sent = host.flush (events);

    EXPECT_TRUE (sent.empty()) << "the host must not hear its own values back";
    EXPECT_NEAR (host.value ("threshold"), -20.0, 1e-4);
    EXPECT_EQ (host.value ("ratio"), 3.0);
    // 250 lands on 100, the expected top of the mix range.
    EXPECT_NEAR (host.value ("mix"), 100.0, 1e-4);
    EXPECT_EQ (host.value ("character"), 2.0);
    EXPECT_EQ (host.value ("bypass"), 1.0);
    EXPECT_NEAR (host.value ("drive"), 3.0, 1e-4);
}

//==============================================================================
namespace
{
// One sample rate and host block size for the parameterised audio comparison.
struct AudioCase
{
    double rate;
    int blockSize;
};

// Lets gtest print a case readably in failure messages instead of as raw bytes.
void PrintTo (const AudioCase& c, std::ostream* out)
{
    *out << c.rate << " Hz, blocks of " << c.blockSize;
}

class ClapAudio : public ::testing::TestWithParam<AudioCase> {};

// The settings each audio comparison starts from: compressing hard, 4x oversampling.
const std::vector<Change> startSettings { { 0, "threshold", -30.0 }, { 0, "ratio", 4.0 }, { 0, "attack", 1.0 },
                                          { 0, "release", 2.0 },     { 0, "character", 3.0 }, { 0, "drive", 6.0 },
                                          { 0, "oversampling", 2.0 } };

// Each setting goes to the CLAP instance as an event at sample 0 through flush, and the same plain
// value goes straight to the reference processor, so both start from equal values.
void applyTo (ClapTestHost& host, TarvoProcessor& reference, const std::vector<Change>& settings)
{
    InputEvents events;
    for (const auto& s : settings)
    {
        events.addValue (0, clapIdOf (s.id), s.plainValue);
        setPlainValue (reference, s.id, s.plainValue);
    }
    host.flush (events);
}

/** Creates the plug-in, gives it and the in-process processor the start settings, and
    activates and prepares both alike. */
::testing::AssertionResult startBoth (ClapTestHost& host, TarvoProcessor& reference, double rate, int maxFrames)
{
    // Returns an AssertionResult so that ASSERT_TRUE at the call site shows which step failed.
    if (! host.createPlugin())
        return ::testing::AssertionFailure() << "the plug-in was not created";
    // Settings go in before activation so the plug-in activates with the oversampling it will run
    // with. A change while active would instead ask the host for a restart, as a later test shows.
    applyTo (host, reference, startSettings);
    if (! host.activate (rate, (uint32_t) maxFrames))
        return ::testing::AssertionFailure() << "the plug-in refused to activate";
    // The reference gets the same rate and maximum block size as the plug-in's activation before
    // it prepares.
    reference.setRateAndBufferSizeDetails (rate, maxFrames);
    reference.prepareToPlay (rate, maxFrames);
    return ::testing::AssertionSuccess();
}
} // namespace

TEST_P (ClapAudio, OutputEqualsTheInProcessProcessorForEveryBlockSize)
{
    const auto [rate, blockSize] = GetParam();
    // 1024 is the largest block size among the cases, so every case fits within the activated
    // maximum.
    constexpr int maxFrames = 1024;

    ClapTestHost host;
    TarvoProcessor reference;
    ASSERT_TRUE (startBoth (host, reference, rate, maxFrames));

    // rate / 20 frames is 50 ms at any rate: 2400 frames at 48 kHz, 9600 at 192 kHz.
    const auto input = noise (2, (int) (rate / 20), 0.7f, 3);
    const auto viaClap = host.run (input, blockSize);
    const auto inProcess = runReference (reference, input, blockSize);
    EXPECT_EQ (firstDifference (viaClap, inProcess), -1) << rate << " Hz, blocks of " << blockSize;
    // Output that equals the input would mean the compressor and oversampler did nothing, making
    // the equality above meaningless.
    EXPECT_NE (firstDifference (viaClap, input), -1) << "the signal went through the oversampler";

    // In-place buffers give the same result as separate ones.
    ClapTestHost inPlaceHost;
    TarvoProcessor unused;
    ASSERT_TRUE (startBoth (inPlaceHost, unused, rate, maxFrames));
    // The final true asks run to use one buffer for input and output; the result must match the
    // run with separate buffers.
    EXPECT_EQ (firstDifference (inPlaceHost.run (input, blockSize, {}, true), viaClap), -1);
}

// Block sizes of 1 and 17 make blocks end at uneven points within the 1024 maximum, while 512 and
// 1024 cover regular and full-size blocks. Names come out like "48000Hz_17".
INSTANTIATE_TEST_SUITE_P (ClapRatesAndBlocks, ClapAudio,
                          ::testing::Values (AudioCase { 44100.0, 512 }, AudioCase { 48000.0, 1 },
                                             AudioCase { 48000.0, 17 }, AudioCase { 48000.0, 512 },
                                             AudioCase { 48000.0, 1024 }, AudioCase { 88200.0, 17 },
                                             AudioCase { 96000.0, 1024 }, AudioCase { 176400.0, 512 },
                                             AudioCase { 192000.0, 17 }, AudioCase { 192000.0, 1024 }),
                          [] (const auto& testInfo)
                          {
                              return std::to_string ((int) testInfo.param.rate) + "Hz_"
                                     + std::to_string (testInfo.param.blockSize);
                          });

// Change offsets count samples from the start of the whole run. With 512-frame blocks, 512 is the
// first sample of the second block, 1023 the last of the second and 2047 the last of the fourth.
TEST (ClapPlugin, ParameterEventsTakeEffectAtTheirSampleOffsets)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    ClapTestHost host;
    TarvoProcessor reference;
    ASSERT_TRUE (startBoth (host, reference, rate, blockSize));

    // Changes inside blocks, two at one sample, one at a block's first and one at its last
    // sample; the oversampling switch changes the signal path audibly wherever it lands.
    const std::vector<Change> changes {
        { 100, "threshold", -12.0 },  { 333, "oversampling", 0.0 }, { 333, "ratio", 5.0 },
        { 512, "mix", 40.0 },         { 1023, "bypass", 1.0 },      { 1500, "bypass", 0.0 },
        { 1701, "oversampling", 1.0 }, { 2047, "makeup", 10.0 },    { 2300, "oversampling", 2.0 },
    };
    const auto input = noise (2, 4096, 0.7f, 9);
    const auto viaClap = host.run (input, blockSize, changes);
    const auto inProcess = runReference (reference, input, blockSize, changes);
    // Sample-accurate events on the CLAP side must give exactly the output of the reference driven
    // with the same change list.
    EXPECT_EQ (firstDifference (viaClap, inProcess), -1);
    for (const auto& c : changes)
    {
        auto& p = *reference.parameters.getParameter (c.id);
        // After the run, each changed parameter's value in the plug-in must equal the reference's
        // final plain value.
        EXPECT_NEAR (host.value (c.id), p.convertFrom0to1 (p.getValue()), 1e-4) << c.id;
    }

    // The comparison can tell: the same switch one sample later sounds different.
    TarvoProcessor shifted;
    for (const auto& s : startSettings)
        setPlainValue (shifted, s.id, s.plainValue);
    shifted.setRateAndBufferSizeDetails (rate, blockSize);
    shifted.prepareToPlay (rate, blockSize);
    auto late = changes;
    late[1].sample += 1;
    EXPECT_NE (firstDifference (runReference (shifted, input, blockSize, late), inProcess), -1);
}

// Index 1 is the mono configuration, as the ports test shows. It is selected before activation
// because select is refused while active.
TEST (ClapPlugin, MonoConfigurationProcessesLikeAMonoProcessor)
{
    constexpr double rate = 44100.0;
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* configs = host.extension<clap_plugin_audio_ports_config_t> (CLAP_EXT_AUDIO_PORTS_CONFIG);
    clap_audio_ports_config_t mono {};
    ASSERT_TRUE (configs->get (host.plugin, 1, &mono));
    ASSERT_TRUE (configs->select (host.plugin, mono.id));

    TarvoProcessor reference;
    ASSERT_TRUE (reference.setBusesLayout ({ { juce::AudioChannelSet::mono() }, { juce::AudioChannelSet::mono() } }));
    applyTo (host, reference, startSettings);
    ASSERT_TRUE (host.activate (rate, 256));
    reference.setRateAndBufferSizeDetails (rate, 256);
    reference.prepareToPlay (rate, 256);

    // 3000 frames is eleven full blocks of 256 and a last block of 184, so a partial block is
    // covered too.
    const auto input = noise (1, 3000, 0.7f, 5);
    EXPECT_EQ (firstDifference (host.run (input, 256), runReference (reference, input, 256)), -1);
}

// The CLAP latency must equal what a prepared processor reports for each oversampling setting. A
// change while active must lead to exactly one restart request, from the main thread, with the new
// latency only after reactivation.
TEST (ClapPlugin, OversamplingChangeWhileActiveAsksForARestartAndReportsTheNewLatencyAfterIt)
{
    static constexpr double rate = 96000.0;
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    ASSERT_NE (latency, nullptr);

    // Builds a separate prepared processor per setting. rate is static so this capture-less lambda
    // can name it.
    auto latencyAt = [] (double oversampling)
    {
        TarvoProcessor p;
        setPlainValue (p, "oversampling", oversampling);
        p.prepareToPlay (rate, 512);
        return (uint32_t) p.getLatencySamples();
    };
    const auto latency1x = latencyAt (0.0), latency2x = latencyAt (1.0), latency4x = latencyAt (2.0);
    ASSERT_EQ (latency1x, 0u);
    ASSERT_NE (latency2x, latency4x);

    ASSERT_TRUE (host.activate (rate, 512));
    // No settings were sent before activation, so the instance runs at its default oversampling,
    // which the expectation puts at 2x.
    EXPECT_EQ (latency->get (host.plugin), latency2x);
    const auto input = noise (2, 2048, 0.5f, 1);
    host.run (input, 512);
    // Processing without a change must not ask for a restart.
    EXPECT_EQ (host.restartRequests, 0);

    // The switch lands mid-stream, on an audio thread of its own. The restart is requested
    // from the main thread, once, and until it happens the latency reported stays the one the
    // host activated with.
    std::thread audio ([&] { host.run (input, 512, { { 700, "oversampling", 2.0 } }); });
    audio.join();
    // Right after the audio thread ends no request has been made yet; it comes only once the
    // host's main loop runs.
    EXPECT_EQ (host.restartRequests, 0);
    EXPECT_TRUE (host.runLoopUntil ([&] { return host.restartRequests > 0; }));
    EXPECT_EQ (host.restartRequests, 1);
    EXPECT_EQ (host.restartRequestsOffMainThread, 0);
    EXPECT_EQ (latency->get (host.plugin), latency2x);
    // Processing and turning the loop again must not repeat the request that is still pending.
    host.run (input, 512);
    host.runLoopTurns (20);
    EXPECT_EQ (host.restartRequests, 1);

    // The new latency is announced while the host activates again.
    host.deactivate();
    int changesBefore = host.latencyChanges;
    ASSERT_TRUE (host.activate (rate, 512));
    // Reactivation reports the 4x latency and tells the host exactly once that it changed.
    EXPECT_EQ (latency->get (host.plugin), latency4x);
    EXPECT_EQ (host.latencyChanges, changesBefore + 1);
    EXPECT_EQ (host.restartRequests, 1);

    // So is a change made while inactive; an activation with no change announces nothing.
    host.deactivate();
    // Sent by flush while inactive: this is announced at the next activation but needs no restart
    // request, so restartRequests stays 1.
    InputEvents toOneX;
    toOneX.addValue (0, clapIdOf ("oversampling"), 0.0);
    host.flush (toOneX);
    changesBefore = host.latencyChanges;
    ASSERT_TRUE (host.activate (rate, 512));
    EXPECT_EQ (latency->get (host.plugin), latency1x);
    EXPECT_EQ (host.latencyChanges, changesBefore + 1);
    // A second activation with nothing changed must not count another latency change.
    host.deactivate();
    ASSERT_TRUE (host.activate (rate, 512));
    EXPECT_EQ (host.latencyChanges, changesBefore + 1);
    EXPECT_EQ (host.restartRequests, 1);
}

TEST (ClapPlugin, LatencyChangeReachesAHostWithoutTimers)
{
    // A host that neither runs our timer nor watches our descriptors still calls back on its
    // main thread when asked to.
    ClapTestHost host;
    // Set before createPlugin so the instance is created against a host that offers neither the
    // timer nor the descriptor extension.
    host.offerTimersAndFds = false;
    ASSERT_TRUE (host.createPlugin());
    ASSERT_TRUE (host.activate (48000.0, 256));
    const auto input = noise (2, 1024, 0.5f, 3);
    std::thread audio ([&] { host.run (input, 256, { { 100, "oversampling", 0.0 } }); });
    audio.join();
    EXPECT_TRUE (host.runLoopUntil ([&] { return host.restartRequests > 0; }));
    EXPECT_EQ (host.restartRequestsOffMainThread, 0);

    auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    host.deactivate();
    int changesBefore = host.latencyChanges;
    ASSERT_TRUE (host.activate (48000.0, 256));
    // The switch at sample 100 set 1x oversampling, whose latency is 0.
    EXPECT_EQ (latency->get (host.plugin), 0u);
    EXPECT_EQ (host.latencyChanges, changesBefore + 1);

    // A host that deactivates before its main thread has run reads the latency the processing
    // has, and is not asked to restart what it has already stopped.
    TarvoProcessor at2x;
    at2x.prepareToPlay (48000.0, 256);
    std::thread again ([&] { host.run (input, 256, { { 100, "oversampling", 1.0 } }); });
    again.join();
    // Deactivating before the main loop runs: the latency must already be the new one.
    host.deactivate();
    EXPECT_EQ (latency->get (host.plugin), (uint32_t) at2x.getLatencySamples());
    // Loop turns after deactivation must not add a restart request for the stopped instance.
    host.runLoopTurns (20);
    EXPECT_EQ (host.restartRequests, 1);
    changesBefore = host.latencyChanges;
    ASSERT_TRUE (host.activate (48000.0, 256));
    EXPECT_EQ (latency->get (host.plugin), (uint32_t) at2x.getLatencySamples());
    EXPECT_EQ (host.latencyChanges, changesBefore + 1);
}

// Half a second of loud noise at 48 kHz fills the processing state before reset. fresh was started
// identically but has processed nothing, so the output after reset must match it sample for
// sample.
TEST (ClapPlugin, ResetMakesTheOutputThatOfAFreshInstance)
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 512;
    ClapTestHost host;
    TarvoProcessor fresh;
    ASSERT_TRUE (startBoth (host, fresh, rate, blockSize));

    host.run (noise (2, 24000, 1.0f, 41), blockSize);
    host.plugin->reset (host.plugin);

    auto input = noise (2, 8192, 0.3f, 42);
    // Silences frames 4096 to 8191 of both channels, so the tails the two instances let decay are
    // compared too.
    for (int c = 0; c < 2; ++c)
        input.clear (c, 4096, 4096);
    EXPECT_EQ (firstDifference (host.run (input, blockSize), runReference (fresh, input, blockSize)), -1);
}

TEST (ClapPlugin, TextToValueReadsOnlyWhatTheParameterCanRead)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* params = host.params();

    // One input text for one parameter, whether it must be read, and if so the plain value it must
    // give.
    struct Case
    {
        const char* id;
        const char* text;
        bool readable;
        double value;
    };
    // Out-of-range numbers are clamped to the range's end, e.g. threshold "99" gives 10 and makeup
    // "-3" gives 0. Choice labels give the choice's index, e.g. ratio "4:1" gives 2.0, while a
    // bare "3" is not a ratio.
    const Case cases[] = {
        { "threshold", "-20.5 dB", true, -20.5 },     { "threshold", "\xe2\x88\x92" "12 dB", true, -12.0 },
        { "threshold", " +3", true, 3.0 },            { "threshold", "99", true, 10.0 },
        { "threshold", "-99 dB", true, -38.0 },       { "threshold", "abc", false, 0.0 },
        { "threshold", "dB -3", false, 0.0 },         { "mix", "55.5 %", true, 55.5 },
        { "mix", "250", true, 100.0 },                { "mix", "%", false, 0.0 },
        { "makeup", "+6.0 dB", true, 6.0 },           { "makeup", "-3", true, 0.0 },
        { "drive", ".5", true, 0.5 },                 { "drive", "7.25", true, 7.25 },
        { "drive", "-", false, 0.0 },                 { "drive", ".", false, 0.0 },
        { "drive", "1e999", false, 0.0 },             { "ratio", "4:1", true, 2.0 },
        { "ratio", "BRICK", true, 5.0 },              { "ratio", "9:1", false, 0.0 },
        { "ratio", "3", false, 0.0 },                 { "oversampling", "4x", true, 2.0 },
        { "oversampling", "8x", false, 0.0 },         { "release", "AUTO", true, 5.0 },
        { "bypass", "On", true, 1.0 },                { "bypass", "off", true, 0.0 },
        { "bypass", "yes", true, 1.0 },               { "bypass", "FALSE", true, 0.0 },
        { "bypass", "1", true, 1.0 },                 { "bypass", "0", true, 0.0 },
        { "sc_hpf", "maybe", false, 0.0 },            { "auto_gain", "true", true, 1.0 },
    };
    for (const auto& c : cases)
    {
        double value = -1234.0;
        const bool read = params->text_to_value (host.plugin, clapIdOf (c.id), c.text, &value);
        EXPECT_EQ (read, c.readable) << c.id << " \"" << c.text << "\"";
        // The value is checked only when the read succeeded and was meant to.
        if (read && c.readable)
        {
            EXPECT_NEAR (value, c.value, 1e-4) << c.id << " \"" << c.text << "\"";
        }
    }

    // Nothing that is no number or label reads as one, for any parameter; whatever reads is a
    // finite value in the parameter's range. Malformed UTF-8 (a sequence cut off by the end of
    // the text) reads as nothing, never past the text's end.
    const char* unreadable[] = { "", "   ", "nan", "-nan", "NaN", "inf", "-inf", "abc", "x1", "1\xe2\x88", "On\xf0" };
    const auto& ids = tarvo::parameterIds();
    for (uint32_t index = 0; index < (uint32_t) ids.size(); ++index)
    {
        const char* rawId = ids[index];
        clap_param_info_t info {};
        ASSERT_TRUE (params->get_info (host.plugin, index, &info));
        for (const char* text : unreadable)
        {
            double value = 0.0;
            EXPECT_FALSE (params->text_to_value (host.plugin, clapIdOf (rawId), text, &value))
                << rawId << " \"" << text << "\"";
        }
        // Texts that may or may not be read depending on the parameter; whenever one is read, the
        // result must be finite and within the reported range.
        for (const char* text : { "0", "1", "-1e30", "1e30", "5 dB", "On", "2:1", "4x" })
        {
            double value = 0.0;
            if (params->text_to_value (host.plugin, clapIdOf (rawId), text, &value))
            {
                EXPECT_TRUE (std::isfinite (value)) << rawId << " \"" << text << "\"";
                EXPECT_GE (value, info.min_value) << rawId << " \"" << text << "\"";
                EXPECT_LE (value, info.max_value) << rawId << " \"" << text << "\"";
            }
        }
    }
}

// Calls out of order must fail without disturbing the instance, which must still process normally
// afterwards.
TEST (ClapPlugin, LifecycleCallsOutOfOrderAreRefused)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    // A second init on an instance createPlugin already returned is refused, as is
    // start_processing before activation. Activation with a zero rate or a zero maximum frame
    // count is refused too.
    EXPECT_FALSE (host.plugin->init (host.plugin));
    EXPECT_FALSE (host.plugin->start_processing (host.plugin));
    EXPECT_FALSE (host.plugin->activate (host.plugin, 0.0, 1, 512));
    EXPECT_FALSE (host.plugin->activate (host.plugin, 48000.0, 1, 0));

    clap_process_t process {};
    // An empty process struct before activation yields CLAP_PROCESS_ERROR.
    EXPECT_EQ (host.plugin->process (host.plugin, &process), CLAP_PROCESS_ERROR);

    ASSERT_TRUE (host.activate (48000.0, 64));
    // Activating twice is refused and leaves a line in the host's log.
    EXPECT_FALSE (host.plugin->activate (host.plugin, 48000.0, 1, 64));
    EXPECT_FALSE (host.logLines.empty());
    EXPECT_EQ (host.plugin->process (host.plugin, &process), CLAP_PROCESS_ERROR) << "no buffers";
    // After the refused calls and a reset, a normal run must produce only finite samples.
    host.plugin->reset (host.plugin);

    const auto input = noise (2, 64, 0.5f, 2);
    const auto output = host.run (input, 64);
    for (int c = 0; c < 2; ++c)
        for (int i = 0; i < 64; ++i)
            ASSERT_TRUE (std::isfinite (output.getSample (c, i)));
}

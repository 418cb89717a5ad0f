// The Linux and Windows builds meet in their users' sound and files: both suites check the same
// committed renders, host states and preset files. Renders come from the Linux build; each build
// contributes a state and a preset of its own, which the other must read.
//
// To write this build's fixtures instead of checking them, run the suite with
// TARVO_WRITE_PORTABILITY_FIXTURES=1 (renders are written only by the Linux build).

#include "core/PresetFile.h"
#include "core/Processor.h"
#include "support/HostedVst3.h"
#include "support/ProcessorHarness.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace tarvo::test;

namespace
{
#if JUCE_WINDOWS
constexpr const char* thisBuild = "windows";
#else
constexpr const char* thisBuild = "linux";
#endif
// Both suites check the fixtures of every build listed here, so a state file and a preset file
// from each build must be committed before those checks pass.
constexpr const char* builds[] = { "linux", "windows" };

bool writingFixtures()
{
    // Only the exact value 1 switches the suite to writing; any other value, or none, leaves it
    // checking.
    return juce::SystemStats::getEnvironmentVariable ("TARVO_WRITE_PORTABILITY_FIXTURES", {}) == "1";
}

juce::File fixtureFolder()
{
    // Fixtures are read from and written to this one folder, so one run's writes are what later
    // runs check against.
    return juce::File (TARVO_SOURCE_DIR).getChildFile ("tests/fixtures/portability");
}

//==============================================================================
constexpr double renderRate = 48000.0;
constexpr int renderBlock = 256;
constexpr int renderLength = 8192;
constexpr int keptEvery = 8; // the fixture keeps every 8th frame: small, and any drift shows

// Indexed by Render::character, so that value must stay within 0 to 3.
const char* const characterNames[] = { "CLEAN", "GLOSS", "IRON", "HEAT" };

struct Render
{
    int character;
    int oversamplingIndex;
};

juce::String nameOf (const Render& r)
{
    // The index is a power-of-two exponent: Render { 3, 2 } gives 1 << 2 = 4 and the name HEAT-4x.
    return juce::String (characterNames[r.character]) + "-" + juce::String (1 << r.oversamplingIndex) + "x";
}

/** A loud programme the compressor works hard on: noise over a low tone. */
juce::AudioBuffer<float> programme()
{
    // Fixed seeds make the programme identical on every run and build, which a comparison with
    // committed renders depends on.
    auto left = noise (renderLength, 0.5f, 71);
    auto right = noise (renderLength, 0.5f, 72);
    for (int i = 0; i < renderLength; ++i)
    {
        // The 110 Hz tone is added to the left channel and subtracted from the right, so the
        // channels differ in phase as well as in noise.
        const auto tone = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 110.0 * i / renderRate);
        left[(size_t) i] += tone;
        right[(size_t) i] -= tone;
    }
    return stereoOf (left, right);
}

std::vector<float> renderThroughBuiltVst3 (const Render& r)
{
    // On a failed load the empty result is caught by the test's first assertion.
    auto plugin = loadBuiltVst3 (renderRate, renderBlock);
    if (plugin == nullptr)
        return {};

    TarvoProcessor reference;
    struct Setting { const char* id; float plain; };
    const Setting settings[] = { { "threshold", -26.0f }, { "ratio", 2.0f }, { "attack", 1.0f },
                                 { "release", 5.0f },     { "drive", 7.0f }, { "mix", 90.0f },
                                 { "character", (float) r.character }, { "oversampling", (float) r.oversamplingIndex } };
    // The hosted instance takes normalised values, so each plain value is mapped to 0..1 through a
    // local processor's ranges; an id the hosted plug-in does not find is skipped.
    for (const auto& s : settings)
        if (auto* hosted = hostedParameter (*plugin, s.id))
            hosted->setValueNotifyingHost (reference.parameters.getParameter (s.id)->convertTo0to1 (s.plain));

    plugin->setPlayConfigDetails (2, 2, renderRate, renderBlock);
    plugin->prepareToPlay (renderRate, renderBlock);
    const auto out = runBlocks (*plugin, programme(), renderBlock);
    plugin->releaseResources();

    // For an output of 8192 samples this keeps frames 0, 8, 16 and so on, left then right: 1024
    // frames, 2048 floats, the size the fixture file must match.
    std::vector<float> kept;
    for (int i = 0; i < out.getNumSamples(); i += keptEvery)
        for (int c = 0; c < 2; ++c)
            kept.push_back (out.getSample (c, i));
    return kept;
}

juce::File renderFile (const Render& r)
{
    return fixtureFolder().getChildFile ("render-" + nameOf (r) + ".f32");
}

std::vector<float> readFloats (const juce::File& file)
{
    juce::MemoryBlock data;
    if (! file.loadFileAsData (data))
        return {};
    // The integer division drops any trailing partial float; a file that cannot be read yields an
    // empty vector, which then fails the size check.
    std::vector<float> values (data.getSize() / sizeof (float));
    auto* bytes = static_cast<const char*> (data.getData());
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Each value is read as a little-endian 32-bit pattern and copied bit for bit, so the file
        // decodes the same whatever the machine's byte order.
        const auto bits = juce::ByteOrder::littleEndianInt (bytes + i * sizeof (float));
        std::memcpy (&values[i], &bits, sizeof (float));
    }
    return values;
}

bool writeFloats (const juce::File& file, const std::vector<float>& values)
{
    juce::MemoryOutputStream out;
    for (auto v : values)
        out.writeFloat (v); // little-endian
    // The whole file is replaced; false when it cannot be written.
    return file.replaceWithData (out.getData(), out.getDataSize());
}

class PortableRender : public ::testing::TestWithParam<Render> {};

//==============================================================================
/** Plain values for every parameter, none of them a default. */
struct Stored
{
    const char* id;
    float plain;
};

// Shared by the state and preset tests; switches such as bypass and auto_gain are stored as 1, and
// choices such as character and oversampling by their index.
const Stored storedValues[] = {
    { "threshold", -31.5f }, { "ratio", 3.0f }, { "attack", 4.0f }, { "release", 2.0f }, { "mix", 72.0f },
    { "makeup", 3.5f }, { "drive", 6.5f }, { "character", 2.0f }, { "sc_hpf", 1.0f }, { "sc_freq", 3.0f },
    { "auto_gain", 1.0f }, { "delta_listen", 1.0f }, { "bypass", 1.0f }, { "oversampling", 2.0f },
};

float plainValue (TarvoProcessor& processor, const juce::String& id)
{
    auto* p = processor.parameters.getParameter (id);
    return p->convertFrom0to1 (p->getValue());
}

juce::File stateFile (const juce::String& build)
{
    return fixtureFolder().getChildFile ("state-" + build + ".bin");
}

juce::File presetFile (const juce::String& build)
{
    // Named by build, so each build's preset file sits beside the other's in the same folder.
    return fixtureFolder().getChildFile ("preset-" + build + juce::String (tarvo::PresetFile::extension));
}

PresetLibrary::Entry presetEntry()
{
    PresetLibrary::Entry entry;
    // The name carries a non-ASCII UTF-8 character together with &, < and >, so both the text
    // encoding and any escaping in the preset format must survive the round trip.
    entry.name = juce::String::fromUTF8 ("Bus Glue \xc3\xa9 & <Friends>");
    entry.category = "Mix Bus";
    entry.author = "Portable";
    entry.notes = "Line one\nLine two";
    entry.tags = { "glue", "bus" };
    entry.factory = false;
    // Only ids in storedParamIds get a value, so a storedValues entry whose id is not among them
    // is left out of the preset.
    for (const auto& id : tarvo::storedParamIds())
        for (const auto& s : storedValues)
            if (juce::String (s.id) == id)
                entry.values.set (id, s.plain);
    return entry;
}
} // namespace

TEST_P (PortableRender, TheBuiltVst3SoundsAsTheCommittedRender)
{
    const auto rendered = renderThroughBuiltVst3 (GetParam());
    ASSERT_FALSE (rendered.empty()) << "the built VST3 did not load";

    // In writing mode the test records instead of checking, and only the Linux build writes
    // renders; other builds still render first, so a failed load is caught either way.
    if (writingFixtures())
    {
        if (juce::String (thisBuild) == "linux")
        {
            ASSERT_TRUE (fixtureFolder().createDirectory() && writeFloats (renderFile (GetParam()), rendered));
        }
        return;
    }

    const auto expected = readFloats (renderFile (GetParam()));
    // The sizes are compared first because a missing fixture or one of another length would make
    // the element loop below read past the end.
    ASSERT_EQ (expected.size(), rendered.size()) << renderFile (GetParam()).getFullPathName();

    // A render of silence would match any other.
    float peak = 0.0f;
    for (auto v : rendered)
        peak = juce::jmax (peak, std::abs (v));
    EXPECT_GT (peak, 0.1f);

    // Float rounding only: the builds' maths libraries and vector paths may round differently.
    float worst = 0.0f;
    for (size_t i = 0; i < expected.size(); ++i)
        worst = juce::jmax (worst, std::abs (expected[i] - rendered[i]));
    // A bound of 2e-5 on any kept sample is about 94 dB below full scale.
    EXPECT_LT (worst, 2.0e-5f) << nameOf (GetParam());
}

// Twelve renders: each of the four characters at indices 0, 1 and 2, that is 1x, 2x and 4x; '-'
// becomes '_' because GoogleTest accepts only letters, digits and underscores in test names, so
// Render { 1, 1 } runs as GLOSS_2x.
INSTANTIATE_TEST_SUITE_P (EveryCharacterAndFactor, PortableRender,
                          ::testing::Values (Render { 0, 0 }, Render { 1, 0 }, Render { 2, 0 }, Render { 3, 0 },
                                             Render { 0, 1 }, Render { 1, 1 }, Render { 2, 1 }, Render { 3, 1 },
                                             Render { 0, 2 }, Render { 1, 2 }, Render { 2, 2 }, Render { 3, 2 }),
                          [] (const auto& testInfo) { return nameOf (testInfo.param).replaceCharacter ('-', '_').toStdString(); });

TEST (Portability, AStateFromEitherBuildRestoresEveryParameter)
{
    // Writing mode saves only this build's state; the other build's file comes from a run of that
    // build.
    if (writingFixtures())
    {
        TarvoProcessor processor;
        for (const auto& s : storedValues)
            setPlain (processor, s.id, s.plain);
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        ASSERT_TRUE (fixtureFolder().createDirectory() && stateFile (thisBuild).replaceWithData (state.getData(), state.getSize()));
        return;
    }

    // Each committed state, this build's and the other's, must load into a fresh processor and
    // give back every stored plain value.
    for (const auto* build : builds)
    {
        juce::MemoryBlock state;
        ASSERT_TRUE (stateFile (build).loadFileAsData (state)) << stateFile (build).getFullPathName();

        TarvoProcessor processor;
        processor.setStateInformation (state.getData(), (int) state.getSize());
        for (const auto& s : storedValues)
            EXPECT_FLOAT_EQ (plainValue (processor, s.id), s.plain) << build << " " << s.id;
    }
}

TEST (Portability, APresetFileFromEitherBuildReadsTheSame)
{
    // The expected entry is rebuilt in code on every run, so both builds' files are checked
    // against the same source and not against each other.
    const auto written = presetEntry();

    if (writingFixtures())
    {
        ASSERT_TRUE (fixtureFolder().createDirectory());
        ASSERT_TRUE (tarvo::PresetFile::write (written, written.category, presetFile (thisBuild)));
        return;
    }

    for (const auto* build : builds)
    {
        PresetLibrary::Entry loaded;
        ASSERT_TRUE (tarvo::PresetFile::read (presetFile (build), loaded)) << presetFile (build).getFullPathName();
        EXPECT_EQ (loaded.name, written.name) << build;
        EXPECT_EQ (loaded.category, written.category) << build;
        EXPECT_EQ (loaded.author, written.author) << build;
        EXPECT_EQ (loaded.notes, written.notes) << build;
        EXPECT_EQ (loaded.tags, written.tags) << build;
        EXPECT_FALSE (loaded.factory);
        for (const auto& id : tarvo::storedParamIds())
            EXPECT_FLOAT_EQ ((float) loaded.values[id], (float) written.values[id]) << build << " " << id;
    }
}

/*
 * Pins the parameter layout as hosts see it: the fourteen parameters' ids, names, order and
 * version hint, their defaults and display texts, and the threshold and make-up mappings in both
 * directions. It also covers snapping, parsing of typed text and the choice lists. Each test
 * builds its own TarvoProcessor and looks parameters up by id through param.
 */
#include "core/ParameterLayout.h"
#include "core/Processor.h"

#include <gtest/gtest.h>

namespace
{
// Looks up a parameter by id and records a failure naming the id when the tree has none.
juce::RangedAudioParameter& param (TarvoProcessor& p, const char* id)
{
    auto* parameter = p.parameters.getParameter (id);
    EXPECT_NE (parameter, nullptr) << id;
    return *parameter;
}
} // namespace

TEST (ParameterLayout, IdsNamesAndOrderMatchTheHostView)
{
    TarvoProcessor processor;
    const auto& params = processor.getParameters();
    // The count is asserted, so a changed count stops the test before the loop below indexes the
    // fixed arrays.
    ASSERT_EQ (params.size(), 14);

    const char* names[] = { "Threshold", "Ratio", "Attack", "Release", "Mix", "Make-Up", "Drive",
                            "Character", "SC HPF", "SC HPF Freq", "Auto Gain", "Delta Listen", "Bypass",
                            "Oversampling" };
    for (int i = 0; i < 14; ++i)
    {
        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[i]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), juce::String (tarvo::parameterIds()[(size_t) i]));
        EXPECT_EQ (ranged->getName (100), juce::String (names[i]));
        EXPECT_EQ (ranged->getVersionHint(), 1);
    }
    EXPECT_EQ (processor.getBypassParameter(), &param (processor, "bypass"));
}

TEST (ParameterLayout, DefaultsAndTexts)
{
    TarvoProcessor processor;
    struct Case { const char* id; float plain; const char* text; };
    // plain is the default in the parameter's own units. For a choice it is the index, so ratio 1
    // reads "2:1", the second entry of ratioChoices, and release 5 reads "AUTO". A null text skips
    // the text check.
    const Case cases[] = {
        { "threshold", -14.0f, "-14.0 dB" }, { "ratio", 1.0f, "2:1" },     { "attack", 5.0f, "30 ms" },
        { "release", 5.0f, "AUTO" },        { "mix", 100.0f, "100 %" },   { "makeup", 4.0f, "+4.0 dB" },
        { "drive", 3.0f, "3.0" },           { "character", 1.0f, "GLOSS" }, { "sc_hpf", 0.0f, nullptr },
        { "sc_freq", 2.0f, "90 Hz" },       { "auto_gain", 0.0f, nullptr }, { "delta_listen", 0.0f, nullptr },
        { "bypass", 0.0f, nullptr },        { "oversampling", 1.0f, "2x" },
    };
    for (const auto& c : cases)
    {
        auto& p = param (processor, c.id);
        EXPECT_FLOAT_EQ (p.convertFrom0to1 (p.getDefaultValue()), c.plain) << c.id;
        // The raw value that processing reads must start at the default too, not only the
        // normalised default.
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue (c.id)->load(), c.plain) << c.id;
        if (c.text != nullptr)
        {
            EXPECT_EQ (p.getText (p.getDefaultValue(), 100), juce::String (c.text)) << c.id;
        }
    }

    auto& mix = param (processor, "mix");
    // Mix shows one decimal and make-up shows an explicit plus sign at 0. Drive at normalised 1.0
    // reads 10.0.
    EXPECT_EQ (mix.getText (mix.convertTo0to1 (55.5f), 100), "55.5 %");
    auto& makeup = param (processor, "makeup");
    EXPECT_EQ (makeup.getText (0.0f, 100), "+0.0 dB");
    auto& drive = param (processor, "drive");
    EXPECT_EQ (drive.getText (1.0f, 100), "10.0");
}

TEST (ParameterLayout, ThresholdAndMakeupMappingsBothWays)
{
    struct Case { float normalised; float db; };
    // The threshold mapping is not linear. The lower half spans 28 dB (-38 to -10) and the upper
    // half 20 dB (-10 to 10), so 0.85 lands on 4 dB. Every pair is checked in both directions.
    const Case threshold[] = { { 0.0f, -38.0f }, { 0.25f, -20.0f }, { 0.5f, -10.0f }, { 0.85f, 4.0f }, { 1.0f, 10.0f } };
    for (const auto& c : threshold)
    {
        EXPECT_NEAR (tarvo::thresholdFromNormalised (c.normalised), c.db, 1e-4f);
        EXPECT_NEAR (tarvo::thresholdToNormalised (c.db), c.normalised, 1e-6f);
    }
    // Make-up is split the same way: 6 dB over the first half and 16 dB over the second.
    const Case makeup[] = { { 0.0f, 0.0f }, { 0.5f, 6.0f }, { 0.75f, 14.0f }, { 1.0f, 22.0f } };
    for (const auto& c : makeup)
    {
        EXPECT_NEAR (tarvo::makeupFromNormalised (c.normalised), c.db, 1e-4f);
        EXPECT_NEAR (tarvo::makeupToNormalised (c.db), c.normalised, 1e-6f);
    }

    TarvoProcessor processor;
    auto& t = param (processor, "threshold");
    EXPECT_NEAR (t.convertFrom0to1 (0.5f), -10.0f, 1e-4f);
    EXPECT_NEAR (t.convertTo0to1 (4.0f), 0.85f, 1e-6f);
    auto& m = param (processor, "makeup");
    EXPECT_NEAR (m.convertTo0to1 (22.0f), 1.0f, 1e-6f);
}

TEST (ParameterLayout, SnappingRoundsToTenthsHalvesAwayFromZero)
{
    TarvoProcessor processor;
    auto& range = param (processor, "threshold").getNormalisableRange();
    // Values snap to a step of 0.1, so -14.04 goes to -14.0 and -14.06 to -14.1. Make-up 0.25 lies
    // halfway and goes up to 0.3.
    EXPECT_FLOAT_EQ (range.snapToLegalValue (-14.04f), -14.0f);
    EXPECT_FLOAT_EQ (range.snapToLegalValue (-14.06f), -14.1f);
    EXPECT_FLOAT_EQ (param (processor, "makeup").getNormalisableRange().snapToLegalValue (0.25f), 0.3f);
    EXPECT_FLOAT_EQ (param (processor, "mix").getNormalisableRange().interval, 0.1f);
    EXPECT_FLOAT_EQ (param (processor, "drive").getNormalisableRange().interval, 0.01f);
}

TEST (ParameterLayout, TypedTextParsesTheLeadingNumberAndBothMinusSigns)
{
    TarvoProcessor processor;
    auto& t = param (processor, "threshold");
    EXPECT_NEAR (t.convertFrom0to1 (t.getValueForText ("-12.5 dB")), -12.5f, 1e-4f);
    EXPECT_NEAR (t.convertFrom0to1 (t.getValueForText (juce::String::fromUTF8 ("\xe2\x88\x92" "20.0 dB"))), -20.0f, 1e-4f);
    EXPECT_NEAR (t.convertFrom0to1 (t.getValueForText ("3dB")), 3.0f, 1e-4f);

    auto& ratio = param (processor, "ratio");
    // Ratio is a choice, so "8:1" parses to its index 3.
    EXPECT_NEAR (ratio.convertFrom0to1 (ratio.getValueForText ("8:1")), 3.0f, 1e-6f);

    // Hosts hand whatever a text reads as on to the parameter: never a NaN.
    for (const char* id : { "threshold", "mix", "makeup", "drive" })
        for (const char* text : { "nan", "-NaN dB", "abc" })
        {
            auto& p = param (processor, id);
            // Every unreadable text must give the normalised position of plain 0, never NaN.
            EXPECT_FLOAT_EQ (p.getValueForText (text), p.convertTo0to1 (0.0f)) << id << " " << text;
        }
}

TEST (ParameterLayout, ChoiceLists)
{
    // The order of each list fixes the index a choice is stored under, as the defaults above rely
    // on.
    EXPECT_EQ (tarvo::ratioChoices.joinIntoString ("|"), "SOFT|2:1|4:1|8:1|10:1|BRICK");
    EXPECT_EQ (tarvo::attackChoices.joinIntoString ("|"), "0.1 ms|0.3 ms|1 ms|3 ms|10 ms|30 ms");
    EXPECT_EQ (tarvo::releaseChoices.joinIntoString ("|"), "0.1 s|0.3 s|0.6 s|0.9 s|1.2 s|AUTO");
    EXPECT_EQ (tarvo::characterChoices.joinIntoString ("|"), "CLEAN|GLOSS|IRON|HEAT");
    EXPECT_EQ (tarvo::sidechainChoices.joinIntoString ("|"), "30 Hz|60 Hz|90 Hz|120 Hz|150 Hz|200 Hz|250 Hz");
    EXPECT_EQ (tarvo::oversamplingChoices.joinIntoString ("|"), "1x|2x|4x");
}

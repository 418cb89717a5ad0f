/*
 * Defines the host-visible parameters: their choice labels, a fixed order of parameter IDs, and
 * the value ranges with their text conversions. The threshold and makeup use piecewise-linear
 * normalised mappings, so that more of the control's travel covers the commonly used region.
 * createLayout() builds every parameter with the IDs and defaults the processor reads. Text typed
 * by a user is parsed by parseLeadingNumber, which turns NaN into 0.
 */
#include "core/ParameterLayout.h"

#include <cmath>

namespace tarvo
{
// The label order is the index order seen by the engine: ratio index 1 is "2:1", and release index
// 5 is "AUTO".
const juce::StringArray ratioChoices { "SOFT", "2:1", "4:1", "8:1", "10:1", "BRICK" };
const juce::StringArray attackChoices { "0.1 ms", "0.3 ms", "1 ms", "3 ms", "10 ms", "30 ms" };
const juce::StringArray releaseChoices { "0.1 s", "0.3 s", "0.6 s", "0.9 s", "1.2 s", "AUTO" };
const juce::StringArray characterChoices { "CLEAN", "GLOSS", "IRON", "HEAT" };
const juce::StringArray sidechainChoices { "30 Hz", "60 Hz", "90 Hz", "120 Hz", "150 Hz", "200 Hz", "250 Hz" };
const juce::StringArray oversamplingChoices { "1x", "2x", "4x" };

const std::array<const char*, numParameters>& parameterIds()
{
    // Built once on first use. The order here fixes each parameter's index.
    static const std::array<const char*, numParameters> ids {
        ParamIds::threshold, ParamIds::ratio,     ParamIds::attack,   ParamIds::release,
        ParamIds::mix,       ParamIds::makeup,    ParamIds::drive,    ParamIds::character,
        ParamIds::scHpf,     ParamIds::scFreq,    ParamIds::autoGain, ParamIds::deltaListen,
        ParamIds::bypass,    ParamIds::oversampling
    };
    return ids;
}

float thresholdFromNormalised (float n) noexcept
{
    // Three linear segments: 0–0.25 covers -38 to -20 dB, 0.25–0.85 covers -20 to +4 dB, and
    // 0.85–1 covers +4 to +10 dB. For example, n = 0.5 gives -10 dB.
    if (n <= 0.25f)
        return n * 18.0f * 4.0f - 38.0f;
    if (n <= 0.85f)
        return (n - 0.25f) * 24.0f / 0.6f - 20.0f;
    return (n - 0.85f) * 6.0f / 0.15f + 4.0f;
}

// The exact inverse of the segments above; the default of -14 dB maps to 0.4.
float thresholdToNormalised (float x) noexcept
{
    if (x <= -20.0f)
        return (x + 38.0f) * 0.25f / 18.0f;
    if (x <= 4.0f)
        return (x + 20.0f) * 0.6f / 24.0f + 0.25f;
    return (x - 4.0f) * 0.15f / 6.0f + 0.85f;
}

float makeupFromNormalised (float n) noexcept
{
    // The first half of the range covers 0 to 6 dB and the second half covers 6 to 22 dB, so n = 1
    // gives 22 dB.
    if (n <= 0.5f)
        return n * 6.0f * 2.0f;
    return (n - 0.5f) * 16.0f * 2.0f + 6.0f;
}

float makeupToNormalised (float x) noexcept
{
    if (x <= 6.0f)
        return x * 0.5f / 6.0f;
    // A factor of 0.0625 is 1/16, matching the second segment's 16 dB span: 22 dB maps to 1.
    return (x - 6.0f) * 0.5f * 0.0625f + 0.5f;
}

float snapToTenth (float value) noexcept
{
    // Example: -13.96 becomes -14.0, so host values land on the tenths that are displayed.
    return std::round (value * 10.0f) / 10.0f;
}

float parseLeadingNumber (const juce::String& text)
{
    // The Unicode minus sign is turned into an ASCII hyphen so that pasted text like "−12 dB"
    // reads as -12; the trailing unit is ignored.
    const auto value = text.trim().replace (juce::String::charToString (juce::juce_wchar (0x2212)), "-").getFloatValue();
    // The framework reads "nan" as a number; hosts would pass it on as a parameter value.
    return std::isnan (value) ? 0.0f : value;
}

namespace
{
    using Attributes = juce::AudioParameterFloatAttributes;

    // Every parameter uses version hint 1.
    juce::ParameterID pid (const char* id) { return { id, 1 }; }

    juce::String oneDecimal (float value) { return juce::String (value, 1); }

    std::unique_ptr<juce::AudioParameterFloat> threshold()
    {
        // The snap function applies to every value the range produces, so the threshold stays on
        // 0.1 dB steps.
        juce::NormalisableRange<float> range (
            -38.0f, 10.0f,
            [] (float, float, float n) { return thresholdFromNormalised (n); },
            [] (float, float, float x) { return thresholdToNormalised (x); },
            [] (float, float, float x) { return snapToTenth (x); });
        return std::make_unique<juce::AudioParameterFloat> (
            pid (ParamIds::threshold), "Threshold", range, -14.0f,
            Attributes().withLabel ("dB")
                .withStringFromValueFunction ([] (float v, int) { return oneDecimal (v) + " dB"; })
                .withValueFromStringFunction (parseLeadingNumber));
    }

    std::unique_ptr<juce::AudioParameterFloat> makeup()
    {
        juce::NormalisableRange<float> range (
            0.0f, 22.0f,
            [] (float, float, float n) { return makeupFromNormalised (n); },
            [] (float, float, float x) { return makeupToNormalised (x); },
            [] (float, float, float x) { return snapToTenth (x); });
        return std::make_unique<juce::AudioParameterFloat> (
            pid (ParamIds::makeup), "Make-Up", range, 4.0f,
            Attributes().withLabel ("dB")
                .withStringFromValueFunction ([] (float v, int) { return (v >= 0.0f ? "+" : "") + oneDecimal (v) + " dB"; })
                .withValueFromStringFunction (parseLeadingNumber));
    }

    std::unique_ptr<juce::AudioParameterFloat> mix()
    {
        return std::make_unique<juce::AudioParameterFloat> (
            pid (ParamIds::mix), "Mix", juce::NormalisableRange<float> (0.0f, 100.0f, 0.1f), 100.0f,
            Attributes().withLabel ("%")
                .withStringFromValueFunction ([] (float v, int) { return juce::String (v) + " %"; })
                .withValueFromStringFunction (parseLeadingNumber));
    }

    std::unique_ptr<juce::AudioParameterFloat> drive()
    {
        return std::make_unique<juce::AudioParameterFloat> (
            pid (ParamIds::drive), "Drive", juce::NormalisableRange<float> (0.0f, 10.0f, 0.01f), 3.0f,
            Attributes().withStringFromValueFunction ([] (float v, int) { return oneDecimal (v); })
                .withValueFromStringFunction (parseLeadingNumber));
    }

    std::unique_ptr<juce::AudioParameterChoice> choice (const char* id, const char* name,
                                                        const juce::StringArray& labels, int defaultIndex)
    {
        return std::make_unique<juce::AudioParameterChoice> (pid (id), name, labels, defaultIndex);
    }

    std::unique_ptr<juce::AudioParameterBool> toggle (const char* id, const char* name)
    {
        return std::make_unique<juce::AudioParameterBool> (pid (id), name, false);
    }
} // namespace

juce::AudioProcessorValueTreeState::ParameterLayout createLayout()
{
    juce::AudioProcessorValueTreeState::ParameterLayout layout;
    // The defaults are: ratio "2:1", attack "30 ms", release "AUTO", character "GLOSS", side-chain
    // "90 Hz", and oversampling "2x". All toggles start off.
    layout.add (threshold(),
                choice (ParamIds::ratio, "Ratio", ratioChoices, 1),
                choice (ParamIds::attack, "Attack", attackChoices, 5),
                choice (ParamIds::release, "Release", releaseChoices, 5),
                mix(),
                makeup(),
                drive(),
                choice (ParamIds::character, "Character", characterChoices, 1),
                toggle (ParamIds::scHpf, "SC HPF"),
                choice (ParamIds::scFreq, "SC HPF Freq", sidechainChoices, 2),
                toggle (ParamIds::autoGain, "Auto Gain"),
                toggle (ParamIds::deltaListen, "Delta Listen"),
                toggle (ParamIds::bypass, "Bypass"),
                choice (ParamIds::oversampling, "Oversampling", oversamplingChoices, 1));
    return layout;
}
} // namespace tarvo

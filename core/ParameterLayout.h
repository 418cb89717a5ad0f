#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarvo
{
// Parameter ids, in the host's order.
namespace ParamIds
{
    inline constexpr const char* threshold = "threshold";
    inline constexpr const char* ratio = "ratio";
    inline constexpr const char* attack = "attack";
    inline constexpr const char* release = "release";
    inline constexpr const char* mix = "mix";
    inline constexpr const char* makeup = "makeup";
    inline constexpr const char* drive = "drive";
    inline constexpr const char* character = "character";
    inline constexpr const char* scHpf = "sc_hpf";
    inline constexpr const char* scFreq = "sc_freq";
    inline constexpr const char* autoGain = "auto_gain";
    inline constexpr const char* deltaListen = "delta_listen";
    inline constexpr const char* bypass = "bypass";
    inline constexpr const char* oversampling = "oversampling";
}

inline constexpr int numParameters = 14;

/** The 14 parameter ids in host order (index i matches TarvoProcessor::paramValue (i)). */
const std::array<const char*, numParameters>& parameterIds();

// Choice labels; a choice parameter's plain value is the label's index. Built when the plug-in
// library loads, never changed afterwards.
extern const juce::StringArray ratioChoices;
extern const juce::StringArray attackChoices;
extern const juce::StringArray releaseChoices;
extern const juce::StringArray characterChoices;
extern const juce::StringArray sidechainChoices;
extern const juce::StringArray oversamplingChoices;

/** Threshold knob travel: three straight segments, -38..-20 dB over the lowest quarter,
    -20..+4 dB over the next 60 %, +4..+10 dB over the top 15 %. */
float thresholdFromNormalised (float normalised) noexcept;
float thresholdToNormalised (float thresholdDb) noexcept;

/** Make-up travel: 0..6 dB over the lower half, 6..22 dB over the upper half. */
float makeupFromNormalised (float normalised) noexcept;
float makeupToNormalised (float makeupDb) noexcept;

/** Rounds to 0.1, halves away from zero. */
float snapToTenth (float value) noexcept;

/** Parses a typed value: the leading number, with U+2212 accepted as a minus sign. A text
    without a number, "nan" included, reads as 0. */
float parseLeadingNumber (const juce::String& text);

/** Builds the 14 automatable parameters. Message thread. */
juce::AudioProcessorValueTreeState::ParameterLayout createLayout();
} // namespace tarvo

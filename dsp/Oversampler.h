#pragma once

#include "dsp/Float4.h"
#include "dsp/HalfBandStage.h"

#include <juce_dsp/juce_dsp.h>

#include <memory>
#include <vector>

namespace tarvo
{
/** Stereo oversampling by 1x, 2x or 4x with half-band polyphase IIR stages at their highest
    quality, and a first-order allpass (Thiran) delay after the way down that makes the total
    latency a whole number of samples.

    It offers the part of juce::dsp::Oversampling<float> the processor uses and returns the same
    samples as JUCE's class built with two channels, filterHalfBandPolyphaseIIR, maximum quality
    and integer latency; it computes both channels side by side, which JUCE does one after another.

    Construction and initProcessing allocate (not on the audio thread while processing); reset and
    the process calls allocate nothing and take no lock (audio thread). Blocks must have two
    channels and at most the samples given to initProcessing. */
class Oversampler
{
public:
    /** factorExponent 0, 1 or 2: 1x, 2x or 4x. `instructions` picks the copy of the 4x passes
        (the same samples from each); no better than this processor has. */
    explicit Oversampler (int factorExponent, InstructionSet instructions = availableInstructionSet());

    /** Allocates the buffers for blocks of up to `maxSamples` host samples, and resets. */
    void initProcessing (size_t maxSamples);

    /** Clears every filter state and buffer. */
    void reset() noexcept;

    /** Upsamples the block; the result stays valid until the next call. At 1x it is the block itself. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept;

    /** Downsamples what processSamplesUp returned (processed in place) into `block`, then delays
        it by the fraction that makes the latency whole. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept;

    /** Total latency in host samples: a whole number when the stages' own delay has a fraction. */
    float getLatencyInSamples() const noexcept { return stagesLatency + fractionalDelay; }

    size_t getOversamplingFactor() const noexcept { return (size_t) 1 << stages.size(); }

private:
    /** The way down one stage after another. */
    void processStagesDown (juce::dsp::AudioBlock<float>& block, size_t numSamples,
                            HalfBandStage::FractionalDelay* delay) noexcept;

    std::vector<std::unique_ptr<HalfBandStage>> stages;
    bool stagesFused = false;
    InstructionSet instructions;
    float stagesLatency = 0.0f;
    float fractionalDelay = 0.0f;
    HalfBandStage::FractionalDelay thiran;
};
} // namespace tarvo

#pragma once

#include "dsp/Float4.h"
#include "dsp/InstructionSet.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>

namespace tarvo
{
/** One 2x step of the oversampler, stereo: a half-band low-pass built as two chains of first-order
    allpass sections (the polyphase IIR design of juce::dsp::FilterDesign), one for the way up and
    one for the way down.

    It does exactly the float arithmetic of JUCE's polyphase IIR oversampling stage, sample for
    sample, so it gives the same output bit for bit; but it runs the left and right channels and the
    direct and delayed branches side by side in one four-lane vector instead of one after another,
    which makes it more than three times as fast.

    Construction and prepare() allocate (message thread, or the audio thread while the host is not
    processing); reset() and the process calls do not (audio thread). */
class HalfBandStage
{
public:
    /** Transition widths are normalised to the higher rate; stop bands in dB (negative). */
    HalfBandStage (float transitionWidthUp, float stopbandDbUp, float transitionWidthDown, float stopbandDbDown);

    /** Group delay at DC of the way up and the way down together, in samples of the higher rate. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Sizes the higher-rate buffer for blocks of up to `maxInputSamples` at the lower rate, and resets. */
    void prepare (size_t maxInputSamples);

    /** Clears the filter states and the buffer. */
    void reset() noexcept;

    /** Upsamples `numSamples` stereo samples into the first 2 * numSamples samples of the buffer. */
    void processUp (const float* left, const float* right, size_t numSamples) noexcept;

    /** A first-order allpass after a way down, y[n] = x[n - 1] + alpha (x[n] - y[n - 1]) on both
        channels: a delay of a fraction of a sample. It runs in the way down's loop, where its
        recurrence overlaps the stage's. */
    struct FractionalDelay
    {
        float alpha = 0.0f;
        Float4 input {}, output {};
    };

    /** Downsamples the first 2 * numSamples samples of the buffer into `left` and `right`, through
        `delay` unless it is null. */
    void processDown (float* left, float* right, size_t numSamples, FractionalDelay* delay = nullptr) noexcept;

    /** True when upsampling through this stage and then `next` (at twice the rate) can run as one
        pass, see processUpThrough. Any thread. */
    bool fusesWith (const HalfBandStage& next) const noexcept;

    /** Upsamples `numSamples` stereo samples by 4 through this stage and then `next`, into the first
        4 * numSamples samples of next's buffer, leaving this stage's buffer alone. Each sample this
        stage gives goes through `next` at once, so the two stages' recurrences overlap instead of
        running one after the other; the samples are those of processUp here, then next.processUp.
        Only where fusesWith (next). */
    void processUpThrough (HalfBandStage& next, const float* left, const float* right, size_t numSamples,
                           InstructionSet instructions) noexcept;

    /** Downsamples the first 4 * numSamples samples of next's buffer through `next` and then this
        stage into `left` and `right`, in one pass: the samples of next.processDown into this stage's
        buffer, then processDown here (through `delay` unless it is null). Only where fusesWith (next). */
    void processDownThrough (HalfBandStage& next, float* left, float* right, size_t numSamples,
                             FractionalDelay* delay, InstructionSet instructions) noexcept;

    /** The higher-rate buffer: two channels. */
    juce::AudioBuffer<float>& getBuffer() noexcept { return buffer; }

private:
    static constexpr size_t maxSections = 6;

    /** A chain of allpass sections, lanes (left direct, right direct, left delayed, right delayed).
        The direct branch may have one section more than the delayed one: that last section's delayed
        lanes are passed through untouched. */
    struct Chain
    {
        std::array<Float4, maxSections> alphas {}, states {};
        size_t sections = 0, sharedSections = 0;

        void build (const juce::Array<float>& coefficients);
        void clear() noexcept;
    };

    template <size_t sections, bool extraDirectSection>
    struct UnrolledChain;

    /** Runs `body` with the chain's coefficients and states in local variables (registers), then
        stores the states back with values within 1e-8 of zero made zero, as JUCE's stage does after
        every block. */
    template <typename Body>
    static void withUnrolledChain (Chain& chain, Body&& body) noexcept;

    template <size_t sections, bool extraDirectSection, typename Body>
    static void runUnrolled (Chain& chain, Body& body) noexcept;

    /** Runs `body` with two chains in registers, then stores both chains' states as
        withUnrolledChain does. Built only for the section counts the oversampler's designs have. */
    template <typename First, typename Second, typename Body>
    TARVO_INLINE static void withUnrolledChains (Chain& first, Chain& second, Body&& body) noexcept;

    // The fused passes, and a copy of each with AVX2 (its three-operand forms save register copies)
    // but without FMA, which would round differently.
    TARVO_INLINE void upThrough (HalfBandStage& next, const float* left, const float* right,
                                 size_t numSamples) noexcept;
    TARVO_INLINE void downThrough (HalfBandStage& next, float* left, float* right, size_t numSamples,
                                   FractionalDelay* delay) noexcept;
#if TARVO_HAS_AVX2_PATH
    __attribute__ ((target ("avx2"))) void upThroughAvx2 (HalfBandStage& next, const float* left, const float* right,
                                                         size_t numSamples) noexcept;
    __attribute__ ((target ("avx2"))) void downThroughAvx2 (HalfBandStage& next, float* left, float* right,
                                                           size_t numSamples, FractionalDelay* delay) noexcept;
#endif

    // The chains of the oversampler's 4x designs: the first stage has four sections up (the last
    // on the direct branch only) and three down, the second three up and two down.
    using FusedFirstUp = UnrolledChain<4, true>;
    using FusedSecondUp = UnrolledChain<3, true>;
    using FusedFirstDown = UnrolledChain<3, false>;
    using FusedSecondDown = UnrolledChain<2, false>;

    Chain up, down;
    float latency = 0.0f;
    Float4 previousDownOutput {};
    juce::AudioBuffer<float> buffer;
};
} // namespace tarvo

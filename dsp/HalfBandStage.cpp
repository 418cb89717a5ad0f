/*
 * Runs one stereo 2x half-band step built from two allpass designs made by JUCE, one for the way
 * up and one for the way down. The constructor measures each design's delay at DC for the latency
 * and flattens it into a Chain whose four lanes hold the left and right direct and delayed
 * branches. Each process call copies a chain into an UnrolledChain sized at compile time, runs the
 * block through it and writes the states back. prepare() must come first, since its buffer holds
 * the higher-rate samples between processUp and processDown, and the fused passes use the next
 * stage's buffer instead.
 */
#include "dsp/HalfBandStage.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>

namespace tarvo
{
namespace
{
using Design = juce::dsp::FilterDesign<float>;

/** The whole allpass structure as one IIR transfer function, for its phase response. */
juce::dsp::IIR::Coefficients<float> combinedTransferFunction (const Design::IIRPolyphaseAllpassStructure& structure)
{
    using Polynomial = juce::dsp::Polynomial<float>;
    constexpr float one = 1.0f;

    // Multiplies the first- or second-order sections of one path into a single numerator and
    // denominator, reading the raw coefficients as the numerator terms and then the denominator
    // terms after a leading 1.
    auto multiplyPath = [] (const auto& path, Polynomial& numerator, Polynomial& denominator)
    {
        for (auto* section : path)
        {
            auto* c = section->getRawCoefficients();
            if (section->getFilterOrder() == 1)
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[2] }));
            }
            else
            {
                numerator = numerator.getProductWith (Polynomial ({ c[0], c[1], c[2] }));
                denominator = denominator.getProductWith (Polynomial ({ one, c[3], c[4] }));
            }
        }
    };

    Polynomial numerator1 ({ one }), denominator1 ({ one }), numerator2 ({ one }), denominator2 ({ one });
    multiplyPath (structure.directPath, numerator1, denominator1);
    multiplyPath (structure.delayedPath, numerator2, denominator2);

    // The structure's output sums its two paths, so the combined function is N1 D2 + N2 D1 over D1
    // D2; a constant gain such as the stage's 0.5 would leave the phase unchanged.
    auto numerator = numerator1.getProductWith (denominator2).getSumWith (numerator2.getProductWith (denominator1));
    auto denominator = denominator1.getProductWith (denominator2);

    juce::dsp::IIR::Coefficients<float> combined;
    combined.coefficients.clear();
    // Dividing by the denominator's constant term makes a0 equal 1, the form IIR::Coefficients
    // stores: the numerator terms from b0, then the denominator terms from a1.
    const auto inversion = one / denominator[0];

    for (int i = 0; i <= numerator.getOrder(); ++i)
        combined.coefficients.add (numerator[i] * inversion);

    for (int i = 1; i <= denominator.getOrder(); ++i)
        combined.coefficients.add (denominator[i] * inversion);

    return combined;
}

/** Group delay at DC, in samples, measured from the phase a little above DC. */
float delayAtDc (const Design::IIRPolyphaseAllpassStructure& structure)
{
    // Phase delay just above DC stands in for the group delay: a pure delay of D samples has phase
    // -2 pi f D, so at f = 0.0001 cycles per sample (rate 1) a phase of -0.00125664 gives back D =
    // 2.
    constexpr double frequency = 0.0001;
    const auto phase = combinedTransferFunction (structure).getPhaseForFrequency (frequency, 1.0);
    return static_cast<float> (-phase / (frequency * juce::MathConstants<double>::twoPi));
}

/** The section coefficients in the order the chains use them: the direct path, then the delayed
    path without its leading pure delay. */
juce::Array<float> sectionCoefficients (const Design::IIRPolyphaseAllpassStructure& structure)
{
    // Each section's coefficients[0] is taken as its allpass coefficient. For a direct path of 4
    // sections and a delayed path of a pure delay and 3 sections this gives 7 values, which
    // Chain::build splits into 4 and 3.
    juce::Array<float> coefficients;
    for (int i = 0; i < structure.directPath.size(); ++i)
        coefficients.add (structure.directPath.getObjectPointer (i)->coefficients[0]);
    for (int i = 1; i < structure.delayedPath.size(); ++i)
        coefficients.add (structure.delayedPath.getObjectPointer (i)->coefficients[0]);
    return coefficients;
}

/** One output sample of a way down: the mean of the direct branch now and the delayed branch one
    sample earlier; `previous` keeps the branches for the next call. */
template <typename UnrolledChain>
TARVO_INLINE Float4 downsampled (UnrolledChain& chain, Float4& previous, Float4 input) noexcept
{
    const auto branches = chain.run (input);
    // Lanes 0 and 1 hold the result: highPair brings the last call's delayed left and right into
    // those lanes, where they are added to this call's direct ones; storeStereo stores only those
    // two lanes.
    const auto output = (previous.highPair() + branches) * Float4::broadcast (0.5f);
    // Kept whole so the next call can take its delayed lanes; the caller holds it in a local and
    // writes it back to previousDownOutput after the block.
    previous = branches;
    return output;
}

/** Stores lanes 0 and 1 of `produce (i)` for i below numSamples into left[i] and right[i]. */
template <typename Produce>
TARVO_INLINE void storeStereo (float* left, float* right, size_t numSamples, Produce&& produce) noexcept
{
    size_t i = 0;
    for (; i + 2 <= numSamples; i += 2)
    {
        // Computed in its own statement because produce changes filter state: inside one call
        // expression the order of the two produce calls would be unspecified, and sample i + 1
        // could run first.
        const auto first = produce (i);
        const auto pairs = Float4::interleaveLow (first, produce (i + 1));
        pairs.storePair (left + i);
        pairs.highPair().storePair (right + i);
    }

    // An odd count leaves one sample, stored lane by lane.
    if (i < numSamples)
    {
        const auto last = produce (i);
        left[i] = last.lane0();
        right[i] = last.lane1();
    }
}

/** storeStereo through `delay` unless it is null. */
template <typename Produce>
TARVO_INLINE void storeStereoDelayed (float* left, float* right, size_t numSamples,
                                      HalfBandStage::FractionalDelay* delay, Produce& produce) noexcept
{
    // With no delay the samples go straight out; the Oversampler passes null when its fractional
    // delay is zero.
    if (delay == nullptr)
        return storeStereo (left, right, numSamples, produce);

    // Locals, not the members: the stores to left and right could alias those, which would take
    // the states through memory on every sample.
    const auto alpha = Float4::broadcast (delay->alpha);
    auto input = delay->input, output = delay->output;
    storeStereo (left, right, numSamples, [&] (size_t i) TARVO_LAMBDA_INLINE
    {
        const auto next = produce (i);
        // The recurrence on all four lanes, with input holding x[n - 1] and output y[n - 1]; only
        // lanes 0 and 1 get stored.
        output = input + alpha * (next - output);
        input = next;
        return output;
    });
    // Written back after the block so the delay carries on across blocks.
    delay->input = input;
    delay->output = output;
}
} // namespace

HalfBandStage::HalfBandStage (float transitionWidthUp, float stopbandDbUp, float transitionWidthDown, float stopbandDbDown)
{
    const auto structureUp = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthUp, stopbandDbUp);
    const auto structureDown = Design::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidthDown, stopbandDbDown);

    // Both delays are in samples of the higher rate; the Oversampler divides the sum by the
    // stage's factor to get host samples.
    latency = delayAtDc (structureUp);
    latency += delayAtDc (structureDown);

    // build splits the flat coefficients into direct and delayed lanes and clears the states.
    up.build (sectionCoefficients (structureUp));
    down.build (sectionCoefficients (structureDown));
}

void HalfBandStage::prepare (size_t maxInputSamples)
{
    // Twice the input length, because processUp writes 2 * numSamples per channel; the last flag
    // lets a smaller size reuse an existing allocation.
    buffer.setSize (2, (int) (maxInputSamples * 2), false, false, true);
    reset();
}

void HalfBandStage::reset() noexcept
{
    up.clear();
    down.clear();
    // Zeroed so the first output after a reset mixes in no delayed branch from before it.
    previousDownOutput = Float4::broadcast (0.0f);
    buffer.clear();
}

template <size_t sections, bool extraDirectSection>
struct HalfBandStage::UnrolledChain
{
    // Counts the sections run on all four lanes; with an extra direct section the last one is run
    // separately.
    static constexpr size_t shared = extraDirectSection ? sections - 1 : sections;
    std::array<Float4, sections> alphas, states;

    // Checked wherever a chain is used as a fixed type, in withUnrolledChains and fusesWith.
    static bool fits (const Chain& chain) noexcept
    {
        return chain.sections == sections && (chain.sharedSections < chain.sections) == extraDirectSection;
    }

    TARVO_INLINE explicit UnrolledChain (const Chain& chain) noexcept
    {
        for (size_t k = 0; k < sections; ++k)
        {
            // Copied into a local object so the compiler can keep coefficients and states in
            // registers for the whole block.
            alphas[k] = chain.alphas[k];
            states[k] = chain.states[k];
        }
    }

    TARVO_INLINE void storeStates (Chain& chain) const noexcept
    {
        for (size_t k = 0; k < sections; ++k)
            chain.states[k] = snapToZero (states[k]);
    }

    TARVO_INLINE Float4 run (Float4 input) noexcept
    {
        for (size_t k = 0; k < shared; ++k)
        {
            // One first-order allpass section in transposed form: y = alpha x + s, then s = x -
            // alpha y, which gives y[n] = alpha x[n] + x[n - 1] - alpha y[n - 1].
            const auto output = alphas[k] * input + states[k];
            states[k] = input - alphas[k] * output;
            input = output;
        }

        if constexpr (extraDirectSection)
        {
            constexpr auto k = sections - 1;
            const auto output = alphas[k] * input + states[k];
            states[k] = input - alphas[k] * output;
            // build gives this section's delayed lanes alpha 0, which would make it a one-sample
            // delay on them (output = last input); taking those lanes from the section's input
            // passes them through unchanged while the direct lanes keep the output.
            input = Float4::lowPairHighPair (output, input);
        }

        return input;
    }
};

template <size_t sections, bool extraDirectSection, typename Body>
void HalfBandStage::runUnrolled (Chain& chain, Body& body) noexcept
{
    UnrolledChain<sections, extraDirectSection> unrolled (chain);
    body (unrolled);
    unrolled.storeStates (chain);
}

template <typename Body>
void HalfBandStage::withUnrolledChain (Chain& chain, Body&& body) noexcept
{
    // Ties the cases below to maxSections, so raising it fails to compile until cases are added.
    static_assert (maxSections == 6);
    // build sets sharedSections to the delayed count, which is below sections exactly when the
    // direct branch has one section more.
    const bool extra = chain.sharedSections < chain.sections;
    switch (chain.sections)
    {
        case 1: return extra ? runUnrolled<1, true> (chain, body) : runUnrolled<1, false> (chain, body);
        case 2: return extra ? runUnrolled<2, true> (chain, body) : runUnrolled<2, false> (chain, body);
        case 3: return extra ? runUnrolled<3, true> (chain, body) : runUnrolled<3, false> (chain, body);
        case 4: return extra ? runUnrolled<4, true> (chain, body) : runUnrolled<4, false> (chain, body);
        case 5: return extra ? runUnrolled<5, true> (chain, body) : runUnrolled<5, false> (chain, body);
        case 6: return extra ? runUnrolled<6, true> (chain, body) : runUnrolled<6, false> (chain, body);
        // For any other count body is not called and the states stay as they were.
        default: jassertfalse;
    }
}

template <typename First, typename Second, typename Body>
void HalfBandStage::withUnrolledChains (Chain& first, Chain& second, Body&& body) noexcept
{
    // The fused types are fixed at compile time, so both chains must have exactly their shape;
    // fusesWith lets callers check this first.
    jassert (First::fits (first) && Second::fits (second));
    First unrolledFirst (first);
    Second unrolledSecond (second);
    body (unrolledFirst, unrolledSecond);
    // States go back only after the whole block, so both stages' states stay local throughout.
    unrolledFirst.storeStates (first);
    unrolledSecond.storeStates (second);
}

void HalfBandStage::processUp (const float* left, const float* right, size_t numSamples) noexcept
{
    jassert (numSamples * 2 <= (size_t) buffer.getNumSamples());
    float* outLeft = buffer.getWritePointer (0);
    float* outRight = buffer.getWritePointer (1);

    withUnrolledChain (up, [&] (auto& chain)
    {
        // Each input sample gives lanes (left even, right even, left odd, right odd); two of them
        // make four consecutive output samples per channel.
        size_t i = 0;
        for (; i + 2 <= numSamples; i += 2)
        {
            // Two input samples per pass fill four left and four right outputs: for i = 0
            // outLeft[0..3] gets left even 0, left odd 0, left even 1, left odd 1.
            const auto first = chain.run (Float4::loadPairTwice (left + i, right + i));
            const auto second = chain.run (Float4::loadPairTwice (left + i + 1, right + i + 1));
            Float4::evenLanes (first, second).store (outLeft + 2 * i);
            Float4::oddLanes (first, second).store (outRight + 2 * i);
        }

        // An odd count leaves one input sample, whose two outputs per channel are copied out one
        // by one.
        if (i < numSamples)
        {
            float lanes[4];
            chain.run (Float4::loadPairTwice (left + i, right + i)).store (lanes);
            outLeft[2 * i] = lanes[0];
            outRight[2 * i] = lanes[1];
            outLeft[2 * i + 1] = lanes[2];
            outRight[2 * i + 1] = lanes[3];
        }
    });
}

void HalfBandStage::processDown (float* left, float* right, size_t numSamples, FractionalDelay* delay) noexcept
{
    jassert (numSamples * 2 <= (size_t) buffer.getNumSamples());
    const float* inLeft = buffer.getReadPointer (0);
    const float* inRight = buffer.getReadPointer (1);
    // A local copy of the carried delayed branch; downsampled updates it each sample and it is
    // written back after the block.
    auto previous = previousDownOutput;

    withUnrolledChain (down, [&] (auto& chain)
    {
        auto produce = [&] (size_t i) TARVO_LAMBDA_INLINE
        {
            // Output sample i reads higher-rate samples 2i and 2i + 1 of each channel, the even
            // one for the direct lanes and the odd one for the delayed lanes.
            return downsampled (chain, previous, Float4::loadInterleaved (inLeft + 2 * i, inRight + 2 * i));
        };
        storeStereoDelayed (left, right, numSamples, delay, produce);
    });

    previousDownOutput = previous;
}

bool HalfBandStage::fusesWith (const HalfBandStage& next) const noexcept
{
    // Both stages' chains must match the four fixed shapes; otherwise the Oversampler runs the
    // stages one after another.
    return FusedFirstUp::fits (up) && FusedSecondUp::fits (next.up) && FusedFirstDown::fits (down)
           && FusedSecondDown::fits (next.down);
}

void HalfBandStage::processUpThrough (HalfBandStage& next, const float* left, const float* right, size_t numSamples,
                                      InstructionSet instructions) noexcept
{
#if TARVO_HAS_AVX2_PATH
    // The AVX2 copy runs only when asked for; the Oversampler never asks for more than
    // availableInstructionSet reports.
    if (instructions == InstructionSet::avx2)
        return upThroughAvx2 (next, left, right, numSamples);
#endif
    juce::ignoreUnused (instructions);
    upThrough (next, left, right, numSamples);
}

void HalfBandStage::processDownThrough (HalfBandStage& next, float* left, float* right, size_t numSamples,
                                        FractionalDelay* delay, InstructionSet instructions) noexcept
{
#if TARVO_HAS_AVX2_PATH
    if (instructions == InstructionSet::avx2)
        return downThroughAvx2 (next, left, right, numSamples, delay);
#endif
    juce::ignoreUnused (instructions);
    downThrough (next, left, right, numSamples, delay);
}

#if TARVO_HAS_AVX2_PATH
void HalfBandStage::upThroughAvx2 (HalfBandStage& next, const float* left, const float* right,
                                   size_t numSamples) noexcept
{
    upThrough (next, left, right, numSamples);
}

void HalfBandStage::downThroughAvx2 (HalfBandStage& next, float* left, float* right, size_t numSamples,
                                     FractionalDelay* delay) noexcept
{
    downThrough (next, left, right, numSamples, delay);
}
#endif

void HalfBandStage::upThrough (HalfBandStage& next, const float* left, const float* right, size_t numSamples) noexcept
{
    // Four outputs per input sample land in next's buffer, which next.prepare sized for twice this
    // stage's block, so 4 * numSamples fits.
    jassert (fusesWith (next) && numSamples * 4 <= (size_t) next.buffer.getNumSamples());
    float* outLeft = next.buffer.getWritePointer (0);
    float* outRight = next.buffer.getWritePointer (1);

    withUnrolledChains<FusedFirstUp, FusedSecondUp> (up, next.up, [&] (auto& first, auto& second) TARVO_LAMBDA_INLINE
    {
        // This stage gives lanes (left, right, left, right) of two samples at the middle rate; each
        // goes into the next stage as processUp would load it from the middle buffer.
        for (size_t i = 0; i < numSamples; ++i)
        {
            const auto middle = first.run (Float4::loadPairTwice (left + i, right + i));
            // early and late run in this order because they share the second chain's state: middle
            // sample 2i before 2i + 1. Each gives two outputs per channel, so the stores cover 4i
            // to 4i + 3.
            const auto early = second.run (Float4::joinLow (middle, middle));
            const auto late = second.run (middle.highPair());
            Float4::evenLanes (early, late).store (outLeft + 4 * i);
            Float4::oddLanes (early, late).store (outRight + 4 * i);
        }
    });
}

void HalfBandStage::downThrough (HalfBandStage& next, float* left, float* right, size_t numSamples,
                                 FractionalDelay* delay) noexcept
{
    jassert (fusesWith (next) && numSamples * 4 <= (size_t) next.buffer.getNumSamples());
    const float* inLeft = next.buffer.getReadPointer (0);
    const float* inRight = next.buffer.getReadPointer (1);
    // Both carried delayed branches are copied to locals and written back after the block, as in
    // processDown.
    auto previous = previousDownOutput;
    auto nextPrevious = next.previousDownOutput;

    auto pass = [&] (auto& first, auto& second) TARVO_LAMBDA_INLINE
    {
        // Two middle-rate samples of the next stage make the (left, right, left, right) this stage
        // would load from its buffer.
        auto produce = [&] (size_t i) TARVO_LAMBDA_INLINE
        {
            const auto* l = inLeft + 4 * i;
            const auto* r = inRight + 4 * i;
            // early reads higher-rate samples 4i and 4i + 1, late 4i + 2 and 4i + 3; they run in
            // that order because both update second and nextPrevious, and they give the next
            // stage's middle samples 2i and 2i + 1.
            const auto early = downsampled (second, nextPrevious, Float4::loadInterleaved (l, r));
            const auto late = downsampled (second, nextPrevious, Float4::loadInterleaved (l + 2, r + 2));
            return downsampled (first, previous, Float4::joinLow (early, late));
        };
        storeStereoDelayed (left, right, numSamples, delay, produce);
    };
    withUnrolledChains<FusedFirstDown, FusedSecondDown> (down, next.down, pass);

    previousDownOutput = previous;
    next.previousDownOutput = nextPrevious;
}

void HalfBandStage::Chain::build (const juce::Array<float>& coefficients)
{
    const auto total = (size_t) coefficients.size();
    // An odd count gives the direct branch the extra section: 7 coefficients give 3 delayed and 4
    // sections, 6 give 3 and 3. This relies on sectionCoefficients listing the direct path first.
    const auto delayedSections = total / 2;
    sections = total - delayedSections;
    sharedSections = delayedSections;
    jassert (sections >= 1 && sections <= maxSections);

    for (size_t k = 0; k < sections; ++k)
    {
        const float direct = coefficients[(int) k];
        // Delayed coefficient k sits after all the direct ones; past the delayed count its lanes
        // get alpha 0, which UnrolledChain replaces by a pass-through.
        const float delayed = k < delayedSections ? coefficients[(int) (sections + k)] : 0.0f;
        alphas[k] = Float4::of (direct, direct, delayed, delayed);
    }

    // A rebuilt chain starts from silence.
    clear();
}

void HalfBandStage::Chain::clear() noexcept
{
    std::fill (states.begin(), states.end(), Float4::broadcast (0.0f));
}
} // namespace tarvo

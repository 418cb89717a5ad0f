/*
 * Builds zero, one or two HalfBandStage objects, each running at twice the rate of the one before,
 * and joins them into stereo up- and downsampling of host blocks. The constructor designs the
 * stages, decides whether the 4x pair can run fused, sums their latencies in host samples and sets
 * a Thiran allpass that rounds the total up to a whole number of samples. initProcessing must run
 * first; processSamplesUp leaves its result in the last stage's buffer, which processSamplesDown
 * reads back into the host block, fused or stage by stage.
 */
#include "dsp/Oversampler.h"

#include <algorithm>

namespace tarvo
{
Oversampler::Oversampler (int factorExponent, InstructionSet instructionSet)
    : instructions (std::min (instructionSet, availableInstructionSet()))
{
    jassert (factorExponent >= 0 && factorExponent <= 2);

    // The first stage, at the host rate, has half the transition width; each later stage asks
    // 10 dB less of its stop band.
    for (int n = 0; n < factorExponent; ++n)
    {
        const float narrowing = n == 0 ? 0.5f : 1.0f;
        // n = 0 gives up 0.05 wide at -90 dB and down 0.06 at -75 dB; n = 1 gives up 0.10 at -80
        // dB and down 0.12 at -65 dB.
        stages.push_back (std::make_unique<HalfBandStage> (0.10f * narrowing, -90.0f + 10.0f * (float) n,
                                                           0.12f * narrowing, -75.0f + 10.0f * (float) n));
    }

    // At 4x both stages run in one pass each way, which lets their recurrences overlap.
    stagesFused = stages.size() == 2 && stages[0]->fusesWith (*stages[1]);

    float order = 1.0f;
    for (auto& stage : stages)
    {
        order *= 2.0f;
        // A stage's latency is in its higher rate, 2^(n+1) times the host rate, so dividing by
        // order turns it into host samples.
        stagesLatency += stage->getLatencyInSamples() / order;
    }

    // The Thiran delay is only well behaved for delays between 0.618 and 1.618 samples.
    fractionalDelay = 1.0f - (stagesLatency - std::floor (stagesLatency));
    // A stage latency of 3.6 gives 0.4, raised to 1.4 so the total is 5; 3.3 gives 0.7, kept, for
    // a total of 4; a whole latency gives 1, made 0 so no delay runs.
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    auto wholeSamples = (int) std::floor (fractionalDelay);
    auto fraction = fractionalDelay - (float) wholeSamples;
    // Moves a delay between 1 and 1.618 wholly into the fraction: 1.4 becomes fraction 1.4 with
    // wholeSamples 0, and alpha = (1 - 1.4) / 2.4, about -0.167.
    if (fraction < 0.618f && wholeSamples >= 1)
    {
        fraction++;
        wholeSamples--;
    }
    jassert (wholeSamples == 0);
    thiran.alpha = (1 - fraction) / (1 + fraction);
}

void Oversampler::initProcessing (size_t maxSamples)
{
    auto samples = maxSamples;
    for (auto& stage : stages)
    {
        stage->prepare (samples);
        // Stage n gets maxSamples * 2^n input samples, the rate its input arrives at.
        samples *= 2;
    }
    reset();
}

void Oversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage->reset();
    thiran.input = Float4::broadcast (0.0f);
    thiran.output = Float4::broadcast (0.0f);
}

juce::dsp::AudioBlock<float> Oversampler::processSamplesUp (const juce::dsp::AudioBlock<float>& block) noexcept
{
    jassert (block.getNumChannels() == 2);
    if (stages.empty())
        return block;

    auto numSamples = block.getNumSamples();
    const float* left = block.getChannelPointer (0);
    const float* right = block.getChannelPointer (1);

    if (stagesFused)
    {
        stages[0]->processUpThrough (*stages[1], left, right, numSamples, instructions);
        // The fused pass writes only the second stage's buffer, 4 * numSamples samples per
        // channel.
        return juce::dsp::AudioBlock<float> (stages[1]->getBuffer()).getSubBlock (0, numSamples * 4);
    }

    for (auto& stage : stages)
    {
        stage->processUp (left, right, numSamples);
        numSamples *= 2;
        left = stage->getBuffer().getReadPointer (0);
        right = stage->getBuffer().getReadPointer (1);
    }

    return juce::dsp::AudioBlock<float> (stages.back()->getBuffer()).getSubBlock (0, numSamples);
}

void Oversampler::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    jassert (block.getNumChannels() == 2);
    if (stages.empty())
        return;

    const auto numSamples = block.getNumSamples();
    // Null skips the Thiran allpass when the stages' latency is already whole.
    auto* delay = fractionalDelay > 0.0f ? &thiran : nullptr;
    if (stagesFused)
        stages[0]->processDownThrough (*stages[1], block.getChannelPointer (0), block.getChannelPointer (1),
                                       numSamples, delay, instructions);
    else
        processStagesDown (block, numSamples, delay);
}

void Oversampler::processStagesDown (juce::dsp::AudioBlock<float>& block, size_t numSamples,
                                     HalfBandStage::FractionalDelay* delay) noexcept
{
    for (auto n = stages.size() - 1; n > 0; --n)
    {
        auto& target = stages[n - 1]->getBuffer();
        // Stage n writes numSamples << n samples into stage n - 1's buffer, the count that stage
        // upsampled into it.
        stages[n]->processDown (target.getWritePointer (0), target.getWritePointer (1), numSamples << n);
    }
    stages.front()->processDown (block.getChannelPointer (0), block.getChannelPointer (1), numSamples, delay);
}
} // namespace tarvo

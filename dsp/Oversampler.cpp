#include "dsp/Oversampler.h"

namespace tarvo
{
Oversampler::Oversampler (int factorExponent)
{
    jassert (factorExponent >= 0 && factorExponent <= 2);

    // The first stage, at the host rate, has half the transition width; each later stage asks
    // 10 dB less of its stop band.
    for (int n = 0; n < factorExponent; ++n)
    {
        const float narrowing = n == 0 ? 0.5f : 1.0f;
        stages.push_back (std::make_unique<HalfBandStage> (0.10f * narrowing, -90.0f + 10.0f * (float) n,
                                                           0.12f * narrowing, -75.0f + 10.0f * (float) n));
    }

    // At 4x both stages run in one pass each way, which lets their recurrences overlap.
    stagesFused = stages.size() == 2 && stages[0]->fusesWith (*stages[1]);

    float order = 1.0f;
    for (auto& stage : stages)
    {
        order *= 2.0f;
        stagesLatency += stage->getLatencyInSamples() / order;
    }

    // The Thiran delay is only well behaved for delays between 0.618 and 1.618 samples.
    fractionalDelay = 1.0f - (stagesLatency - std::floor (stagesLatency));
    if (fractionalDelay == 1.0f)
        fractionalDelay = 0.0f;
    else if (fractionalDelay < 0.618f)
        fractionalDelay += 1.0f;

    auto wholeSamples = (int) std::floor (fractionalDelay);
    auto fraction = fractionalDelay - (float) wholeSamples;
    if (fraction < 0.618f && wholeSamples >= 1)
    {
        fraction++;
        wholeSamples--;
    }
    jassert (wholeSamples == 0);
    thiranAlpha = (1 - fraction) / (1 + fraction);
}

void Oversampler::initProcessing (size_t maxSamples)
{
    auto samples = maxSamples;
    for (auto& stage : stages)
    {
        stage->prepare (samples);
        samples *= 2;
    }
    reset();
}

void Oversampler::reset() noexcept
{
    for (auto& stage : stages)
        stage->reset();
    thiranInput = Float4::broadcast (0.0f);
    thiranOutput = Float4::broadcast (0.0f);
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
        stages[0]->processUpThrough (*stages[1], left, right, numSamples);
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
    if (stagesFused)
        stages[0]->processDownThrough (*stages[1], block.getChannelPointer (0), block.getChannelPointer (1),
                                       numSamples);
    else
        processStagesDown (block, numSamples);

    if (fractionalDelay > 0.0f)
        applyFractionalDelay (block.getChannelPointer (0), block.getChannelPointer (1), numSamples);
}

void Oversampler::processStagesDown (juce::dsp::AudioBlock<float>& block, size_t numSamples) noexcept
{
    for (auto n = stages.size() - 1; n > 0; --n)
    {
        auto& target = stages[n - 1]->getBuffer();
        stages[n]->processDown (target.getWritePointer (0), target.getWritePointer (1), numSamples << n);
    }
    stages.front()->processDown (block.getChannelPointer (0), block.getChannelPointer (1), numSamples);
}

void Oversampler::applyFractionalDelay (float* left, float* right, size_t numSamples) noexcept
{
    // First-order allpass: y[n] = x[n - 1] + alpha (x[n] - y[n - 1]), both channels at once.
    // The states are copied to locals: the stores to left and right could alias the members, so
    // the compiler would otherwise take them through memory on every sample.
    const auto alpha = Float4::broadcast (thiranAlpha);
    auto input = thiranInput, output = thiranOutput;
    for (size_t i = 0; i < numSamples; ++i)
    {
        const auto next = Float4::of (left[i], right[i]);
        output = input + alpha * (next - output);
        input = next;
        left[i] = output.lane0();
        right[i] = output.lane1();
    }
    thiranInput = input;
    thiranOutput = output;
}
} // namespace tarvo

#include "dsp/Oversampler.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

using namespace tarvo;

namespace
{
using JuceOversampling = juce::dsp::Oversampling<float>;

/** What the processor puts between the way up and the way down: something nonlinear, so the
    way down sees other samples than the way up produced. */
void shape (juce::dsp::AudioBlock<float> block)
{
    for (size_t ch = 0; ch < block.getNumChannels(); ++ch)
        for (size_t i = 0; i < block.getNumSamples(); ++i)
        {
            auto& x = block.getChannelPointer (ch)[i];
            x = std::tanh (1.7f * x) * (ch == 0 ? 0.9f : 1.1f);
        }
}

bool sameBits (const float* a, const float* b, size_t n) { return std::memcmp (a, b, n * sizeof (float)) == 0; }

/** Feeds ours and JUCE's the same blocks of `lengths` (cycled) and expects identical output, bit
    for bit, from the way up and from the way down. */
void expectSameAsJuce (int factorExponent, InstructionSet instructions, std::vector<int> lengths, float amplitude,
                       int blocks, bool resetHalfway)
{
    constexpr int maxBlock = 300;
    Oversampler ours (factorExponent, instructions);
    JuceOversampling juce (2, (size_t) factorExponent, JuceOversampling::filterHalfBandPolyphaseIIR, true, true);
    ours.initProcessing (maxBlock);
    juce.initProcessing (maxBlock);

    ASSERT_EQ (ours.getLatencyInSamples(), juce.getLatencyInSamples());
    ASSERT_EQ (ours.getOversamplingFactor(), juce.getOversamplingFactor());

    std::minstd_rand random ((unsigned) factorExponent + 7);
    std::uniform_real_distribution<float> noise (-amplitude, amplitude);
    juce::AudioBuffer<float> a (2, maxBlock), b (2, maxBlock);
    double phase = 0.0;

    for (int blockIndex = 0; blockIndex < blocks; ++blockIndex)
    {
        if (resetHalfway && blockIndex == blocks / 2)
        {
            ours.reset();
            juce.reset();
        }

        const int n = lengths[(size_t) blockIndex % lengths.size()];
        for (int i = 0; i < n; ++i, phase += 0.031)
        {
            a.setSample (0, i, amplitude * (float) std::sin (phase) * 0.8f + 0.2f * noise (random));
            a.setSample (1, i, noise (random));
        }
        b.makeCopyOf (a, true);

        juce::dsp::AudioBlock<float> blockA (a), blockB (b);
        blockA = blockA.getSubBlock (0, (size_t) n);
        blockB = blockB.getSubBlock (0, (size_t) n);

        auto upA = ours.processSamplesUp (blockA);
        auto upB = juce.processSamplesUp (blockB);
        ASSERT_EQ (upA.getNumSamples(), upB.getNumSamples());
        for (size_t ch = 0; ch < 2; ++ch)
            ASSERT_TRUE (sameBits (upA.getChannelPointer (ch), upB.getChannelPointer (ch), upA.getNumSamples()))
                << "up, block " << blockIndex << ", channel " << ch;

        shape (upA);
        shape (upB);
        ours.processSamplesDown (blockA);
        juce.processSamplesDown (blockB);
        for (size_t ch = 0; ch < 2; ++ch)
            ASSERT_TRUE (sameBits (blockA.getChannelPointer (ch), blockB.getChannelPointer (ch), (size_t) n))
                << "down, block " << blockIndex << ", channel " << ch;
    }
}
} // namespace

/** Every factor with each copy of the passes this processor can run (a copy it lacks falls back). */
class OversamplerFactor : public ::testing::TestWithParam<std::tuple<int, InstructionSet>>
{
protected:
    int factor() const { return std::get<0> (GetParam()); }
    InstructionSet instructions() const { return std::get<1> (GetParam()); }
};

TEST_P (OversamplerFactor, GivesJuceSamplesBitForBit)
{
    // Even and odd lengths, single samples and full blocks; a reset in the middle.
    expectSameAsJuce (factor(), instructions(), { 256, 1, 37, 300, 2, 255 }, 0.9f, 60, true);
}

TEST_P (OversamplerFactor, QuietSignalsSnapTheSameStatesToZero)
{
    // States near 1e-8 are where snapping to zero decides the output.
    expectSameAsJuce (factor(), instructions(), { 64, 17 }, 3.0e-8f, 80, false);
}

INSTANTIATE_TEST_SUITE_P (Factors, OversamplerFactor,
                          ::testing::Combine (::testing::Values (0, 1, 2),
                                              ::testing::Values (InstructionSet::sse2, InstructionSet::avx2)));

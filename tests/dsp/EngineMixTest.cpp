/*
 * Tests the engine's output stage at each engine rate: delta output, bypass, mono in-place
 * processing, the side-chain high-pass, and numeric behaviour under harsh input. Most tests start
 * from busySettings, which turns on compression, colour, drive, make-up, partial mix and the
 * side-chain filter together, so any of those paths would show in the output. Inputs are
 * deterministic functions of the sample index, so a test can re-evaluate the input later and
 * compare it with what the engine returned.
 */
#include "EngineTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <random>

using namespace tarvo;
using namespace tarvo::test;

namespace
{
Signal noise (unsigned seed, float amplitude)
{
    return [seed, amplitude] (long long i) {
        // Seeding a fresh generator from the index makes each sample reproducible on its own,
        // which lets the loop below recompute left(i) after processing. Values are uniform in
        // [-amplitude, amplitude].
        std::minstd_rand r (seed + (unsigned) i * 2654435761u);
        return amplitude * (2.0f * (float) r() / (float) std::minstd_rand::max() - 1.0f);
    };
}

/** Compressing, coloured and busy: everything on that can be on. */
EngineSettings busySettings (int character)
{
    EngineSettings s;
    s.threshold = -30.0f;
    s.ratio = 3;
    s.release = 5;
    s.character = character;
    s.drive = 10.0f;
    s.makeup = 6.0f;
    s.mix = 0.7f;
    s.sidechainFilter = true;
    s.sidechain = 4;
    return s;
}

// Parameterised by engine rate only.
class EngineMixAtRate : public ::testing::TestWithParam<float>
{
};
} // namespace

TEST_P (EngineMixAtRate, DeltaOutputsWhatTheGainReductionRemoved)
{
    const float rate = GetParam();
    auto s = busySettings (3);
    s.delta = true;
    CompressorEngine e;
    prepareEngine (e, rate, s);

    const auto left = noise (7, 0.8f), right = noise (8, 0.5f);
    double largestReduction = 0.0;
    // One sample per call, so the reported reduction is the one applied to that very sample.
    for (long long i = 0; i < samplesFor (0.05, rate); ++i)
    {
        float l = left (i), r = right (i);
        e.process (&l, &r, 1);
        // Delta should carry only what the reduction took away. Example: 6 dB of reduction gives g
        // ≈ 0.501, so the output is about half the input.
        const double g = dbToGain (-e.getGainReductionDb());
        largestReduction = std::max (largestReduction, (double) e.getGainReductionDb());
        // The 1e-6 match means character, drive, make-up and mix leave no trace in the delta
        // signal.
        ASSERT_NEAR (l, left (i) * (1.0 - g), 1e-6);
        ASSERT_NEAR (r, right (i) * (1.0 - g), 1e-6);
    }
    // Without real compression, g would stay 1 and the checks above would pass trivially on zeros.
    EXPECT_GT (largestReduction, 3.0);

    // With no reduction, d = 1 leaves exact silence whatever character, drive and make-up do.
    s.threshold = 0.0f;
    // Re-preparing clears the followers left by the noise. A 0.1 sine sits at -20 dBFS, below the
    // 0 dB threshold, so there is no reduction.
    prepareEngine (e, rate, s);
    for (float v : runEngine (e, sine (1000.0, rate, 0.1), samplesFor (0.05, rate)))
        ASSERT_EQ (v, 0.0f);
}

TEST_P (EngineMixAtRate, BypassPassesTheInputExactly)
{
    const float rate = GetParam();
    for (int character = 0; character < 4; ++character)
    {
        auto s = busySettings (character);
        s.bypass = true;
        // Odd characters also turn delta on, showing that bypass wins over delta too.
        s.delta = character % 2 == 1;
        CompressorEngine e;
        prepareEngine (e, rate, s);
        const auto input = noise (3, 1.0f);
        const auto out = runEngine (e, input, samplesFor (0.05, rate));
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ (out[i], input ((long long) i)) << "character " << character;
    }
}

TEST_P (EngineMixAtRate, MonoArrayIsProcessedOnceLikeTheLeftOfIdenticalChannels)
{
    const float rate = GetParam();
    const auto s = busySettings (3);
    const auto input = noise (11, 0.9f);
    const auto n = samplesFor (0.05, rate);

    CompressorEngine stereo;
    prepareEngine (stereo, rate, s);
    const auto stereoLeft = runEngine (stereo, input, n);

    CompressorEngine mono;
    prepareEngine (mono, rate, s);
    std::vector<float> buffer ((size_t) n);
    for (long long i = 0; i < n; ++i)
        buffer[(size_t) i] = input (i);
    // Passing the same buffer as both channels processes it in place, with the same 256-sample
    // blocks runEngine used for the stereo engine.
    for (long long start = 0; start < n; start += 256)
        mono.process (buffer.data() + start, buffer.data() + start, (int) std::min<long long> (256, n - start));

    // Bit-identical to the left channel of the stereo run, and the meters agree as well.
    EXPECT_EQ (buffer, stereoLeft);
    EXPECT_EQ (mono.getGainReductionDb(), stereo.getGainReductionDb());
}

TEST_P (EngineMixAtRate, SidechainHighPassSparesLowTones)
{
    const float rate = GetParam();
    auto reductionFor = [rate] (double frequency, bool filter) {
        EngineSettings s;
        s.sidechainFilter = filter;
        s.sidechain = 3; // 120 Hz
        CompressorEngine e;
        prepareEngine (e, rate, s);
        // The first 0.3 s lets the followers settle. The second run records the highest reduction
        // after each one-sample block; 20 dB over at the default 2:1 settles at 10 dB.
        runEngine (e, sine (frequency, rate, dbToGain (s.threshold + 20.0)), samplesFor (0.3, rate));
        float largest = 0.0f;
        runEngine (e, sine (frequency, rate, dbToGain (s.threshold + 20.0)), samplesFor (0.1, rate), 1, {},
                   [&] (long long) { largest = std::max (largest, e.getGainReductionDb()); });
        return largest;
    };

    EXPECT_NEAR (reductionFor (40.0, false), 10.0, 0.1);
    EXPECT_NEAR (reductionFor (1000.0, true), 10.0, 0.1);
    // 40 Hz lies below the 120 Hz corner, so the filtered detector sees too little of it to reduce
    // by even 2 dB.
    EXPECT_LT (reductionFor (40.0, true), 2.0);
}

TEST_P (EngineMixAtRate, OutputStaysFiniteAndNormalUnderHostileInput)
{
    const float rate = GetParam();
    // Flushes denormals as the processor does while it runs the engine.
    juce::ScopedNoDenormals noDenormals;
    // Noise, silence, full-scale alternation at half the rate, and full-scale DC.
    const Signal inputs[] = { noise (5, 1.0f), silence(), [] (long long i) { return i % 2 ? 1.0f : -1.0f; },
                              [] (long long) { return 1.0f; } };
    for (int character = 0; character < 4; ++character)
    {
        auto s = busySettings (character);
        s.autoGain = true;
        CompressorEngine e;
        prepareEngine (e, rate, s);
        for (const auto& input : inputs)
        {
            // Flipping delta before each input drives the delta smoother through a change on every
            // signal.
            s.delta = ! s.delta;
            applySettings (e, s);
            // Independent noise on the right channel, in 512-sample blocks.
            for (float v : runEngine (e, input, samplesFor (0.1, rate), 512, noise (9, 1.0f)))
                ASSERT_TRUE (std::isfinite (v) && std::fpclassify (v) != FP_SUBNORMAL) << "character " << character;
            ASSERT_TRUE (std::isfinite (e.getGainReductionDb()));
        }
        // A long silence after all that decays to clean zeros, not denormals.
        for (float v : runEngine (e, silence(), samplesFor (1.0, rate), 4096))
            ASSERT_NE (std::fpclassify (v), FP_SUBNORMAL);
    }
}

// One instance per engine rate.
INSTANTIATE_TEST_SUITE_P (Rates, EngineMixAtRate, ::testing::ValuesIn (engineRates),
                          [] (const auto& p) { return rateName (p.param); });

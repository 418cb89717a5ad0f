/*
 * Checks that an engine allowed to skip work while resting gives exactly the output of one that
 * always processes. Two engines with the same settings run a noise burst, then 35 s of silence;
 * skipping.isResting is polled after each block to record when rest began. A second burst then
 * checks that the skipping engine wakes up and still matches the reference sample for sample,
 * meter included.
 */
#include "EngineTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <random>

using namespace tarvo;
using namespace tarvo::test;

namespace
{
Signal burstThenSilence (long long burstSamples)
{
    return [burstSamples] (long long i) {
        if (i >= burstSamples)
            return 0.0f;
        // Seeded from the index, so both engines and the repeated burst see identical samples.
        std::minstd_rand r ((unsigned) i * 2654435761u + 3u);
        return 0.6f * (2.0f * (float) r() / (float) std::minstd_rand::max() - 1.0f);
    };
}
} // namespace

TEST (EngineRest, SilenceComesToRestAndSkippingItChangesNothing)
{
    // As the processor runs the engine: tiny numbers flush to zero, so that decays end.
    juce::ScopedNoDenormals noDenormals;

    struct Case
    {
        int character;
        float rate;
        bool sidechainFilter, autoGain;
        float mix;
    };
    // Each character once, with varying rate, side-chain filter, auto gain and mix.
    const Case cases[] = { { 0, 48000.0f, false, false, 1.0f }, { 1, 96000.0f, true, false, 1.0f },
                           { 2, 48000.0f, false, true, 0.7f }, { 3, 192000.0f, true, true, 0.5f } };

    for (const auto& c : cases)
    {
        EngineSettings s;
        s.threshold = -30.0f;
        s.character = c.character;
        s.sidechainFilter = c.sidechainFilter;
        s.autoGain = c.autoGain;
        s.mix = c.mix;
        s.release = 5;
        s.drive = 4.0f;

        CompressorEngine skipping, processing;
        prepareEngine (skipping, c.rate, s);
        prepareEngine (processing, c.rate, s);
        // The reference engine: with skipping off, it processes every sample.
        processing.skipWhileResting = false;

        // A burst, then silence until the engine rests (the slow stage of AUTO release takes some
        // 25 s to come down to nothing), then the burst again.
        const auto burst = samplesFor (0.2, c.rate);
        const auto silence = samplesFor (35.0, c.rate);
        long long restedAt = -1;
        // Keeps the end index of the first block after which the engine reports rest.
        auto noteRest = [&] (long long last) {
            if (restedAt < 0 && skipping.isResting())
                restedAt = last;
        };
        const auto a = runEngine (skipping, burstThenSilence (burst), burst + silence, 512, {}, noteRest);
        const auto b = runEngine (processing, burstThenSilence (burst), burst + silence, 512);
        ASSERT_GE (restedAt, 0) << "character " << c.character;
        // Rest must come within 30 s of the burst's end.
        EXPECT_LT (restedAt, burst + samplesFor (30.0, c.rate)) << "character " << c.character;
        // Bit-identical: resting must not alter a single output sample.
        EXPECT_EQ (a, b) << "character " << c.character;

        // The signal restarts at index 0, so the second burst repeats the first one exactly.
        const auto again = runEngine (skipping, burstThenSilence (burst), burst, 512);
        EXPECT_FALSE (skipping.isResting());
        EXPECT_EQ (again, runEngine (processing, burstThenSilence (burst), burst, 512)) << "character " << c.character;
        EXPECT_EQ (skipping.getGainReductionDb(), processing.getGainReductionDb());
    }
}

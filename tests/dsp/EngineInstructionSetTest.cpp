#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <random>

using namespace tarvo;
using namespace tarvo::test;

namespace
{
struct Case
{
    const char* name;
    EngineSettings settings;
    float rate;
};

EngineSettings with (int character, int ratio, bool sidechainFilter, bool autoGain, float mix, int release)
{
    EngineSettings s;
    s.threshold = -26.0f;
    s.character = character;
    s.ratio = ratio;
    s.sidechainFilter = sidechainFilter;
    s.autoGain = autoGain;
    s.mix = mix;
    s.release = release;
    s.attack = 2;
    s.drive = 6.0f;
    s.makeup = 3.0f;
    return s;
}

/** A programme that moves: bursts of two tones and noise, loud and quiet, unlike on each side. */
Signal programme (int side)
{
    return [side] (long long i) {
        std::minstd_rand r ((unsigned) (i * 2 + side) * 2654435761u + 7u);
        const float noise = 0.2f * (2.0f * (float) r() / (float) std::minstd_rand::max() - 1.0f);
        const float burst = (i / 3000) % 3 == 0 ? 1.0f : 0.15f;
        const double t = (double) i / 48000.0;
        return burst * (float) (0.5 * std::sin (2 * M_PI * (90.0 + 30 * side) * t) + 0.3 * std::sin (2 * M_PI * 2200.0 * t))
               + burst * noise;
    };
}
} // namespace

// The copy of the audio path for newer processors fuses multiplies and adds and works on wider
// vectors; what it gives may differ from the other copy only by rounding. (The dsp sources are
// built optimised in the test build too, so the fusing happens here as it does in the product.)
TEST (EngineInstructionSets, BothCopiesOfTheAudioPathAgreeWithinRounding)
{
    if (availableInstructionSet() != InstructionSet::avx2)
        GTEST_SKIP() << "this processor runs one copy only";

    const Case cases[] = {
        { "CLEAN 2:1", with (0, 1, false, false, 1.0f, 2), 48000.0f },
        { "GLOSS SOFT auto gain", with (1, 0, false, true, 1.0f, 5), 48000.0f },
        { "IRON 8:1 side-chain filter", with (2, 3, true, false, 1.0f, 1), 96000.0f },
        { "HEAT BRICK mix 60 %", with (3, 5, false, false, 0.6f, 5), 192000.0f },
        { "HEAT 4:1 everything", with (3, 2, true, true, 0.8f, 5), 48000.0f },
    };

    for (const auto& c : cases)
    {
        std::vector<float> outputs[2];
        float reductions[2] {};
        for (int copy = 0; copy < 2; ++copy)
        {
            CompressorEngine e;
            prepareEngine (e, c.rate, c.settings);
            e.setInstructionSet (copy == 0 ? InstructionSet::sse2 : InstructionSet::avx2);
            ASSERT_EQ (e.getInstructionSet(), copy == 0 ? InstructionSet::sse2 : InstructionSet::avx2);

            // Half-way through, the character changes and the drive moves: a crossfade and moving
            // controls on both copies. Odd block sizes leave stretches of every length.
            const auto first = runEngine (e, programme (0), samplesFor (0.25, c.rate), 127, programme (1));
            auto next = c.settings;
            next.character = (next.character + 2) % numCharacters;
            next.drive = 1.0f;
            applySettings (e, next);
            const auto second = runEngine (e, programme (0), samplesFor (0.25, c.rate), 61, programme (1));

            outputs[copy] = first;
            outputs[copy].insert (outputs[copy].end(), second.begin(), second.end());
            reductions[copy] = e.getGainReductionDb();
        }

        double largest = 0.0, peak = 0.0;
        for (size_t i = 0; i < outputs[0].size(); ++i)
        {
            largest = std::max (largest, (double) std::abs (outputs[0][i] - outputs[1][i]));
            peak = std::max (peak, (double) std::abs (outputs[0][i]));
        }
        EXPECT_GT (peak, 0.1) << c.name;
        // Rounding apart, nothing differs; but the loudness match and the followers sum thousands of
        // samples (a quarter of a second) with coefficients next to 1, so rounding that differs
        // at each step adds up to some 1e-4 of full scale (-80 dB) between the copies.
        EXPECT_LT (largest, 5e-4 * peak) << c.name;
        EXPECT_NEAR (reductions[0], reductions[1], 1e-3f) << c.name;
    }
}

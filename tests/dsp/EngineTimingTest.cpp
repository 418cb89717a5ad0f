#include "EngineTestSupport.h"

#include <gtest/gtest.h>

using namespace tarvo;
using namespace tarvo::test;

namespace
{
// A 2:1 curve 20 dB over the knob settles at 10 dB of reduction.
constexpr double stepOverDb = 20.0;
constexpr double stepReductionDb = 10.0;

/** Runs one sample at a time and returns the first index at which `done` holds (or -1). */
long long samplesUntil (CompressorEngine& e, const Signal& signal, long long limit,
                        const std::function<bool()>& done)
{
    for (long long i = 0; i < limit; ++i)
    {
        float l = signal (i), r = l;
        e.process (&l, &r, 1);
        if (done())
            return i + 1;
    }
    return -1;
}

// Float coefficients of long time constants are coarse at high rates (1-c near the float step
// below 1), hence the relative allowance on top of one sample.
void expectDuration (long long measured, double seconds, float rate)
{
    const double expected = seconds * rate;
    EXPECT_NEAR ((double) measured, expected, 1.0 + 0.02 * expected) << seconds << " s at " << rate;
}

class EngineTiming : public ::testing::TestWithParam<float>
{
};

double logSlopePerSecond (const std::vector<float>& reduction, float rate, double fromSeconds, double toSeconds)
{
    const auto a = (size_t) samplesFor (fromSeconds, rate), b = (size_t) samplesFor (toSeconds, rate);
    return (std::log (reduction[b]) - std::log (reduction[a])) / (toSeconds - fromSeconds);
}
} // namespace

TEST_P (EngineTiming, AttackReachesOneMinusOneOverEAtTheEffectiveTime)
{
    const float rate = GetParam();
    const double effectiveMs[] = { 0.05, 0.216, 0.58, 1.74, 5.9, 18.0 };
    for (int attack = 0; attack < 6; ++attack)
    {
        EngineSettings s;
        s.attack = attack;
        s.release = 4;
        CompressorEngine e;
        prepareEngine (e, rate, s);
        const auto n = samplesUntil (e, squareAtLevel (s.threshold + stepOverDb), samplesFor (0.1, rate),
                                     [&] { return e.getGainReductionDb() >= stepReductionDb * (1.0 - std::exp (-1.0)); });
        expectDuration (n, effectiveMs[attack] * 0.001, rate);
    }
}

TEST_P (EngineTiming, FixedReleaseFallsToOneOverEAtItsTime)
{
    const float rate = GetParam();
    const double releaseSeconds[] = { 0.1, 0.3, 0.6, 0.9, 1.2 };
    for (int release = 0; release < 5; ++release)
    {
        EngineSettings s;
        s.release = release;
        CompressorEngine e;
        prepareEngine (e, rate, s);
        // Let the reduction settle with the shortest release, then switch to the one under test.
        runEngine (e, squareAtLevel (s.threshold + stepOverDb), samplesFor (0.01, rate));
        ASSERT_NEAR (e.getGainReductionDb(), stepReductionDb, 0.01);

        const auto n = samplesUntil (e, silence(), samplesFor (2.0, rate),
                                     [&] { return e.getGainReductionDb() <= stepReductionDb * std::exp (-1.0); });
        expectDuration (n, releaseSeconds[release], rate);
    }
}

TEST_P (EngineTiming, AutoReleaseRecoversFastFromAPeakThenAlongTheSlowStage)
{
    const float rate = GetParam();
    EngineSettings s;
    s.release = 5;
    CompressorEngine e;
    prepareEngine (e, rate, s);
    runEngine (e, squareAtLevel (s.threshold + stepOverDb), samplesFor (0.002, rate));

    std::vector<float> reduction;
    samplesUntil (e, silence(), samplesFor (2.5, rate), [&] {
        reduction.push_back (e.getGainReductionDb());
        return false;
    });

    // The fast 0.1 s stage first, then (after they meet near 0.2 s) the slow stage's 1.2 s fall.
    EXPECT_NEAR (logSlopePerSecond (reduction, rate, 0.01, 0.12), -1.0 / 0.1, 0.2);
    EXPECT_NEAR (logSlopePerSecond (reduction, rate, 1.0, 2.0), -1.0 / 1.2, 0.02);
}

TEST_P (EngineTiming, AutoGainRampsTowardsTheReductionAndBackWithoutAJump)
{
    const float rate = GetParam();
    EngineSettings s;
    CompressorEngine e;
    prepareEngine (e, rate, s);
    const auto loud = squareAtLevel (s.threshold + stepOverDb);
    runEngine (e, loud, samplesFor (0.01, rate));
    const double reduction = e.getGainReductionDb();

    const auto ramp = samplesFor (0.3, rate);
    s.autoGain = true;
    applySettings (e, s);
    runEngine (e, loud, 1, 1);
    EXPECT_LT (e.getAutoGainDb(), 0.001 * reduction);
    runEngine (e, loud, ramp - 1, 1);
    EXPECT_NEAR (e.getAutoGainDb(), reduction * (1.0 - std::exp (-1.0)), 0.02 * reduction);

    // Settled, the automatic make-up undoes the reduction: the output level is the input level.
    // (A float follower with a 0.3 s constant rests up to about 0.1 dB short at 768 kHz.)
    const auto settled = runEngine (e, loud, samplesFor (4.0, rate));
    const double level = dbToGain (s.threshold + stepOverDb);
    EXPECT_NEAR (std::abs (settled.back()), level, 0.02 * level);

    const double start = e.getAutoGainDb();
    s.autoGain = false;
    applySettings (e, s);
    runEngine (e, loud, ramp, 1);
    EXPECT_NEAR (e.getAutoGainDb(), start * std::exp (-1.0), 0.02 * start);
}

INSTANTIATE_TEST_SUITE_P (Rates, EngineTiming, ::testing::ValuesIn (engineRates),
                          [] (const auto& p) { return rateName (p.param); });

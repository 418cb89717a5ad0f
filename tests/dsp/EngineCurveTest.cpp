/*
 * Checks the engine's gain curves for each ratio index against maths recomputed here. It measures
 * the settled gain reduction of steady squares at several levels and rates, the threshold offset
 * of each ratio, and staticGainReduction across the knee. slopeOf and softCurve give the expected
 * curve shapes, and expectedOffset solves them for the offset that makes 10 dB over the knob
 * reduce by 5 dB. settledReduction builds a fresh engine for each reading, so no follower state
 * carries from one level to the next.
 */
#include "EngineTestSupport.h"

#include <gtest/gtest.h>

#include <tuple>

using namespace tarvo;
using namespace tarvo::test;

namespace
{
// Indices into the ratio tables below; index 0 has its own curve, so slopeOf is only called with 1
// to 5.
constexpr int soft = 0, twoToOne = 1, brick = 5;

// Straight-line slope of each ratio's curve above its knee; SOFT has its own curve.
double slopeOf (int ratio)
{
    // Example: 2:1 gives 1 - 1/2 = 0.5 (20 dB over reduces by 10 dB); 40 gives 0.975, close to a
    // hard limit.
    const double ratios[] = { 0.0, 2.0, 4.0, 8.0, 10.0, 40.0 };
    return 1.0 - 1.0 / ratios[ratio];
}

double softCurve (double over)
{
    // Below 12 dB over, the slope of the reduction rises from 0 at the knee to 1 - 1/(1 + 12k) = 1
    // - 1/8 = 0.875 at 12 dB.
    const double k = 7.0 / 12.0;
    if (over <= 0.0)
        return 0.0;
    if (over <= 12.0)
        return over - std::log1p (over * k) / k;
    // At 12 dB, log1p(12k) is ln 8, so this straight segment of slope 0.875 joins the log section
    // with no step.
    return over - (std::log (8.0) / k + (over - 12.0) * 0.125);
}

// The offset that makes 10 dB over the knob reduce by 5 dB: above the knee, slope * (10 - m) = 5.
double expectedOffset (int ratio)
{
    // Solving slope * (10 - m) = 5: 2:1 gives 10 - 5/0.5 = 0, and 4:1 gives 10 - 5/0.75 = 3.33, as
    // in the approximate table.
    if (ratio != soft)
        return 10.0 - 5.0 / slopeOf (ratio);

    // softCurve rises with its argument, so bisection works: a reduction above 5 means the offset
    // must grow. 100 halvings exhaust double precision, ending near 2.03.
    double lo = 0.0, hi = 10.0;
    for (int i = 0; i < 100; ++i)
        (softCurve (10.0 - (lo + hi) / 2) > 5.0 ? lo : hi) = (lo + hi) / 2;
    return (lo + hi) / 2;
}

// Levels below -200 dB select true silence instead of a square too small to represent; 0.05 s is
// treated as long enough to settle.
float settledReduction (float rate, int ratio, double levelOverKnobDb)
{
    EngineSettings s;
    s.ratio = ratio;
    CompressorEngine e;
    prepareEngine (e, rate, s);
    runEngine (e, levelOverKnobDb < -200 ? silence() : squareAtLevel (s.threshold + levelOverKnobDb),
               samplesFor (0.05, rate));
    return e.getGainReductionDb();
}

class EngineCurveAtRate : public ::testing::TestWithParam<std::tuple<float, int>>
{
};
} // namespace

TEST_P (EngineCurveAtRate, SettledReductionFollowsTheCalibratedCurve)
{
    const auto [rate, ratio] = GetParam();
    // Expected reductions at 20 dB over, by ratio. Example for 4:1: (20 - 3.33) * 0.75 = 12.5.
    const double twentyOver[] = { 13.66, 10.0, 12.5, 13.75, 14.0, 14.75 };

    EXPECT_NEAR (settledReduction (rate, ratio, 10.0), 5.0, 0.01);
    EXPECT_NEAR (settledReduction (rate, ratio, 20.0), twentyOver[ratio], 0.01);
    EXPECT_EQ (settledReduction (rate, ratio, -1000.0), 0.0f);
    if (ratio == twoToOne)
    {
        // 2:1 has offset 0 and a 12 dB knee, so 0 over sits mid-knee: 0.5 * 6 * 6 / 24 = 0.75.
        EXPECT_NEAR (settledReduction (rate, ratio, 0.0), 0.75, 0.01);
    }
    if (ratio == brick)
    {
        // Brick's offset of about 4.87 dB and hard knee leave 0 over below the knee, so nothing is
        // reduced.
        EXPECT_EQ (settledReduction (rate, ratio, 0.0), 0.0f);
    }
}

// Every rate crossed with ratios 0 to 5, named like "48000Hz_ratio3".
INSTANTIATE_TEST_SUITE_P (RatesAndRatios, EngineCurveAtRate,
                          ::testing::Combine (::testing::ValuesIn (engineRates), ::testing::Range (0, 6)),
                          [] (const auto& p) {
                              return rateName (std::get<0> (p.param)) + "_ratio" + std::to_string (std::get<1> (p.param));
                          });

TEST (EngineCurve, ThresholdOffsetPutsFiveDbAtTenOverForEveryRatio)
{
    // Readable decimals of the solved offsets, each within 0.006.
    const double approximate[] = { 2.03, 0.0, 3.33, 4.29, 4.44, 4.87 };
    for (int ratio = 0; ratio < 6; ++ratio)
    {
        CompressorEngine e;
        EngineSettings s;
        s.ratio = ratio;
        prepareEngine (e, 48000.0f, s);
        EXPECT_NEAR (e.getThresholdOffsetDb(), expectedOffset (ratio), 1e-4) << ratio;
        EXPECT_NEAR (e.getThresholdOffsetDb(), approximate[ratio], 0.006) << ratio;
    }
}

TEST (EngineCurve, StaticCurveMatchesTheMathsAcrossTheKnee)
{
    // Quarter-dB steps land exactly on every knee edge (±6, ±4.5, ±3, ±2.5).
    for (double over = -20.0; over <= 30.0; over += 0.25)
    {
        EXPECT_NEAR (staticGainReduction ((float) over, soft), softCurve (over), 1e-4) << over;
        for (int ratio = 1; ratio < 6; ++ratio)
        {
            // Width 0 means a hard knee. The quadratic is 0 at -w/2 and meets s * over at +w/2.
            // Example for 4:1, w = 9: 0.75 * 81 / 18 = 3.375 = 0.75 * 4.5.
            const double knee[] = { 0, 12, 9, 6, 5, 0 };
            const double w = knee[ratio], s = slopeOf (ratio);
            double expected = over > 0 ? s * over : 0.0;
            if (w > 0 && std::abs (over) < w / 2)
                expected = s * (over + w / 2) * (over + w / 2) / (2 * w);
            EXPECT_NEAR (staticGainReduction ((float) over, ratio), expected, 1e-4) << ratio << " at " << over;
        }
    }
    // Out-of-range indices are clamped.
    EXPECT_EQ (staticGainReduction (10.0f, -3), staticGainReduction (10.0f, soft));
    EXPECT_EQ (staticGainReduction (10.0f, 9), staticGainReduction (10.0f, brick));
}

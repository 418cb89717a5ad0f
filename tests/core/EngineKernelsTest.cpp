/*
 * Checks the two-lane Double2 exp, tanh and log against the standard library to near double
 * precision. Also checks that the four-lane GainCurve::reductionsDb gives exactly the numbers of
 * staticGainReduction for every ratio.
 */
#include "core/Double2.h"
#include "core/GainCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace tarvo;

namespace
{
template <typename Fn>
void sweepPairs (double from, double to, int steps, Fn check)
{
    // Pairs grid point i with grid point i+1 of steps+1 evenly spaced points, with i advancing by
    // 2. With steps = 20001 the last pair is i = 20000 and 20001, and point 20001 is exactly to,
    // so an odd step count covers both ends.
    for (int i = 0; i <= steps; i += 2)
    {
        const double a = from + (to - from) * i / steps, b = from + (to - from) * (i + 1) / steps;
        check (a, b);
    }
}
} // namespace

TEST (EngineKernels, DoubleExpLogAndTanhAreAccurateToDoublePrecision)
{
    sweepPairs (-40.0, 40.0, 20001, [] (double a, double b) {
        const auto e = exp (Double2::of (a, b));
        EXPECT_NEAR (e.lane0() / std::exp (a), 1.0, 1e-15) << a;
        EXPECT_NEAR (e.lane1() / std::exp (b), 1.0, 1e-15) << b;
    });

    sweepPairs (-25.0, 25.0, 40001, [] (double a, double b) {
        const auto t = tanh (Double2::of (a, b));
        EXPECT_NEAR (t.lane0(), std::tanh (a), 1e-15) << a;
        EXPECT_NEAR (t.lane1(), std::tanh (b), 1e-15) << b;
    });

    // The detector takes logarithms of float peaks from the 1e-9 floor up to well over full scale.
    for (double x = 1e-9; x < 1e4; x *= 1.0007)
    {
        // The lanes hold x and 1/x, so the second lane must give -log x. The tolerance is relative
        // to |log x|, but it never drops below 1e-15 absolute, because log x nears 0 around x = 1.
        const auto l = log (Double2::of (x, 1.0 / x));
        EXPECT_NEAR (l.lane0(), std::log (x), 1e-15 * std::max (1.0, std::abs (std::log (x)))) << x;
        EXPECT_NEAR (l.lane1(), -std::log (x), 1e-15 * std::max (1.0, std::abs (std::log (x)))) << x;
    }
    EXPECT_EQ (log (Double2::of (1.0, 2.0)).lane0(), 0.0);
    EXPECT_NEAR (log (Double2::of (1.0 + 1e-12, 1.0)).lane0(), std::log (1.0 + 1e-12), 1e-27);
}

TEST (EngineKernels, FourAtATimeCurveGivesTheNumbersOfTheSingleOne)
{
    std::vector<float> over;
    for (float o = -30.0f; o <= 40.0f; o += 0.03125f)
        over.push_back (o);
    for (float edge : { -6.0f, 6.0f, -4.5f, 4.5f, -3.0f, 3.0f, -2.5f, 2.5f, 0.0f, 12.0f })
        for (float o : { std::nextafter (edge, -100.0f), edge, std::nextafter (edge, 100.0f) })
            over.push_back (o);
    while (over.size() % 4 != 0)
        over.push_back (1.0f);

    for (int ratio = 0; ratio < numRatios; ++ratio)
    {
        const GainCurve curve (ratio);
        std::vector<float> reductions (over.size());
        for (size_t i = 0; i < over.size(); i += 4)
            curve.reductionsDb (Float4::load (over.data() + i)).store (reductions.data() + i);
        for (size_t i = 0; i < over.size(); ++i)
            ASSERT_EQ (reductions[i], staticGainReduction (over[i], ratio)) << ratio << " at " << over[i];
    }
}

#include "dsp/Double2.h"
#include "dsp/GainCurve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace tarvo;

namespace
{
template <typename Fn>
void sweepPairs (double from, double to, int steps, Fn check)
{
    for (int i = 0; i <= steps; i += 2)
    {
        const double a = from + (to - from) * i / steps, b = from + (to - from) * (i + 1) / steps;
        check (a, b);
    }
}

int64_t orderedBits (float f)
{
    int32_t bits;
    std::memcpy (&bits, &f, sizeof bits);
    return bits < 0 ? (int64_t) INT32_MIN - bits : (int64_t) bits;
}

float fromOrderedBits (int64_t ordered)
{
    const auto bits = (int32_t) (ordered < 0 ? (int64_t) INT32_MIN - ordered : ordered);
    float f;
    std::memcpy (&f, &bits, sizeof f);
    return f;
}

/** Runs `kernel` four at a time over the floats from `from` to `to` (every `stride`-th one) and
    returns the largest distance in units in the last place from `reference`, worked out in double
    and rounded to float. */
template <typename Kernel, typename Reference>
int64_t largestUlpError (float from, float to, int stride, Kernel kernel, Reference reference)
{
    int64_t largest = 0;
    alignas (16) float in[4], out[4];
    const int64_t last = orderedBits (to);
    for (int64_t n = orderedBits (from); n <= last;)
    {
        for (auto& v : in)
        {
            v = fromOrderedBits (std::min (n, last));
            n += stride;
        }
        kernel (Float4::load (in)).store (out);
        for (int i = 0; i < 4; ++i)
            largest = std::max (largest, std::abs (orderedBits (out[i]) - orderedBits ((float) reference ((double) in[i]))));
    }
    return largest;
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

TEST (EngineKernels, FloatExpLogAndTanhAreWithinOneUlpOfTheLibrary)
{
    // Every float of the ranges the engine feeds them: gain exponents, detector peaks from the
    // floor up, and saturation arguments of either sign well past where tanh reaches 1.
    // A prime stride reaches every part of each range; an exhaustive run of all floats in them
    // gives the same bound, but takes minutes in a sanitised build.
    constexpr int stride = 509;
    EXPECT_LE (largestUlpError (-87.0f, 88.0f, stride, [] (Float4 x) { return exp (x); },
                                [] (double x) { return std::exp (x); }), 1);
    EXPECT_LE (largestUlpError (1e-9f, 1e4f, stride, [] (Float4 x) { return log (x); },
                                [] (double x) { return std::log (x); }), 1);
    EXPECT_LE (largestUlpError (-12.0f, 12.0f, stride, [] (Float4 x) { return tanh (x); },
                                [] (double x) { return std::tanh (x); }), 1);

    alignas (16) float edges[4];
    tanh (Float4::of (0.0f, 1e-30f, 1e30f, -1e30f)).store (edges);
    EXPECT_EQ (edges[0], 0.0f);
    EXPECT_EQ (edges[1], 1e-30f);
    EXPECT_EQ (edges[2], 1.0f);
    EXPECT_EQ (edges[3], -1.0f);
    exp (Float4::of (-1000.0f, 0.0f, 1.0f, 1000.0f)).store (edges);
    EXPECT_GE (edges[0], 0.0f);
    EXPECT_LT (edges[0], 1e-37f);
    EXPECT_EQ (edges[1], 1.0f);
    EXPECT_TRUE (std::isfinite (edges[3]));
    EXPECT_EQ (log (Float4::broadcast (1.0f)).lane0(), 0.0f);
}

#pragma once

#include <cmath>

// TARVO_NO_SIMD builds the portable version on x86 too, to check that it gives the same numbers.
#if (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)) && ! defined(TARVO_NO_SIMD)
 #define TARVO_SSE2 1
 #include <cstring>
 #include <emmintrin.h>
#else
 #define TARVO_SSE2 0
#endif

// The audio path is compiled twice, once for every x86-64 processor and once for processors with
// AVX2 and FMA (see InstructionSet.h). Everything it calls is forced inline, so that each copy gets
// these helpers built with its own instructions and neither ever calls the other's.
#if defined(__GNUC__) || defined(__clang__)
 #define TARVO_INLINE inline __attribute__ ((always_inline))
 #define TARVO_LAMBDA_INLINE __attribute__ ((always_inline))
#elif defined(_MSC_VER)
 #define TARVO_INLINE __forceinline
 #define TARVO_LAMBDA_INLINE
#else
 #define TARVO_INLINE inline
 #define TARVO_LAMBDA_INLINE
#endif

namespace tarvo
{
/** Four floats computed side by side: the two channels of one stereo sample (lanes 0 and 1, the
    others riding along) or of two consecutive samples (left, right, left, right). Each operation
    rounds exactly as the same float operation on one value would, so the results are those of
    one-channel code. Audio thread. */
struct Float4
{
#if TARVO_SSE2
    __m128 v;

    /** Two floats into lanes 0 and 1 (the others zero) from any float address. */
    TARVO_INLINE static __m128 loadTwo (const float* p) noexcept
    {
        double two;
        std::memcpy (&two, p, sizeof two);
        return _mm_castpd_ps (_mm_set_sd (two));
    }
    TARVO_INLINE static void storeTwo (float* p, __m128 lanes) noexcept
    {
        const double two = _mm_cvtsd_f64 (_mm_castps_pd (lanes));
        std::memcpy (p, &two, sizeof two);
    }

    TARVO_INLINE static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    TARVO_INLINE static Float4 of (float a, float b, float c = 0.0f, float d = 0.0f) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    /** Left and right of one stereo sample into lanes 0 and 1. */
    TARVO_INLINE static Float4 loadPair (const float* interleaved) noexcept
    {
        return { loadTwo (interleaved) };
    }
    TARVO_INLINE static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) } ; }
    /** (a0, a0, a1, a1) from two consecutive per-sample values. */
    TARVO_INLINE static Float4 loadSpread (const float* perSample) noexcept
    {
        const __m128 two = loadTwo (perSample);
        return { _mm_unpacklo_ps (two, two) };
    }
    /** (l0, r0, l1, r1) from two samples of separate left and right arrays. */
    TARVO_INLINE static Float4 loadInterleaved (const float* left, const float* right) noexcept
    {
        return { _mm_unpacklo_ps (loadTwo (left), loadTwo (right)) };
    }
    TARVO_INLINE void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    TARVO_INLINE void storePair (float* interleaved) const noexcept
    {
        storeTwo (interleaved, v);
    }
    /** Lane `lane` copied into all four. */
    template <int lane>
    TARVO_INLINE Float4 broadcastLane() const noexcept
    {
        return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)) };
    }
    /** (l, r, l, r) from one sample of separate left and right arrays. */
    TARVO_INLINE static Float4 loadPairTwice (const float* left, const float* right) noexcept
    {
        const __m128 pair = _mm_unpacklo_ps (_mm_load_ss (left), _mm_load_ss (right));
        return { _mm_movelh_ps (pair, pair) };
    }
    /** (low0, low1, high2, high3). */
    TARVO_INLINE static Float4 lowPairHighPair (Float4 low, Float4 high) noexcept
    {
        return { _mm_shuffle_ps (low.v, high.v, _MM_SHUFFLE (3, 2, 1, 0)) };
    }
    /** (a0, a2, b0, b2). */
    TARVO_INLINE static Float4 evenLanes (Float4 a, Float4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (2, 0, 2, 0)) }; }
    /** (a1, a3, b1, b3). */
    TARVO_INLINE static Float4 oddLanes (Float4 a, Float4 b) noexcept { return { _mm_shuffle_ps (a.v, b.v, _MM_SHUFFLE (3, 1, 3, 1)) }; }
    /** (a0, b0, a1, b1). */
    TARVO_INLINE static Float4 interleaveLow (Float4 a, Float4 b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
    /** (a0, a1, b0, b1): two stereo samples in one vector. */
    TARVO_INLINE static Float4 joinLow (Float4 a, Float4 b) noexcept { return { _mm_movelh_ps (a.v, b.v) }; }
    /** (a2, a3, a2, a3): the second stereo sample moved into lanes 0 and 1. */
    TARVO_INLINE Float4 highPair() const noexcept { return { _mm_movehl_ps (v, v) }; }
    TARVO_INLINE float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    TARVO_INLINE float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }

    TARVO_INLINE friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    TARVO_INLINE friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    TARVO_INLINE friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    TARVO_INLINE friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    TARVO_INLINE friend Float4 min (Float4 a, Float4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    TARVO_INLINE friend Float4 max (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
    TARVO_INLINE friend Float4 sqrt (Float4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }
    TARVO_INLINE friend Float4 abs (Float4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }

    /** The magnitude of `magnitude` with the sign of `sign`. */
    TARVO_INLINE friend Float4 copySign (Float4 magnitude, Float4 sign) noexcept
    {
        const __m128 signBit = _mm_set1_ps (-0.0f);
        return { _mm_or_ps (_mm_andnot_ps (signBit, magnitude.v), _mm_and_ps (signBit, sign.v)) };
    }

    /** Per lane: `ifGreater` where a > b, else `otherwise`. */
    TARVO_INLINE friend Float4 selectGreater (Float4 a, Float4 b, Float4 ifGreater, Float4 otherwise) noexcept
    {
        const __m128 mask = _mm_cmpgt_ps (a.v, b.v);
        return { _mm_or_ps (_mm_and_ps (mask, ifGreater.v), _mm_andnot_ps (mask, otherwise.v)) };
    }

    /** Lanes within 1e-8 of zero (and NaN) set to zero, as JUCE's filters keep their states. */
    TARVO_INLINE friend Float4 snapToZero (Float4 a) noexcept
    {
        const __m128 keep = _mm_or_ps (_mm_cmplt_ps (a.v, _mm_set1_ps (-1.0e-8f)), _mm_cmpgt_ps (a.v, _mm_set1_ps (1.0e-8f)));
        return { _mm_and_ps (keep, a.v) };
    }

    /** True when a > b in any lane. */
    TARVO_INLINE friend bool anyGreater (Float4 a, Float4 b) noexcept { return _mm_movemask_ps (_mm_cmpgt_ps (a.v, b.v)) != 0; }

    /** Each lane rounded to the nearest integer, ties to even (the default rounding mode). */
    TARVO_INLINE friend Float4 roundToInteger (Float4 a) noexcept { return { _mm_cvtepi32_ps (_mm_cvtps_epi32 (a.v)) } ; }

    /** p x 2^n for integral n, as long as the result is a normal float. */
    TARVO_INLINE friend Float4 scaleByPowerOfTwo (Float4 p, Float4 n) noexcept
    {
        const __m128i exponent = _mm_slli_epi32 (_mm_cvttps_epi32 (n.v), 23);
        return { _mm_castsi128_ps (_mm_add_epi32 (_mm_castps_si128 (p.v), exponent)) };
    }

    /** Positive normal x as m x 2^e with m in [0.5, 1); returns m and writes e. */
    TARVO_INLINE friend Float4 splitExponent (Float4 x, Float4& e) noexcept
    {
        const __m128i bits = _mm_castps_si128 (x.v);
        e.v = _mm_cvtepi32_ps (_mm_sub_epi32 (_mm_srli_epi32 (bits, 23), _mm_set1_epi32 (126)));
        const __m128i mantissa = _mm_and_si128 (bits, _mm_set1_epi32 (0x007FFFFF));
        return { _mm_castsi128_ps (_mm_or_si128 (mantissa, _mm_set1_epi32 (0x3F000000))) };
    }
    /** The same value, which the compiler may not fuse into a multiply-add: in a chain from one
        sample to the next, the chain's own product is then the one fused. */
    TARVO_INLINE friend Float4 unfused (Float4 a) noexcept
    {
 #if defined(__GNUC__) || defined(__clang__)
        __asm__ ("" : "+x"(a.v));
 #endif
        return a;
    }
#else
    float x[4];

    TARVO_INLINE friend Float4 unfused (Float4 a) noexcept { return a; }

    TARVO_INLINE static Float4 broadcast (float a) noexcept { return { { a, a, a, a } }; }
    TARVO_INLINE static Float4 of (float a, float b, float c = 0.0f, float d = 0.0f) noexcept { return { { a, b, c, d } }; }
    TARVO_INLINE static Float4 loadPair (const float* p) noexcept { return { { p[0], p[1], 0.0f, 0.0f } }; }
    TARVO_INLINE static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    TARVO_INLINE static Float4 loadSpread (const float* p) noexcept { return { { p[0], p[0], p[1], p[1] } }; }
    TARVO_INLINE static Float4 loadInterleaved (const float* l, const float* r) noexcept { return { { l[0], r[0], l[1], r[1] } }; }
    TARVO_INLINE void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = x[i];
    }
    TARVO_INLINE void storePair (float* p) const noexcept
    {
        p[0] = x[0];
        p[1] = x[1];
    }
    template <int lane>
    TARVO_INLINE Float4 broadcastLane() const noexcept
    {
        return broadcast (x[lane]);
    }
    TARVO_INLINE static Float4 loadPairTwice (const float* l, const float* r) noexcept { return { { l[0], r[0], l[0], r[0] } }; }
    TARVO_INLINE static Float4 lowPairHighPair (Float4 lo, Float4 hi) noexcept { return { { lo.x[0], lo.x[1], hi.x[2], hi.x[3] } }; }
    TARVO_INLINE static Float4 evenLanes (Float4 a, Float4 b) noexcept { return { { a.x[0], a.x[2], b.x[0], b.x[2] } }; }
    TARVO_INLINE static Float4 oddLanes (Float4 a, Float4 b) noexcept { return { { a.x[1], a.x[3], b.x[1], b.x[3] } }; }
    TARVO_INLINE static Float4 interleaveLow (Float4 a, Float4 b) noexcept { return { { a.x[0], b.x[0], a.x[1], b.x[1] } }; }
    TARVO_INLINE static Float4 joinLow (Float4 a, Float4 b) noexcept { return { { a.x[0], a.x[1], b.x[0], b.x[1] } }; }
    TARVO_INLINE Float4 highPair() const noexcept { return { { x[2], x[3], x[2], x[3] } }; }
    TARVO_INLINE float lane0() const noexcept { return x[0]; }
    TARVO_INLINE float lane1() const noexcept { return x[1]; }

    template <typename Op>
    TARVO_INLINE friend Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.x[0], b.x[0]), op (a.x[1], b.x[1]), op (a.x[2], b.x[2]), op (a.x[3], b.x[3]) } };
    }
    TARVO_INLINE friend Float4 operator+ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p + q; }); }
    TARVO_INLINE friend Float4 operator- (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p - q; }); }
    TARVO_INLINE friend Float4 operator* (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p * q; }); }
    TARVO_INLINE friend Float4 operator/ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p / q; }); }
    TARVO_INLINE friend Float4 min (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return q < p ? q : p; }); }
    TARVO_INLINE friend Float4 max (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p < q ? q : p; }); }
    TARVO_INLINE friend Float4 sqrt (Float4 a) noexcept { return each (a, a, [] (float p, float) { return std::sqrt (p); }); }
    TARVO_INLINE friend Float4 abs (Float4 a) noexcept { return each (a, a, [] (float p, float) { return std::abs (p); }); }
    TARVO_INLINE friend Float4 copySign (Float4 m, Float4 s) noexcept
    {
        return each (m, s, [] (float p, float q) { return std::copysign (p, q); });
    }
    TARVO_INLINE friend Float4 selectGreater (Float4 a, Float4 b, Float4 ifGreater, Float4 otherwise) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] > b.x[i] ? ifGreater.x[i] : otherwise.x[i];
        return r;
    }
    TARVO_INLINE friend Float4 snapToZero (Float4 a) noexcept
    {
        return each (a, a, [] (float p, float) { return (p < -1.0e-8f || p > 1.0e-8f) ? p : 0.0f; });
    }
    TARVO_INLINE friend bool anyGreater (Float4 a, Float4 b) noexcept
    {
        return a.x[0] > b.x[0] || a.x[1] > b.x[1] || a.x[2] > b.x[2] || a.x[3] > b.x[3];
    }
    TARVO_INLINE friend Float4 roundToInteger (Float4 a) noexcept { return each (a, a, [] (float p, float) { return std::nearbyint (p); }); }
    TARVO_INLINE friend Float4 scaleByPowerOfTwo (Float4 p, Float4 n) noexcept
    {
        return each (p, n, [] (float q, float e) { return std::ldexp (q, (int) e); });
    }
    TARVO_INLINE friend Float4 splitExponent (Float4 value, Float4& e) noexcept
    {
        Float4 m;
        for (int i = 0; i < 4; ++i)
        {
            int exponent = 0;
            m.x[i] = std::frexp (value.x[i], &exponent);
            e.x[i] = (float) exponent;
        }
        return m;
    }
#endif
};

// The functions below are written for any vector of floats with Float4's operations, so that
// wider vectors share them.

/** e^x of each lane, within one unit in the last place of the correctly rounded float e^x.
    x = n ln 2 + g with ln 2 in two parts, so that g is exact; then a polynomial for e^g. x is
    clamped to [-87, 88], where the results stay normal floats. */
template <typename Vector>
TARVO_INLINE Vector vectorExp (Vector x) noexcept
{
    auto k = [] (float c) TARVO_LAMBDA_INLINE { return Vector::broadcast (c); };
    const auto y = min (max (x, k (-87.0f)), k (88.0f));
    const auto n = roundToInteger (y * k (1.44269504088896341f));
    auto g = y - n * k (0.693359375f);
    g = g - n * k (-2.12194440e-4f);
    const auto p = (((((k (1.9875691500e-4f) * g + k (1.3981999507e-3f)) * g + k (8.3334519073e-3f)) * g
                      + k (4.1665795894e-2f)) * g + k (1.6666665459e-1f)) * g + k (5.0000001201e-1f)) * (g * g)
                   + g + k (1.0f);
    return scaleByPowerOfTwo (p, n);
}

/** Natural logarithm of positive normal floats, within one unit in the last place of the
    correctly rounded float logarithm. x = 2^e m with m in [sqrt 0.5, sqrt 2), then a polynomial in
    m - 1; ln 2 in two parts again. */
template <typename Vector>
TARVO_INLINE Vector vectorLog (Vector x) noexcept
{
    auto k = [] (float c) TARVO_LAMBDA_INLINE { return Vector::broadcast (c); };
    Vector e = k (0.0f);
    auto m = splitExponent (x, e);
    const auto low = k (0.707106781186547524f);
    e = selectGreater (low, m, e - k (1.0f), e);
    m = selectGreater (low, m, m + m - k (1.0f), m - k (1.0f));

    const auto z = m * m;
    auto y = ((((((((k (7.0376836292e-2f) * m + k (-1.1514610310e-1f)) * m + k (1.1676998740e-1f)) * m
                   + k (-1.2420140846e-1f)) * m + k (1.4249322787e-1f)) * m + k (-1.6668057665e-1f)) * m
                + k (2.0000714765e-1f)) * m + k (-2.4999993993e-1f)) * m + k (3.3333331174e-1f)) * m * z;
    y = y + k (-2.12194440e-4f) * e;
    y = y + k (-0.5f) * z;
    return (m + y) + k (0.693359375f) * e;
}

/** tanh of each lane, within one unit in the last place of the correctly rounded float tanh.
    Below |x| = 0.625 an odd polynomial; above, 1 - 2 / (e^2|x| + 1). Past |x| = 10 tanh is 1 in
    float, so the clamp changes nothing. With `skipWhereAllSmall`, a vector whose lanes all take the
    polynomial skips the other branch: the same results, cheaper where that is common, a test and a
    branch dearer where it is not. */
template <typename Vector>
TARVO_INLINE Vector vectorTanh (Vector x, bool skipWhereAllSmall = false) noexcept
{
    auto k = [] (float c) TARVO_LAMBDA_INLINE { return Vector::broadcast (c); };
    const auto magnitude = min (abs (x), k (10.0f));

    const auto s = x * x;
    const auto small = ((((k (-5.70498872745e-3f) * s + k (2.06390887954e-2f)) * s + k (-5.37397155531e-2f)) * s
                         + k (1.33314422036e-1f)) * s + k (-3.33332819422e-1f)) * s * x + x;
    // Every lane below 0.625 (the float just below it is the largest such): the exponential and its
    // division would only be thrown away. A NaN has a magnitude of 10 here and goes the long way.
    if (skipWhereAllSmall && ! anyGreater (magnitude, k (0.62499994f)))
        return small;

    const auto e = vectorExp (magnitude + magnitude);
    const auto large = copySign (k (1.0f) - k (2.0f) / (e + k (1.0f)), x);

    return selectGreater (k (0.625f), magnitude, small, large);
}

TARVO_INLINE Float4 exp (Float4 x) noexcept { return vectorExp (x); }
TARVO_INLINE Float4 log (Float4 x) noexcept { return vectorLog (x); }
TARVO_INLINE Float4 tanh (Float4 x) noexcept { return vectorTanh (x); }
} // namespace tarvo

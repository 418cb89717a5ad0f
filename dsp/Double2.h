#pragma once

#include "dsp/Float4.h"

namespace tarvo
{
/** Two doubles computed side by side: filter states of both channels, and the tanh of the
    character stage. Audio thread. */
struct Double2
{
#if TARVO_SSE2
    __m128d v;

    TARVO_INLINE static Double2 broadcast (double x) noexcept { return { _mm_set1_pd (x) }; }
    TARVO_INLINE static Double2 of (double a, double b) noexcept { return { _mm_setr_pd (a, b) }; }
    /** Lanes 0 and 1 of four floats. */
    TARVO_INLINE static Double2 fromLow (Float4 f) noexcept { return { _mm_cvtps_pd (f.v) }; }
    /** Lanes 2 and 3 of four floats. */
    TARVO_INLINE static Double2 fromHigh (Float4 f) noexcept { return { _mm_cvtps_pd (_mm_movehl_ps (f.v, f.v)) }; }
    /** Rounded to float into lanes 0 and 1. */
    TARVO_INLINE Float4 toFloat() const noexcept { return { _mm_cvtpd_ps (v) }; }
    /** Both rounded to float: `low` into lanes 0 and 1, `high` into 2 and 3. */
    TARVO_INLINE static Float4 toFloat (Double2 low, Double2 high) noexcept
    {
        return { _mm_movelh_ps (_mm_cvtpd_ps (low.v), _mm_cvtpd_ps (high.v)) };
    }
    /** Two floats from memory. */
    TARVO_INLINE static Double2 loadFloats (const float* p) noexcept
    {
        return { _mm_cvtps_pd (Float4::loadTwo (p)) };
    }
    /** Both rounded to float and written to memory. */
    TARVO_INLINE void storeFloats (float* p) const noexcept
    {
        Float4::storeTwo (p, _mm_cvtpd_ps (v));
    }
    TARVO_INLINE double lane0() const noexcept { return _mm_cvtsd_f64 (v); }
    TARVO_INLINE double lane1() const noexcept { return _mm_cvtsd_f64 (_mm_unpackhi_pd (v, v)); }

    TARVO_INLINE friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { _mm_add_pd (a.v, b.v) }; }
    TARVO_INLINE friend Double2 operator- (Double2 a, Double2 b) noexcept { return { _mm_sub_pd (a.v, b.v) }; }
    TARVO_INLINE friend Double2 operator* (Double2 a, Double2 b) noexcept { return { _mm_mul_pd (a.v, b.v) }; }
    TARVO_INLINE friend Double2 operator/ (Double2 a, Double2 b) noexcept { return { _mm_div_pd (a.v, b.v) }; }
    TARVO_INLINE friend Double2 min (Double2 a, Double2 b) noexcept { return { _mm_min_pd (a.v, b.v) }; }
    TARVO_INLINE friend Double2 max (Double2 a, Double2 b) noexcept { return { _mm_max_pd (a.v, b.v) }; }

    /** c[0] + c[1] x + ... + c[N-1] x^(N-1), by Estrin's scheme: pairs first, then pairs of pairs,
        so that the chain of dependent operations is short and neighbouring samples overlap. */
    template <size_t N>
    TARVO_INLINE static __m128d polynomial (__m128d x, const double (&c)[N]) noexcept
    {
        __m128d terms[N];
        for (size_t i = 0; i < N; ++i)
            terms[i] = _mm_set1_pd (c[i]);
        size_t count = N;
        for (__m128d power = x; count > 1; power = _mm_mul_pd (power, power))
        {
            for (size_t i = 0; i < count / 2; ++i)
                terms[i] = _mm_add_pd (terms[2 * i], _mm_mul_pd (terms[2 * i + 1], power));
            if (count % 2 != 0)
                terms[count / 2] = terms[count - 1];
            count = (count + 1) / 2;
        }
        return terms[0];
    }

    /** e^x for |x| <= 700, to within a few units in the last place of a double. */
    TARVO_INLINE friend Double2 exp (Double2 x) noexcept
    {
        // x = k ln 2 + r with |r| <= ln 2 / 2; adding 1.5 * 2^52 rounds x / ln 2 to the integer k
        // and leaves k in the low bits, from where it goes straight into the exponent field.
        const __m128d shifter = _mm_set1_pd (6755399441055744.0);
        const __m128d shifted = _mm_add_pd (_mm_mul_pd (x.v, _mm_set1_pd (1.4426950408889634)), shifter);
        const __m128d k = _mm_sub_pd (shifted, shifter);
        __m128d r = _mm_sub_pd (x.v, _mm_mul_pd (k, _mm_set1_pd (0.6931471803691238)));
        r = _mm_sub_pd (r, _mm_mul_pd (k, _mm_set1_pd (1.9082149292705877e-10)));

        // A Chebyshev fit of degree 10 on |r| <= ln 2 / 2: relative error below 3e-16.
        static constexpr double fit[] = { 1.0, 1.0000000000000067, 5.0000000000000056e-1, 1.6666666666554404e-1,
                                          4.1666666666573143e-2, 8.3333333856677825e-3, 1.3888888932488598e-3,
                                          1.9841170270440068e-4, 2.4801504346997687e-5, 2.7640180796209851e-6,
                                          2.7626357241447223e-7 };
        const __m128d p = polynomial (r, fit);

        const __m128i scale = _mm_slli_epi64 (_mm_castpd_si128 (shifted), 52);
        return { _mm_castsi128_pd (_mm_add_epi64 (_mm_castpd_si128 (p), scale)) };
    }

    /** Natural logarithm of positive, normal numbers, to within a few units in the last place. */
    TARVO_INLINE friend Double2 log (Double2 x) noexcept
    {
        // x = 2^e * m with m in [sqrt 0.5, sqrt 2); ln m = 2 atanh (s), s = (m - 1) / (m + 1).
        const __m128d one = _mm_set1_pd (1.0);
        const __m128d twoTo52 = _mm_set1_pd (4503599627370496.0);
        const __m128i exponentBits = _mm_srli_epi64 (_mm_castpd_si128 (x.v), 52);
        __m128d e = _mm_sub_pd (_mm_or_pd (_mm_castsi128_pd (exponentBits), twoTo52),
                                _mm_add_pd (twoTo52, _mm_set1_pd (1023.0)));
        const __m128d mantissaMask = _mm_castsi128_pd (_mm_set1_epi64x (0x000FFFFFFFFFFFFFll));
        __m128d m = _mm_or_pd (_mm_and_pd (x.v, mantissaMask), one);
        const __m128d high = _mm_cmpgt_pd (m, _mm_set1_pd (1.4142135623730951));
        m = _mm_sub_pd (m, _mm_and_pd (high, _mm_mul_pd (m, _mm_set1_pd (0.5))));
        e = _mm_add_pd (e, _mm_and_pd (high, one));

        const __m128d s = _mm_div_pd (_mm_sub_pd (m, one), _mm_add_pd (m, one));
        const __m128d s2 = _mm_mul_pd (s, s);
        // atanh (s) / s as a polynomial in s^2, a Chebyshev fit on s^2 <= 0.0295 (|s| <= 0.172):
        // relative error below 2e-16.
        static constexpr double series[] = { 1.0000000000000002, 3.3333333333276459e-1, 2.0000000030870808e-1,
                                             1.4285708010553836e-1, 1.1111717273758953e-1, 9.0609672156076072e-2,
                                             8.4188299853402441e-2 };
        const __m128d p = polynomial (s2, series);
        const __m128d lnM = _mm_mul_pd (_mm_add_pd (s, s), p);

        const __m128d lnTwoHigh = _mm_set1_pd (0.6931471803691238), lnTwoLow = _mm_set1_pd (1.9082149292705877e-10);
        return { _mm_add_pd (_mm_mul_pd (e, lnTwoHigh), _mm_add_pd (lnM, _mm_mul_pd (e, lnTwoLow))) };
    }
#else
    double x[2];

    TARVO_INLINE static Double2 broadcast (double a) noexcept { return { { a, a } }; }
    TARVO_INLINE static Double2 of (double a, double b) noexcept { return { { a, b } }; }
    TARVO_INLINE static Double2 fromLow (Float4 f) noexcept { return { { f.x[0], f.x[1] } }; }
    TARVO_INLINE static Double2 fromHigh (Float4 f) noexcept { return { { f.x[2], f.x[3] } }; }
    TARVO_INLINE Float4 toFloat() const noexcept { return Float4::of ((float) x[0], (float) x[1]); }
    TARVO_INLINE static Float4 toFloat (Double2 low, Double2 high) noexcept
    {
        return Float4::of ((float) low.x[0], (float) low.x[1], (float) high.x[0], (float) high.x[1]);
    }
    TARVO_INLINE static Double2 loadFloats (const float* p) noexcept { return { { p[0], p[1] } }; }
    TARVO_INLINE void storeFloats (float* p) const noexcept
    {
        p[0] = (float) x[0];
        p[1] = (float) x[1];
    }
    TARVO_INLINE double lane0() const noexcept { return x[0]; }
    TARVO_INLINE double lane1() const noexcept { return x[1]; }

    TARVO_INLINE friend Double2 operator+ (Double2 a, Double2 b) noexcept { return { { a.x[0] + b.x[0], a.x[1] + b.x[1] } }; }
    TARVO_INLINE friend Double2 operator- (Double2 a, Double2 b) noexcept { return { { a.x[0] - b.x[0], a.x[1] - b.x[1] } }; }
    TARVO_INLINE friend Double2 operator* (Double2 a, Double2 b) noexcept { return { { a.x[0] * b.x[0], a.x[1] * b.x[1] } }; }
    TARVO_INLINE friend Double2 operator/ (Double2 a, Double2 b) noexcept { return { { a.x[0] / b.x[0], a.x[1] / b.x[1] } }; }
    TARVO_INLINE friend Double2 min (Double2 a, Double2 b) noexcept
    {
        return { { b.x[0] < a.x[0] ? b.x[0] : a.x[0], b.x[1] < a.x[1] ? b.x[1] : a.x[1] } };
    }
    TARVO_INLINE friend Double2 max (Double2 a, Double2 b) noexcept
    {
        return { { a.x[0] < b.x[0] ? b.x[0] : a.x[0], a.x[1] < b.x[1] ? b.x[1] : a.x[1] } };
    }
    TARVO_INLINE friend Double2 exp (Double2 a) noexcept { return { { std::exp (a.x[0]), std::exp (a.x[1]) } }; }
    TARVO_INLINE friend Double2 log (Double2 a) noexcept { return { { std::log (a.x[0]), std::log (a.x[1]) } }; }
#endif

    /** tanh to within a few units in the last place of a double: rounded to float it is the float
        tanh (within its own rounding), at a fraction of the cost of the library's. */
    TARVO_INLINE friend Double2 tanh (Double2 a) noexcept
    {
        // Beyond |a| = 20 tanh is 1 in double; the clamp keeps e^(2a) finite.
        const auto twoA = min (max (a + a, broadcast (-40.0)), broadcast (40.0));
        const auto e = exp (twoA);
        const auto one = broadcast (1.0);
        return (e - one) / (e + one);
    }
};
} // namespace tarvo

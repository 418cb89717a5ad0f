#pragma once

#include <cmath>

// TARVO_NO_SIMD builds the portable version on x86 too, to check that it gives the same numbers.
#if (defined(__SSE2__) || defined(_M_X64) || defined(_M_AMD64)) && ! defined(TARVO_NO_SIMD)
 #define TARVO_SSE2 1
 #include <emmintrin.h>
#else
 #define TARVO_SSE2 0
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

    static Float4 broadcast (float x) noexcept { return { _mm_set1_ps (x) }; }
    static Float4 of (float a, float b, float c = 0.0f, float d = 0.0f) noexcept { return { _mm_setr_ps (a, b, c, d) }; }
    /** Left and right of one stereo sample into lanes 0 and 1. */
    static Float4 loadPair (const float* interleaved) noexcept
    {
        return { _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (interleaved))) };
    }
    static Float4 load (const float* p) noexcept { return { _mm_loadu_ps (p) } ; }
    /** (a0, a0, a1, a1) from two consecutive per-sample values. */
    static Float4 loadSpread (const float* perSample) noexcept
    {
        const __m128 two = _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (perSample)));
        return { _mm_unpacklo_ps (two, two) };
    }
    /** (l0, r0, l1, r1) from two samples of separate left and right arrays. */
    static Float4 loadInterleaved (const float* left, const float* right) noexcept
    {
        return { _mm_unpacklo_ps (_mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (left))),
                                  _mm_castpd_ps (_mm_load_sd (reinterpret_cast<const double*> (right)))) };
    }
    void store (float* p) const noexcept { _mm_storeu_ps (p, v); }
    void storePair (float* interleaved) const noexcept
    {
        _mm_store_sd (reinterpret_cast<double*> (interleaved), _mm_castps_pd (v));
    }
    /** Lane `lane` copied into all four. */
    template <int lane>
    Float4 broadcastLane() const noexcept
    {
        return { _mm_shuffle_ps (v, v, _MM_SHUFFLE (lane, lane, lane, lane)) };
    }
    /** (a0, b0, a1, b1). */
    static Float4 interleaveLow (Float4 a, Float4 b) noexcept { return { _mm_unpacklo_ps (a.v, b.v) }; }
    float lane0() const noexcept { return _mm_cvtss_f32 (v); }
    float lane1() const noexcept { return _mm_cvtss_f32 (_mm_shuffle_ps (v, v, 1)); }

    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return { _mm_add_ps (a.v, b.v) }; }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return { _mm_sub_ps (a.v, b.v) }; }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return { _mm_mul_ps (a.v, b.v) }; }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return { _mm_div_ps (a.v, b.v) }; }
    friend Float4 min (Float4 a, Float4 b) noexcept { return { _mm_min_ps (a.v, b.v) }; }
    friend Float4 max (Float4 a, Float4 b) noexcept { return { _mm_max_ps (a.v, b.v) }; }
    friend Float4 sqrt (Float4 a) noexcept { return { _mm_sqrt_ps (a.v) }; }
    friend Float4 abs (Float4 a) noexcept { return { _mm_andnot_ps (_mm_set1_ps (-0.0f), a.v) }; }

    /** The magnitude of `magnitude` with the sign of `sign`. */
    friend Float4 copySign (Float4 magnitude, Float4 sign) noexcept
    {
        const __m128 signBit = _mm_set1_ps (-0.0f);
        return { _mm_or_ps (_mm_andnot_ps (signBit, magnitude.v), _mm_and_ps (signBit, sign.v)) };
    }

    /** Per lane: `ifGreater` where a > b, else `otherwise`. */
    friend Float4 selectGreater (Float4 a, Float4 b, Float4 ifGreater, Float4 otherwise) noexcept
    {
        const __m128 mask = _mm_cmpgt_ps (a.v, b.v);
        return { _mm_or_ps (_mm_and_ps (mask, ifGreater.v), _mm_andnot_ps (mask, otherwise.v)) };
    }
#else
    float x[4];

    static Float4 broadcast (float a) noexcept { return { { a, a, a, a } }; }
    static Float4 of (float a, float b, float c = 0.0f, float d = 0.0f) noexcept { return { { a, b, c, d } }; }
    static Float4 loadPair (const float* p) noexcept { return { { p[0], p[1], 0.0f, 0.0f } }; }
    static Float4 load (const float* p) noexcept { return { { p[0], p[1], p[2], p[3] } }; }
    static Float4 loadSpread (const float* p) noexcept { return { { p[0], p[0], p[1], p[1] } }; }
    static Float4 loadInterleaved (const float* l, const float* r) noexcept { return { { l[0], r[0], l[1], r[1] } }; }
    void store (float* p) const noexcept
    {
        for (int i = 0; i < 4; ++i)
            p[i] = x[i];
    }
    void storePair (float* p) const noexcept
    {
        p[0] = x[0];
        p[1] = x[1];
    }
    template <int lane>
    Float4 broadcastLane() const noexcept
    {
        return broadcast (x[lane]);
    }
    static Float4 interleaveLow (Float4 a, Float4 b) noexcept { return { { a.x[0], b.x[0], a.x[1], b.x[1] } }; }
    float lane0() const noexcept { return x[0]; }
    float lane1() const noexcept { return x[1]; }

    template <typename Op>
    friend Float4 each (Float4 a, Float4 b, Op op) noexcept
    {
        return { { op (a.x[0], b.x[0]), op (a.x[1], b.x[1]), op (a.x[2], b.x[2]), op (a.x[3], b.x[3]) } };
    }
    friend Float4 operator+ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p + q; }); }
    friend Float4 operator- (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p - q; }); }
    friend Float4 operator* (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p * q; }); }
    friend Float4 operator/ (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p / q; }); }
    friend Float4 min (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return q < p ? q : p; }); }
    friend Float4 max (Float4 a, Float4 b) noexcept { return each (a, b, [] (float p, float q) { return p < q ? q : p; }); }
    friend Float4 sqrt (Float4 a) noexcept { return each (a, a, [] (float p, float) { return std::sqrt (p); }); }
    friend Float4 abs (Float4 a) noexcept { return each (a, a, [] (float p, float) { return std::abs (p); }); }
    friend Float4 copySign (Float4 m, Float4 s) noexcept
    {
        return each (m, s, [] (float p, float q) { return std::copysign (p, q); });
    }
    friend Float4 selectGreater (Float4 a, Float4 b, Float4 ifGreater, Float4 otherwise) noexcept
    {
        Float4 r;
        for (int i = 0; i < 4; ++i)
            r.x[i] = a.x[i] > b.x[i] ? ifGreater.x[i] : otherwise.x[i];
        return r;
    }
#endif
};
} // namespace tarvo

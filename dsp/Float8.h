#pragma once

#include "dsp/InstructionSet.h"

#if TARVO_HAS_AVX2_PATH

 #include <cstdint>
 #include <cstring>
 #include <emmintrin.h>

// Every function here is inlined into the AVX2 copy of the audio path, so the calling convention
// for 32-byte vectors without AVX never comes into play. The compiler warns about it when it
// compiles them, at the end of the including file, so the warning stays off from here on.
 #pragma GCC diagnostic ignored "-Wpsabi"

namespace tarvo
{
/** Eight floats side by side: four stereo samples (left, right, left, right, ...). The same
    operations as Float4, rounding the same way lane by lane.

    Written with the compiler's generic vectors rather than AVX intrinsics, so that it may be used in
    code built for every processor: there it becomes pairs of SSE instructions, and in the AVX2 copy
    of the audio path (where it is meant to be used) single AVX instructions. Audio thread. */
struct Float8
{
    using Floats = float __attribute__ ((vector_size (32)));
    using Ints = std::int32_t __attribute__ ((vector_size (32)));

    Floats v;

    TARVO_INLINE static Float8 broadcast (float x) noexcept { return { Floats {} + x }; }
    TARVO_INLINE static Float8 load (const float* p) noexcept
    {
        Float8 r;
        std::memcpy (&r.v, p, sizeof r.v);
        return r;
    }
    /** (a0, a0, a1, a1, a2, a2, a3, a3) from four consecutive per-sample values. Reads eight: the
        four after them must be readable too. */
    TARVO_INLINE static Float8 loadSpread (const float* perSample) noexcept
    {
        const auto four = load (perSample).v;
        return { __builtin_shufflevector (four, four, 0, 0, 1, 1, 2, 2, 3, 3) };
    }
    TARVO_INLINE void store (float* p) const noexcept { std::memcpy (p, &v, sizeof v); }

    TARVO_INLINE friend Float8 operator+ (Float8 a, Float8 b) noexcept { return { a.v + b.v }; }
    TARVO_INLINE friend Float8 operator- (Float8 a, Float8 b) noexcept { return { a.v - b.v }; }
    TARVO_INLINE friend Float8 operator* (Float8 a, Float8 b) noexcept { return { a.v * b.v }; }
    TARVO_INLINE friend Float8 operator/ (Float8 a, Float8 b) noexcept { return { a.v / b.v }; }
    // As minps and maxps: the second value wherever the comparison fails (NaN included).
    TARVO_INLINE friend Float8 min (Float8 a, Float8 b) noexcept { return { a.v < b.v ? a.v : b.v }; }
    TARVO_INLINE friend Float8 max (Float8 a, Float8 b) noexcept { return { a.v > b.v ? a.v : b.v }; }

    TARVO_INLINE friend Float8 abs (Float8 a) noexcept { return fromBits (bits (a) & 0x7FFFFFFF); }
    TARVO_INLINE friend Float8 copySign (Float8 magnitude, Float8 sign) noexcept
    {
        return fromBits ((bits (magnitude) & 0x7FFFFFFF) | (bits (sign) & (std::int32_t) 0x80000000u));
    }
    TARVO_INLINE friend Float8 selectGreater (Float8 a, Float8 b, Float8 ifGreater, Float8 otherwise) noexcept
    {
        return { a.v > b.v ? ifGreater.v : otherwise.v };
    }
    TARVO_INLINE friend bool anyGreater (Float8 a, Float8 b) noexcept
    {
        // The two halves of the comparison ORed together, then SSE's sign-bit gather: a lane by
        // lane loop here became eight extractions.
        using Half = std::int32_t __attribute__ ((vector_size (16)));
        const Ints mask = a.v > b.v;
        Half low, high;
        std::memcpy (&low, &mask, sizeof low);
        std::memcpy (&high, reinterpret_cast<const char*> (&mask) + sizeof low, sizeof high);
        return _mm_movemask_ps (_mm_castsi128_ps ((__m128i) (low | high))) != 0;
    }

    /** Nearest integer, ties to even, for |a| < 2^22 (the exponential's range): adding and taking
        away 1.5 x 2^23 leaves the rounded value, as the conversion in Float4 does. */
    TARVO_INLINE friend Float8 roundToInteger (Float8 a) noexcept
    {
        const Floats shifter = Floats {} + 12582912.0f;
        return { (a.v + shifter) - shifter };
    }
    /** Positive normal x as m x 2^e with m in [0.5, 1); returns m and writes e. */
    TARVO_INLINE friend Float8 splitExponent (Float8 x, Float8& e) noexcept
    {
        const Ints b = bits (x);
        e.v = __builtin_convertvector ((b >> 23) - 126, Floats);
        return fromBits ((b & 0x007FFFFF) | 0x3F000000);
    }
    TARVO_INLINE friend Float8 scaleByPowerOfTwo (Float8 p, Float8 n) noexcept
    {
        return fromBits (bits (p) + (__builtin_convertvector (n.v, Ints) << 23));
    }

private:
    TARVO_INLINE static Ints bits (Float8 a) noexcept { return (Ints) a.v; }
    TARVO_INLINE static Float8 fromBits (Ints b) noexcept { return { (Floats) b }; }
};

TARVO_INLINE Float8 exp (Float8 x) noexcept { return vectorExp (x); }
TARVO_INLINE Float8 log (Float8 x) noexcept { return vectorLog (x); }
TARVO_INLINE Float8 tanh (Float8 x) noexcept { return vectorTanh (x); }
} // namespace tarvo

#endif

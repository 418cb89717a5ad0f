#pragma once

#include <cmath>

namespace tarvo
{
/** A second-order IIR section in transposed direct form II.

    Coefficients (already divided by a0) and state are double: at oversampled rates the poles of
    the low-frequency filters sit so close to z = 1 that single precision puts them on or outside
    the unit circle. A default-constructed Biquad is the identity.

    Owned and run by the audio thread; designs are written by whoever configures the engine. */
struct Biquad
{
    double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
    double z1 = 0.0, z2 = 0.0;

    double process (double x) noexcept
    {
        // Transposed direct form II. The feed-forward part of z1 is added first so that the chain
        // from one sample to the next is one add, one multiply and one subtract long.
        const double y = b0 * x + z1;
        z1 = (b1 * x + z2) - a1 * y;
        z2 = b2 * x - a2 * y;
        return y;
    }

    /** Back to the identity, state cleared. */
    void setIdentity() noexcept;

    /** True when the section passes its input unchanged (and so can be skipped). */
    bool isIdentity() const noexcept;

    void clearState() noexcept;

    /** States closer to zero than `floor` set to zero. */
    void settle (double floor) noexcept
    {
        if (std::abs (z1) < floor)
            z1 = 0.0;
        if (std::abs (z2) < floor)
            z2 = 0.0;
    }
};
} // namespace tarvo

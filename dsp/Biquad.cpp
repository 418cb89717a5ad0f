/*
 * Resets a section to the identity, tests coefficients for it, and zeroes its state.
 */
#include "dsp/Biquad.h"

namespace tarvo
{
void Biquad::setIdentity() noexcept
{
    *this = Biquad();
}

bool Biquad::isIdentity() const noexcept
{
    return b0 == 1.0 && b1 == 0.0 && b2 == 0.0 && a1 == 0.0 && a2 == 0.0;
}

void Biquad::clearState() noexcept
{
    z1 = 0.0;
    z2 = 0.0;
}
} // namespace tarvo

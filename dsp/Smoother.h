#pragma once

#include <cmath>

namespace tarvo
{
/** The one-pole coefficient of a time constant: exp(-1 / (rate * seconds)), rate in Hz. */
inline float timeCoefficient (float rate, float seconds) noexcept { return std::exp (-1.0f / (rate * seconds)); }

/** One-pole smoothing of a control value: each step moves `current` towards `target` by the
    factor `coeff` (exp(-1 / (rate * seconds))). Audio thread. */
struct Smoother
{
    float current = 0.0f, target = 0.0f, coeff = 0.999f;

    float step() noexcept
    {
        current = target + coeff * (current - target);
        return current;
    }

    /** True when a step leaves `current` unchanged, so every further step does too. In float a
        smoother can rest one step short of its target; this is what lets a block skip it. */
    bool isSettled() const noexcept { return target + coeff * (current - target) == current; }

    void jumpTo (float value) noexcept
    {
        target = value;
        current = value;
    }
};
} // namespace tarvo

#pragma once

#include "dsp/Float4.h"

/** The static gain curves of the six ratio choices (0 SOFT, 1 2:1, 2 4:1, 3 8:1, 4 10:1, 5 BRICK). */
namespace tarvo
{
constexpr int numRatios = 6;

/** Gain reduction in dB (>= 0) for a level `overDb` dB above the effective threshold. Indices
    outside 0..5 are clamped. Any thread. */
float staticGainReduction (float overDb, int ratioIndex) noexcept;

/** One ratio's curve with its constants worked out once, for per-sample use. Gives the same
    numbers as staticGainReduction. */
class GainCurve
{
public:
    GainCurve (int ratioIndex = 1) noexcept;

    float reductionDb (float overDb) const noexcept
    {
        if (soft)
            return softReductionDb (overDb);

        if (kneeDb <= 0.0f)
            return overDb > 0.0f ? slope * overDb : 0.0f;

        if (-kneeDb >= 2.0f * overDb)
            return 0.0f;
        if (2.0f * overDb >= kneeDb)
            return slope * overDb;

        const float inKnee = overDb + halfKneeDb;
        return slope * inKnee * inKnee / twoKneeDb;
    }

    /** reductionDb of each lane of a vector (Float4 or wider): the same arithmetic, each branch
        worked out and the right one chosen. */
    template <typename Vector>
    TARVO_INLINE Vector reductionsDb (Vector over) const noexcept
    {
        if (soft)
        {
            constexpr size_t lanes = sizeof (Vector) / sizeof (float);
            alignas (32) float values[lanes];
            over.store (values);
            for (auto& v : values)
                v = softReductionDb (v);
            return Vector::load (values);
        }

        const auto zero = Vector::broadcast (0.0f);
        const auto straight = Vector::broadcast (slope) * over;
        if (kneeDb <= 0.0f)
            return selectGreater (over, zero, straight, zero);

        const auto inKnee = over + Vector::broadcast (halfKneeDb);
        const auto twiceOver = Vector::broadcast (2.0f) * over;
        const auto w = Vector::broadcast (kneeDb);
        const auto curved = selectGreater (w, twiceOver, Vector::broadcast (slope) * inKnee * inKnee
                                                             / Vector::broadcast (twoKneeDb), straight);
        return selectGreater (twiceOver, zero - w, curved, zero);
    }

private:
    float softReductionDb (float overDb) const noexcept;

    bool soft = false;
    float slope = 0.5f, kneeDb = 12.0f, halfKneeDb = 6.0f, twoKneeDb = 24.0f;
};
} // namespace tarvo

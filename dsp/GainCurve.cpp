#include "dsp/GainCurve.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace tarvo
{
namespace
{
constexpr std::array<float, numRatios> ratioValues { 0.0f, 2.0f, 4.0f, 8.0f, 10.0f, 40.0f };
constexpr std::array<float, numRatios> kneeWidthsDb { 0.0f, 12.0f, 9.0f, 6.0f, 5.0f, 0.0f };

// SOFT: the output above threshold rises as ln(1 + k o) / k, whose slope falls from 1 to 1/8 at
// 12 dB over; beyond that the curve goes on at 8:1 (ln 8 = ln(1 + 12 k)).
constexpr float softK = 0.5833333f;
constexpr float softKneeEndDb = 12.0f;
constexpr float softTailSlope = 0.125f;
const float softKneeEndOutputDb = std::log (8.0f) / softK;
} // namespace

GainCurve::GainCurve (int ratioIndex) noexcept
{
    const auto i = (size_t) std::clamp (ratioIndex, 0, numRatios - 1);
    soft = i == 0;
    if (soft)
        return;

    slope = 1.0f - 1.0f / ratioValues[i];
    kneeDb = kneeWidthsDb[i];
    halfKneeDb = kneeDb / 2.0f;
    twoKneeDb = 2.0f * kneeDb;
}

float GainCurve::softReductionDb (float overDb) const noexcept
{
    if (overDb <= 0.0f)
        return 0.0f;
    if (overDb <= softKneeEndDb)
        return overDb - std::log1p (overDb * softK) / softK;
    return overDb - (softKneeEndOutputDb + (overDb - softKneeEndDb) * softTailSlope);
}

float staticGainReduction (float overDb, int ratioIndex) noexcept
{
    return GainCurve (ratioIndex).reductionDb (overDb);
}
} // namespace tarvo

/*
 * Designs the character stage's per-rate filters and constants and holds the saturation records
 * that the header's process() uses per sample. configure() must run before processing a new
 * character or rate: it rebuilds tones, coefficients and record, then clears all running state.
 */
#include "core/CharacterChannel.h"

#include "core/FilterDesign.h"
#include "core/Smoother.h"

#include <algorithm>

namespace tarvo
{
namespace
{
constexpr float dbPerNeper = 8.68588924f; // 20 / ln 10

void designTones (std::array<Biquad, 3>& tone, int character, double rate) noexcept
{
    switch (character)
    {
        case 1: // GLOSS
            designHighShelf (tone[0], 9000.0, 0.5, 1.15, rate);
            designLowShelf (tone[1], 45.0, 0.5, -0.45, rate);
            break;
        case 2: // IRON
            designPeak (tone[0], 70.0, 0.7, 1.2, rate);
            designHighPass (tone[1], 11.0, 0.6, rate);
            // At 48 kHz a 30 kHz low-pass would lie above Nyquist (24 kHz), so lower rates get a
            // high shelf instead.
            if (rate >= 88000.0)
                designLowPass (tone[2], 30000.0, 0.6, rate);
            else
                designHighShelf (tone[2], 13000.0, 0.6, -1.0, rate);
            break;
        case 3: // HEAT
            designPeak (tone[0], 220.0, 0.8, 0.8, rate);
            designPeak (tone[1], 1800.0, 0.9, 0.45, rate);
            designHighShelf (tone[2], 11000.0, 0.6, -1.5, rate);
            break;
        default: // CLEAN and anything unknown: no tone shaping
            break;
    }
}
} // namespace

const std::array<SaturationRecord, numCharacters>& saturationRecords() noexcept
{
    static const std::array<SaturationRecord, numCharacters> records { {
        { 0.008f, 0.04f, 0.0f, 0.0f }, // CLEAN
        { 0.027f, 0.22f, 0.0f, 0.0f }, // GLOSS
        { 0.12f, 0.07f, 1.5f, 0.0f },  // IRON
        { 0.14f, 0.15f, 0.3f, 1.0f },  // HEAT
    } };
    return records;
}

DriveState makeDriveState (float driveGain) noexcept
{
    // The 1e-9 floor keeps log away from zero or negative gains. Example: gain 10 is 20 dB, giving
    // limitTerm 20/24 + 0.25, about 1.08; gain 1 gives 0.25.
    const float driveDb = dbPerNeper * std::log (std::max (1e-9f, driveGain));
    return { driveGain, driveDb / 24.0f + 0.25f };
}

float extraLimit (float w, float limitTerm, float amount) noexcept
{
    const float magnitude = std::abs (w);
    if (magnitude <= 0.5f)
        return w;

    const float u = (magnitude - 0.5f) / 0.500001f;
    // Example: w = 1, limitTerm 0.25, amount 1 gives u near 1 and a = 0.5 + 0.5/1.15, about 0.93.
    const float a = 0.5f + 0.5f * u / (limitTerm * amount * 0.6f * u + 1.0f);
    return std::copysign (a, w);
}

void CharacterChannel::configure (int newCharacter, float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    character = newCharacter;
    // Resetting to identity first keeps filters this character leaves undesigned from holding the
    // previous design.
    for (auto& t : tone)
        t.setIdentity();

    designTones (tone, character, sampleRate);
    numActiveTones = 0;
    // Example: GLOSS designs tones 0 and 1, so two run; CLEAN runs none.
    for (int i = 0; i < (int) tone.size(); ++i)
        if (! tone[(size_t) i].isIdentity())
            numActiveTones = i + 1;

    envelopeCoeff = 1.0f - std::exp (-1.0f / (sampleRate * 0.00106103288f));
    designHighPass (dcBlocker, 5.0, 0.707, sampleRate);
    powerCoeff = timeCoefficient (sampleRate, 0.25f);
    matchCoeff = timeCoefficient (sampleRate, 0.15f);

    const bool known = character >= 0 && character < numCharacters;
    record = saturationRecords()[(size_t) (known ? character : 0)];
    biasTanh = std::tanh (record.bias);
    // 1 - tanh² is tanh's slope at the bias, so small signals leave process() at unit gain.
    normaliser = 1.0f / (1.0f - biasTanh * biasTanh);

    clearState();
}

void CharacterChannel::clearState() noexcept
{
    for (auto& t : tone)
        t.clearState();
    dcBlocker.clearState();
    envelope = 0.0f;
    inPower = 0.0f;
    outPower = 0.0f;
    matchGain = 1.0f;
}
} // namespace tarvo

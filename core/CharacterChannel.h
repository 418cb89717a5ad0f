#pragma once

#include "core/Biquad.h"

#include <array>
#include <cmath>

namespace tarvo
{
constexpr int numCharacters = 4; // CLEAN, GLOSS, IRON, HEAT

/** Saturation constants of one character. */
struct SaturationRecord
{
    float inputScale, bias, envelopeAmount, extraLimit;
};

/** The records of CLEAN, GLOSS, IRON and HEAT, in that order. */
const std::array<SaturationRecord, numCharacters>& saturationRecords() noexcept;

/** Drive values shared by every channel for one sample (or a whole block while the drive rests). */
struct DriveState
{
    float gain = 1.0f;      // linear drive gain D, >= 1
    float limitTerm = 0.25f; // 20 log10 (D) / 24 + 0.25, how hard HEAT's extra limit bends
};

/** Drive state for a linear drive gain. */
DriveState makeDriveState (float driveGain) noexcept;

/** HEAT's extra limit: magnitudes up to 0.5 pass unchanged, the excess above is compressed the
    more, the higher the drive. */
float extraLimit (float w, float limitTerm, float amount) noexcept;

/** One channel of the character stage: a driven, slightly asymmetric tanh saturation with
    loudness matching, a 5 Hz DC blocker and up to three tone filters.

    configure() runs wherever the engine is configured (message thread in prepareToPlay, or the
    audio thread); process() and clearState() on the audio thread. Samples are linear, the rate is
    in Hz. */
class CharacterChannel
{
public:
    /** Designs the channel for a character (0..3; others give identity tone filters) at an engine
        rate, and clears its state. */
    void configure (int newCharacter, float newSampleRate) noexcept;

    /** Clears filter, envelope and loudness-match state; designs stay. */
    void clearState() noexcept;

    /** Runs one compressed sample (after the even-harmonic term) through the stage. */
    float process (float y, const DriveState& drive) noexcept
    {
        const auto& s = record;
        float e = 0.0f;
        if (s.envelopeAmount != 0.0f)
        {
            envelope = envelope + (y - envelope) * envelopeCoeff;
            e = envelope * drive.gain * s.envelopeAmount;
        }

        const float t = std::tanh ((y * drive.gain + e) * s.inputScale + s.bias);
        float w = ((t - biasTanh) * normaliser / s.inputScale - e) / drive.gain;

        if (s.extraLimit > 0.0f)
            w = extraLimit (w, drive.limitTerm, s.extraLimit);

        return filter (matchLoudness (y, w));
    }

    int getCharacter() const noexcept { return character; }

    /** Tone filter i (0..2), for inspection. */
    const Biquad& getTone (int i) const noexcept { return tone[(size_t) i]; }
    const Biquad& getDcBlocker() const noexcept { return dcBlocker; }

private:
    float matchLoudness (float y, float w) noexcept
    {
        const float w2 = w * w;
        const float y2 = y * y;
        outPower = w2 + (outPower - w2) * powerCoeff;
        inPower = y2 + (inPower - y2) * powerCoeff;
        const float r = std::sqrt ((inPower + 1e-12f) / (outPower + 1e-12f));
        const float target = r < 0.5f ? 0.5f : (r > 2.0f ? 2.0f : r);
        matchGain = target + (matchGain - target) * matchCoeff;
        return w * matchGain;
    }

    float filter (float w) noexcept
    {
        double v = dcBlocker.process ((double) w);
        for (int i = 0; i < numActiveTones; ++i)
            v = tone[(size_t) i].process (v);
        return (float) v;
    }

    std::array<Biquad, 3> tone {};
    Biquad dcBlocker;
    int numActiveTones = 0; // tone filters past this index are identity and skipped
    int character = 1;
    float sampleRate = 48000.0f;
    SaturationRecord record { 0.027f, 0.22f, 0.0f, 0.0f };
    float envelope = 0.0f, envelopeCoeff = 0.01f;
    float biasTanh = 0.0f, normaliser = 1.0f;
    float inPower = 0.0f, outPower = 0.0f, matchGain = 1.0f;
    float powerCoeff = 0.999f, matchCoeff = 0.999f;
};
} // namespace tarvo

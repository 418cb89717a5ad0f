#pragma once

#include "dsp/Biquad.h"
#include "dsp/Float4.h"
#include "dsp/InstructionSet.h"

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

/** HEAT's extra limit on four values: magnitudes up to 0.5 pass unchanged, the excess above is
    compressed the more, the larger `bend` (limit term x amount x 0.6). */
template <typename Vector>
TARVO_INLINE Vector extraLimit (Vector w, Vector bend) noexcept
{
    const auto half = Vector::broadcast (0.5f);
    const auto magnitude = abs (w);
    // With u = excess / 0.500001 the limit is 0.5 + 0.5 u / (bend u + 1). Multiplied out on the
    // excess itself it needs one division instead of two, and divisions are what this costs.
    const auto excess = magnitude - half;
    const auto limited = half + half * excess / (bend * excess + Vector::broadcast (0.500001f));
    return selectGreater (magnitude, half, copySign (limited, w), w);
}

/** The extra limit of one sample, for a drive's limit term and a character's amount. */
float extraLimit (float w, float limitTerm, float amount) noexcept;

/** Per-sample values shared by both channels of a bank, for one stretch of samples. Each array is
    read up to four values past the stretch; those values are not used. */
struct StageControls
{
    const float* gain;       // linear gain of the reduction, g
    const float* evenAmount; // even-harmonic amount, k2
    const float* drive;      // linear drive gain D
    const float* inverseDrive; // 1 / D
    const float* limitTerm;  // HEAT's limit term for that drive (see DriveState)
};

/** One channel of the character stage: a driven, slightly asymmetric tanh saturation with
    loudness matching, a 5 Hz DC blocker and up to three tone filters.

    configure() runs wherever the engine is configured (message thread in prepareToPlay, or the
    audio thread); processPair() and clearState() on the audio thread. Samples are linear, the rate
    is in Hz. */
class CharacterChannel
{
public:
    /** Designs the channel for a character (0..3; others give identity tone filters) at an engine
        rate, and clears its state. */
    void configure (int newCharacter, float newSampleRate) noexcept;

    /** Clears filter, envelope and loudness-match state; designs stay. */
    void clearState() noexcept;

    /** Runs the left and right dry samples, compressed by the per-sample gain, through two channels
        configured alike (a bank), writing the stage outputs. With `right` the same object as `left`
        (mono) the right inputs must equal the left ones. Runs the code built for `instructions`
        (which the processor must offer). */
    static void processPair (CharacterChannel& left, CharacterChannel& right, const float* dryLeft,
                             const float* dryRight, const StageControls& controls, float* wetLeft,
                             float* wetRight, int numSamples, InstructionSet instructions) noexcept;

    int getCharacter() const noexcept { return character; }

    /** True when every filter, envelope and power state is zero; the loudness match's gain is not
        among them (it rests at whatever it settled to). */
    bool statesAreZero() const noexcept;
    float getMatchGain() const noexcept { return matchGain; }

    /** After a stretch of silence: states closer to zero than any sample can show (1e-20, 400 dB
        down) set to zero, so that the channel comes to rest. */
    void settleSilence() noexcept;

    /** processPair works in stretches of at most this many samples. */
    static constexpr int maxBlock = 128;

private:
    struct PairArguments
    {
        CharacterChannel& left;
        CharacterChannel& right;
        const float* dryLeft;
        const float* dryRight;
        const StageControls& controls;
        float* wetLeft;
        float* wetRight;
        int numSamples;
    };

    /** The saturation's constants for both channels. */
    struct Saturation
    {
        float inputScale, bias, extraLimit, undoScaleLeft, undoScaleRight;
    };

    /** One stretch's interleaved stereo buffers and per-sample controls. */
    struct Stretch
    {
        const float *y, *e, *drive, *inverseDrive, *limitTerm;
        float* w;
    };

    /** The saturation from sample `from` on, as many samples as whole rounds of `Vector` cover;
        returns where it stopped. */
    template <typename Vector, bool withEnvelope, bool withLimit>
    TARVO_INLINE static int saturate (const Saturation& c, const Stretch& s, int from, int numSamples) noexcept;

    template <bool wide>
    TARVO_INLINE static void processPairWith (const PairArguments& a) noexcept;
    static void processPairPlain (const PairArguments& a) noexcept;
    TARVO_AVX2_TARGET static void processPairAvx2 (const PairArguments& a) noexcept;

    template <bool wide, bool withEnvelope, bool withLimit>
    TARVO_INLINE static void runPair (CharacterChannel& left, CharacterChannel& right, const float* dryLeft,
                         const float* dryRight, const StageControls& controls, float* wetLeft, float* wetRight,
                         int numSamples) noexcept;

#if TARVO_HAS_AVX2_PATH
    /** The DC blocker and three tones (identity where a character has fewer), two sections to a
        vector; for the AVX2 copy. */
    TARVO_INLINE static void filterSkewed (CharacterChannel& left, CharacterChannel& right, const float* matched,
                                           float* wetLeft, float* wetRight, int numSamples) noexcept;
#endif

    template <bool wide, int numTones>
    TARVO_INLINE static void matchAndFilter (CharacterChannel& left, CharacterChannel& right, const float* y, const float* w,
                                float* wetLeft, float* wetRight, int numSamples) noexcept;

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

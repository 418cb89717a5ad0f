#pragma once

#include "dsp/Biquad.h"
#include "dsp/CharacterChannel.h"
#include "dsp/GainCurve.h"
#include "dsp/Smoother.h"

#include <array>

namespace tarvo
{
/** The sound engine: a peak detector in dB, a static gain curve with six ratios, attack/release
    (with a two-stage AUTO release), an optional side-chain high-pass, automatic or manual make-up,
    a character stage with crossfading banks, and the dry/wet, delta and bypass mix.

    Runs at the oversampled engine rate. Only the audio thread touches it, except while the host is
    not processing (prepareToPlay). It allocates nothing and takes no lock. Levels are in dB, times
    in seconds, rates in Hz, gains linear unless a name says dB. */
class CompressorEngine
{
public:
    // Parameter fields, written by the processor once per block before update().
    float threshold = -14.0f; // dB
    float makeup = 4.0f;      // dB
    float mix = 1.0f;         // dry/wet 0..1
    float drive = 3.0f;       // knob 0..10
    int ratioIndex = 1, attackIndex = 3, releaseIndex = 5, character = 1, sidechainIndex = 2;
    bool sidechainFilterOn = false, autoGain = false, delta = false, bypass = false;
    bool initialised = false;

    float sampleRate = 48000.0f;

    /** Current gain reduction in dB (>= 0), after the last processed sample. */
    float gainReductionDb = 0.0f;

    // Smoothed controls; the processor sets their targets each block.
    Smoother thresholdSmoother, makeupSmoother, mixSmoother, driveSmoother, bypassSmoother, deltaSmoother,
        fadeSmoother;

    /** Applies a new engine rate: smoothing and slow coefficients, all four character channels
        configured for the current character, crossfade ended, side-chain redesign forced. Call
        update() and reset() after it. Never while process() runs. */
    void setEngineRate (float engineRate) noexcept;

    /** Derives the per-block values from the parameter fields (threshold calibration, envelope
        coefficients, side-chain design) and starts a character crossfade when the character
        changed. Audio thread, once per block. */
    void update() noexcept;

    /** Points the control smoothers at the parameter fields (make-up 0 under auto gain, drive as
        linear gain, switches as 0 or 1). Audio thread, once per block after update(). */
    void setSmootherTargets() noexcept;

    /** Clears every signal state and lets every smoother jump to its target. Audio thread. */
    void reset() noexcept;

    /** Processes two arrays in place. The same array for both is mono: processed once. */
    void process (float* left, float* right, int numSamples) noexcept;

    /** True while the engine rests: its last stretch took silence in and gave silence out, and
        left every state where it was. A further stretch of silence with the controls at rest would
        change nothing and give silence, so process() skips it. */
    bool isResting() const noexcept { return resting; }

    /** Tests turn this off to compare with an engine that processes every stretch. */
    bool skipWhileResting = true;

    /** The instructions process() uses: the best this processor offers unless a test asked for
        another one it can run. Not while process() runs. */
    void setInstructionSet (InstructionSet set) noexcept;
    InstructionSet getInstructionSet() const noexcept { return instructions; }

    /** Gain reduction after the last processed sample, in dB (>= 0). */
    float getGainReductionDb() const noexcept { return gainReductionDb; }

    /** Calibration added to the threshold so that 10 dB over the knob gives 5 dB of reduction for
        every ratio, in dB. */
    float getThresholdOffsetDb() const noexcept { return thresholdOffset; }
    float getAutoGainDb() const noexcept { return autoGainDb; }
    int getCurrentCharacter() const noexcept { return currentCharacter; }
    int getActiveBank() const noexcept { return activeBank; }
    /** The character being faded out, or -1 when no crossfade runs. */
    int getFadeFromCharacter() const noexcept { return fadeFromCharacter; }
    const CharacterChannel& getChannel (int bank, int channel) const noexcept
    {
        return banks[(size_t) bank][(size_t) channel];
    }

private:
    static constexpr int chunkSize = CharacterChannel::maxBlock;
    static_assert (chunkSize % 4 == 0, "the four-at-a-time passes cover whole groups of four");

    /** Per-sample values of one stretch of samples, shared by both channels. */
    struct Chunk
    {
        // The character stage reads up to four control values past a stretch; their values do not
        // matter.
        static constexpr size_t padded = chunkSize + 4;
        std::array<float, chunkSize> level, threshold, reduction;
        std::array<float, padded> gain, evenAmount, drive, inverseDrive, limitTerm;
        std::array<float, chunkSize> makeupGain, mix, delta, bypass;
        std::array<float, chunkSize> wetLeft, wetRight, oldLeft, oldRight;
        bool plainWet = false; // mix 1, delta 0 and bypass 0 all through: the output is wet x make-up
    };

    void processPlain (float* left, float* right, int numSamples) noexcept;
    TARVO_AVX2_TARGET void processAvx2 (float* left, float* right, int numSamples) noexcept;
    template <bool wide>
    TARVO_INLINE void processWith (float* left, float* right, int numSamples) noexcept;
    bool controlsRest() const noexcept;
    void settleSilence() noexcept;
    bool statesRest (const float* matchGainsBefore) const noexcept;
    static bool isSilent (const float* samples, int numSamples) noexcept;
    void startCrossfade (int newCharacter) noexcept;
    void configureBank (int bank, int newCharacter) noexcept;
    template <bool wide>
    TARVO_INLINE void processChunk (float* left, float* right, int numSamples, bool mono) noexcept;
    template <bool wide>
    TARVO_INLINE void computeControls (const float* left, const float* right, int numSamples, bool mono) noexcept;
    TARVO_INLINE void detectPeaks (const float* left, const float* right, int numSamples, bool mono) noexcept;
    template <bool wide>
    TARVO_INLINE void followEnvelope (int numSamples) noexcept;
    TARVO_INLINE void computeMakeup (int numSamples) noexcept;
    TARVO_INLINE void runBank (int bank, const float* left, const float* right, float* wetLeft, float* wetRight,
                  int numSamples, bool mono) noexcept;
    TARVO_INLINE void crossfade (int numSamples, bool mono) noexcept;
    TARVO_INLINE void mixOutput (float* left, float* right, int numSamples, bool mono) const noexcept;
    TARVO_INLINE static bool fillSmoothed (Smoother& smoother, float* values, int numSamples) noexcept;

    float thresholdOffset = 0.0f;
    int calibratedRatio = -1; // ratio index thresholdOffset was worked out for
    float attackCoeff = 0.0f, releaseCoeff = 0.0f;
    float slowRiseCoeff = 0.0f, slowFallCoeff = 0.0f;
    float autoGainCoeff = 0.99f;
    float envelopeDb = 0.0f, slowEnvelopeDb = 0.0f;
    float autoGainDb = 0.0f;
    bool autoRelease = true;
    int sidechainDesigned = -1;
    InstructionSet instructions = availableInstructionSet();
    bool resting = false;
    int activeBank = 0;
    int currentCharacter = 1;
    int fadeFromCharacter = -1;
    GainCurve curve;
    std::array<Biquad, 2> sidechainFilters {};
    std::array<std::array<CharacterChannel, 2>, 2> banks {};
    Chunk chunk {};
};
} // namespace tarvo

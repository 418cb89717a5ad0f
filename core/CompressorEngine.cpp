/*
 * Compresses a mono or stereo buffer one sample at a time. update() turns the index and knob
 * fields into a gain curve, threshold offset, envelope coefficients and side-chain filters, and
 * setEngineRate() rebuilds everything that depends on the rate. process() derives one linked gain
 * reduction in dB from the louder side-chain channel, smooths it, applies it with makeup, and
 * passes the result through a bank of per-channel character stages. Changing character swaps
 * between two banks and crossfades from the old one to the new one. reset() clears all running
 * state and snaps every smoother to its target.
 */
#include "core/CompressorEngine.h"

#include "core/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
// Multiplying a natural log of an amplitude by this gives dB; the next constant goes the other
// way, so exp(dB * nepersPerDb) is the linear gain.
constexpr float dbPerNeper = 8.68588924f;     // 20 / ln 10
constexpr float nepersPerDb = 0.115129247f;   // ln 10 / 20
// Keeps log() away from zero on silent input, so the detected level never goes below -180 dB.
constexpr float detectorFloor = 1e-9f;        // -180 dB

// Indexed by attackIndex; the effective time is the nominal time times its matching scale, e.g.
// index 3 gives 0.58 * 3 ms = 1.74 ms.
constexpr std::array<float, 6> attackMs { 0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 30.0f };
constexpr std::array<float, 6> attackScale { 0.5f, 0.72f, 0.58f, 0.58f, 0.59f, 0.6f };
// Holds only five entries; release index 5 and above selects auto release instead of a fixed time.
constexpr std::array<float, 5> releaseSeconds { 0.1f, 0.3f, 0.6f, 0.9f, 1.2f };
constexpr std::array<double, 7> sidechainHz { 30.0, 60.0, 90.0, 120.0, 150.0, 200.0, 250.0 };
constexpr int autoReleaseIndex = 5;
constexpr float autoFastReleaseSeconds = 0.1f;

// Smoothing times: a 30, 50 or 20 ms ramp to 99 % (time / 4.6).
constexpr float controlSmoothingSeconds = 0.006521739f;
constexpr float driveSmoothingSeconds = 0.010869565f;
constexpr float deltaSmoothingSeconds = 0.004347826f;

// Maps a knob from 0 to 10 to 2.4 dB per unit: knob 3 is 7.2 dB (about x2.29), and knob 10 is 24
// dB (about x15.8).
float driveGainFor (float knob) noexcept
{
    return std::exp (std::clamp (knob, 0.0f, 10.0f) * 2.4f * nepersPerDb);
}

// With coeff 0 the result jumps to target, and with coeff near 1 it barely moves from state.
float onePole (float target, float state, float coeff) noexcept
{
    return target + (state - target) * coeff;
}

/** Offset m that makes a level 10 dB over the threshold knob give the 2:1 curve's 5 dB. */
float calibrateThreshold (int ratio) noexcept
{
    // A reduction of 5 dB at 10 dB over, taken from curve index 1 ("2:1" in the ratio list).
    const float target = staticGainReduction (10.0f, 1);
    float lo = -20.0f, hi = 20.0f;
    // Bisects the offset over -20..+20 dB. This relies on the reduction rising with the input
    // level, and 40 halvings narrow the interval far below float precision.
    for (int i = 0; i < 40; ++i)
    {
        const float mid = (hi + lo) * 0.5f;
        if (staticGainReduction (10.0f - mid, ratio) <= target)
            hi = mid;
        else
            lo = mid;
    }
    return (hi + lo) * 0.5f;
}
} // namespace

void CompressorEngine::setEngineRate (float engineRate) noexcept
{
    // Every coefficient below depends on the rate, so this must run before update() and process()
    // use them.
    sampleRate = engineRate;

    for (auto* s : { &thresholdSmoother, &makeupSmoother, &mixSmoother, &bypassSmoother, &fadeSmoother })
        s->coeff = timeCoefficient (sampleRate, controlSmoothingSeconds);
    driveSmoother.coeff = timeCoefficient (sampleRate, driveSmoothingSeconds);
    deltaSmoother.coeff = timeCoefficient (sampleRate, deltaSmoothingSeconds);

    autoGainCoeff = timeCoefficient (sampleRate, 0.3f);
    slowRiseCoeff = timeCoefficient (sampleRate, 0.4f);
    slowFallCoeff = timeCoefficient (sampleRate, 1.2f);

    // Both banks get the same character so that no crossfade is pending at the new rate.
    const int newCharacter = std::clamp (character, 0, numCharacters - 1);
    configureBank (0, newCharacter);
    configureBank (1, newCharacter);
    currentCharacter = newCharacter;
    activeBank = 0;
    fadeFromCharacter = -1;
    // Forces update() to redesign the side-chain filters, because their coefficients were designed
    // for the old rate.
    sidechainDesigned = -1;
}

void CompressorEngine::update() noexcept
{
    ratioIndex = std::clamp (ratioIndex, 0, numRatios - 1);
    curve = GainCurve (ratioIndex);
    // Recomputed with the curve so that a level 10 dB above the threshold knob lands at the same
    // point for every ratio.
    thresholdOffset = calibrateThreshold (ratioIndex);

    const auto a = (size_t) std::clamp (attackIndex, 0, 5);
    const float attackSeconds = attackScale[a] * attackMs[a] * 0.001f;
    // Example: 1.74 ms at 48 kHz is about 83.5 samples, so coeff = exp(-1/83.5), which is about
    // 0.988.
    attackCoeff = attackSeconds > 0.0f ? std::exp (-1.0f / (attackSeconds * sampleRate)) : 0.0f;

    autoRelease = releaseIndex >= autoReleaseIndex;
    if (autoRelease)
    {
        // In auto mode the fast envelope releases over 0.1 s, and the slow envelope in process()
        // holds longer reductions.
        releaseCoeff = std::exp (-1.0f / (sampleRate * autoFastReleaseSeconds));
    }
    else
    {
        const float seconds = releaseSeconds[(size_t) std::max (releaseIndex, 0)];
        releaseCoeff = seconds > 0.0f ? std::exp (-1.0f / (sampleRate * seconds)) : 0.0f;
    }

    const int sidechain = std::clamp (sidechainIndex, 0, (int) sidechainHz.size() - 1);
    // Filters are redesigned only when the frequency index changes, so their state survives
    // ordinary updates.
    if (sidechain != sidechainDesigned)
    {
        for (auto& f : sidechainFilters)
            designHighPass (f, sidechainHz[(size_t) sidechain], 0.70710678, sampleRate);
        sidechainDesigned = sidechain;
    }

    const int newCharacter = std::clamp (character, 0, numCharacters - 1);
    if (newCharacter != currentCharacter)
        startCrossfade (newCharacter);
}

void CompressorEngine::startCrossfade (int newCharacter) noexcept
{
    // The new character goes into the idle bank. The previously active bank keeps its state and
    // its old character, and it keeps running as the fade's outgoing signal.
    activeBank ^= 1;
    fadeFromCharacter = currentCharacter;
    currentCharacter = newCharacter;
    configureBank (activeBank, newCharacter);
    fadeSmoother.current = 0.0f;
    fadeSmoother.target = 1.0f;
}

void CompressorEngine::configureBank (int bank, int newCharacter) noexcept
{
    for (auto& channel : banks[(size_t) bank])
        channel.configure (newCharacter, sampleRate);
}

void CompressorEngine::reset() noexcept
{
    envelopeDb = 0.0f;
    slowEnvelopeDb = 0.0f;
    gainReductionDb = 0.0f;
    autoGainDb = 0.0f;

    for (auto& f : sidechainFilters)
        f.clearState();
    for (auto& bank : banks)
        for (auto& channel : bank)
            channel.clearState();

    thresholdSmoother.jumpTo (threshold);
    // With auto gain on, manual makeup starts from 0 dB and autoGainDb supplies the makeup
    // instead.
    makeupSmoother.jumpTo (autoGain ? 0.0f : makeup);
    mixSmoother.jumpTo (mix);
    driveSmoother.jumpTo (driveGainFor (drive));
    bypassSmoother.jumpTo (bypass ? 1.0f : 0.0f);
    deltaSmoother.jumpTo (delta ? 1.0f : 0.0f);
    // After a reset no crossfade is in progress and only the active bank is heard.
    fadeSmoother.jumpTo (1.0f);
    fadeFromCharacter = -1;
}

void CompressorEngine::process (float* left, float* right, int numSamples) noexcept
{
    if (numSamples < 1)
        return;

    // Passing the same pointer twice means mono in place: one channel is processed and the side
    // chain reuses it.
    const bool stereo = left != right;
    const int numChannels = stereo ? 2 : 1;
    float* const channels[2] = { left, right };

    for (int n = 0; n < numSamples; ++n)
    {
        const float xL = left[n];
        const float xR = stereo ? right[n] : xL;
        const float x[2] = { xL, xR };

        float sL = xL, sR = xR;
        if (sidechainFilterOn)
        {
            sL = (float) sidechainFilters[0].process (xL);
            sR = stereo ? (float) sidechainFilters[1].process (xR) : sL;
        }

        const float thr = thresholdSmoother.step();
        // Linked detection: the louder side-chain channel sets a single reduction that both
        // channels share.
        const float p = std::max ({ std::abs (sL), std::abs (sR), detectorFloor });
        const float level = std::log (p) * dbPerNeper;
        const float over = level - thr - thresholdOffset;
        const float gs = curve.reductionDb (over);

        // Attack applies while the target reduction is above the envelope, and release applies
        // while it is below.
        envelopeDb = onePole (gs, envelopeDb, gs > envelopeDb ? attackCoeff : releaseCoeff);

        float reduction = envelopeDb;
        if (autoRelease)
        {
            slowEnvelopeDb = onePole (envelopeDb, slowEnvelopeDb,
                                      envelopeDb > slowEnvelopeDb ? slowRiseCoeff : slowFallCoeff);
            // The slow envelope rises over 0.4 s and falls over 1.2 s. Taking the maximum makes
            // sustained compression release slowly while short peaks release quickly.
            reduction = std::max (envelopeDb, slowEnvelopeDb);
        }
        gainReductionDb = reduction;

        // Converts the reduction to a linear gain, e.g. 6 dB gives about 0.501.
        const float g = std::exp (-reduction * nepersPerDb);

        // When auto gain is off, any earlier auto makeup decays toward 0 dB instead of stopping
        // abruptly.
        autoGainDb = autoGain ? onePole (reduction, autoGainDb, autoGainCoeff) : autoGainDb * autoGainCoeff;
        const float makeupGain = std::exp ((autoGainDb + makeupSmoother.step()) * nepersPerDb);

        const DriveState driveState = makeDriveState (driveSmoother.step());
        // Adds a small square term that grows with the reduction: 10 dB gives (1.2 + 1) * 0.0006 =
        // 0.00132. The clamp to ±4 bounds q² at 16.
        const float k2 = (reduction * 0.12f + 1.0f) * 0.0006f;
        const float m = mixSmoother.step();
        const float b = bypassSmoother.step();
        const float d = deltaSmoother.step();

        for (int c = 0; c < numChannels; ++c)
        {
            const float dry = x[c];
            const float compressed = g * dry;
            const float q = std::clamp (compressed, -4.0f, 4.0f);
            const float y = compressed + k2 * q * q;

            float wet = banks[(size_t) activeBank][(size_t) c].process (y, driveState);
            if (fadeFromCharacter >= 0)
            {
                const float f = fadeSmoother.step();
                const float old = banks[(size_t) (activeBank ^ 1)][(size_t) c].process (y, driveState);
                // Mixes from the old bank into the new one as the fade smoother rises from 0 to 1.
                wet = (1.0f - f) * old + f * wet;
            }

            // The mix blends the wet signal (with makeup) against the dry signal. Delta replaces
            // this with dry - g*dry, which is only what the gain removed. Bypass crossfades the
            // whole result to the dry signal.
            channels[c][n] = ((wet * m * makeupGain + (1.0f - m) * dry) * (1.0f - d) + (dry - g * dry) * d) * (1.0f - b)
                             + b * dry;
        }

        // Once the fade is effectively complete, the old bank stops being processed.
        if (fadeFromCharacter >= 0 && fadeSmoother.current > 0.999f)
            fadeFromCharacter = -1;
    }
}
} // namespace tarvo

#include "dsp/CompressorEngine.h"

#include "dsp/FilterDesign.h"
#include "dsp/Float8.h"
#include "dsp/StageProfile.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cmath>

namespace tarvo
{
namespace
{
constexpr float dbPerNeper = 8.68588924f;     // 20 / ln 10
constexpr float nepersPerDb = 0.115129247f;   // ln 10 / 20
constexpr float detectorFloor = 1e-9f;        // -180 dB

constexpr std::array<float, 6> attackMs { 0.1f, 0.3f, 1.0f, 3.0f, 10.0f, 30.0f };
constexpr std::array<float, 6> attackScale { 0.5f, 0.72f, 0.58f, 0.58f, 0.59f, 0.6f };
constexpr std::array<float, 5> releaseSeconds { 0.1f, 0.3f, 0.6f, 0.9f, 1.2f };
constexpr std::array<double, 7> sidechainHz { 30.0, 60.0, 90.0, 120.0, 150.0, 200.0, 250.0 };
constexpr int autoReleaseIndex = 5;
constexpr float autoFastReleaseSeconds = 0.1f;
constexpr float slowRiseSeconds = 0.4f, slowFallSeconds = 1.2f;

// The followers take the larger of their two candidates (see followEnvelope), which is right only
// while every attack is faster than every release, and the slow stage rises faster than it falls.
static_assert (attackScale[5] * attackMs[5] * 0.001f < releaseSeconds[0]
               && attackScale[5] * attackMs[5] * 0.001f < autoFastReleaseSeconds && slowRiseSeconds < slowFallSeconds);

// Smoothing times: a 30, 50 or 20 ms ramp to 99 % (time / 4.6).
constexpr float controlSmoothingSeconds = 0.006521739f;
constexpr float driveSmoothingSeconds = 0.010869565f;
constexpr float deltaSmoothingSeconds = 0.004347826f;

float driveGainFor (float knob) noexcept
{
    return std::exp (std::clamp (knob, 0.0f, 10.0f) * 2.4f * nepersPerDb);
}

float onePole (float target, float state, float coeff) noexcept
{
    return target + (state - target) * coeff;
}

// The arrays hold whole groups of eight (chunkSize is a multiple of eight); lanes past the end
// work on stale but finite values and are never read.

/** Peak levels (linear) to gain reductions in dB, in place, a vector of samples at a time. */
template <typename Vector>
TARVO_INLINE void reductionsFromLevels (const GainCurve& curve, float* level, const float* threshold, float offset,
                                        int numSamples) noexcept
{
    constexpr int lanes = (int) (sizeof (Vector) / sizeof (float));
    const auto toDb = Vector::broadcast (dbPerNeper), offsetDb = Vector::broadcast (offset);
    for (int i = 0; i < numSamples; i += lanes)
        curve.reductionsDb (log (Vector::load (level + i)) * toDb - Vector::load (threshold + i) - offsetDb).store (level + i);
}

/** Reductions in dB to linear gains and even-harmonic amounts, a vector of samples at a time. */
template <typename Vector>
TARVO_INLINE void gainsFromReductions (const float* reductionDb, float* evenAmount, float* gain, int numSamples) noexcept
{
    constexpr int lanes = (int) (sizeof (Vector) / sizeof (float));
    const auto evenSlope = Vector::broadcast (0.12f), evenScale = Vector::broadcast (0.0006f);
    const auto one = Vector::broadcast (1.0f), toNepers = Vector::broadcast (-nepersPerDb);
    for (int i = 0; i < numSamples; i += lanes)
    {
        const auto reduction = Vector::load (reductionDb + i);
        ((reduction * evenSlope + one) * evenScale).store (evenAmount + i);
        exp (reduction * toNepers).store (gain + i);
    }
}

/** Offset m that makes a level 10 dB over the threshold knob give the 2:1 curve's 5 dB. */
float calibrateThreshold (int ratio) noexcept
{
    const float target = staticGainReduction (10.0f, 1);
    float lo = -20.0f, hi = 20.0f;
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
    sampleRate = engineRate;

    for (auto* s : { &thresholdSmoother, &makeupSmoother, &mixSmoother, &bypassSmoother, &fadeSmoother })
        s->coeff = timeCoefficient (sampleRate, controlSmoothingSeconds);
    driveSmoother.coeff = timeCoefficient (sampleRate, driveSmoothingSeconds);
    deltaSmoother.coeff = timeCoefficient (sampleRate, deltaSmoothingSeconds);

    autoGainCoeff = timeCoefficient (sampleRate, 0.3f);
    slowRiseCoeff = timeCoefficient (sampleRate, slowRiseSeconds);
    slowFallCoeff = timeCoefficient (sampleRate, slowFallSeconds);

    const int newCharacter = std::clamp (character, 0, numCharacters - 1);
    configureBank (0, newCharacter);
    configureBank (1, newCharacter);
    currentCharacter = newCharacter;
    activeBank = 0;
    fadeFromCharacter = -1;
    sidechainDesigned = -1;
    resting = false;
}

void CompressorEngine::update() noexcept
{
    ratioIndex = std::clamp (ratioIndex, 0, numRatios - 1);
    curve = GainCurve (ratioIndex);
    // The calibration depends on the ratio alone; the same 40 steps give the same offset each block.
    if (ratioIndex != calibratedRatio)
    {
        thresholdOffset = calibrateThreshold (ratioIndex);
        calibratedRatio = ratioIndex;
    }

    const auto a = (size_t) std::clamp (attackIndex, 0, 5);
    const float attackSeconds = attackScale[a] * attackMs[a] * 0.001f;
    attackCoeff = attackSeconds > 0.0f ? std::exp (-1.0f / (attackSeconds * sampleRate)) : 0.0f;

    autoRelease = releaseIndex >= autoReleaseIndex;
    if (autoRelease)
    {
        releaseCoeff = std::exp (-1.0f / (sampleRate * autoFastReleaseSeconds));
    }
    else
    {
        const float seconds = releaseSeconds[(size_t) std::max (releaseIndex, 0)];
        releaseCoeff = seconds > 0.0f ? std::exp (-1.0f / (sampleRate * seconds)) : 0.0f;
    }

    const int sidechain = std::clamp (sidechainIndex, 0, (int) sidechainHz.size() - 1);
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

void CompressorEngine::setSmootherTargets() noexcept
{
    thresholdSmoother.target = threshold;
    makeupSmoother.target = autoGain ? 0.0f : makeup;
    mixSmoother.target = mix;
    driveSmoother.target = driveGainFor (drive);
    bypassSmoother.target = bypass ? 1.0f : 0.0f;
    deltaSmoother.target = delta ? 1.0f : 0.0f;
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

    setSmootherTargets();
    for (auto* s : { &thresholdSmoother, &makeupSmoother, &mixSmoother, &driveSmoother, &bypassSmoother, &deltaSmoother })
        s->jumpTo (s->target);
    fadeSmoother.jumpTo (1.0f);
    fadeFromCharacter = -1;
    resting = false;
}

void CompressorEngine::setInstructionSet (InstructionSet set) noexcept
{
    instructions = std::min (set, availableInstructionSet());
}

void CompressorEngine::process (float* left, float* right, int numSamples) noexcept
{
#if TARVO_HAS_AVX2_PATH
    if (instructions == InstructionSet::avx2)
        return processAvx2 (left, right, numSamples);
#endif
    processPlain (left, right, numSamples);
}

void CompressorEngine::processPlain (float* left, float* right, int numSamples) noexcept
{
    processWith<false> (left, right, numSamples);
}

#if TARVO_HAS_AVX2_PATH
void CompressorEngine::processAvx2 (float* left, float* right, int numSamples) noexcept
{
    processWith<true> (left, right, numSamples);
}
#endif

// The same code serves both copies of the audio path: everything below is forced inline into
// processPlain and processAvx2, and each copy is built with its own instructions.
template <bool wide>
void CompressorEngine::processWith (float* left, float* right, int numSamples) noexcept
{
    const bool mono = left == right;
    for (int start = 0; start < numSamples; start += chunkSize)
    {
        const int n = std::min (chunkSize, numSamples - start);
        float* l = left + start;
        float* r = right + start;
        const bool silentIn = isSilent (l, n) && (mono || isSilent (r, n));
        if (silentIn && resting && skipWhileResting && controlsRest())
            continue; // the buffers already hold the silence processing would give

        const auto& bank = banks[(size_t) activeBank];
        const float matchGainsBefore[] { bank[0].getMatchGain(), bank[1].getMatchGain() };
        processChunk<wide> (l, r, n, mono);
        if (silentIn)
            settleSilence();
        resting = silentIn && controlsRest() && statesRest (matchGainsBefore) && isSilent (l, n)
                  && (mono || isSilent (r, n));
    }
}

// In silence every state decays towards zero, the slowest (the 1.2 s stage of AUTO release) for
// minutes before the flush of tiny numbers ends it. Values far below what any gain or sample can
// show are set to zero at once: a reduction of 1e-8 dB changes a gain by 1e-9, and the filters'
// and powers' 1e-20 lies 400 dB down.
void CompressorEngine::settleSilence() noexcept
{
    for (auto* db : { &envelopeDb, &slowEnvelopeDb, &autoGainDb, &gainReductionDb })
        if (std::abs (*db) < 1e-8f)
            *db = 0.0f;
    for (auto& f : sidechainFilters)
        f.settle (1e-20);
    for (auto& channel : banks[(size_t) activeBank])
        channel.settleSilence();
}

bool CompressorEngine::isSilent (const float* samples, int numSamples) noexcept
{
    // Bit by bit: a negative zero is not the silence a resting engine gives back.
    std::uint32_t any = 0;
    for (int i = 0; i < numSamples; ++i)
    {
        std::uint32_t bits;
        std::memcpy (&bits, samples + i, sizeof bits);
        any |= bits;
    }
    return any == 0;
}

// Smoothers that have settled, and no crossfade: the controls are the same in every sample.
bool CompressorEngine::controlsRest() const noexcept
{
    return fadeFromCharacter < 0 && thresholdSmoother.isSettled() && makeupSmoother.isSettled()
           && mixSmoother.isSettled() && driveSmoother.isSettled() && bypassSmoother.isSettled()
           && deltaSmoother.isSettled();
}

// Every state silence leaves where it is: the followers and filters at zero, and the loudness
// match's gain where it was before the stretch. The other bank is not heard without a crossfade.
bool CompressorEngine::statesRest (const float* matchGainsBefore) const noexcept
{
    const auto& bank = banks[(size_t) activeBank];
    auto zero = [] (const Biquad& b) { return b.z1 == 0.0 && b.z2 == 0.0; };
    return envelopeDb == 0.0f && slowEnvelopeDb == 0.0f && autoGainDb == 0.0f && gainReductionDb == 0.0f
           && zero (sidechainFilters[0]) && zero (sidechainFilters[1]) && bank[0].statesAreZero()
           && bank[1].statesAreZero() && bank[0].getMatchGain() == matchGainsBefore[0]
           && bank[1].getMatchGain() == matchGainsBefore[1];
}

// Each stretch runs in passes: first the detector and the controls, sample by sample; then the
// character stage of both channels side by side; then the crossfade and the output mix.
template <bool wide>
void CompressorEngine::processChunk (float* left, float* right, int numSamples, bool mono) noexcept
{
    computeControls<wide> (left, right, numSamples, mono);
    runBank (activeBank, left, right, chunk.wetLeft.data(), chunk.wetRight.data(), numSamples, mono);
    if (fadeFromCharacter >= 0)
    {
        // The old bank may run a few samples past the end of the fade; nobody hears those, and a
        // new fade configures (and clears) that bank before it is heard again.
        runBank (activeBank ^ 1, left, right, chunk.oldLeft.data(), chunk.oldRight.data(), numSamples, mono);
        TARVO_PROFILE_STAGE (mix);
        crossfade (numSamples, mono);
    }
    TARVO_PROFILE_STAGE (mix);
    mixOutput (left, right, numSamples, mono);
}

bool CompressorEngine::fillSmoothed (Smoother& smoother, float* values, int numSamples) noexcept
{
    if (smoother.isSettled())
    {
        std::fill (values, values + numSamples, smoother.current);
        return true;
    }
    for (int i = 0; i < numSamples; ++i)
        values[i] = smoother.step();
    return false;
}

// The controls run in passes: each smoother is its own chain, and the follower's pass does its
// logarithms, curve and exponentials two samples at a time alongside its own chain.
template <bool wide>
void CompressorEngine::computeControls (const float* left, const float* right, int numSamples, bool mono) noexcept
{
    {
        TARVO_PROFILE_STAGE (detector);
        detectPeaks (left, right, numSamples, mono);
    }
    {
        TARVO_PROFILE_STAGE (followers);
        fillSmoothed (thresholdSmoother, chunk.threshold.data(), numSamples);
        followEnvelope<wide> (numSamples);
    }
    TARVO_PROFILE_STAGE (controls);
    computeMakeup (numSamples);

    if (fillSmoothed (driveSmoother, chunk.drive.data(), numSamples))
    {
        std::fill_n (chunk.limitTerm.data(), numSamples, makeDriveState (driveSmoother.current).limitTerm);
        std::fill_n (chunk.inverseDrive.data(), numSamples, 1.0f / driveSmoother.current);
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
        {
            chunk.limitTerm[(size_t) i] = makeDriveState (chunk.drive[(size_t) i]).limitTerm;
            chunk.inverseDrive[(size_t) i] = 1.0f / chunk.drive[(size_t) i];
        }
    }

    const bool mixRests = fillSmoothed (mixSmoother, chunk.mix.data(), numSamples);
    const bool bypassRests = fillSmoothed (bypassSmoother, chunk.bypass.data(), numSamples);
    const bool deltaRests = fillSmoothed (deltaSmoother, chunk.delta.data(), numSamples);
    chunk.plainWet = mixRests && bypassRests && deltaRests && mixSmoother.current == 1.0f
                     && bypassSmoother.current == 0.0f && deltaSmoother.current == 0.0f;
}

/** Fills chunk.level with the larger magnitude of the two side-chain samples (at least the floor). */
void CompressorEngine::detectPeaks (const float* left, const float* right, int numSamples, bool mono) noexcept
{
    auto* level = chunk.level.data();
    if (sidechainFilterOn)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const float sideLeft = (float) sidechainFilters[0].process (left[i]);
            const float sideRight = mono ? sideLeft : (float) sidechainFilters[1].process (right[i]);
            level[i] = std::max (std::max (std::abs (sideLeft), std::abs (sideRight)), detectorFloor);
        }
    }
    else
    {
        for (int i = 0; i < numSamples; ++i)
            level[i] = std::max (std::max (std::abs (left[i]), std::abs (mono ? left[i] : right[i])), detectorFloor);
    }
    // The logarithms go up to eight at a time: ones past the end keep them finite.
    for (int i = numSamples; i % 8 != 0; ++i)
        level[i] = 1.0f;
}

/** From the peaks in chunk.level to the reduction, gain and even-harmonic amount of each sample. */
template <bool wide>
void CompressorEngine::followEnvelope (int numSamples) noexcept
{
    // Followers as locals, so that they stay in registers. Each one-pole step works out both
    // candidates, the fast one (attack, or the slow stage's rise) and the slow one. The fast one
    // is to be taken when the target is above the follower: it is then the larger of the two,
    // and otherwise the slow one is. So the larger is taken, which costs the chain one step where
    // a comparison and a choice cost three.
    auto envelope = Float4::broadcast (envelopeDb), slow = Float4::broadcast (slowEnvelopeDb);
    const auto attack = Float4::broadcast (attackCoeff), release = Float4::broadcast (releaseCoeff);
    const auto rise = Float4::broadcast (slowRiseCoeff), fall = Float4::broadcast (slowFallCoeff);
    const auto one = Float4::broadcast (1.0f);
    const GainCurve gainCurve = curve;
    const bool withSlowStage = autoRelease;

    // Weighted sums, with the target's share worked out off the chain: from one sample to the next
    // each follower waits for a multiply, an add (one fused step where the processor has it) and
    // the choice.
    const auto attackTake = one - attack, releaseTake = one - release;
    const auto riseTake = one - rise, fallTake = one - fall;
    auto follow = [&] (Float4 target) TARVO_LAMBDA_INLINE {
        envelope = max (unfused (target * attackTake) + envelope * attack, unfused (target * releaseTake) + envelope * release);
        if (! withSlowStage)
            return envelope;
        slow = max (unfused (envelope * riseTake) + slow * rise, unfused (envelope * fallTake) + slow * fall);
        return max (envelope, slow);
    };

    // Logarithms and curve first, a vector of samples at a time: they depend on nothing but their
    // sample.
    auto* level = chunk.level.data();
#if TARVO_HAS_AVX2_PATH
    if constexpr (wide)
        reductionsFromLevels<Float8> (gainCurve, level, chunk.threshold.data(), thresholdOffset, numSamples);
    else
#endif
        reductionsFromLevels<Float4> (gainCurve, level, chunk.threshold.data(), thresholdOffset, numSamples);

    // Then the followers alone: the chain from one sample to the next is the whole cost here.
    for (int i = 0; i < numSamples; i += 2)
    {
        const auto n = (size_t) i;
        const auto target = Float4::loadPair (level + n);
        const auto first = follow (target.broadcastLane<0>());
        const auto second = i + 1 < numSamples ? follow (target.broadcastLane<1>()) : first;
        const auto reduction = Float4::interleaveLow (first, second);

        reduction.storePair (chunk.reduction.data() + n);
    }

#if TARVO_HAS_AVX2_PATH
    if constexpr (wide)
        gainsFromReductions<Float8> (chunk.reduction.data(), chunk.evenAmount.data(), chunk.gain.data(), numSamples);
    else
#endif
        gainsFromReductions<Float4> (chunk.reduction.data(), chunk.evenAmount.data(), chunk.gain.data(), numSamples);

    envelopeDb = envelope.lane0();
    slowEnvelopeDb = slow.lane0();
    if (numSamples > 0)
        gainReductionDb = chunk.reduction[(size_t) numSamples - 1];
}

void CompressorEngine::computeMakeup (int numSamples) noexcept
{
    auto* makeupGain = chunk.makeupGain.data();
    if (! autoGain && autoGainDb == 0.0f && makeupSmoother.isSettled())
    {
        std::fill_n (makeupGain, numSamples, std::exp ((autoGainDb + makeupSmoother.current) * nepersPerDb));
        return;
    }

    for (int i = 0; i < numSamples; ++i)
    {
        const float reduction = chunk.reduction[(size_t) i];
        autoGainDb = autoGain ? onePole (reduction, autoGainDb, autoGainCoeff) : autoGainDb * autoGainCoeff;
        makeupGain[i] = std::exp ((autoGainDb + makeupSmoother.step()) * nepersPerDb);
    }
}

void CompressorEngine::runBank (int bank, const float* left, const float* right, float* wetLeft, float* wetRight,
                                int numSamples, bool mono) noexcept
{
    auto& channels = banks[(size_t) bank];
    const StageControls controls { chunk.gain.data(), chunk.evenAmount.data(), chunk.drive.data(),
                                   chunk.inverseDrive.data(), chunk.limitTerm.data() };
    CharacterChannel::processPair (channels[0], mono ? channels[0] : channels[1], left, mono ? left : right,
                                   controls, wetLeft, wetRight, numSamples, instructions);
}

void CompressorEngine::crossfade (int numSamples, bool mono) noexcept
{
    // The fade steps once per channel: the left sample takes the first step, the right the second.
    for (int i = 0; i < numSamples && fadeFromCharacter >= 0; ++i)
    {
        const auto n = (size_t) i;
        float f = fadeSmoother.step();
        chunk.wetLeft[n] = (1.0f - f) * chunk.oldLeft[n] + f * chunk.wetLeft[n];
        if (! mono)
        {
            f = fadeSmoother.step();
            chunk.wetRight[n] = (1.0f - f) * chunk.oldRight[n] + f * chunk.wetRight[n];
        }
        if (fadeSmoother.current > 0.999f)
            fadeFromCharacter = -1;
    }
}

void CompressorEngine::mixOutput (float* left, float* right, int numSamples, bool mono) const noexcept
{
    if (chunk.plainWet)
    {
        // The full mix below with m = 1, d = 0 and b = 0 comes to exactly this.
        for (int i = 0; i < numSamples; ++i)
        {
            const auto n = (size_t) i;
            left[i] = chunk.wetLeft[n] * chunk.makeupGain[n];
            if (! mono)
                right[i] = chunk.wetRight[n] * chunk.makeupGain[n];
        }
        return;
    }

    const auto one = Float4::broadcast (1.0f);
    for (int i = 0; i < numSamples; ++i)
    {
        const auto n = (size_t) i;
        const auto x = Float4::of (left[i], mono ? left[i] : right[i]);
        const auto wet = Float4::of (chunk.wetLeft[n], chunk.wetRight[n]);
        const auto g = Float4::broadcast (chunk.gain[n]), m = Float4::broadcast (chunk.mix[n]);
        const auto d = Float4::broadcast (chunk.delta[n]), b = Float4::broadcast (chunk.bypass[n]);
        const auto makeupGain = Float4::broadcast (chunk.makeupGain[n]);

        const auto out = ((wet * m * makeupGain + (one - m) * x) * (one - d) + (x - g * x) * d) * (one - b) + b * x;
        left[i] = out.lane0();
        if (! mono)
            right[i] = out.lane1();
    }
}
} // namespace tarvo

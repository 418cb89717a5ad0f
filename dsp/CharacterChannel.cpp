#include "dsp/CharacterChannel.h"

#include "dsp/Double2.h"
#include "dsp/Float8.h"
#include "dsp/StageProfile.h"
#include "dsp/FilterDesign.h"
#include "dsp/Smoother.h"

#include <algorithm>
#include <cstring>

#if TARVO_HAS_AVX2_PATH
 #include <immintrin.h>
#endif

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

/** One step of a transposed direct form II section with y = b0 x + z1 substituted
    (c1 = b1 - a1 b0, c2 = b2 - a2 b0): the states no longer wait for y, so the chain from one
    sample to the next is a multiply and a subtract. Rounding moves in the last bits of a double
    only. For any vector of doubles. */
template <typename Values>
TARVO_INLINE Values biquadStep (Values x, Values b0, Values c1, Values c2, Values a1, Values a2, Values& z1,
                                Values& z2) noexcept
{
    const auto y = b0 * x + z1;
    const auto previous = z1;
    z1 = (c1 * x + z2) - a1 * previous;
    z2 = c2 * x - a2 * previous;
    return y;
}

/** The same section on both channels: coefficients and states side by side. */
struct BiquadPair
{
    Double2 b0, c1, c2, a1, a2, z1, z2;

    // Coefficients as biquadStep takes them.
    TARVO_INLINE BiquadPair (const Biquad& l, const Biquad& r) noexcept
        : b0 (Double2::of (l.b0, r.b0)), c1 (Double2::of (l.b1 - l.a1 * l.b0, r.b1 - r.a1 * r.b0)),
          c2 (Double2::of (l.b2 - l.a2 * l.b0, r.b2 - r.a2 * r.b0)), a1 (Double2::of (l.a1, r.a1)),
          a2 (Double2::of (l.a2, r.a2)), z1 (Double2::of (l.z1, r.z1)), z2 (Double2::of (l.z2, r.z2))
    {
    }

    TARVO_INLINE Double2 process (Double2 x) noexcept { return biquadStep (x, b0, c1, c2, a1, a2, z1, z2); }

    TARVO_INLINE void storeState (Biquad& l, Biquad& r) const noexcept
    {
        l.z1 = z1.lane0();
        l.z2 = z2.lane0();
        r.z1 = z1.lane1();
        r.z2 = z2.lane1();
    }
};

#if TARVO_HAS_AVX2_PATH
/** Two sections of the chain side by side, each on both channels: lanes (first left, first right,
    second left, second right). The second works one sample behind the first, on what the first
    gave the step before, so that both step together. The same arithmetic as BiquadPair. */
struct BiquadQuad
{
    using Doubles = double __attribute__ ((vector_size (32)));
    using Mask = long long __attribute__ ((vector_size (32)));

    Doubles b0, c1, c2, a1, a2, z1, z2;

    TARVO_INLINE BiquadQuad (const Biquad& firstL, const Biquad& firstR, const Biquad& secondL,
                             const Biquad& secondR) noexcept
    {
        const Biquad* s[] = { &firstL, &firstR, &secondL, &secondR };
        for (int k = 0; k < 4; ++k)
        {
            b0[k] = s[k]->b0;
            c1[k] = s[k]->b1 - s[k]->a1 * s[k]->b0;
            c2[k] = s[k]->b2 - s[k]->a2 * s[k]->b0;
            a1[k] = s[k]->a1;
            a2[k] = s[k]->a2;
            z1[k] = s[k]->z1;
            z2[k] = s[k]->z2;
        }
    }

    TARVO_INLINE Doubles process (Doubles x) noexcept { return biquadStep (x, b0, c1, c2, a1, a2, z1, z2); }

    /** A step in which only the lanes set in `live` have a sample: the others keep their state. */
    TARVO_INLINE Doubles process (Doubles x, Mask live) noexcept
    {
        const auto oldZ1 = z1, oldZ2 = z2;
        const auto y = process (x);
        z1 = live ? z1 : oldZ1;
        z2 = live ? z2 : oldZ2;
        return y;
    }

    TARVO_INLINE void storeState (Biquad& firstL, Biquad& firstR, Biquad& secondL, Biquad& secondR) const noexcept
    {
        Biquad* s[] = { &firstL, &firstR, &secondL, &secondR };
        for (int k = 0; k < 4; ++k)
        {
            s[k]->z1 = z1[k];
            s[k]->z2 = z2[k];
        }
    }
};
#endif

/** The loudness match's gain targets, sqrt (in / out) held to 0.5..2, over `count` powers rounded
    up to whole vectors. */
template <typename Vector>
TARVO_INLINE void matchTargets (const float* inPowers, const float* outPowers, float* targets, int count) noexcept
{
    constexpr int lanes = (int) (sizeof (Vector) / sizeof (float));
    const auto half = Vector::broadcast (0.5f), two = Vector::broadcast (2.0f), tiny = Vector::broadcast (1e-12f);
    for (int k = 0; k < count; k += lanes)
    {
        const auto ratio = (Vector::load (inPowers + k) + tiny) / (Vector::load (outPowers + k) + tiny);
        min (max (sqrt (ratio), half), two).store (targets + k);
    }
}

#if TARVO_HAS_AVX2_PATH
/** matchTargets eight at a time, for the AVX2 copy: the same arithmetic in the same order. A call of
    its own, since the code it is called from is not built for AVX2 until it is inlined. */
TARVO_AVX2_TARGET void matchTargetsWide (const float* inPowers, const float* outPowers, float* targets,
                                        int count) noexcept
{
    const auto half = _mm256_set1_ps (0.5f), two = _mm256_set1_ps (2.0f), tiny = _mm256_set1_ps (1e-12f);
    for (int k = 0; k < count; k += 8)
    {
        const auto ratio = _mm256_div_ps (_mm256_add_ps (_mm256_loadu_ps (inPowers + k), tiny),
                                          _mm256_add_ps (_mm256_loadu_ps (outPowers + k), tiny));
        _mm256_storeu_ps (targets + k, _mm256_min_ps (_mm256_max_ps (_mm256_sqrt_ps (ratio), half), two));
    }
}
#endif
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
    const float driveDb = dbPerNeper * std::log (std::max (1e-9f, driveGain));
    return { driveGain, driveDb / 24.0f + 0.25f };
}

float extraLimit (float w, float limitTerm, float amount) noexcept
{
    return extraLimit (Float4::broadcast (w), Float4::broadcast (limitTerm * amount * 0.6f)).lane0();
}

void CharacterChannel::configure (int newCharacter, float newSampleRate) noexcept
{
    sampleRate = newSampleRate;
    character = newCharacter;
    for (auto& t : tone)
        t.setIdentity();

    designTones (tone, character, sampleRate);
    numActiveTones = 0;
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
    normaliser = 1.0f / (1.0f - biasTanh * biasTanh);

    clearState();
}

bool CharacterChannel::statesAreZero() const noexcept
{
    auto zero = [] (const Biquad& b) { return b.z1 == 0.0 && b.z2 == 0.0; };
    return envelope == 0.0f && inPower == 0.0f && outPower == 0.0f && zero (dcBlocker)
           && std::all_of (tone.begin(), tone.end(), zero);
}

void CharacterChannel::settleSilence() noexcept
{
    constexpr float floor = 1e-20f;
    for (auto* value : { &envelope, &inPower, &outPower })
        if (std::abs (*value) < floor)
            *value = 0.0f;
    dcBlocker.settle (floor);
    for (auto& t : tone)
        t.settle (floor);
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

namespace
{
/** (l, r, l, r, ...) across a vector. */
template <typename Vector>
TARVO_INLINE Vector repeatPair (float l, float r) noexcept
{
    alignas (32) float lanes[sizeof (Vector) / sizeof (float)];
    for (size_t i = 0; i < std::size (lanes); i += 2)
    {
        lanes[i] = l;
        lanes[i + 1] = r;
    }
    return Vector::load (lanes);
}
} // namespace

template <typename Vector, bool withEnvelope, bool withLimit>
int CharacterChannel::saturate (const Saturation& c, const Stretch& s, int from, int numSamples) noexcept
{
    // Nothing carries over from one sample to the next here: as many stereo samples a round as
    // the vector holds. The narrow vector takes odd counts (the buffers have room for one more).
    constexpr int samplesPerRound = (int) (sizeof (Vector) / sizeof (float)) / 2;
    constexpr bool wholeRoundsOnly = samplesPerRound > 2;
    const auto inputScale = Vector::broadcast (c.inputScale), bias = Vector::broadcast (c.bias);
    // The tanh of the bias with the same arithmetic as the saturation's own: silence in then gives
    // exactly zero out, so that a silent engine comes to rest.
    const auto biasTanh = tanh (bias);
    const auto undoScale = repeatPair<Vector> (c.undoScaleLeft, c.undoScaleRight);
    const auto limitScale = Vector::broadcast (c.extraLimit), limitFactor = Vector::broadcast (0.6f);
    const auto half = Vector::broadcast (0.5f);

    int i = from;
    for (; wholeRoundsOnly ? i + samplesPerRound <= numSamples : i < numSamples; i += samplesPerRound)
    {
        const auto yi = Vector::load (s.y + 2 * i);
        const auto d = Vector::loadSpread (s.drive + i);
        const auto ei = withEnvelope ? Vector::load (s.e + 2 * i) : Vector::broadcast (0.0f);
        // At the levels a bus usually runs at, every lane of most rounds stays below the points
        // where tanh needs its exponential and the limit starts to bend; such rounds skip that
        // arithmetic, whose results would only be thrown away.
        const auto t = vectorTanh ((yi * d + ei) * inputScale + bias, true);
        auto wi = ((t - biasTanh) * undoScale - ei) * Vector::loadSpread (s.inverseDrive + i);
        if constexpr (withLimit)
            if (anyGreater (abs (wi), half))
                wi = extraLimit (wi, Vector::loadSpread (s.limitTerm + i) * limitScale * limitFactor);
        wi.store (s.w + 2 * i);
    }
    return i;
}

template <bool wide, bool withEnvelope, bool withLimit>
void CharacterChannel::runPair (CharacterChannel& left, CharacterChannel& right, const float* dryLeft,
                                const float* dryRight, const StageControls& controls, float* wetLeft,
                                float* wetRight, int numSamples) noexcept
{
    // Passes over the stretch, each with only short chains from one sample to the next. Where
    // nothing carries over, two stereo samples share one vector: (left, right, left, right).
    constexpr int padded = maxBlock + 1;
    alignas (16) float dry[2 * padded], y[2 * padded], e[2 * padded], w[2 * padded];
    auto envelope = Float4::broadcast (0.0f);
    {
        // Everything up to the loudness match is the character stage's own shaping.
        TARVO_PROFILE_STAGE (character);
        for (int i = 0; i < numSamples; ++i)
        {
            dry[2 * i] = dryLeft[i];
            dry[2 * i + 1] = dryRight[i];
        }
        // An odd count leaves one harmless sample at the end of the paired passes, which also read
        // the control value just past the end.
        dry[2 * numSamples] = dry[2 * numSamples + 1] = 0.0f;
        const float* gain = controls.gain;
        const float* evenAmount = controls.evenAmount;
        const float* drive = controls.drive;

        auto channelPair = [&] (float CharacterChannel::*field) TARVO_LAMBDA_INLINE {
            return Float4::of (left.*field, right.*field, left.*field, right.*field);
        };
        const auto& s = left.record;
        const auto inputScale = Float4::broadcast (s.inputScale);
        const auto envelopeAmount = Float4::broadcast (s.envelopeAmount);
        const auto normaliser = channelPair (&CharacterChannel::normaliser);
        // Divisions cost more than the rest of the stage's arithmetic; products by reciprocals instead.
        const auto undoScale = normaliser * (Float4::broadcast (1.0f) / inputScale);
        const auto four = Float4::broadcast (4.0f), minusFour = Float4::broadcast (-4.0f);

        for (int i = 0; i < numSamples; i += 2)
        {
            const auto compressed = Float4::loadSpread (gain + i) * Float4::load (dry + 2 * i);
            const auto q = min (max (compressed, minusFour), four);
            (compressed + Float4::loadSpread (evenAmount + i) * q * q).store (y + 2 * i);
        }

        envelope = channelPair (&CharacterChannel::envelope);
        if constexpr (withEnvelope)
        {
            // Written as a weighted sum, the chain from one sample to the next is a multiply and an
            // add; two samples a round with the coefficient squared, it is one such step per round.
            const auto envelopeCoeff = channelPair (&CharacterChannel::envelopeCoeff);
            const auto keep = Float4::broadcast (1.0f) - envelopeCoeff;
            const auto keep2 = keep * keep;
            int i = 0;
            for (; i + 1 < numSamples; i += 2)
            {
                const auto shares = Float4::load (y + 2 * i) * envelopeCoeff;
                const auto first = shares + envelope * keep;
                envelope = envelope * keep2 + (shares * keep + shares.highPair());
                (Float4::joinLow (first, envelope) * Float4::loadSpread (drive + i) * envelopeAmount).store (e + 2 * i);
            }
            for (; i < numSamples; ++i)
            {
                envelope = unfused (Float4::loadPair (y + 2 * i) * envelopeCoeff) + envelope * keep;
                (envelope * Float4::broadcast (drive[i]) * envelopeAmount).storePair (e + 2 * i);
            }
            e[2 * numSamples] = e[2 * numSamples + 1] = 0.0f;
        }

        const Saturation saturation { s.inputScale, s.bias, s.extraLimit, undoScale.lane0(), undoScale.lane1() };
        const Stretch stretch { y, e, drive, controls.inverseDrive, controls.limitTerm, w };
        int done = 0;
#if TARVO_HAS_AVX2_PATH
        if constexpr (wide)
            done = saturate<Float8, withEnvelope, withLimit> (saturation, stretch, 0, numSamples);
#endif
        saturate<Float4, withEnvelope, withLimit> (saturation, stretch, done, numSamples);
    }

    switch (left.numActiveTones)
    {
        case 0: matchAndFilter<wide, 0> (left, right, y, w, wetLeft, wetRight, numSamples); break;
        case 1: matchAndFilter<wide, 1> (left, right, y, w, wetLeft, wetRight, numSamples); break;
        case 2: matchAndFilter<wide, 2> (left, right, y, w, wetLeft, wetRight, numSamples); break;
        default: matchAndFilter<wide, 3> (left, right, y, w, wetLeft, wetRight, numSamples); break;
    }

    for (auto* channel : { &left, &right })
        channel->envelope = channel == &left ? envelope.lane0() : envelope.lane1();
}

template <bool wide, int numTones>
void CharacterChannel::matchAndFilter (CharacterChannel& left, CharacterChannel& right, const float* y,
                                       const float* w, float* wetLeft, float* wetRight, int numSamples) noexcept
{
    auto channelPair = [&] (float CharacterChannel::*field) TARVO_LAMBDA_INLINE { return Float4::of (left.*field, right.*field); };
    const auto powerCoeff = channelPair (&CharacterChannel::powerCoeff), matchCoeff = channelPair (&CharacterChannel::matchCoeff);
    auto inPower = channelPair (&CharacterChannel::inPower), outPower = channelPair (&CharacterChannel::outPower);
    auto matchGain = channelPair (&CharacterChannel::matchGain);
    const auto one = Float4::broadcast (1.0f);
    const auto powerTake = one - powerCoeff, matchTake = one - matchCoeff;

    BiquadPair dc (left.dcBlocker, right.dcBlocker);
    BiquadPair tone0 (left.tone[0], right.tone[0]), tone1 (left.tone[1], right.tone[1]), tone2 (left.tone[2], right.tone[2]);

    alignas (16) float matched[2 * (maxBlock + 1)];
    {
        TARVO_PROFILE_STAGE (loudness);
        // In three passes: the power followers, the targets, the gain follower. The followers take
        // two samples a step (their coefficient squared, the first sample's share carried by the
        // coefficient), so that each chain from step to step is a single multiply and add; the
        // value after the first sample, which only its own target needs, is worked out beside the
        // chain. The second sample's weight is what keeps a steady input at exactly the gain of
        // the one-sample step, whatever the squared coefficient rounded to. The targets' division
        // and square root, the dearest arithmetic here, run as wide as the processor allows.
        auto pairWeights = [] (Float4 take, Float4 keep, Float4 keep2) TARVO_LAMBDA_INLINE {
            const auto first = take * keep;
            const auto second = (Float4::broadcast (1.0f) - keep2) - first;
            return Float4::joinLow (first, second);
        };
        const auto powerCoeff2 = powerCoeff * powerCoeff, matchCoeff2 = matchCoeff * matchCoeff;
        const auto powerWeights = pairWeights (powerTake, powerCoeff, powerCoeff2);
        const auto matchWeights = pairWeights (matchTake, matchCoeff, matchCoeff2);
        auto bothSamples = [] (Float4 shares) TARVO_LAMBDA_INLINE { return shares + shares.highPair(); };

        // Interleaved per sample like the stage's other buffers, rounded up to whole vectors of eight.
        constexpr int powerSize = 2 * maxBlock + 8;
        alignas (32) float inPowers[powerSize], outPowers[powerSize], targets[powerSize];
        int i = 0;
        for (; i + 1 < numSamples; i += 2)
        {
            const auto w2 = Float4::load (w + 2 * i) * Float4::load (w + 2 * i);
            const auto y2 = Float4::load (y + 2 * i) * Float4::load (y + 2 * i);
            const auto firstOut = outPower * powerCoeff + w2 * powerTake;
            const auto firstIn = inPower * powerCoeff + y2 * powerTake;
            outPower = outPower * powerCoeff2 + bothSamples (w2 * powerWeights);
            inPower = inPower * powerCoeff2 + bothSamples (y2 * powerWeights);
            Float4::joinLow (firstIn, inPower).store (inPowers + 2 * i);
            Float4::joinLow (firstOut, outPower).store (outPowers + 2 * i);
        }
        if (i < numSamples)
        {
            const auto yi = Float4::loadPair (y + 2 * i), wi = Float4::loadPair (w + 2 * i);
            outPower = outPower * powerCoeff + wi * wi * powerTake;
            inPower = inPower * powerCoeff + yi * yi * powerTake;
            inPower.storePair (inPowers + 2 * i);
            outPower.storePair (outPowers + 2 * i);
        }
        // Ones past the end keep the wide passes finite.
        for (int k = 2 * numSamples; k % 8 != 0; ++k)
            inPowers[k] = outPowers[k] = 1.0f;

#if TARVO_HAS_AVX2_PATH
        if constexpr (wide)
            matchTargetsWide (inPowers, outPowers, targets, 2 * numSamples);
        else
#endif
            matchTargets<Float4> (inPowers, outPowers, targets, 2 * numSamples);

        for (i = 0; i + 1 < numSamples; i += 2)
        {
            const auto target = Float4::load (targets + 2 * i);
            const auto firstGain = unfused (target * matchTake) + matchGain * matchCoeff;
            matchGain = matchGain * matchCoeff2 + bothSamples (target * matchWeights);
            (Float4::load (w + 2 * i) * Float4::joinLow (firstGain, matchGain)).store (matched + 2 * i);
        }
        if (i < numSamples)
        {
            matchGain = unfused (Float4::loadPair (targets + 2 * i) * matchTake) + matchGain * matchCoeff;
            (Float4::loadPair (w + 2 * i) * matchGain).storePair (matched + 2 * i);
        }
    }

    // The filters in a pass of their own: their chains are long, and mixed with the loudness match
    // too few samples fit in flight to overlap.
    matched[2 * numSamples] = matched[2 * numSamples + 1] = 0.0f;
    TARVO_PROFILE_STAGE (filters);
#if TARVO_HAS_AVX2_PATH
    if constexpr (wide && numTones > 1)
        filterSkewed (left, right, matched, wetLeft, wetRight, numSamples);
    else
#endif
    for (int i = 0; i < numSamples; ++i)
    {
        auto v = dc.process (Double2::fromLow (Float4::loadPair (matched + 2 * i)));
        if constexpr (numTones > 0)
            v = tone0.process (v);
        if constexpr (numTones > 1)
            v = tone1.process (v);
        if constexpr (numTones > 2)
            v = tone2.process (v);

        const auto wet = v.toFloat();
        wetLeft[i] = wet.lane0();
        wetRight[i] = wet.lane1();
    }

    // In mono `right` is `left`, and both lanes hold the same numbers.
    for (auto* channel : { &left, &right })
    {
        const bool isLeft = channel == &left;
        auto lane = [isLeft] (Float4 p) TARVO_LAMBDA_INLINE { return isLeft ? p.lane0() : p.lane1(); };
        channel->inPower = lane (inPower);
        channel->outPower = lane (outPower);
        channel->matchGain = lane (matchGain);
    }
    if (! (wide && numTones > 1))
    {
        dc.storeState (left.dcBlocker, right.dcBlocker);
        tone0.storeState (left.tone[0], right.tone[0]);
        tone1.storeState (left.tone[1], right.tone[1]);
        tone2.storeState (left.tone[2], right.tone[2]);
    }
}

#if TARVO_HAS_AVX2_PATH
void CharacterChannel::filterSkewed (CharacterChannel& left, CharacterChannel& right, const float* matched,
                                     float* wetLeft, float* wetRight, int numSamples) noexcept
{
    // Four sections in two vectors: (DC blocker, first tone) and (second tone, third tone); a
    // missing tone is the identity and passes its input exactly. The first tone works two samples
    // behind the DC blocker, the second one behind the first, the third two behind the second, so
    // that a section never waits for what its own vector gave the step before: each step waits
    // only for its own states. Step n takes sample n in and gives sample n - 5 out; in the first
    // and the last five steps some lanes have no sample, and their states stay as they are.
    using Doubles = BiquadQuad::Doubles;
    using Mask = BiquadQuad::Mask;
    using Floats = float __attribute__ ((vector_size (16)));
    constexpr int delay = 5;

    BiquadQuad front (left.dcBlocker, right.dcBlocker, left.tone[0], right.tone[0]);
    BiquadQuad back (left.tone[1], right.tone[1], left.tone[2], right.tone[2]);
    Doubles frontOut {}, frontBefore {}, backOut {}, backBefore {};

    auto step = [&] (int n, bool ramp) TARVO_LAMBDA_INLINE {
        // Four floats at once: the second sample's two are dropped by the shuffle below.
        Floats pair {};
        if (n < numSamples)
            std::memcpy (&pair, matched + 2 * n, sizeof pair);
        const auto frontIn = __builtin_shufflevector (__builtin_convertvector (pair, Doubles), frontBefore, 0, 1, 4, 5);
        const auto backIn = __builtin_shufflevector (frontOut, backBefore, 2, 3, 4, 5);
        frontBefore = frontOut;
        backBefore = backOut;
        if (ramp)
        {
            auto live = [n, numSamples] (int lag) TARVO_LAMBDA_INLINE { return n >= lag && n - lag < numSamples ? -1LL : 0LL; };
            frontOut = front.process (frontIn, Mask { live (0), live (0), live (2), live (2) });
            backOut = back.process (backIn, Mask { live (3), live (3), live (delay), live (delay) });
        }
        else
        {
            frontOut = front.process (frontIn);
            backOut = back.process (backIn);
        }
        if (n >= delay)
        {
            const auto wet = __builtin_convertvector (backOut, Floats);
            wetLeft[n - delay] = wet[2];
            wetRight[n - delay] = wet[3];
        }
    };

    for (int n = 0; n < numSamples + delay; ++n)
        step (n, n < delay || n >= numSamples);

    front.storeState (left.dcBlocker, right.dcBlocker, left.tone[0], right.tone[0]);
    back.storeState (left.tone[1], right.tone[1], left.tone[2], right.tone[2]);
}
#endif

template <bool wide>
void CharacterChannel::processPairWith (const PairArguments& a) noexcept
{
    // The characters differ in which parts they use; each combination gets its own loop.
    const bool withEnvelope = a.left.record.envelopeAmount != 0.0f;
    const bool withLimit = a.left.record.extraLimit > 0.0f;

    for (int start = 0; start < a.numSamples; start += maxBlock)
    {
        const auto& c = a.controls;
        const StageControls part { c.gain + start, c.evenAmount + start, c.drive + start, c.inverseDrive + start,
                                   c.limitTerm + start };
        const int n = std::min (maxBlock, a.numSamples - start);
        auto* dryLeft = a.dryLeft + start;
        auto* dryRight = a.dryRight + start;
        auto* wetLeft = a.wetLeft + start;
        auto* wetRight = a.wetRight + start;
        if (withEnvelope && withLimit)
            runPair<wide, true, true> (a.left, a.right, dryLeft, dryRight, part, wetLeft, wetRight, n);
        else if (withEnvelope)
            runPair<wide, true, false> (a.left, a.right, dryLeft, dryRight, part, wetLeft, wetRight, n);
        else if (withLimit)
            runPair<wide, false, true> (a.left, a.right, dryLeft, dryRight, part, wetLeft, wetRight, n);
        else
            runPair<wide, false, false> (a.left, a.right, dryLeft, dryRight, part, wetLeft, wetRight, n);
    }
}
void CharacterChannel::processPair (CharacterChannel& left, CharacterChannel& right, const float* dryLeft,
                                    const float* dryRight, const StageControls& controls, float* wetLeft,
                                    float* wetRight, int numSamples, InstructionSet instructions) noexcept
{
    const PairArguments arguments { left, right, dryLeft, dryRight, controls, wetLeft, wetRight, numSamples };
#if TARVO_HAS_AVX2_PATH
    if (instructions == InstructionSet::avx2)
        return processPairAvx2 (arguments);
#else
    (void) instructions;
#endif
    processPairPlain (arguments);
}

void CharacterChannel::processPairPlain (const PairArguments& a) noexcept
{
    processPairWith<false> (a);
}

#if TARVO_HAS_AVX2_PATH
void CharacterChannel::processPairAvx2 (const PairArguments& a) noexcept
{
    processPairWith<true> (a);
}
#endif

} // namespace tarvo

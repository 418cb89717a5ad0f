/*
 * Checks the tone characters of CompressorEngine at every rate in engineRates. Below threshold the
 * measured gain must match a DC-blocking high-pass plus each character's tone filters, rebuilt
 * here from cookbook formulas. Constant input must decay to zero. Switching characters must fade
 * between two filter banks without a jump in the output, and the fade must end at a predictable
 * sample count. A separate test checks the Heat character's extra limiter curve through extraLimit
 * and makeDriveState.
 */
#include "EngineTestSupport.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <gtest/gtest.h>

#include <complex>

using namespace tarvo;
using namespace tarvo::test;

namespace
{
// Character indices as EngineSettings::character takes them.
constexpr int clean = 0, gloss = 1, iron = 2, heat = 3;

/** An Audio EQ Cookbook section, written out here so the engine is checked against the book. */
struct Section
{
    // Unnormalised numerator and denominator coefficients; the a[0] scaling cancels in the ratio.
    double b[3], a[3];

    // Evaluates the transfer function with z⁻¹ = e^(-jω) and returns its magnitude.
    double magnitudeAt (double frequency, double rate) const
    {
        const auto z1 = std::polar (1.0, -2.0 * M_PI * frequency / rate);
        const auto z2 = z1 * z1;
        return std::abs ((b[0] + b[1] * z1 + b[2] * z2) / (a[0] + a[1] * z1 + a[2] * z2));
    }
};

// Frequencies above 0.45 × rate are clamped; at 48000 Hz, 30000 Hz becomes 21600 Hz.
double omega (double f, double rate) { return 2.0 * M_PI * std::min (f, 0.45 * rate) / rate; }

Section highPass (double f, double q, double rate)
{
    const double w = omega (f, rate), c = std::cos (w), alpha = std::sin (w) / (2 * q);
    return { { (1 + c) / 2, -(1 + c), (1 + c) / 2 }, { 1 + alpha, -2 * c, 1 - alpha } };
}

Section lowPass (double f, double q, double rate)
{
    const double w = omega (f, rate), c = std::cos (w), alpha = std::sin (w) / (2 * q);
    return { { (1 - c) / 2, 1 - c, (1 - c) / 2 }, { 1 + alpha, -2 * c, 1 - alpha } };
}

Section peak (double f, double q, double db, double rate)
{
    const double w = omega (f, rate), c = std::cos (w), alpha = std::sin (w) / (2 * q), A = std::pow (10, db / 40);
    return { { 1 + alpha * A, -2 * c, 1 - alpha * A }, { 1 + alpha / A, -2 * c, 1 - alpha / A } };
}

Section shelf (bool high, double f, double slope, double db, double rate)
{
    const double w = omega (f, rate), c = std::cos (w), A = std::pow (10, db / 40);
    // The shelf width comes from the slope parameter instead of Q.
    const double alpha = std::sin (w) / 2 * std::sqrt ((A + 1 / A) * (1 / slope - 1) + 2);
    const double k = 2 * std::sqrt (A) * alpha, sc = high ? c : -c; // a low shelf mirrors the high one
    return { { A * ((A + 1) + (A - 1) * sc + k), (high ? -2 : 2) * A * ((A - 1) + (A + 1) * sc),
               A * ((A + 1) + (A - 1) * sc - k) },
             { (A + 1) - (A - 1) * sc + k, (high ? 2 : -2) * ((A - 1) - (A + 1) * sc), (A + 1) - (A - 1) * sc - k } };
}

// Every chain starts with the 5 Hz DC blocker; Clean adds nothing to it.
std::vector<Section> expectedChain (int character, double rate)
{
    std::vector<Section> chain { highPass (5, 0.707, rate) };
    if (character == gloss)
        chain.insert (chain.end(), { shelf (true, 9000, 0.5, 1.15, rate), shelf (false, 45, 0.5, -0.45, rate) });
    if (character == iron)
        chain.insert (chain.end(), { peak (70, 0.7, 1.2, rate), highPass (11, 0.6, rate),
                                     rate >= 88000 ? lowPass (30000, 0.6, rate) : shelf (true, 13000, 0.6, -1, rate) });
    if (character == heat)
        chain.insert (chain.end(), { peak (220, 0.8, 0.8, rate), peak (1800, 0.9, 0.45, rate),
                                     shelf (true, 11000, 0.6, -1.5, rate) });
    return chain;
}

/** Gain at one frequency, measured by correlating the output with the input sine and cosine. */
double measuredGain (CompressorEngine& e, double frequency, float rate, double amplitude)
{
    // 0.3 s of the tone first, so filters and detectors settle before measuring.
    runEngine (e, sine (frequency, rate, amplitude), samplesFor (0.3, rate));
    // At least 0.1 s in whole cycles, so the cross terms of the correlation cancel. At 45 Hz and
    // 48000 Hz that is 5 cycles, n = 5333 samples.
    const double cycles = std::ceil (0.1 * frequency);
    const auto n = (long long) std::llround (cycles * rate / frequency);
    const auto start = samplesFor (0.3, rate);
    // The measured run continues the sine from sample start, so its phase lines up with the
    // reference below.
    const auto out = runEngine (e, [&] (long long i) { return sine (frequency, rate, amplitude) (start + i); }, n);
    double re = 0, im = 0;
    for (long long i = 0; i < n; ++i)
    {
        const double phase = 2.0 * M_PI * frequency * (double) (start + i) / rate;
        re += out[(size_t) i] * std::sin (phase);
        im += out[(size_t) i] * std::cos (phase);
    }
    // Twice the correlation magnitude over n gives the output amplitude; dividing by the input
    // amplitude gives the gain.
    return 2.0 * std::hypot (re, im) / (double) n / amplitude;
}

class EngineCharacterAtRate : public ::testing::TestWithParam<float>
{
};
} // namespace

TEST_P (EngineCharacterAtRate, SmallSignalResponseIsTheDcBlockerAndToneFilters)
{
    const float rate = GetParam();
    for (int character = 0; character < 4; ++character)
    {
        EngineSettings s;
        s.threshold = 0.0f; // a -40 dB tone stays far below: no reduction
        s.character = character;
        const auto chain = expectedChain (character, rate);
        for (double f : { 20.0, 45.0, 70.0, 220.0, 1000.0, 1800.0, 9000.0, 11000.0, 13000.0, 20000.0, 30000.0 })
        {
            // Frequencies at or above 0.45 × rate are left out, matching omega's clamp.
            if (f >= 0.45 * rate)
                continue;
            double expected = 1.0;
            for (const auto& section : chain)
                expected *= section.magnitudeAt (f, rate);

            // A fresh engine per frequency, so earlier tones leave no state behind.
            CompressorEngine e;
            prepareEngine (e, rate, s);
            EXPECT_NEAR (20 * std::log10 (measuredGain (e, f, rate, 0.01)), 20 * std::log10 (expected), 0.01)
                << "character " << character << " at " << f << " Hz";
        }
    }
}

TEST_P (EngineCharacterAtRate, ConstantInputSettlesToZero)
{
    const float rate = GetParam();
    // Flushes denormals during the long decay, so the tail check measures the filters and not
    // denormal arithmetic.
    juce::ScopedNoDenormals noDenormals;
    for (int character = 0; character < 4; ++character)
    {
        EngineSettings s;
        s.character = character;
        s.drive = 6.0f;
        s.threshold = -30.0f;
        CompressorEngine e;
        prepareEngine (e, rate, s);
        runEngine (e, [] (long long) { return 0.3f; }, samplesFor (1.5, rate));
        // After 1.5 s the last 10 ms of the constant 0.3 input must be below 1e-6, removed by the
        // DC blocker.
        const auto tail = runEngine (e, [] (long long) { return 0.3f; }, samplesFor (0.01, rate));
        for (float v : tail)
            ASSERT_LT (std::abs (v), 1e-6f) << "character " << character;
    }
}

TEST_P (EngineCharacterAtRate, CharacterChangeCrossfadesWithoutAStep)
{
    const float rate = GetParam();
    EngineSettings s;
    s.drive = 10.0f;
    s.character = clean;
    CompressorEngine e;
    prepareEngine (e, rate, s);
    const auto tone = sine (200.0, rate, 0.5);

    auto largestStep = [] (const std::vector<float>& v) {
        float largest = 0.0f;
        for (size_t i = 1; i < v.size(); ++i)
            largest = std::max (largest, std::abs (v[i] - v[i - 1]));
        return largest;
    };

    // Changes land on the sine's crest, where the characters differ most.
    const auto before = runEngine (e, tone, samplesFor (0.50125, rate));
    // The largest sample-to-sample step of the steady Clean output is the baseline.
    float steady = largestStep (before);

    // CLEAN to HEAT, then to IRON in the middle of that fade, then left to settle.
    std::vector<float> during;
    long long t = (long long) before.size();
    for (int next : { heat, iron })
    {
        s.character = next;
        applySettings (e, s);
        // Each change must start a fade, including the one made while the first fade is still
        // running.
        EXPECT_GE (e.getFadeFromCharacter(), 0);
        const auto part = runEngine (e, [&] (long long i) { return tone (t + i); }, samplesFor (0.01, rate));
        during.insert (during.end(), part.begin(), part.end());
        t += (long long) part.size();
    }
    const auto after = runEngine (e, [&] (long long i) { return tone (t + i); }, samplesFor (0.5, rate));
    // The settled Iron output also counts toward the baseline.
    steady = std::max (steady, largestStep ({ after.end() - samplesFor (0.1, rate), after.end() }));
    // The last sample before the first change is added in front, so the step across that change is
    // measured too.
    during.insert (during.begin(), before.back());
    during.insert (during.end(), after.begin(), after.begin() + samplesFor (0.1, rate));

    // No step during or just after the fades may exceed the steady maximum by more than 20 %.
    EXPECT_LT (largestStep (during), 1.2f * steady);
    EXPECT_EQ (e.getFadeFromCharacter(), -1);
    EXPECT_EQ (e.getCurrentCharacter(), iron);
}

TEST_P (EngineCharacterAtRate, SecondBankStopsOnceTheFadePasses0999)
{
    const float rate = GetParam();
    for (bool stereo : { true, false })
    {
        EngineSettings s;
        CompressorEngine e;
        prepareEngine (e, rate, s);
        s.character = heat;
        applySettings (e, s);
        // From a fresh Clean engine, Heat goes into bank 1 while bank 0 keeps Clean.
        ASSERT_EQ (e.getFadeFromCharacter(), clean);
        EXPECT_EQ (e.getActiveBank(), 1);
        EXPECT_EQ (e.getChannel (1, 0).getCharacter(), heat);
        EXPECT_EQ (e.getChannel (0, 0).getCharacter(), clean);

        long long samples = 0;
        float previous = 0.0f;
        // One sample at a time until the fade ends, stopping after one second at most.
        while (e.getFadeFromCharacter() >= 0 && samples < samplesFor (1.0, rate))
        {
            previous = e.fadeSmoother.current;
            float l = 0.1f, r = 0.1f;
            // In mono both channel pointers are the same sample.
            e.process (&l, stereo ? &r : &l, 1);
            ++samples;
        }
        // The fade must end on the step that takes the smoother past 0.999, not earlier.
        EXPECT_LE (previous, 0.999f);
        EXPECT_GT (e.fadeSmoother.current, 0.999f);

        // The fade steps once per channel processed: twice per stereo sample.
        const double expected = std::log (1000.0) * 0.006521739 * rate / (stereo ? 2.0 : 1.0);
        EXPECT_NEAR ((double) samples, expected, 2.0 + 1e-3 * expected) << (stereo ? "stereo" : "mono");
    }
}

INSTANTIATE_TEST_SUITE_P (Rates, EngineCharacterAtRate, ::testing::ValuesIn (engineRates),
                          [] (const auto& p) { return rateName (p.param); });

TEST (EngineCharacter, HeatExtraLimitCompressesOnlyAboveHalfAndHarderWithDrive)
{
    // Heat is expected to apply the full extra limit.
    const float amount = saturationRecords()[heat].extraLimit;
    ASSERT_EQ (amount, 1.0f);
    const auto noDrive = makeDriveState (1.0f), fullDrive = makeDriveState ((float) dbToGain (24.0));
    // At 24 dB of drive the limit term is 24/24 + 0.25 = 1.25.
    EXPECT_NEAR (fullDrive.limitTerm, 24.0 / 24.0 + 0.25, 1e-5);

    // Magnitudes up to 0.5 pass unchanged even at full drive.
    for (float w : { 0.0f, 0.2f, -0.4f, 0.5f, -0.5f })
        EXPECT_EQ (extraLimit (w, fullDrive.limitTerm, amount), w);

    float previous = 0.5f;
    // Above 0.5, each output must be below its input, lower with more drive, still rising with the
    // input, and odd-symmetric.
    for (float w = 0.6f; w < 50.0f; w *= 1.5f)
    {
        const float soft = extraLimit (w, noDrive.limitTerm, amount);
        const float hard = extraLimit (w, fullDrive.limitTerm, amount);
        EXPECT_LT (soft, w);
        EXPECT_LT (hard, soft);
        EXPECT_GT (hard, previous);
        EXPECT_EQ (extraLimit (-w, fullDrive.limitTerm, amount), -hard);
        previous = hard;
    }
    // At 24 dB of drive the magnitude approaches 0.5 + 0.5 / (1.25 * 0.6) = 1.1667 and stays below.
    EXPECT_LT (extraLimit (1e6f, fullDrive.limitTerm, amount), 1.1667f);
    EXPECT_GT (extraLimit (1e6f, fullDrive.limitTerm, amount), 1.166f);
}

/*
 * Converts a filter request (frequency and Q, or frequency, shelf slope and dB gain) into biquad
 * coefficients. Each design takes the cosine and sine of the angular frequency from angleFor and
 * forms six raw coefficients. It then passes them to setNormalised, which writes b0, b1, b2, a1
 * and a2. Peak and shelf gains go through shelfAmplitude; the shelves also size their bandwidth
 * term with shelfAlpha.
 */
#include "dsp/FilterDesign.h"

#include <algorithm>
#include <cmath>

namespace tarvo
{
namespace
{
struct Angle
{
    double cosW, sinW;
};

Angle angleFor (double frequencyHz, double sampleRate) noexcept
{
    constexpr double twoPi = 6.283185307179586;
    // The frequency is capped at 0.45 of the rate. At 48000 Hz, a request for 30000 Hz becomes
    // 21600 Hz, giving w0 = 2π x 0.45 ≈ 2.83.
    const double w0 = twoPi * std::min (0.45 * sampleRate, frequencyHz) / sampleRate;
    return { std::cos (w0), std::sin (w0) };
}

void setNormalised (Biquad& f, double b0, double b1, double b2, double a0, double a1, double a2) noexcept
{
    // Dividing everything by a0 makes the leading feedback coefficient 1, so the Biquad keeps no
    // a0.
    f.b0 = b0 / a0;
    f.b1 = b1 / a0;
    f.b2 = b2 / a0;
    f.a1 = a1 / a0;
    f.a2 = a2 / a0;
}

// Dividing dB by 40 gives the square root of the linear gain: +6 dB yields A ≈ 1.41, whose square
// is about 2.
double shelfAmplitude (double gainDb) noexcept { return std::pow (10.0, gainDb / 40.0); }

double shelfAlpha (double sinW, double a, double slope) noexcept
{
    // With slope 1, the first product is zero and alpha becomes sinW / 2 x sqrt 2.
    return sinW / 2.0 * std::sqrt ((a + 1.0 / a) * (1.0 / slope - 1.0) + 2.0);
}
} // namespace

void designHighPass (Biquad& filter, double frequencyHz, double q, double sampleRate) noexcept
{
    const auto [c, s] = angleFor (frequencyHz, sampleRate);
    const double alpha = s / (2.0 * q);
    setNormalised (filter, (1.0 + c) / 2.0, -(1.0 + c), (1.0 + c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void designLowPass (Biquad& filter, double frequencyHz, double q, double sampleRate) noexcept
{
    const auto [c, s] = angleFor (frequencyHz, sampleRate);
    const double alpha = s / (2.0 * q);
    setNormalised (filter, (1.0 - c) / 2.0, 1.0 - c, (1.0 - c) / 2.0, 1.0 + alpha, -2.0 * c, 1.0 - alpha);
}

void designPeak (Biquad& filter, double frequencyHz, double q, double gainDb, double sampleRate) noexcept
{
    const auto [c, s] = angleFor (frequencyHz, sampleRate);
    const double a = shelfAmplitude (gainDb);
    const double alpha = s / (2.0 * q);
    setNormalised (filter, 1.0 + alpha * a, -2.0 * c, 1.0 - alpha * a, 1.0 + alpha / a, -2.0 * c, 1.0 - alpha / a);
}

void designLowShelf (Biquad& filter, double frequencyHz, double slope, double gainDb, double sampleRate) noexcept
{
    const auto [c, s] = angleFor (frequencyHz, sampleRate);
    const double a = shelfAmplitude (gainDb);
    // k = 2 sqrt(A) alpha is added in b0 and a0 and subtracted in b2 and a2.
    const double k = 2.0 * std::sqrt (a) * shelfAlpha (s, a, slope);
    setNormalised (filter,
                   a * ((a + 1.0) - (a - 1.0) * c + k),
                   2.0 * a * ((a - 1.0) - (a + 1.0) * c),
                   a * ((a + 1.0) - (a - 1.0) * c - k),
                   (a + 1.0) + (a - 1.0) * c + k,
                   -2.0 * ((a - 1.0) + (a + 1.0) * c),
                   (a + 1.0) + (a - 1.0) * c - k);
}

void designHighShelf (Biquad& filter, double frequencyHz, double slope, double gainDb, double sampleRate) noexcept
{
    const auto [c, s] = angleFor (frequencyHz, sampleRate);
    const double a = shelfAmplitude (gainDb);
    // Compared with the low shelf, every (a - 1) term has the opposite sign; all other terms are
    // the same.
    const double k = 2.0 * std::sqrt (a) * shelfAlpha (s, a, slope);
    setNormalised (filter,
                   a * ((a + 1.0) + (a - 1.0) * c + k),
                   -2.0 * a * ((a - 1.0) + (a + 1.0) * c),
                   a * ((a + 1.0) + (a - 1.0) * c - k),
                   (a + 1.0) - (a - 1.0) * c + k,
                   2.0 * ((a - 1.0) - (a + 1.0) * c),
                   (a + 1.0) - (a - 1.0) * c - k);
}
} // namespace tarvo

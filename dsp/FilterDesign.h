#pragma once

#include "dsp/Biquad.h"

/** Audio EQ Cookbook designs (double precision). Each fills the coefficients of a Biquad and leaves
    its state alone, so a filter can be redesigned while it runs. Frequencies in Hz are limited to
    0.45 times the rate; gains in dB; Q and shelf slope S are plain numbers. Any thread. */
namespace tarvo
{
void designHighPass (Biquad& filter, double frequencyHz, double q, double sampleRate) noexcept;
void designLowPass (Biquad& filter, double frequencyHz, double q, double sampleRate) noexcept;
void designPeak (Biquad& filter, double frequencyHz, double q, double gainDb, double sampleRate) noexcept;
void designLowShelf (Biquad& filter, double frequencyHz, double slope, double gainDb, double sampleRate) noexcept;
void designHighShelf (Biquad& filter, double frequencyHz, double slope, double gainDb, double sampleRate) noexcept;
} // namespace tarvo

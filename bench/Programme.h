#pragma once

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

// What every audio benchmark feeds its processor: the same programme, in the same blocks, so
// their "realtime" counters can be set against each other.
namespace bench
{
inline constexpr double hostRate = 48000.0;
inline constexpr int blockSize = 256;
/** Length of the programme in blocks; runs loop over it. */
inline constexpr int programmeBlocks = 64;

/** What goes in: the programme, or digital silence (how an idle bus costs). */
enum class Feed
{
    programme,
    silence
};

/** A loud, busy programme: two tones and noise near -6 dBFS peak, different on each side.
    Returns two channels of `numSamples` samples. */
inline std::vector<std::vector<float>> makeProgramme (int numSamples)
{
    std::vector<std::vector<float>> programme (2, std::vector<float> ((size_t) numSamples));
    std::minstd_rand random (1);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / hostRate;
            programme[(size_t) ch][(size_t) i] = (float) (0.3 * std::sin (2 * M_PI * (80.0 + 20 * ch) * t)
                                                          + 0.2 * std::sin (2 * M_PI * 1250.0 * t))
                                                 + noise (random);
        }
    return programme;
}

/** Seconds of audio processed per second of CPU, from the iterations of 256-sample blocks. */
inline void reportRealtime (benchmark::State& state)
{
    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / hostRate,
                                                     benchmark::Counter::kIsRate);
}
} // namespace bench

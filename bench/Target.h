#pragma once

#include <benchmark/benchmark.h>

#include <chrono>

namespace bench
{
using Clock = std::chrono::steady_clock;

inline double secondsSince (Clock::time_point start)
{
    return std::chrono::duration<double> (Clock::now() - start).count();
}

/** Runs work once and makes its seconds the iteration's time (for UseManualTime); returns them. */
template <typename Work>
double timeIteration (benchmark::State& state, Work&& work)
{
    const auto start = Clock::now();
    work();
    const auto seconds = secondsSince (start);
    state.SetIterationTime (seconds);
    return seconds;
}

/** States a benchmark's target beside its figure. The benchmark times its iterations itself
    (UseManualTime and timeIteration) and adds their seconds up in `totalSeconds`; the
    counters give the target in milliseconds ("target_ms") and the mean time per iteration as a
    percentage of it ("ofTarget_%"): up to 100 the target is met. */
inline void reportAgainstTarget (benchmark::State& state, double totalSeconds, double targetSeconds)
{
    const auto mean = state.iterations() > 0 ? totalSeconds / (double) state.iterations() : 0.0;
    state.counters["target_ms"] = targetSeconds * 1000.0;
    state.counters["ofTarget_%"] = 100.0 * mean / targetSeconds;
}
} // namespace bench

#pragma once

#include "core/Processor.h"

#include <benchmark/benchmark.h>

#include <cstdint>

namespace bench
{
/** The product's processor as the audio benchmarks time it: a compressing setting (threshold
    -24 dB, 2:1, drive 5) in one character at one oversampling factor, prepared for stereo at 48 kHz
    in 256-sample blocks. */
class CompressingProcessor
{
public:
    /** `oversampling` is the factor (1, 2 or 4). */
    CompressingProcessor (const char* character, std::int64_t oversampling, bool bypass);

    /** False when a choice the benchmarks set no longer exists: nothing should be timed then, and
        the benchmark is skipped with the reason. */
    bool readyOrSkip (benchmark::State& state) const;

    void process (juce::AudioBuffer<float>& buffer);

    /** The gain reduction after the last block, in dB. */
    float gainReductionDb() const noexcept;

private:
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    TarvoProcessor processor;
    juce::MidiBuffer midi;
    bool ready = false;
};
} // namespace bench

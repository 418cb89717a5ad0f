#include "core/Processor.h"

#include <benchmark/benchmark.h>

#include <random>

namespace
{
constexpr double hostRate = 48000.0;
constexpr int blockSize = 256;

void setPlain (TarvoProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** A loud, busy programme: two tones and noise near -6 dBFS, different on each side. */
juce::AudioBuffer<float> makeProgramme (int numSamples)
{
    juce::AudioBuffer<float> programme (2, numSamples);
    std::minstd_rand random (1);
    std::uniform_real_distribution<float> noise (-0.1f, 0.1f);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < numSamples; ++i)
        {
            const double t = i / hostRate;
            programme.setSample (ch, i,
                                 (float) (0.3 * std::sin (2 * M_PI * (80.0 + 20 * ch) * t)
                                          + 0.2 * std::sin (2 * M_PI * 1250.0 * t)) + noise (random));
        }
    return programme;
}

/** processBlock of a compressing HEAT setting, stereo at 48 kHz in 256-sample blocks; the
    oversampling choice (0 = 1x, 1 = 2x, 2 = 4x) is the argument. Reports seconds of audio per
    second of CPU as "realtime". */
void processBlock (benchmark::State& state)
{
    juce::ScopedJuceInitialiser_GUI juce;
    TarvoProcessor processor;
    setPlain (processor, "oversampling", (float) state.range (0));
    setPlain (processor, "threshold", -24.0f);
    setPlain (processor, "ratio", 2.0f);
    setPlain (processor, "character", 3.0f);
    setPlain (processor, "drive", 5.0f);
    processor.prepareToPlay (hostRate, blockSize);

    constexpr int programmeBlocks = 64;
    const auto programme = makeProgramme (blockSize * programmeBlocks);
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    int block = 0;

    for (auto _ : state)
    {
        for (int ch = 0; ch < 2; ++ch)
            buffer.copyFrom (ch, 0, programme, ch, block * blockSize, blockSize);
        block = (block + 1) % programmeBlocks;
        processor.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / hostRate,
                                                     benchmark::Counter::kIsRate);
}
/** Up and down with nothing in between, through `OversamplerType` built for the given exponent. */
template <typename OversamplerType, typename Make>
void runOversampler (benchmark::State& state, Make make)
{
    auto oversampler = make ((int) state.range (0));
    oversampler->initProcessing (blockSize);
    const auto programme = makeProgramme (blockSize);
    juce::AudioBuffer<float> buffer (programme);

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampler->processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler->processSamplesDown (block);
    }

    state.counters["realtime"] = benchmark::Counter ((double) state.iterations() * blockSize / hostRate,
                                                     benchmark::Counter::kIsRate);
}

/** The product's oversampler alone. */
void oversamplerOnly (benchmark::State& state)
{
    runOversampler<tarvo::Oversampler> (state, [] (int exponent) { return std::make_unique<tarvo::Oversampler> (exponent); });
}

/** JUCE's oversampler with the same design, for comparison. */
void juceOversamplerOnly (benchmark::State& state)
{
    using Juce = juce::dsp::Oversampling<float>;
    runOversampler<Juce> (state, [] (int exponent)
                          { return std::make_unique<Juce> (2, (size_t) exponent, Juce::filterHalfBandPolyphaseIIR, true, true); });
}
} // namespace

BENCHMARK (oversamplerOnly)->ArgName ("oversampling")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (juceOversamplerOnly)->ArgName ("oversampling")->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (processBlock)->ArgName ("oversampling")->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

BENCHMARK_MAIN();

#include "bench/CompressingProcessor.h"
#include "bench/Programme.h"
#include "dsp/StageProfile.h"

#include <benchmark/benchmark.h>

namespace
{
using bench::blockSize;
using bench::hostRate;

/** processBlock of a compressing setting (threshold -24 dB, 2:1, drive 5) in the given character,
    stereo at 48 kHz in 256-sample blocks; the oversampling factor (1, 2, 4) is the argument.
    Reports seconds of audio per second of CPU as "realtime" and the mean gain reduction in dB. */
void runProcessor (benchmark::State& state, const char* character, bench::Feed feed, bool bypass)
{
    bench::CompressingProcessor processor (character, state.range (0), bypass);
    if (! processor.readyOrSkip (state))
        return;

    const auto programme = bench::makeProgramme (blockSize * bench::programmeBlocks);
    juce::AudioBuffer<float> buffer (2, blockSize);
    buffer.clear();
    int block = 0;
    double reductionDb = 0.0;

    for (auto _ : state)
    {
        if (feed == bench::Feed::programme)
            for (int ch = 0; ch < 2; ++ch)
                buffer.copyFrom (ch, 0, programme[(size_t) ch].data() + block * blockSize, blockSize);
        else
            buffer.clear();
        block = (block + 1) % bench::programmeBlocks;
        processor.process (buffer);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        reductionDb += processor.gainReductionDb();
    }

    bench::reportRealtime (state);
    state.counters["reduction_dB"] = benchmark::Counter (reductionDb, benchmark::Counter::kAvgIterations);
}

void processBlock (benchmark::State& state, const char* character)
{
    runProcessor (state, character, bench::Feed::programme, false);
}

void processBlockIdle (benchmark::State& state, const char* character)
{
    runProcessor (state, character, bench::Feed::silence, false);
}

void processBlockBypassed (benchmark::State& state, const char* character)
{
    runProcessor (state, character, bench::Feed::programme, true);
}

/** processBlock of HEAT (as above) with each audio stage's share of the time, in per cent, as
    counters. Needs a benchmark build configured with -DTARVO_STAGE_PROFILE=ON; the clock reads
    themselves cost a little, so "realtime" here is below processBlock's. */
void stageProfile (benchmark::State& state)
{
#if TARVO_STAGE_PROFILE
    namespace profile = tarvo::stageProfile;
    profile::ticks = {};
    runProcessor (state, "HEAT", bench::Feed::programme, false);

    double total = 0.0;
    for (auto t : profile::ticks)
        total += (double) t;
    for (int s = 0; s < profile::numStages && total > 0.0; ++s)
        state.counters[profile::names[(size_t) s]] = 100.0 * (double) profile::ticks[(size_t) s] / total;
#else
    state.SkipWithError ("configure the benchmark build with -DTARVO_STAGE_PROFILE=ON for the per-stage profile");
#endif
}

/** Up and down with nothing in between, through `OversamplerType` built for the given exponent. */
template <typename OversamplerType, typename Make>
void runOversampler (benchmark::State& state, Make make)
{
    auto oversampler = make ((int) state.range (0));
    oversampler->initProcessing (blockSize);
    const auto programme = bench::makeProgramme (blockSize);
    juce::AudioBuffer<float> buffer (2, blockSize);
    for (int ch = 0; ch < 2; ++ch)
        buffer.copyFrom (ch, 0, programme[(size_t) ch].data(), blockSize);

    for (auto _ : state)
    {
        juce::dsp::AudioBlock<float> block (buffer);
        auto up = oversampler->processSamplesUp (block);
        benchmark::DoNotOptimize (up.getChannelPointer (0));
        oversampler->processSamplesDown (block);
    }

    bench::reportRealtime (state);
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

// Every character at every oversampling factor; names read e.g. "processBlock/HEAT/oversampling:2".
BENCHMARK_CAPTURE (processBlock, CLEAN, "CLEAN")->ArgName ("oversampling")->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, GLOSS, "GLOSS")->ArgName ("oversampling")->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, IRON, "IRON")->ArgName ("oversampling")->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlock, HEAT, "HEAT")->ArgName ("oversampling")->Arg (1)->Arg (2)->Arg (4)->Unit (benchmark::kMicrosecond);

// Where the time goes, stage by stage (a profile build only).
BENCHMARK (stageProfile)->ArgName ("oversampling")->Arg (1)->Arg (4)->Unit (benchmark::kMicrosecond);

// What a bus costs while silent, and while bypassed.
BENCHMARK_CAPTURE (processBlockIdle, HEAT, "HEAT")->ArgName ("oversampling")->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (processBlockBypassed, HEAT, "HEAT")->ArgName ("oversampling")->Arg (1)->Unit (benchmark::kMicrosecond);

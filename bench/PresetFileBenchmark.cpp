// Speed of reading one user preset file at the size limit, built to be slow to read in each of
// the ways in tests/support/SlowPresets.h ("presetRead/<shape>"), against one target: a shared
// preset pack may hold such a file, and every instance of the plug-in reads it as it is created
// and again whenever its preset browser opens.

#include "bench/Target.h"
#include "core/PresetFile.h"
#include "support/SlowPresets.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr double readTargetSeconds = 0.020;

void presetRead (benchmark::State& state, const juce::String& text)
{
    const juce::TemporaryFile temporary (".tqpreset");
    if (! temporary.getFile().replaceWithText (text))
    {
        state.SkipWithError ("could not write the preset");
        return;
    }

    double total = 0.0;
    for (auto _ : state)
    {
        PresetLibrary::Entry entry;
        total += bench::timeIteration (state, [&] { benchmark::DoNotOptimize (tarvo::PresetFile::read (temporary.getFile(), entry)); });
        if (entry.values.size() != 1)
            state.SkipWithError ("the preset did not read");
    }

    bench::reportAgainstTarget (state, total, readTargetSeconds);
}

const bool registered = []
{
    for (const auto& preset : tarvo::test::slowPresets())
        benchmark::RegisterBenchmark (("presetRead/" + preset.shape).toRawUTF8(), presetRead, preset.text)
            ->UseManualTime()
            ->Unit (benchmark::kMillisecond);
    return true;
}();
} // namespace

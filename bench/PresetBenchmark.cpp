// Speed of a large user preset folder (5,000 presets): the library's scan of it, and opening the
// preset browser on it from the plug-in window (the rescan, the rows, the glass overlay and the
// window's next paint), each against its target.

#include "bench/PresetBenchmark.h"
#include "bench/Target.h"
#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/Editor.h"
#include "editor/SharedAssets.h"
#include "tests/support/PresetFolderFixture.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int userPresets = 5000;
constexpr int factoryPresets = 38;
constexpr double scanTargetSeconds = 1.0;
constexpr double browserOpenTargetSeconds = 0.150;

juce::File& presetFolder()
{
    static juce::File folder;
    return folder;
}

/** Writes the presets on first use; false when the folder could not be filled. */
bool folderReady (benchmark::State& state)
{
    static const bool written = tarvo::test::writeUserPresets (presetFolder(), userPresets).size() == userPresets;
    if (! written)
        state.SkipWithError ("could not write the preset folder");
    return written;
}

/** PresetLibrary::rescan of the folder. */
void presetScan (benchmark::State& state)
{
    if (! folderReady (state))
        return;

    PresetLibrary library;
    double total = 0.0;
    for (auto _ : state)
        total += bench::timeIteration (state, [&] { library.rescan(); });

    if (library.items.size() != factoryPresets + userPresets)
        state.SkipWithError ("the scan did not find every preset");
    bench::reportAgainstTarget (state, total, scanTargetSeconds);
}

/** The top bar's preset name clicked in an open window at 100 %: showPresetBrowser, then the
    paint of the window with the browser on its glass. Closing it again is not timed. */
void browserOpen (benchmark::State& state)
{
    if (! folderReady (state))
        return;

    olvo::settings::settingsFile()->setValue ("scale", 100);
    TarvoProcessor processor;
    const auto skin = tarvo::ui::SharedAssets::get();
    skin->preloadImages();
    TarvoEditor editor (processor);
    editor.setVisible (true);
    juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
    auto paintWhole = [&]
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    };
    paintWhole();

    double total = 0.0;
    int rows = 0;
    for (auto _ : state)
    {
        total += bench::timeIteration (state, [&]
        {
            editor.showPresetBrowser (true);
            paintWhole();
        });

        if (auto* browser = editor.getPresetBrowser())
            rows = (int) browser->getAllItems().size();
        editor.showPresetBrowser (false);
    }

    if (rows != factoryPresets + userPresets)
        state.SkipWithError ("the browser did not list every preset");
    bench::reportAgainstTarget (state, total, browserOpenTargetSeconds);
}
} // namespace

void bench::registerPresetBenchmarks (const juce::File& folder)
{
    presetFolder() = folder;
    benchmark::RegisterBenchmark ("presetScan/5000", presetScan)->UseManualTime()->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("browserOpen/5000", browserOpen)->UseManualTime()->Unit (benchmark::kMillisecond);
}

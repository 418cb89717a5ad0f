// Speed of the plug-in window: opening it (construction plus the first complete paint) with the
// skin already decoded and with a skin that nothing has decoded yet, and the 33 ms refresh with
// nothing changed and with the meter moving (at 100 % against its target of 300 us). Paints go
// into an image, as the window's peer paints into its back buffer. The benchmarks of a large
// preset folder (PresetBenchmark.cpp) run after these in the same program.

#include "bench/PresetBenchmark.h"
#include "bench/Target.h"
#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/Editor.h"
#include "editor/SharedAssets.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/RepaintRecorder.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace
{
using bench::Clock;
using bench::secondsSince;

constexpr double meterRefreshTargetSeconds = 300e-6;

void setScaleSetting (int percent)
{
    olvo::settings::settingsFile()->setValue ("scale", percent);
}

/** The first complete paint of the window into an image of its size. */
void paintWhole (TarvoEditor& editor, juce::Image& into)
{
    juce::Graphics g (into);
    editor.paintEntireComponent (g, true);
}

/** Builds an editor and paints it once; returns the seconds both took. */
double openAndPaint (TarvoProcessor& processor, std::unique_ptr<TarvoEditor>& editor, juce::Image& image)
{
    const auto start = Clock::now();
    editor = std::make_unique<TarvoEditor> (processor);
    paintWhole (*editor, image);
    return secondsSince (start);
}

/** Opens a window on a skin that nothing has decoded yet, paints it and closes it at once, as a
    host does with a window shown briefly. Manual time: construction plus first paint. Counters
    (ms): the construction, the paint, and the close, which waits for the picture that the
    warm-up thread is decoding. */
void openColdAndClose (benchmark::State& state)
{
    setScaleSetting (100);
    TarvoProcessor processor;
    juce::Image image (juce::Image::ARGB, 1040, 360, true);
    double construction = 0.0, paint = 0.0, close = 0.0;

    for (auto _ : state)
    {
        auto start = Clock::now();
        auto editor = std::make_unique<TarvoEditor> (processor);
        const auto built = secondsSince (start);
        start = Clock::now();
        paintWhole (*editor, image);
        const auto painted = secondsSince (start);
        start = Clock::now();
        editor.reset();
        close += secondsSince (start);

        state.SetIterationTime (built + painted);
        construction += built;
        paint += painted;
    }

    const auto perIteration = 1000.0 / (double) state.iterations();
    state.counters["constructMs"] = construction * perIteration;
    state.counters["paintMs"] = paint * perIteration;
    state.counters["closeMs"] = close * perIteration;
}

/** Opening at a scale (percent, the argument) while another editor holds a fully decoded skin. */
void editorOpenWarmSkin (benchmark::State& state)
{
    const auto percent = (int) state.range (0);
    setScaleSetting (percent);
    TarvoProcessor processor;
    const auto skin = tarvo::ui::SharedAssets::get();
    skin->preloadImages();
    juce::Image image (juce::Image::ARGB, 1040 * percent / 100, 360 * percent / 100, true);
    std::unique_ptr<TarvoEditor> editor;

    for (auto _ : state)
    {
        state.SetIterationTime (openAndPaint (processor, editor, image));
        editor.reset();
    }
    setScaleSetting (100);
}

//==============================================================================
/** An open window on a warm skin whose repaints are collected as its peer collects them. */
struct OpenWindow
{
    explicit OpenWindow (int percent)
    {
        setScaleSetting (percent);
        skin->preloadImages();
        editor = std::make_unique<TarvoEditor> (processor);
        editor->setVisible (true);
        image = juce::Image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
        editor->setCachedComponentImage (recorder = new tarvo::test::RepaintRecorder());
        paintWhole (*editor, image);
        setScaleSetting (100);
    }

    /** One tick of the window's 33 ms timer, then a paint of what it invalidated, clipped to it,
        as the peer does on its next repaint. Returns the number of areas painted. */
    int tick()
    {
        editor->getPanel().refresh();
        editor->refreshTopBar();

        if (recorder->areas.empty())
            return 0;

        juce::RectangleList<int> invalid;
        for (auto& area : recorder->areas)
            invalid.add (area.getIntersection (editor->getLocalBounds()));
        const auto count = (int) recorder->areas.size();
        recorder->areas.clear();

        juce::LowLevelGraphicsSoftwareRenderer context (image, {}, invalid);
        juce::Graphics g (context);
        editor->paintEntireComponent (g, true);
        return count;
    }

    TarvoProcessor processor;
    std::shared_ptr<tarvo::ui::SharedAssets> skin = tarvo::ui::SharedAssets::get();
    std::unique_ptr<TarvoEditor> editor;
    juce::Image image;
    tarvo::test::RepaintRecorder* recorder = nullptr; // owned by the editor
};

/** A refresh tick when nothing changed. Counter: areas painted per tick (0 expected). */
void refreshIdle (benchmark::State& state)
{
    OpenWindow window ((int) state.range (0));
    for (int i = 0; i < 5; ++i)
        window.tick();

    int painted = 0;
    for (auto _ : state)
        painted += window.tick();

    state.counters["areasPerTick"] = benchmark::Counter (painted, benchmark::Counter::kAvgIterations);
}

/** A refresh tick with the meter moving: the gain reduction alternates between 3 and 9 dB, so
    LEDs light and go out and the readout changes on every tick. Manual time: the tick with its
    paint. At 100 % it is held against its target of 300 us. */
void refreshMeterMoving (benchmark::State& state)
{
    const auto percent = (int) state.range (0);
    OpenWindow window (percent);
    int painted = 0, tickNumber = 0;
    double total = 0.0;

    for (auto _ : state)
    {
        window.processor.gainReductionDb = (++tickNumber % 2) != 0 ? 3.0f : 9.0f;
        total += bench::timeIteration (state, [&] { painted += window.tick(); });
    }

    state.counters["areasPerTick"] = benchmark::Counter (painted, benchmark::Counter::kAvgIterations);
    if (percent == 100)
        bench::reportAgainstTarget (state, total, meterRefreshTargetSeconds);
}
} // namespace

int main (int argc, char** argv)
{
    benchmark::Initialize (&argc, argv);
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    // The window needs the framework's message manager, as in a host.
    juce::ScopedJuceInitialiser_GUI framework;

    // Settings and user presets in a private folder, with the update check off: the benchmark
    // touches neither the user's files nor the network.
    tarvo::test::ScopedTestFolders folders;
    olvo::settings::settingsFile()->setValue ("checkForUpdates", false);

    // Run in this order. The first opening of the process (no skin, no decoded picture, no
    // cached glyph, the framework's fonts not yet looked up) runs once: run the program several
    // times for more samples of it. The cold-skin opening repeats it in a process that has had
    // editors before.
    using benchmark::kMicrosecond, benchmark::kMillisecond;
    benchmark::RegisterBenchmark ("firstEditorOfProcess", openColdAndClose)->Iterations (1)->UseManualTime()->Unit (kMillisecond);
    benchmark::RegisterBenchmark ("editorOpenColdSkin", openColdAndClose)->UseManualTime()->Unit (kMillisecond);
    benchmark::RegisterBenchmark ("editorOpenWarmSkin", editorOpenWarmSkin)->ArgName ("scale")->Arg (100)->Arg (200)->UseManualTime()->Unit (kMillisecond);
    benchmark::RegisterBenchmark ("refreshIdle", refreshIdle)->ArgName ("scale")->Arg (100)->Unit (kMicrosecond);
    benchmark::RegisterBenchmark ("refreshMeterMoving", refreshMeterMoving)->ArgName ("scale")->Arg (100)->Arg (200)->UseManualTime()->Unit (kMicrosecond);
    // Last: they fill the private preset folder with thousands of presets, which every
    // processor made after them scans.
    bench::registerPresetBenchmarks (folders.presetFolder());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

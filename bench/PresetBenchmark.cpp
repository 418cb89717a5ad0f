// Speed of a large user preset folder (5,000 presets): the library's scan of it, opening the
// preset browser on it from the plug-in window (the rescan, the rows, the glass overlay and the
// window's next paint), with no favourites and with every preset a favourite, a star clicked
// in that browser, and the browser on favourite and recent lists as long as the library with a
// preset of as many tags as a preset file gives, each against its target.

#include "bench/PresetBenchmark.h"
#include "bench/Target.h"
#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/Editor.h"
#include "editor/SharedAssets.h"
#include "tests/support/LongPresetLists.h"
#include "tests/support/PresetFolderFixture.h"

#include <benchmark/benchmark.h>

#include <optional>

namespace
{
constexpr int userPresets = 5000;
constexpr int factoryPresets = 38;
constexpr double scanTargetSeconds = 1.0;
constexpr double browserOpenTargetSeconds = 0.150;
// A star stores the favourites of the whole library: one change of the settings file, written
// and flushed to the disk.
constexpr double starTargetSeconds = 0.100;
// Two filters, a search of every tag and two paints, in the time the browser has to open.
constexpr double longListsTargetSeconds = 0.150;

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

/** The window opens at 100 %. */
bool setFullScale()
{
    olvo::settings::settingsFile()->setValue ("scale", 100);
    return true;
}

/** The "favourites" list as stored. */
juce::StringArray storedFavourites()
{
    auto keys = juce::StringArray::fromTokens (olvo::settings::settingsFile()->getValue ("favourites"), "\n", {});
    keys.removeEmptyStrings();
    return keys;
}

/** An open plug-in window at 100 %, painted once, and what a benchmark needs to paint it again. */
struct OpenWindow
{
    OpenWindow()
    {
        skin->preloadImages();
        editor.setVisible (true);
        paintWhole();
    }

    void paintWhole()
    {
        juce::Graphics g (image);
        editor.paintEntireComponent (g, true);
    }

    int listedRows() const
    {
        auto* browser = editor.getPresetBrowser();
        return browser != nullptr ? (int) browser->getAllItems().size() : 0;
    }

    const bool fullScale = setFullScale();
    TarvoProcessor processor;
    const std::shared_ptr<tarvo::ui::SharedAssets> skin = tarvo::ui::SharedAssets::get();
    TarvoEditor editor { processor };
    juce::Image image { juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true };
};

/** Every preset of the library a favourite, for as long as the object lives. */
struct EveryPresetAFavourite
{
    explicit EveryPresetAFavourite (const PresetLibrary& library)
    {
        juce::StringArray keys;
        for (const auto& entry : library.items)
            keys.add (entry.key());
        olvo::settings::settingsFile()->setValue ("favourites", keys.joinIntoString ("\n"));
    }

    ~EveryPresetAFavourite() { olvo::settings::settingsFile()->removeValue ("favourites"); }
};

/** The top bar's preset name clicked in an open window at 100 %: showPresetBrowser, then the
    paint of the window with the browser on its glass. Closing it again is not timed. With
    `favourites`, every preset of the library is a favourite. */
void browserOpen (benchmark::State& state, bool favourites)
{
    if (! folderReady (state))
        return;

    OpenWindow window;
    std::optional<EveryPresetAFavourite> marked;
    if (favourites)
        marked.emplace (window.processor.presets);

    double total = 0.0;
    int rows = 0;
    for (auto _ : state)
    {
        total += bench::timeIteration (state, [&]
        {
            window.editor.showPresetBrowser (true);
            window.paintWhole();
        });

        rows = window.listedRows();
        window.editor.showPresetBrowser (false);
    }

    if (rows != factoryPresets + userPresets)
        state.SkipWithError ("the browser did not list every preset");
    else if (favourites && storedFavourites().size() != rows)
        state.SkipWithError ("the favourites changed");
    bench::reportAgainstTarget (state, total, browserOpenTargetSeconds);
}

/** A click on the first row's star in the open browser, every preset a favourite: the browser
    unstars or stars it again and stores the favourites of the whole library. */
void favouriteStar (benchmark::State& state)
{
    if (! folderReady (state))
        return;

    OpenWindow window;
    EveryPresetAFavourite marked (window.processor.presets);
    window.editor.showPresetBrowser (true);
    auto* browser = window.editor.getPresetBrowser();
    if (browser == nullptr || window.listedRows() != factoryPresets + userPresets)
    {
        state.SkipWithError ("the browser did not list every preset");
        return;
    }

    const auto star = browser->starBounds (0).getCentre();
    const auto time = juce::Time::getCurrentTime();
    const juce::MouseEvent press { juce::Desktop::getInstance().getMainMouseSource(), star,
                                   juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                                   browser, browser, time, star, time, 1, false };

    double total = 0.0;
    for (auto _ : state)
        total += bench::timeIteration (state, [&] { browser->mouseDown (press); });

    // An even number of clicks leaves the star as it was.
    const auto stored = storedFavourites().size();
    if (stored != factoryPresets + userPresets - (int) (state.iterations() % 2))
        state.SkipWithError ("the star did not store the favourites");
    window.editor.showPresetBrowser (false);
    bench::reportAgainstTarget (state, total, starTargetSeconds);
}

/** The browser alone, as the window builds it, on tarvo::test::LongPresetLists with as many tags
    as a preset file gives: it opens on the preset with every tag and counts its filters, shows
    "Recent" and paints, then searches every tag in "Favourites" and paints again. */
void browserLongLists (benchmark::State& state)
{
    if (! folderReady (state))
        return;

    PresetLibrary library;
    if (library.items.size() != factoryPresets + userPresets)
    {
        state.SkipWithError ("the scan did not find every preset");
        return;
    }

    tarvo::test::LongPresetLists lists (library, tarvo::PresetFile::maximumTags);
    // The window's rows also carry the settings summary and the character chip, which each paint draws.
    for (auto& row : lists.rows)
    {
        if (row.index < library.items.size())
        {
            const auto& entry = library.items.getReference (row.index);
            row.summary = TarvoEditor::presetSummary (entry);
            row.character = TarvoEditor::characterName (entry);
        }
    }
    juce::Image image (juce::Image::ARGB, 1526, 528, true);
    const auto paint = [&image] (olvo::PresetBrowser& browser)
    {
        juce::Graphics g (image);
        browser.paintEntireComponent (g, true);
    };

    double total = 0.0;
    std::vector<olvo::PresetBrowser::Item> found;
    for (auto _ : state)
    {
        total += bench::timeIteration (state, [&]
        {
            olvo::PresetBrowser::Callbacks callbacks;
            lists.useIn (callbacks);
            callbacks.categoryOrder = tarvo::presetCategories();
            callbacks.categoryOrder.removeString ("User");
            callbacks.characterColumn = "CHARACTER";
            callbacks.currentKey = [] { return juce::String ("U:Heavy"); };
            olvo::PresetBrowser browser (std::move (callbacks));
            browser.setSize (image.getWidth(), image.getHeight());
            benchmark::DoNotOptimize (browser.countFor ("Favourites") + browser.countFor ("Recent"));
            browser.setFilter ("Recent");
            paint (browser);
            browser.setFilter ("Favourites");
            browser.getSearchBox().setText ("tag " + juce::String (tarvo::PresetFile::maximumTags - 1), true);
            paint (browser);
            found = browser.visibleItems();
        });
    }

    if (found.size() != 1 || found.front().index != lists.heavy.index)
        state.SkipWithError ("the search did not find the preset with every tag");
    bench::reportAgainstTarget (state, total, longListsTargetSeconds);
}
} // namespace

void bench::registerPresetBenchmarks (const juce::File& folder)
{
    presetFolder() = folder;
    benchmark::RegisterBenchmark ("presetScan/5000", presetScan)->UseManualTime()->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("browserOpen/5000", browserOpen, false)->UseManualTime()->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("browserOpen/5000/allFavourites", browserOpen, true)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("favouriteStar/5000/allFavourites", favouriteStar)
        ->UseManualTime()
        ->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("browserLongLists/5000", browserLongLists)->UseManualTime()->Unit (benchmark::kMillisecond);
}

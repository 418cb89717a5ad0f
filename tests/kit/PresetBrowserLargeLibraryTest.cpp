// The browser on a library of 5,000 user presets read from a generated folder.

#include "core/PresetLibrary.h"
#include "kit/PresetBrowser.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/LongPresetLists.h"
#include "tests/support/PresetFolderFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using Item = olvo::PresetBrowser::Item;
constexpr int userPresets = 5000;

class PresetBrowserLargeLibrary : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        folders = std::make_unique<tarvo::test::ScopedTestFolders>();
        tarvo::test::writeUserPresets (folders->presetFolder(), userPresets);
        library = std::make_unique<PresetLibrary>();
    }

    static void TearDownTestSuite()
    {
        library.reset();
        folders.reset();
    }

    /** The library's entries as rows, in the library's order. */
    static std::vector<Item> rows() { return tarvo::test::browserRows (*library); }

    /** A browser of the library's rows; `adjust` may change its callbacks first. */
    std::unique_ptr<olvo::PresetBrowser> open (const juce::String& current = {},
                                               std::function<void (olvo::PresetBrowser::Callbacks&)> adjust = {})
    {
        olvo::PresetBrowser::Callbacks callbacks;
        callbacks.listItems = [] { return rows(); };
        callbacks.categoryOrder = tarvo::presetCategories();
        callbacks.categoryOrder.removeString ("User");
        callbacks.characterColumn = "CHARACTER";
        callbacks.currentKey = [current] { return current; };
        if (adjust)
            adjust (callbacks);
        auto browser = std::make_unique<olvo::PresetBrowser> (std::move (callbacks));
        browser->setSize (1526, 528);
        return browser;
    }

    static std::vector<int> indicesOf (const std::vector<Item>& items)
    {
        std::vector<int> indices;
        for (const auto& item : items)
            indices.push_back (item.index);
        return indices;
    }

    static std::vector<int> indicesWhere (const std::function<bool (const Item&)>& keep)
    {
        std::vector<int> indices;
        for (const auto& item : rows())
            if (keep (item))
                indices.push_back (item.index);
        return indices;
    }

    static inline std::unique_ptr<tarvo::test::ScopedTestFolders> folders;
    static inline std::unique_ptr<PresetLibrary> library;
};
} // namespace

TEST_F (PresetBrowserLargeLibrary, ListsEveryPresetInLibraryOrderAndCountsEachFilter)
{
    auto browser = open();
    const auto all = rows();
    ASSERT_EQ ((int) all.size(), 38 + userPresets);
    EXPECT_EQ (indicesOf (browser->visibleItems()), indicesOf (all));

    EXPECT_EQ (browser->countFor ("All"), 38 + userPresets);
    for (const auto& category : tarvo::presetCategories())
    {
        const auto members = indicesWhere ([&] (const Item& i) { return i.category == category; });
        EXPECT_EQ (browser->countFor (category), category == "User" ? userPresets : (int) members.size()) << category;
    }

    browser->setFilter ("Keys & Synths");
    EXPECT_EQ (indicesOf (browser->visibleItems()), indicesWhere ([] (const Item& i) { return i.category == "Keys & Synths"; }));

    // A search for one group finds every fiftieth generated preset, and no factory preset.
    browser->setFilter ("All");
    browser->getSearchBox().setText ("#group7", true);
    const auto found = browser->visibleItems();
    EXPECT_EQ ((int) found.size(), userPresets / tarvo::test::generatedGroups);
    EXPECT_EQ (indicesOf (found), indicesWhere ([] (const Item& i) { return i.tags.contains ("group7"); }));

    browser->getSearchBox().setText ({}, true);
    browser->setShowFactory (false);
    EXPECT_EQ ((int) browser->visibleItems().size(), userPresets);
}

TEST_F (PresetBrowserLargeLibrary, OpensScrolledToTheCurrentPresetAtTheEndAndPaints)
{
    const auto last = rows().back();
    auto browser = open (olvo::PresetBrowser::browserKey (last));
    ASSERT_EQ (browser->selectedKey(), olvo::PresetBrowser::browserKey (last));

    juce::Image image (juce::Image::ARGB, 1526, 528, true);
    {
        juce::Graphics g (image);
        browser->paintEntireComponent (g, true);
    }

    // The first layout brought the last row into view: the list ends with it.
    const auto shown = browser->visibleItems().size();
    EXPECT_EQ (browser->getFirstRow(), (int) shown - browser->visibleRowCount());
    ASSERT_TRUE (browser->selectedItem().has_value());
    EXPECT_EQ (browser->selectedItem()->index, last.index);
}

// Favourites and a recent list as long as the library, and a preset with 100,000 tags: done by
// searching the lists row by row and by copying the tag line once per tag, that took many minutes
// under the sanitizers. The preset benchmark holds the speed of such lists against a target.
TEST_F (PresetBrowserLargeLibrary, LongFavouriteRecentAndTagListsAreReadInOnePass)
{
    const tarvo::test::LongPresetLists lists (*library, 100000);
    const auto& all = lists.rows;
    const auto& heavy = lists.heavy;
    auto browser = open ("U:Heavy", [&] (olvo::PresetBrowser::Callbacks& callbacks) { lists.useIn (callbacks); });

    EXPECT_EQ (browser->countFor ("Favourites"), (int) all.size());
    EXPECT_EQ (browser->countFor ("Recent"), (int) all.size());
    browser->setFilter ("Recent");
    auto expected = indicesOf (all);
    std::reverse (expected.begin(), expected.end());
    EXPECT_EQ (indicesOf (browser->visibleItems()), expected);

    ASSERT_TRUE (browser->selectedItem().has_value());
    EXPECT_EQ (browser->selectedItem()->index, heavy.index);
    juce::Image image (juce::Image::ARGB, 1526, 528, true);
    const auto paint = [&]
    {
        juce::Graphics g (image);
        browser->paintEntireComponent (g, true);
    };
    paint();

    browser->setFilter ("Favourites");
    browser->getSearchBox().setText ("tag 99999", true);
    EXPECT_EQ (indicesOf (browser->visibleItems()), std::vector<int> { heavy.index });
    paint();
}

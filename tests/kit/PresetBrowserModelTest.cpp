/*
 * Google Test cases for the non-visual rules of olvo::PresetBrowser: which filters the sidebar
 * offers, which rows each filter and search admits, how Quick Start orders rows, how the factory
 * and user switches interact, what survives a reload, and how favourites are toggled. Most tests
 * build a FakeHost from the shared fixture and either open a browser through it or construct
 * PresetBrowser from its callbacks after overriding some. The static searchWords and filterItems
 * are called directly, with no host. Expectations compare host indices or names of the resulting
 * rows, and the host's listCalls and storeCalls counters check how often the browser reads and
 * writes.
 */
#include "PresetBrowserFixture.h"

using namespace tarvo::test;
using olvo::PresetBrowser;

namespace
{
/** Host indices of rows, in order. */
std::vector<int> indicesOf (const std::vector<Item>& rows)
{
    // Keeps row order, so expectations can be written as host index lists; no rows give an empty
    // vector.
    std::vector<int> result;
    for (const auto& row : rows)
        result.push_back (row.index);
    return result;
}
} // namespace

TEST (PresetBrowserModel, FiltersAreFixedEntriesThenCategoriesThenUserLast)
{
    // Each case sets the host's category order and Quick Start flag, may drop the row source, and
    // gives the whole expected sidebar.
    struct Case
    {
        const char* what;
        bool withItems;
        juce::StringArray order;
        bool quickStart;
        juce::StringArray expected;
    };

    // In every case "All", "Favourites" and "Recent" lead and "User" ends the list, with "Quick
    // Start" after the fixed three only when quickStart is set; "User" or "All" inside the order
    // is not listed a second time.
    const Case cases[] = {
        { "product", true,
          { "Mix Bus", "Drum Bus", "Mastering", "Parallel", "Keys & Synths", "Vocal Bus", "Guitars" }, false,
          { "All", "Favourites", "Recent", "Mix Bus", "Drum Bus", "Mastering", "Parallel", "Keys & Synths", "Vocal Bus",
            "Guitars", "User" } },
        // Factory categories missing from the order follow in order of first appearance; "Init"
        // and user categories ("Guitars", "Vocal Bus") add none.
        { "partial order", true, { "Mastering" }, false,
          { "All", "Favourites", "Recent", "Mastering", "Mix Bus", "Drum Bus", "User" } },
        { "User and All in the order", true, { "User", "All", "Mix Bus" }, true,
          { "All", "Favourites", "Recent", "Quick Start", "Mix Bus", "Drum Bus", "Mastering", "User" } },
        { "no rows", false, { "Mix Bus", "Parallel" }, false,
          { "All", "Favourites", "Recent", "Mix Bus", "Parallel", "User" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeHost host;
        auto callbacks = host.callbacks();
        callbacks.categoryOrder = c.order;
        callbacks.quickStart = c.quickStart;
        // With listItems cleared the browser has no rows, so the sidebar comes from the order
        // alone, as the "no rows" case expects.
        if (! c.withItems)
            callbacks.listItems = nullptr;

        PresetBrowser browser (callbacks);
        EXPECT_EQ (browser.getFilters(), c.expected);

        // Without rows every filter, "All" included, must count zero.
        if (! c.withItems)
        {
            for (const auto& f : browser.getFilters())
                EXPECT_EQ (browser.countFor (f), 0) << f;
        }
    }
}

TEST (PresetBrowserModel, FilterMembership)
{
    FakeHost host;
    // "F:Gone" has no row and so adds nothing to Favourites; rows come out in host order (1 before
    // 5 and 6), not in favourites order.
    host.favourites = { "U:Warm", "F:Drum Smash", "F:Gone" };
    // Traced: "F:Warm" gives 4, "U:Nope" nothing, "F:Drum Smash" 1, "F:Warm" 4 again, which yields
    // { 4, 1, 4 }.
    host.recents = { "F:Warm", "U:Nope", "F:Drum Smash", "F:Warm" };
    auto browser = host.open();

    struct Case
    {
        const char* filter;
        std::vector<int> expected;
    };

    const Case cases[] = {
        { "All", { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "Drum Bus", { 1, 3, 5 } }, // user rows of a category are members too
        { "Mix Bus", { 0, 8 } },
        { "Mastering", { 4 } },
        { "Guitars", { 6 } },
        { "Parallel", {} },
        { "User", { 5, 6, 7, 8 } },
        // Favourites and recents are browser keys: one user key names both user Warms.
        { "Favourites", { 1, 5, 6 } },
        // Newest first, a key twice lists its rows twice, a key without a row adds nothing.
        { "Recent", { 4, 1, 4 } },
    };

    for (const auto& c : cases)
    {
        // The visible rows and countFor must agree, since no search or source switch is set here.
        browser->setFilter (c.filter);
        ASSERT_EQ (browser->getCurrentFilter(), c.filter);
        EXPECT_EQ (indicesOf (browser->visibleItems()), c.expected) << c.filter;
        EXPECT_EQ (browser->countFor (c.filter), (int) c.expected.size()) << c.filter;
    }

    // An unknown name is ignored, so the filter set last, "Recent", stays current.
    browser->setFilter ("No such filter");
    EXPECT_EQ (browser->getCurrentFilter(), "Recent");
}

TEST (PresetBrowserModel, SearchWordsAndMatching)
{
    struct WordCase
    {
        const char* text;
        juce::StringArray words;
    };

    // A run of leading '#' is dropped, a '#' inside a word is kept, and words made only of '#'
    // vanish; whitespace of any length separates words.
    const WordCase words[] = {
        { "#Mix bus", { "Mix", "bus" } },
        { "###", {} },
        { "  drum   room ", { "drum", "room" } },
        { "##  #", {} },
        { "a#b", { "a#b" } },
    };

    for (const auto& c : words)
        EXPECT_EQ (PresetBrowser::searchWords (c.text), c.words) << c.text;

    struct Case
    {
        const char* search;
        std::vector<int> expected;
    };

    const auto all = smallLibrary();
    // "###" reduces to no words and so matches every row, exactly like the empty search.
    const Case cases[] = {
        { "", { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "###", { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "warm", { 4, 5, 6 } },
        { "#Mix bus", { 0, 8 } },            // category and tag, any case; "#" does not restrict to tags
        { "  drum   room ", { 3 } },         // every word must match somewhere
        { "GUITAR", { 6 } },                 // notes and category
        { "punch", { 1 } },                  // tags
        { "#drums", { 3 } },
        { "glue mix", { 0 } },
        { "nothing", {} },
        { "column can ever", { 8 } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (indicesOf (PresetBrowser::filterItems (all, "All", c.search, {}, {})), c.expected) << c.search;
}

TEST (PresetBrowserModel, SearchIgnoresCaseOfNonAsciiLetters)
{
    const auto all = smallLibrary();

    // über, ÜBER, ÉTÉ, süß, ★
    for (const auto* text :
         { "\xc3\xbc" "ber", "\xc3\x9c" "BER", "\xc3\x89T\xc3\x89", "s\xc3\xbc\xc3\x9f", "\xe2\x98\x85" })
        EXPECT_EQ (indicesOf (PresetBrowser::filterItems (all, "All", utf8 (text), {}, {})), std::vector<int> { 7 })
            << text;
}

// Rows E (-1) and F (-7) have negative order and are left out; the rest sort ascending, and A and
// C, both 2, keep their input order, giving B, D, A, C.
TEST (PresetBrowserModel, QuickStartSortsStablyByOrder)
{
    std::vector<Item> items;
    for (auto [name, order] : { std::pair { "A", 2 }, { "B", 0 }, { "C", 2 }, { "D", 1 }, { "E", -1 }, { "F", -7 } })
    {
        items.push_back (makeItem (false, name, "Mix Bus"));
        items.back().quickStartOrder = order;
    }

    EXPECT_EQ (namesOf (PresetBrowser::filterItems (items, "Quick Start", {}, {}, {})),
               juce::StringArray ({ "B/F/Mix Bus", "D/F/Mix Bus", "A/F/Mix Bus", "C/F/Mix Bus" }));
    // The search still applies inside Quick Start: "c" leaves only C.
    EXPECT_EQ (namesOf (PresetBrowser::filterItems (items, "Quick Start", "c", {}, {})),
               juce::StringArray ({ "C/F/Mix Bus" }));
}

TEST (PresetBrowserModel, RecentFollowsTheRecentListWithSearchAndAsksAfreshEachTime)
{
    FakeHost host;
    host.recents = { "U:Warm", "F:Gentle Quelm 2:1" };
    auto browser = host.open();
    browser->setFilter ("Recent");

    // The user key "U:Warm" expands to both user Warm rows, 5 and 6, ahead of factory row 0.
    EXPECT_EQ (indicesOf (browser->visibleItems()), (std::vector<int> { 5, 6, 0 }));

    browser->getSearchBox().setText ("guitar", false);
    EXPECT_EQ (indicesOf (browser->visibleItems()), (std::vector<int> { 6 }));

    // A preset loaded just now shows at once; the list itself is not read again.
    browser->getSearchBox().setText ({}, false);
    // The snapshot proves the later recents change is seen without the row list being requested
    // again.
    const auto reads = host.listCalls;
    host.recents.insert (0, "F:Room Pump");
    EXPECT_EQ (indicesOf (browser->visibleItems()), (std::vector<int> { 3, 5, 6, 0 }));
    EXPECT_EQ (browser->countFor ("Recent"), 4);
    EXPECT_EQ (host.listCalls, reads);
}

// Starting from both sources on, the table walks every toggle and checks both the model flags and
// the buttons' on states.
TEST (PresetBrowserModel, SourceSwitchNeverHidesBothSources)
{
    // From both on: each click in turn, with the switches it leaves.
    struct Case
    {
        PresetBrowser::ButtonId click;
        bool factory, user;
    };

    const Case sequence[] = {
        { PresetBrowser::ButtonId::user, true, false },    // USER off
        { PresetBrowser::ButtonId::factory, true, false }, // the only source on stays on
        { PresetBrowser::ButtonId::user, true, true },     // USER on again
        { PresetBrowser::ButtonId::factory, false, true },
        { PresetBrowser::ButtonId::user, false, true },
        { PresetBrowser::ButtonId::factory, true, true },
    };

    FakeHost host;
    auto browser = host.open();
    // With "warm" only factory row 4 and user rows 5 and 6 remain, so each switch state has a
    // short expected list.
    browser->getSearchBox().setText ("warm", false);

    for (const auto& c : sequence)
    {
        click (browser->button (c.click));
        EXPECT_EQ (browser->isShowingFactory(), c.factory);
        EXPECT_EQ (browser->isShowingUser(), c.user);
        EXPECT_EQ (browser->button (PresetBrowser::ButtonId::factory).on, c.factory);
        EXPECT_EQ (browser->button (PresetBrowser::ButtonId::user).on, c.user);

        std::vector<int> expected;
        if (c.factory)
            expected.push_back (4);
        if (c.user)
            expected.insert (expected.end(), { 5, 6 });
        EXPECT_EQ (indicesOf (browser->visibleItems()), expected);
        // Counts ignore the switch and the search.
        EXPECT_EQ (browser->countFor ("All"), 9);
    }

    // The setters keep the same rule: with factory already off, turning user off is refused.
    browser->setShowFactory (false);
    browser->setShowUser (false);
    EXPECT_FALSE (browser->isShowingFactory());
    EXPECT_TRUE (browser->isShowingUser());
}

TEST (PresetBrowserModel, ReloadKeepsTheFilterOnlyWhileItExists)
{
    FakeHost host;
    auto callbacks = host.callbacks();
    // An empty order makes the category filters come from the rows alone.
    callbacks.categoryOrder = {};
    PresetBrowser browser (callbacks);
    browser.setSize (1526, 528);

    browser.setFilter ("Mastering");
    EXPECT_EQ (browser.getCurrentFilter(), "Mastering");

    // After editing host.items the fixture is reindexed before reload, as every test here that
    // edits items does.
    host.items.erase (host.items.begin() + 4); // the only factory preset of "Mastering"
    host.reindex();
    browser.reload();
    EXPECT_FALSE (browser.getFilters().contains ("Mastering"));
    // With its only factory row gone, "Mastering" disappears and the current filter falls back to
    // "All", while "User" still ends the sidebar.
    EXPECT_EQ (browser.getCurrentFilter(), "All");
    EXPECT_EQ (browser.getFilters().strings.getLast(), "User");
}

TEST (PresetBrowserModel, HostKeySelectsTheFirstRowWithThatKey)
{
    struct Case
    {
        const char* key;
        int expected; // host index, -1 none
    };

    // "U:Warm" selects 5, not 6, because the first matching row in host order wins; an empty or
    // unknown key selects nothing.
    const Case cases[] = { { "U:Warm", 5 }, { "F:Warm", 4 }, { "F:Init", 2 }, { "", -1 }, { "U:Gone", -1 } };

    for (const auto& c : cases)
    {
        FakeHost host;
        host.current = c.key;
        auto browser = host.open();
        const auto selected = browser->selectedItem();
        EXPECT_EQ (selected ? selected->index : -1, c.expected) << c.key;
        // LOAD is enabled for any selection; DELETE only for the user row 5 among these cases.
        EXPECT_EQ (browser->button (PresetBrowser::ButtonId::load).isEnabled(), c.expected >= 0) << c.key;
        EXPECT_EQ (browser->button (PresetBrowser::ButtonId::remove).isEnabled(), c.expected == 5) << c.key;
    }
}

TEST (PresetBrowserModel, FavouritesToggleByKeyAndAreStoredWithoutReload)
{
    FakeHost host;
    host.favourites = { "F:Drum Smash", "U:Warm", "F:Drum Smash" };
    auto browser = host.open();
    browser->setFilter ("Favourites");
    // Snapshot of list reads, so the toggles below are shown to update the Favourites filter
    // without reading rows again.
    const auto reads = host.listCalls;

    // Unstarring removes every occurrence of the key.
    ASSERT_TRUE (choose (browser->rowMenu (host.items[1]), "Remove from favourites"));
    EXPECT_EQ (host.stored, juce::StringArray ({ "U:Warm" }));
    EXPECT_EQ (indicesOf (browser->visibleItems()), (std::vector<int> { 5, 6 }));

    ASSERT_TRUE (choose (browser->rowMenu (host.items[7]), "Add to favourites"));
    // A user row's key is "U:" plus its name, appended after the keys already stored.
    EXPECT_EQ (host.stored, juce::StringArray ("U:Warm", "U:" + host.items[7].name));
    EXPECT_EQ (indicesOf (browser->visibleItems()), (std::vector<int> { 5, 6, 7 }));
    // One store per toggle: two toggles, two writes.
    EXPECT_EQ (host.storeCalls, 2);
    EXPECT_EQ (host.listCalls, reads);
    EXPECT_EQ (browser->countFor ("Favourites"), 3);
}

TEST (PresetBrowserModel, HiddenRowsAreStillListed)
{
    FakeHost host;
    host.items[1].hidden = true;
    auto browser = host.open();

    for (const auto* filter : { "All", "Drum Bus" })
    {
        browser->setFilter (filter);
        // rowOf gives -1 for a row not listed, so a hidden row must still be found under both
        // filters.
        EXPECT_NE (rowOf (*browser, 1), -1) << filter;
    }
}

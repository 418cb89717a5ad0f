/*
 * Google Test cases for the drawn and interactive side of PresetBrowser, mostly at 1526 by 528:
 * where buttons, list, rows, stars, sidebar and columns sit, how points map to rows, how wheel and
 * keys move the selection and scroll, what clicks on rows, stars, filters and buttons do, hover
 * tooltips, search typing, and pixels of the painted panel. Helpers build long single-category
 * libraries, render a component into a readable image over the window background, send key
 * presses, and compare colours within a tolerance. Interaction tests call the browser's mouse and
 * key handlers directly with events from the fixture and check FakeHost's loaded, closes, stored
 * and call counters. The last test also writes a PNG of the panel into the test build directory.
 */
#include "PresetBrowserFixture.h"

#include "kit/FontRegistry.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

using namespace tarvo::test;
using olvo::PresetBrowser;
using ButtonId = PresetBrowser::ButtonId;

namespace
{
/** A host with n factory presets "P0".."Pn-1" in one category. */
FakeHost longList (int n)
{
    FakeHost host;
    // Clearing the default library makes each host index equal the number in its name, so "F:P9"
    // is row 9.
    host.items.clear();
    for (int i = 0; i < n; ++i)
        host.items.push_back (makeItem (false, "P" + juce::String (i), "Mix Bus", "Notes " + juce::String (i)));
    host.reindex();
    return host;
}

juce::Image render (juce::Component& c)
{
    // A cleared ARGB software image, so pixels can be read back after drawing.
    juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // Filled first so that undrawn areas equal palette::windowBackground, which several pixel
    // checks compare against.
    g.fillAll (palette::windowBackground());
    c.paintEntireComponent (g, false);
    return image;
}

bool press (PresetBrowser& browser, int keyCode, juce::ModifierKeys mods = {})
{
    // Returns whether the browser handled the key; the text character is 0, so only the key code
    // and modifiers count.
    return browser.keyPressed (juce::KeyPress (keyCode, mods, 0));
}

bool differs (juce::Colour a, juce::Colour b, int by = 12)
{
    // Sums the absolute red, green and blue differences, ignoring alpha; e.g. (10,10,10) against
    // (15,15,15) gives 15, which exceeds the default 12.
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen())
               + std::abs (a.getBlue() - b.getBlue())
           > by;
}

int selectedIndex (const PresetBrowser& browser)
{
    const auto selected = browser.selectedItem();
    // -1 when nothing is selected, matching the "none" value used in the expectations.
    return selected ? selected->index : -1;
}
} // namespace

TEST (PresetBrowserView, LayoutAtProductSize)
{
    FakeHost host;
    auto browser = host.open();

    struct Case
    {
        juce::Component* component;
        juce::Rectangle<int> bounds;
    };

    // Traced from the bounds: USER spans 1406 to 1498 and FACTORY ends 8 px before it; the footer
    // buttons end at 1498 with 10 px gaps (1388, 1254 to 1378, 1144 to 1244, 1010 to 1134); the
    // search box ends 16 px before FACTORY.
    const Case cases[] = {
        { &browser->button (ButtonId::user), { 1406, 58, 92, 34 } },
        { &browser->button (ButtonId::factory), { 1306, 58, 92, 34 } },
        { &browser->getSearchBox(), { 28, 58, 1262, 34 } },
        { &browser->button (ButtonId::load), { 1388, 478, 110, 36 } },
        { &browser->button (ButtonId::saveAs), { 1254, 478, 124, 36 } },
        { &browser->button (ButtonId::remove), { 1144, 478, 100, 36 } },
        { &browser->button (ButtonId::keepOpen), { 1010, 478, 124, 36 } },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (c.component->getBounds(), c.bounds) << c.component->getName();
        EXPECT_TRUE (c.component->isVisible());
    }

    // Rows start at 140, repeat every 40 px and are 38 high; seven end at 418 inside the list
    // bottom of 456 (108 + 348), an eighth would end at 458.
    EXPECT_EQ (browser->visibleRowCount(), 7);
    EXPECT_FLOAT_EQ (browser->infoWidth(), 520.0f);
    EXPECT_EQ (browser->listBounds(), (juce::Rectangle<float> (262, 108, 1236, 348)));
    // Row width 1226 is the list width less 10; the star cell is the first 34 px of the row.
    EXPECT_EQ (browser->rowBounds (2), (juce::Rectangle<float> (262, 220, 1226, 38)));
    EXPECT_EQ (browser->starBounds (0), (juce::Rectangle<float> (262, 140, 34, 38)));

    // The sidebar holds all eleven filters above the footer rule.
    EXPECT_EQ (browser->getFilters().size(), 11);
    // The last of eleven filters ends at 447, above the footer rule at 460 (528 - 68).
    EXPECT_EQ (browser->filterBounds (10).getBottom(), 447.0f);
    EXPECT_LT (browser->filterBounds (10).getBottom(), 528.0f - 68.0f);

    EXPECT_TRUE (browser->button (ButtonId::load).accent);
    EXPECT_TRUE (browser->getSearchBox().getTextToShowWhenEmpty().startsWith ("Search presets"));
    EXPECT_EQ (browser->button (ButtonId::remove).getTooltip(),
               utf8 ("DELETE \xc2\xb7 Move the selected user preset to the recycle bin."));
}

TEST (PresetBrowserView, ColumnsShareTheRowByFraction)
{
    struct Case
    {
        bool character;
        int width;
        PresetBrowser::Columns expected;
    };

    // With character at 1526 the 1192 px after the star (1226 - 34) split 0.34, 0.18, 0.14 and
    // 0.34 (405.28, 214.56, 166.88, 405.28); without it 0.4, 0.2 and 0.4 (476.8, 238.4, 476.8),
    // each X the previous X plus width.
    const Case cases[] = {
        { true, 1526, { 296.0f, 405.28f, 701.28f, 214.56f, 915.84f, 166.88f, 1082.72f, 405.28f } },
        { false, 1526, { 296.0f, 476.8f, 772.8f, 238.4f, 1011.2f, 0.0f, 1011.2f, 476.8f } },
        // Narrower than the star cell: the star takes what there is, the columns nothing.
        { true, 320, { 296.0f, 0.0f, 291.24f, 0.0f, 288.72f, 0.0f, 286.76f, 0.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + (c.character ? " with character" : ""));
        FakeHost host;
        auto callbacks = host.callbacks();
        // Clearing characterColumn drops that column, and its width becomes 0 as the second case
        // shows.
        if (! c.character)
            callbacks.characterColumn = {};
        PresetBrowser browser (callbacks);
        browser.setSize (c.width, 528);

        const auto cols = browser.columns();
        EXPECT_NEAR (cols.nameX, c.expected.nameX, 0.01f);
        EXPECT_NEAR (cols.nameWidth, c.expected.nameWidth, 0.01f);
        EXPECT_NEAR (cols.categoryX, c.expected.categoryX, 0.01f);
        EXPECT_NEAR (cols.categoryWidth, c.expected.categoryWidth, 0.01f);
        EXPECT_NEAR (cols.characterWidth, c.expected.characterWidth, 0.01f);
        EXPECT_NEAR (cols.settingsX, c.expected.settingsX, 0.01f);
        EXPECT_NEAR (cols.settingsWidth, c.expected.settingsWidth, 0.01f);
        // The star is 34 wide when there is room, otherwise width - 300: 1526 gives 34, 320 gives
        // 20.
        EXPECT_FLOAT_EQ (browser.starBounds (0).getWidth(), juce::jmin (34.0f, (float) c.width - 300.0f));

        // Drawing at any width stays inside the image.
        render (browser);
    }
}

TEST (PresetBrowserView, WithoutKeepOpenTheKeyIsHidden)
{
    FakeHost host;
    auto callbacks = host.callbacks();
    // Without a keep-open callback the KEEP OPEN button is not shown.
    callbacks.setKeepOpen = nullptr;
    PresetBrowser browser (callbacks);
    browser.setSize (1526, 528);
    EXPECT_FALSE (browser.button (ButtonId::keepOpen).isVisible());
    EXPECT_FLOAT_EQ (browser.infoWidth(), 520.0f);

    // A narrow browser gives the footer text only the room left of KEEP OPEN.
    auto withKey = host.open (true, 900, 528);
    // At product size KEEP OPEN sits at 1010, leaving 966, yet the layout test finds 520 there; at
    // 900 wide the room left of the key sets the width.
    EXPECT_FLOAT_EQ (withKey->infoWidth(), (float) withKey->button (ButtonId::keepOpen).getX() - 44.0f);
}

TEST (PresetBrowserView, FirstLayoutShowsTheCurrentPresetAsThirdRow)
{
    struct Case
    {
        int current, firstRow;
    };

    // The current row is placed third: 10 gives first row 8; 1 gives 0 because it cannot go
    // negative; 39 gives 33, the last start for 40 rows and capacity 7; no current key gives 0.
    for (const auto& c : { Case { 10, 8 }, Case { 1, 0 }, Case { 39, 33 }, Case { -1, 0 } })
    {
        auto host = longList (40);
        if (c.current >= 0)
            host.current = "F:P" + juce::String (c.current);
        auto browser = host.open();
        EXPECT_EQ (browser->getFirstRow(), c.firstRow) << c.current;

        // Only the first layout scrolls.
        browser->mouseWheelMove (mouseAt (*browser, rowPoint (0)), {});
        const auto scrolled = browser->getFirstRow();
        browser->setSize (1400, 528);
        EXPECT_EQ (browser->getFirstRow(), scrolled);
    }
}

TEST (PresetBrowserView, RowHitsAndWheel)
{
    auto host = longList (10);
    auto browser = host.open();

    struct Hit
    {
        juce::Point<float> at;
        int row;
    };

    // Row 0 covers x from 262 up to but not including 1488 and y 140 to 178; y 178.5 lies in the 2
    // px gap; 417.9 is inside row 6 (380 to 418); 420 would be row 7, past the capacity of 7, so
    // -1 though ten rows exist.
    const Hit hits[] = {
        { { 262.0f, 140.0f }, 0 }, { { 1487.9f, 177.9f }, 0 }, { { 1488.0f, 150.0f }, -1 }, { { 261.9f, 150.0f }, -1 },
        { { 500.0f, 178.5f }, -1 }, // the gap between rows
        { { 500.0f, 180.0f }, 1 },  { { 500.0f, 417.9f }, 6 }, { { 500.0f, 420.0f }, -1 }, // below the capacity
    };

    for (const auto& h : hits)
        EXPECT_EQ (browser->rowAt (h.at), h.row) << h.at.toString();

    // Wheel: one row per event, down with a negative delta, clamped to 0..count - capacity.
    const auto down = wheel (-0.1f);
    const auto up = wheel (0.5f);

    for (int i = 0; i < 5; ++i)
        browser->mouseWheelMove (mouseAt (*browser, rowPoint (0)), down);
    EXPECT_EQ (browser->getFirstRow(), 3);
    // rowAt returns the list index, so after scrolling by 3 the top slot is row 3.
    EXPECT_EQ (browser->rowAt (rowPoint (0)), 3);

    browser->mouseWheelMove (mouseAt (*browser, rowPoint (0)), up);
    EXPECT_EQ (browser->getFirstRow(), 2);
    for (int i = 0; i < 5; ++i)
        browser->mouseWheelMove (mouseAt (*browser, rowPoint (0)), up);
    EXPECT_EQ (browser->getFirstRow(), 0);

    // Short lists never scroll.
    FakeHost small;
    auto few = small.open();
    few->mouseWheelMove (mouseAt (*few, rowPoint (0)), down);
    few->mouseWheelMove (mouseAt (*few, rowPoint (0)), down);
    // The default library's bound is 9 - 7 = 2.
    EXPECT_EQ (few->getFirstRow(), 2); // 9 rows, capacity 7
    few->mouseWheelMove (mouseAt (*few, rowPoint (0)), down);
    EXPECT_EQ (few->getFirstRow(), 2);
}

TEST (PresetBrowserView, ArrowKeysSelectScrollAndLoadWithKeepOpen)
{
    auto host = longList (12);
    auto browser = host.open();

    struct Step
    {
        int key;
        int selected, firstRow;
    };

    // From no selection: Down selects the first row; the list scrolls just enough.
    const Step steps[] = {
        { juce::KeyPress::downKey, 0, 0 }, { juce::KeyPress::upKey, 0, 0 },  { juce::KeyPress::downKey, 1, 0 },
        { juce::KeyPress::downKey, 2, 0 }, { juce::KeyPress::downKey, 3, 0 }, { juce::KeyPress::downKey, 4, 0 },
        { juce::KeyPress::downKey, 5, 0 }, { juce::KeyPress::downKey, 6, 0 }, { juce::KeyPress::downKey, 7, 1 },
        { juce::KeyPress::downKey, 8, 2 }, { juce::KeyPress::downKey, 9, 3 }, { juce::KeyPress::downKey, 10, 4 },
        { juce::KeyPress::downKey, 11, 5 }, { juce::KeyPress::downKey, 11, 5 }, { juce::KeyPress::upKey, 10, 5 },
    };

    for (const auto& s : steps)
    {
        EXPECT_TRUE (press (*browser, s.key));
        EXPECT_EQ (selectedIndex (*browser), s.selected);
        EXPECT_EQ (browser->getFirstRow(), s.firstRow);
    }

    EXPECT_TRUE (host.loaded.empty()); // keep-open off: arrows only select

    // Scrolled away, Up brings the row back to the top.
    for (int i = 0; i < 10; ++i)
        press (*browser, juce::KeyPress::upKey);
    EXPECT_EQ (browser->getFirstRow(), 0);

    // Set after opening, yet the arrows below load, so key handling sees the host's current
    // keep-open value.
    host.keepOpen = true;
    press (*browser, juce::KeyPress::upKey); // on the first row: stays there and loads it again
    press (*browser, juce::KeyPress::downKey);
    ASSERT_EQ (host.loaded.size(), 2u);
    EXPECT_EQ (host.loaded[0].index, 0);
    EXPECT_EQ (host.loaded[1].index, 1);
    // With keep-open on, arrow loads never close.
    EXPECT_EQ (host.closes, 0);
}

TEST (PresetBrowserView, OtherKeys)
{
    struct Case
    {
        const char* what;
        int key;
        juce::ModifierKeys mods;
        bool emptyList;
        bool handled;
        int loads, closes;
    };

    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const Case cases[] = {
        { "Return loads and closes", juce::KeyPress::returnKey, {}, false, true, 1, 1 },
        { "Escape closes", juce::KeyPress::escapeKey, {}, false, true, 0, 1 },
        { "Escape closes an empty list", juce::KeyPress::escapeKey, {}, true, true, 0, 1 },
        { "Down in an empty list", juce::KeyPress::downKey, {}, true, false, 0, 0 },
        { "Return in an empty list", juce::KeyPress::returnKey, {}, true, false, 0, 0 },
        { "shift Down", juce::KeyPress::downKey, shift, false, false, 0, 0 },
        { "ctrl Return", juce::KeyPress::returnKey, ctrl, false, false, 0, 0 },
        { "shift Escape", juce::KeyPress::escapeKey, shift, false, false, 0, 0 },
        { "Page Down", juce::KeyPress::pageDownKey, {}, false, false, 0, 0 },
        { "Page Up", juce::KeyPress::pageUpKey, {}, false, false, 0, 0 },
        { "Home", juce::KeyPress::homeKey, {}, false, false, 0, 0 },
        { "a letter", 'w', {}, false, false, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Each case starts from a fresh 12-row list (or none) with P9 current, so selection 9 and
        // its first row are known before the key.
        auto host = longList (c.emptyList ? 0 : 12);
        host.current = "F:P9";
        auto browser = host.open();
        const auto firstRow = browser->getFirstRow();

        EXPECT_EQ (press (*browser, c.key, c.mods), c.handled);
        EXPECT_EQ ((int) host.loaded.size(), c.loads);
        EXPECT_EQ (host.closes, c.closes);
        // No key here scrolls or moves the selection, whether handled or not.
        EXPECT_EQ (browser->getFirstRow(), firstRow);
        EXPECT_EQ (selectedIndex (*browser), c.emptyList ? -1 : 9);
    }

    // Return with a selection that names no row only closes.
    auto host = longList (3);
    // "F:Gone" names no row, so nothing is selected when Return is pressed.
    host.current = "F:Gone";
    auto browser = host.open();
    EXPECT_TRUE (press (*browser, juce::KeyPress::returnKey));
    EXPECT_TRUE (host.loaded.empty());
    EXPECT_EQ (host.closes, 1);
}

TEST (PresetBrowserView, ClicksLoadAndCloseByKeepOpen)
{
    for (const auto keepOpen : { false, true })
    {
        SCOPED_TRACE (keepOpen ? "keep open" : "closes");
        FakeHost host;
        host.keepOpen = keepOpen;
        auto browser = host.open();

        // A single press selects row 1 and loads it; without keep-open it also closes.
        browser->mouseDown (mouseAt (*browser, rowPoint (1)));
        EXPECT_EQ (selectedIndex (*browser), 1);
        ASSERT_EQ (host.loaded.size(), 1u);
        EXPECT_EQ (host.loaded[0].index, 1);
        EXPECT_EQ (host.closes, keepOpen ? 0 : 1);

        // The second press of a double-click activates again; the double-click closes with keep-open.
        browser->mouseDown (mouseAt (*browser, rowPoint (1), false, 2));
        browser->mouseDoubleClick (mouseAt (*browser, rowPoint (1), false, 2));
        EXPECT_EQ (host.loaded.size(), 2u);
        // Without keep-open each press closed, giving 2; with keep-open only the double-click
        // closed, giving 1.
        EXPECT_EQ (host.closes, keepOpen ? 1 : 2);
    }
}

TEST (PresetBrowserView, StarsToggleFavouritesWithoutSelectingOrLoading)
{
    FakeHost host;
    host.keepOpen = true;
    auto browser = host.open();

    // Row 3 is "F:Room Pump"; the star press only stores its key.
    browser->mouseDown (mouseAt (*browser, starPoint (3)));
    EXPECT_EQ (host.stored, juce::StringArray ({ "F:Room Pump" }));
    EXPECT_FALSE (browser->selectedItem().has_value());
    EXPECT_TRUE (host.loaded.empty());

    // A double-click on a star toggles twice and closes nothing.
    browser->mouseDown (mouseAt (*browser, starPoint (0)));
    browser->mouseDown (mouseAt (*browser, starPoint (0), false, 2));
    browser->mouseDoubleClick (mouseAt (*browser, starPoint (0), false, 2));
    EXPECT_EQ (host.stored, juce::StringArray ({ "F:Room Pump" }));
    // Three stores: Room Pump, then star 0 on and off again by the two presses, while the
    // double-click adds none.
    EXPECT_EQ (host.storeCalls, 3);
    EXPECT_EQ (host.closes, 0);
    EXPECT_TRUE (host.loaded.empty());
}

TEST (PresetBrowserView, FilterClicksChangeTheListButNotTheSelection)
{
    auto host = longList (20);
    host.items[15].category = "Drum Bus";
    host.current = "F:P3";
    auto browser = host.open();
    // With P3 current the first layout starts at row 1 (3 - 2); one wheel step makes it 2.
    browser->mouseWheelMove (mouseAt (*browser, rowPoint (0)), wheel (-1.0f));
    ASSERT_EQ (browser->getFirstRow(), 2);

    const auto drumBus = browser->getFilters().indexOf ("Drum Bus");
    browser->mouseDown (mouseAt (*browser, filterPoint (drumBus)));
    EXPECT_EQ (browser->getCurrentFilter(), "Drum Bus");
    // The filter change scrolls to the top, but P3 stays selected though only P15 is in "Drum
    // Bus".
    EXPECT_EQ (browser->getFirstRow(), 0);
    EXPECT_EQ (selectedIndex (*browser), 3);
    EXPECT_TRUE (host.loaded.empty());

    // Presses between filters, rows and in the gaps do nothing.
    browser->mouseDown (mouseAt (*browser, { 100.0f, 108.0f + 29.5f }));
    // y 300 is where row 4 would start, and "Drum Bus" has a single row, so nothing is there.
    browser->mouseDown (mouseAt (*browser, { 500.0f, 300.0f }));
    EXPECT_EQ (browser->getCurrentFilter(), "Drum Bus");
    EXPECT_TRUE (host.loaded.empty());
}

TEST (PresetBrowserView, DuplicateNamesActOnTheirOwnRow)
{
    FakeHost host;
    host.keepOpen = true;
    auto browser = host.open();
    PresetBrowser::Question asked;
    PresetBrowser::Answer answer;
    // Captures the question and its answer callback instead of showing a dialog, so the test can
    // answer it.
    browser->askQuestion = [&] (const PresetBrowser::Question& q, PresetBrowser::Answer a)
    {
        asked = q;
        answer = std::move (a);
    };

    // Rows 5 and 6 are both "U:Warm"; a click on the second loads the second.
    browser->mouseDown (mouseAt (*browser, rowPoint (6)));
    ASSERT_EQ (host.loaded.size(), 1u);
    EXPECT_EQ (host.loaded[0].index, 6);
    EXPECT_EQ (host.loaded[0].category, "Guitars");
    EXPECT_EQ (selectedIndex (*browser), 6);
    EXPECT_EQ (browser->selectedKey(), "U:Warm");

    // Down from the second Warm moves on, not back to the first one.
    press (*browser, juce::KeyPress::downKey);
    // Moving from row 6 reaches 7, so arrows follow the row's position, not its shared key.
    EXPECT_EQ (selectedIndex (*browser), 7);
    press (*browser, juce::KeyPress::upKey);
    EXPECT_EQ (selectedIndex (*browser), 6);

    // DELETE trashes the selected one.
    click (browser->button (ButtonId::remove));
    ASSERT_TRUE (answer);
    EXPECT_EQ (asked.message, "Move \"Warm\" to the recycle bin?");
    // Answering with 1 carries out the deletion of row 6, the selected Warm.
    answer (1, {});
    ASSERT_EQ (host.deleted.size(), 1u);
    EXPECT_EQ (host.deleted[0].index, 6);
    EXPECT_EQ (host.deleted[0].category, "Guitars");
    EXPECT_EQ (host.items[5].category, "Drum Bus"); // the other Warm is still there

    // Only the selected one of the pair is drawn selected.
    auto other = FakeHost();
    auto second = other.open();
    second->mouseDown (mouseAt (*second, rowPoint (6)));
    const auto image = render (*second);
    // Pixels at x 1300 and 19 px into each row: the selected row 6 must differ from row 5, and row
    // 5 must match the plain row 4.
    EXPECT_TRUE (differs (image.getPixelAt (1300, 140 + 40 * 6 + 19), image.getPixelAt (1300, 140 + 40 * 5 + 19)));
    EXPECT_EQ (image.getPixelAt (1300, 140 + 40 * 5 + 19), image.getPixelAt (1300, 140 + 40 * 4 + 19));
}

TEST (PresetBrowserView, HoverAndTooltips)
{
    FakeHost host;
    auto browser = host.open();

    browser->mouseMove (mouseAt (*browser, rowPoint (1)));
    EXPECT_EQ (browser->getHoverRow(), 1);
    // The tooltip is the hovered row's notes.
    EXPECT_EQ (browser->getTooltip(), "Hard and fast on the kit");

    browser->mouseMove (mouseAt (*browser, rowPoint (2)));
    EXPECT_EQ (browser->getTooltip(), ""); // no notes

    browser->mouseMove (mouseAt (*browser, filterPoint (3)));
    EXPECT_EQ (browser->getHoverFilter(), 3);
    // Hovering a filter clears the row hover, and filters give no tooltip.
    EXPECT_EQ (browser->getHoverRow(), -1);
    EXPECT_EQ (browser->getTooltip(), "");

    // Hover counts from the first shown row.
    browser->mouseWheelMove (mouseAt (*browser, rowPoint (0)), wheel (-1.0f));
    browser->mouseMove (mouseAt (*browser, rowPoint (0)));
    EXPECT_EQ (browser->getHoverRow(), 0);
    EXPECT_EQ (browser->getTooltip(), "Hard and fast on the kit");

    // A list change under a still mouse keeps the index; a tooltip past the end is empty.
    browser->mouseMove (mouseAt (*browser, rowPoint (5)));
    EXPECT_EQ (browser->getHoverRow(), 5);
    // With first row 1, slot 5 is list row 6.
    EXPECT_EQ (browser->getTooltip(), "My guitar warmth");
    browser->getSearchBox().setText ("warm", false);
    EXPECT_EQ (browser->getHoverRow(), 5);
    EXPECT_EQ (browser->getTooltip(), "");

    browser->mouseExit (mouseAt (*browser, { -5.0f, -5.0f }));
    // Leaving clears both hovers and the tooltip.
    EXPECT_EQ (browser->getHoverRow(), -1);
    EXPECT_EQ (browser->getHoverFilter(), -1);
    EXPECT_EQ (browser->getTooltip(), "");
}

TEST (PresetBrowserView, TypingIntoTheSearchFieldFiltersAtOnceAndScrollsToTop)
{
    auto host = longList (30);
    auto browser = host.open();
    auto& search = browser->getSearchBox();

    // Thirty rows allow first rows up to 23; four steps give 4.
    for (int i = 0; i < 4; ++i)
        browser->mouseWheelMove (mouseAt (*browser, rowPoint (0)), wheel (-1.0f));
    ASSERT_EQ (browser->getFirstRow(), 4);

    for (auto c : juce::String ("p2"))
        search.keyPressed (juce::KeyPress ((int) c, {}, c));

    EXPECT_EQ (search.getText(), "p2");
    // Search matching ignores case, so "p2" finds P2 and P20 to P29, eleven rows.
    EXPECT_EQ (browser->visibleItems().size(), 11u); // P2, P20..P29
    // The scroll to the top is awaited by pumping messages, so it is not done within the key
    // handler itself.
    EXPECT_TRUE (pumpUntil ([&] { return browser->getFirstRow() == 0; }));

    // Return in the field does nothing; Escape closes.
    search.keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Messages are pumped so anything posted by Return would have run before the checks.
    pump (20);
    EXPECT_EQ (host.closes, 0);
    EXPECT_TRUE (host.loaded.empty());
    search.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_TRUE (pumpUntil ([&] { return host.closes == 1; }));
}

TEST (PresetBrowserView, ButtonsFollowTheSelection)
{
    FakeHost host;
    auto browser = host.open();
    auto& load = browser->button (ButtonId::load);
    auto& remove = browser->button (ButtonId::remove);

    struct Case
    {
        int row;
        bool load, remove;
    };

    // With no current key nothing is selected, so both are disabled.
    EXPECT_FALSE (load.isEnabled());
    EXPECT_FALSE (remove.isEnabled());

    // Keep-open is on so the row clicks below do not close the browser.
    host.keepOpen = true;
    // Factory rows 0 and 4 enable only LOAD; user row 5 also enables DELETE.
    for (const auto& c : { Case { 0, true, false }, Case { 5, true, true }, Case { 4, true, false } })
    {
        browser->mouseDown (mouseAt (*browser, rowPoint (c.row)));
        EXPECT_EQ (load.isEnabled(), c.load) << c.row;
        EXPECT_EQ (remove.isEnabled(), c.remove) << c.row;
    }

    click (load);
    EXPECT_EQ (host.loaded.back().index, 4);
    // LOAD closes even with keep-open on, giving the single close.
    EXPECT_EQ (host.closes, 1);

    click (browser->button (ButtonId::saveAs));
    EXPECT_EQ (host.saveAsCalls, 1);

    auto& keepOpen = browser->button (ButtonId::keepOpen);
    EXPECT_FALSE (keepOpen.on); // read once at construction (keep-open was off then)
    click (keepOpen);
    // The click flips the host's value (true to false), and the button then shows that result, not
    // the reverse of its own earlier state.
    EXPECT_FALSE (host.keepOpen);
    EXPECT_FALSE (keepOpen.on);
    click (keepOpen);
    EXPECT_TRUE (host.keepOpen);
    EXPECT_TRUE (keepOpen.on);
}

TEST (PresetBrowserView, PaintsRowsFooterAndEmptyText)
{
    FakeHost host;
    host.favourites = { "F:Drum Smash" };
    host.current = "F:Drum Smash";
    host.items[3].hidden = true;
    auto browser = host.open();

    auto image = render (*browser);
    // Rows occupy 140 to 418 and the footer buttons start at 478, so y 463 shows only the panel
    // background.
    const auto base = image.getPixelAt (700, 463); // below the panel, away from anything drawn

    // The footer rule is a faint hairline (alpha byte 20), not an opaque line.
    const auto rule = image.getPixelAt (700, 460);
    EXPECT_GT (rule.getBrightness(), base.getBrightness());
    EXPECT_LT (rule.getBrightness() - base.getBrightness(), 0.12f);

    // The favourite's star is amber; another star is not.
    auto amberIn = [&] (int r)
    {
        for (int x = 262; x < 296; ++x)
            for (int y = 140 + 40 * r; y < 178 + 40 * r; ++y)
                if (const auto p = image.getPixelAt (x, y); p.getRed() > 180 && p.getBlue() < 120)
                    return true;
        return false;
    };
    EXPECT_TRUE (amberIn (1));
    EXPECT_FALSE (amberIn (0));

    // The selected row is filled.
    EXPECT_TRUE (differs (image.getPixelAt (1300, 140 + 40 + 19), image.getPixelAt (1300, 140 + 40 * 4 + 19)));

    // A hidden name is dimmer than a shown one: compare the brightest pixel of each name.
    auto brightestName = [&] (int r)
    {
        float best = 0.0f;
        // x 300 to 400 lies inside the name column, which starts at 296.
        for (int x = 300; x < 400; ++x)
            for (int y = 140 + 40 * r; y < 178 + 40 * r; ++y)
                best = juce::jmax (best, image.getPixelAt (x, y).getBrightness());
        return best;
    };
    EXPECT_LT (brightestName (3), brightestName (0) - 0.2f);

    // An empty list shows its text where the rows would be.
    browser->setFilter ("Parallel");
    image = render (*browser);
    int ink = 0;
    // Counts bright pixels over the first two row slots; more than 50 shows the empty text was
    // drawn there.
    for (int x = 262; x < 1488; ++x)
        for (int y = 140; y < 220; ++y)
            ink += image.getPixelAt (x, y).getBrightness() > 0.4f ? 1 : 0;
    EXPECT_GT (ink, 50);
}

TEST (PresetBrowserView, FooterTagLineJoinsTrimmedLowerCaseTagsWithTwoSpaces)
{
    // Empty tags are left out; a "#" inside a tag gets two spaces before it too.
    FakeHost host;
    // With these tags the line reads "#glue  #a  #b  #mix": " Glue " is trimmed and lowered, " "
    // is dropped, and "a #B" yields two tags.
    host.items[0].tags = { " Glue ", " ", "a #B", "Mix" };
    host.current = "F:Gentle Quelm 2:1";
    auto browser = host.open();
    const auto image = render (*browser);

    const auto h = (float) browser->getHeight();
    // The same text is drawn into a separate image with the same font, colour and box, so the two
    // renders can be compared pixel by pixel.
    juce::Image expected (juce::Image::ARGB, image.getWidth(), image.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (expected);
        g.fillAll (palette::windowBackground());
        g.setColour (palette::glassTextSecondary());
        olvo::drawText (g, "#glue  #a  #b  #mix", { 28.0f, h - 34.0f, browser->infoWidth(), 34.0f },
                        juce::Justification::topLeft, olvo::uiFont (olvo::FontFace::condensedSemiBold, 14.0f, 0.04f));
    }

    // Below the notes line, which ends 32 px above the bottom.
    int inked = 0, different = 0;
    for (int x = 28; x < 28 + (int) browser->infoWidth(); ++x)
        for (int y = image.getHeight() - 31; y < image.getHeight(); ++y)
        {
            inked += differs (expected.getPixelAt (x, y), palette::windowBackground()) ? 1 : 0;
            different += differs (image.getPixelAt (x, y), expected.getPixelAt (x, y)) ? 1 : 0;
        }
    // Requiring ink in the expected image keeps the comparison from passing on two blank areas.
    EXPECT_GT (inked, 100);
    EXPECT_EQ (different, 0);
}

TEST (PresetBrowserView, RendersAtProductSize)
{
    FakeHost host;
    // Eight more rows alternate "Keys & Synths" and "Parallel"; i of 0, 3 and 6 get "IRON", the
    // rest "GLOSS".
    for (int i = 0; i < 8; ++i)
        host.items.push_back (makeItem (false, "Bus Glue " + juce::String (i + 1), i % 2 ? "Parallel" : "Keys & Synths",
                                        "Gentle glue for " + juce::String (i + 1), { "glue" },
                                        i % 3 ? "GLOSS" : "IRON"));
    host.reindex();
    host.favourites = { "F:Drum Smash", "U:Warm" };
    host.recents = { "F:Drum Smash" };
    host.current = "U:Warm";
    auto callbacks = host.callbacks (false);
    // Maps each character to a fill and text colour, falling back to the heat colours for any
    // other value.
    callbacks.chipLook = [] (const Item& item) -> PresetBrowser::ChipLook
    {
        if (item.character == "CLEAN")
            return { palette::cleanChipFill(), palette::windowBackground() };
        if (item.character == "GLOSS")
            return { palette::glossChipFill(), palette::glossChipText() };
        if (item.character == "IRON")
            return { palette::ironChipFill(), palette::ironChipText() };
        return { palette::heatChipFill(), palette::heatChipText() };
    };

    PresetBrowser browser (callbacks);
    browser.setSize (1526, 528);
    browser.mouseMove (mouseAt (browser, rowPoint (4)));
    // The second move replaces the row hover with a filter hover, as the hover test shows.
    browser.mouseMove (mouseAt (browser, filterPoint (4)));

    const auto image = render (browser);
    juce::FileOutputStream out (juce::File (TARVO_TEST_BUILD_DIR).getChildFile ("preset-browser-100.png"));
    if (out.openedOk())
    {
        // Rewinding and truncating stop a longer earlier file from leaving stale bytes after the
        // new PNG.
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }

    // Only the size is asserted; the PNG is written for looking at, and is skipped when the file
    // cannot be opened.
    EXPECT_EQ (image.getWidth(), 1526);
}

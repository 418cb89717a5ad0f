/*
 * Tests MenuPopup's layout, painting and mouse handling directly. The fixture shows menus through
 * the overlay, where running a row closes the popup and clears overlay.popup. It recomputes row
 * tops with the same stacking the menu uses to aim its releases. Rows built with recorded log
 * their label and the chip index their action received, which is -1 when the row was hit away from
 * any chip. Chip hit areas come from chipAreas, which painting fills, so chip tests paint before
 * they release.
 */
#include "OverlayFixture.h"
#include "PopupTestSupport.h"

#include "kit/Palette.h"
#include "kit/TextDrawing.h"

using tarvo::test::menuRow;
using tarvo::test::OverlayFixture;
using tarvo::ui::MenuPopup;

namespace
{
struct MenuPopupTest : public OverlayFixture
{
    /** Shows a menu at (100, 60) and returns it. */
    MenuPopup& show (juce::Array<MenuPopup::Item> items, float minWidth = 200.0f)
    {
        // Anchored on a 1 x 1 rectangle. Tests show a fresh menu for each case, because running a
        // row clears overlay.popup.
        overlay.showMenuPopup (std::move (items), { 100, 58, 1, 1 }, false, minWidth);
        auto* menu = dynamic_cast<MenuPopup*> (overlay.popup.get());
        EXPECT_NE (menu, nullptr);
        return *menu;
    }

    /** Top of an item, as the menu stacks them: 6 px margin, 9 px separators, rowHeight rows. */
    static float top (const MenuPopup& menu, int index)
    {
        auto y = 6.0f;

        for (int i = 0; i < index; ++i)
            y += menu.items[i].separator ? 9.0f : menu.rowHeight;

        return y;
    }

    static juce::Rectangle<int> rowArea (const MenuPopup& menu, int index)
    {
        // Spans the full width and is rounded to whole pixels for the picture checks.
        return juce::Rectangle<float> (0.0f, top (menu, index), (float) menu.getWidth(), menu.rowHeight).toNearestInt();
    }

    static void release (MenuPopup& menu, juce::Point<float> at)
    {
        menu.mouseUp (OverlayFixture::mouseAt (menu, at));
    }

    juce::StringArray ran;

    /** A row that records its label and the chip it was run with. */
    MenuPopup::Item recorded (const juce::String& label)
    {
        // Captures label by value, so each row logs its own name together with the chip it was run
        // with.
        return menuRow (label, [this, label] (int chip) { ran.add (label + " " + juce::String (chip)); });
    }
};

// Only the separator flag is set: no label and no action.
MenuPopup::Item separatorItem()
{
    MenuPopup::Item item;
    item.separator = true;
    return item;
}
} // namespace

// The expected heights match floor((300 - 9 x separators) / rows), kept within 20..26. For
// example, 13 rows with 3 separators gives (300 - 27) / 13 = 21, and 10 rows with 4 separators
// gives 26.4, which becomes 26.
TEST_F (MenuPopupTest, RowsShrinkFrom26To20PxAsTheMenuGrows)
{
    struct Case
    {
        int rows, separators;
        float rowHeight;
    };

    const Case cases[] = {
        { 1, 0, 26 },  { 11, 0, 26 }, { 12, 0, 25 }, { 13, 0, 23 }, { 14, 0, 21 },
        { 15, 0, 20 }, { 40, 0, 20 }, { 10, 4, 26 }, { 11, 2, 25 }, { 13, 3, 21 }, { 0, 3, 26 },
    };

    for (auto& c : cases)
    {
        juce::Array<MenuPopup::Item> items;

        for (int i = 0; i < c.rows; ++i)
            items.add (menuRow ("Row " + juce::String (i)));

        for (int i = 0; i < c.separators; ++i)
            items.insert (1, separatorItem());

        MenuPopup menu (overlay, std::move (items), 100.0f);
        const auto description = juce::String (c.rows) + " rows, " + juce::String (c.separators) + " separators";
        EXPECT_EQ (menu.rowHeight, c.rowHeight) << description;
        // Two 6 px margins around the stack, with the stack truncated to whole pixels. For 13 rows
        // and 3 separators: 6 + 27 + 273 = 306, then + 6 = 312.
        EXPECT_EQ (menu.getHeight(), (int) (6.0f + 9.0f * (float) c.separators + c.rowHeight * (float) c.rows) + 6)
            << description;
    }

    // With no items the menu is two margins high, 12 px, and the width 123.4 truncates to 123.
    MenuPopup empty (overlay, {}, 123.4f);
    EXPECT_EQ (empty.getHeight(), 12);
    EXPECT_EQ (empty.getWidth(), 123);
    // A release on an empty menu must find no row to run.
    empty.mouseUp (OverlayFixture::mouseAt (empty, { 50, 6 }));
}

TEST_F (MenuPopupTest, WidthFitsTheWidestLabelWithItsDetailOrChips)
{
    const auto label = assets.font ("B", 13.0f);
    const auto detail = assets.font ("BR", 11.0f);
    const auto chips = juce::String::fromUTF8 ("Off \xc2\xb7 100 Hz \xc2\xb7 250 Hz \xc2\xb7 Sidechain");

    auto withDetail = menuRow ("A fairly long label for a menu row");
    withDetail.detail = "Ctrl Shift Z";
    auto ticked = menuRow ("Short");
    ticked.ticked = true; // the tick is not measured
    auto chipRow = menuRow ("Filter");
    chipRow.chips = juce::StringArray::fromTokens ("Off,100 Hz,250 Hz,Sidechain", ",", "");

    // Label plus detail, each in its own font, plus 64 px of padding.
    const auto detailWidth = olvo::textWidth (label, withDetail.label) + olvo::textWidth (detail, withDetail.detail) + 64.0f;
    // Chips are measured as one joined string in the detail font, with 20 px more than a detail
    // row gets.
    const auto chipWidth = olvo::textWidth (label, "Filter") + olvo::textWidth (detail, chips) + 20.0f + 64.0f;

    struct Case
    {
        juce::Array<MenuPopup::Item> items;
        float minWidth;
        int expected;
    };

    // The width is the larger of minWidth and the widest row. minWidth 500.5 truncates to 500.
    Case cases[] = {
        { { withDetail, ticked }, 100.0f, (int) detailWidth },
        { { withDetail }, 500.5f, 500 },
        { { chipRow, ticked }, 100.0f, (int) chipWidth },
        { { ticked }, 100.0f, (int) juce::jmax (100.0f, olvo::textWidth (label, "Short") + 64.0f) },
    };

    for (auto& c : cases)
    {
        MenuPopup menu (overlay, std::move (c.items), c.minWidth);
        EXPECT_EQ (menu.getWidth(), c.expected);
        // The array was moved into the menu and is left empty, so the menu owns its rows.
        EXPECT_TRUE (c.items.isEmpty()) << "the rows are taken over";
    }
}

TEST_F (MenuPopupTest, PaintsEachKindOfRow)
{
    juce::Array<MenuPopup::Item> items;
    MenuPopup::Item header;
    header.label = "SECTION";
    header.header = true;
    items.add (header);                                       // 0
    auto plain = menuRow ("Plain row");
    plain.detail = "Ctrl Z";
    items.add (plain);                                        // 1
    auto ticked = menuRow ("Ticked row");
    ticked.ticked = true;
    items.add (ticked);                                       // 2
    items.add (separatorItem());                              // 3
    auto disabled = menuRow ("Disabled row");
    disabled.enabled = false;
    items.add (disabled);                                     // 4
    auto muted = menuRow ("Muted row");
    muted.muted = true;
    items.add (muted);                                        // 5
    auto dot = menuRow ("Dot row");
    dot.dot = true;
    items.add (dot);                                          // 6
    auto chips = menuRow ("Chips");
    chips.chips = { "One", "Two", "Three" };
    chips.selectedChip = 1;
    items.add (chips);                                        // 7

    auto& menu = show (items);
    const auto picture = tarvo::test::paintAlone (menu);
    tarvo::test::keepPicture (picture, "menu-popup-rows.png");
    const auto accent = palette::accent();
    const auto w = menu.getWidth();
    // Labels start 14 px in, and a 110 px strip holds the start of each label.
    const auto labelArea = [&] (int row) { return rowArea (menu, row).withX (14).withWidth (110); };

    // Header: secondary text; plain: bright label, dim detail at the right; no accent in either.
    EXPECT_GT (tarvo::test::pixelsLike (picture, labelArea (0), palette::glassTextSecondary(), 12), 5);
    EXPECT_GT (tarvo::test::brightest (picture, labelArea (1)), 0.9f);
    const auto detailArea = rowArea (menu, 1).withLeft (w - 60);
    EXPECT_GT (tarvo::test::brightest (picture, detailArea), 0.4f);
    EXPECT_LT (tarvo::test::brightest (picture, detailArea), 0.7f);
    // The plain row has no warm (accent) pixels anywhere.
    EXPECT_EQ (tarvo::test::warmPixels (picture, rowArea (menu, 1)), 0);

    // Ticked: accent label. Disabled: nothing bright. Muted: dim, and starts 14 px further in.
    EXPECT_GT (tarvo::test::pixelsLike (picture, labelArea (2), accent), 20);
    EXPECT_LT (tarvo::test::brightest (picture, labelArea (4)), 0.5f);
    EXPECT_LT (tarvo::test::brightest (picture, labelArea (5)), 0.7f);
    EXPECT_LT (tarvo::test::brightest (picture, rowArea (menu, 5).withX (14).withWidth (13)), 0.35f);
    EXPECT_GT (tarvo::test::brightest (picture, rowArea (menu, 5).withX (28).withWidth (20)), 0.5f);

    // Dot: an accent dot at the left and an accent label after it.
    const auto dotCentre = juce::Point<int> (16, (int) (top (menu, 6) + menu.rowHeight / 2.0f));
    EXPECT_GT (tarvo::test::pixelsLike (picture, juce::Rectangle<int> (3, 3).withCentre (dotCentre), accent, 30), 4);
    EXPECT_GT (tarvo::test::pixelsLike (picture, rowArea (menu, 6).withX (28).withWidth (60), accent), 20);

    // Chips: right-aligned, chip 0 first; only the selected one in the accent colour.
    ASSERT_EQ (menu.chipAreas.size(), 1u);
    const auto& areas = menu.chipAreas.at (7);
    ASSERT_EQ (areas.size(), 3);
    EXPECT_LT (areas[0].getRight(), areas[1].getX());
    // The last chip ends 14 px inside the right edge.
    EXPECT_NEAR (areas[2].getRight(), (float) w - 14.0f, 0.01f);

    for (int i = 0; i < 3; ++i)
        EXPECT_EQ (tarvo::test::warmPixels (picture, areas[i].toNearestInt()) > 10, i == 1) << i;

    // No row is highlighted while the mouse is elsewhere.
    EXPECT_LT (tarvo::test::brightest (picture, rowArea (menu, 1).withX (6).withWidth (6)), 0.3f);
}

// Checks which releases run a row: a header, a separator, a disabled row and a row without an
// action never run, even when the header has an action.
TEST_F (MenuPopupTest, OnlyEnabledRowsWithAnActionAct)
{
    juce::Array<MenuPopup::Item> items;
    MenuPopup::Item header;
    header.label = "HEADER";
    header.header = true;
    header.action = [this] (int) { ran.add ("header"); };
    items.add (header);                     // 0
    items.add (recorded ("Plain"));         // 1
    items.add (separatorItem());            // 2
    auto disabled = recorded ("Disabled");
    disabled.enabled = false;
    items.add (disabled);                   // 3
    items.add (menuRow ("No action"));      // 4
    auto ticked = recorded ("Ticked");
    ticked.ticked = true;
    items.add (ticked);                     // 5

    struct Case
    {
        const char* where;
        std::function<juce::Point<float> (const MenuPopup&)> at;
        const char* expected; // empty: nothing runs and the menu stays
    };

    // Aims 10 px into a row at x 60, clear of the margins.
    const auto middle = [] (int row) { return [row] (const MenuPopup& m) { return juce::Point<float> (60.0f, top (m, row) + 10.0f); }; };
    // x = 3 misses and x = 4 hits, and a release exactly on a row's top still counts as that row.
    // Releases in the 6 px top margin or 3 px from the bottom hit nothing.
    const Case cases[] = {
        { "header", middle (0), "" },
        { "plain", middle (1), "Plain -1" },
        { "separator", [] (const MenuPopup& m) { return juce::Point<float> (60.0f, top (m, 2) + 4.0f); }, "" },
        { "disabled", middle (3), "" },
        { "no action", middle (4), "" },
        { "ticked", middle (5), "Ticked -1" },
        { "top margin", [] (const MenuPopup&) { return juce::Point<float> (60.0f, 5.0f); }, "" },
        { "bottom margin", [] (const MenuPopup& m) { return juce::Point<float> (60.0f, (float) m.getHeight() - 3.0f); }, "" },
        { "left margin", [] (const MenuPopup& m) { return juce::Point<float> (3.0f, top (m, 1) + 10.0f); }, "" },
        { "right margin", [] (const MenuPopup& m) { return juce::Point<float> ((float) m.getWidth() - 3.5f, top (m, 1) + 10.0f); }, "" },
        { "left edge", [] (const MenuPopup& m) { return juce::Point<float> (4.0f, top (m, 1)); }, "Plain -1" },
    };

    for (auto& c : cases)
    {
        ran.clear();
        auto& menu = show (items);
        release (menu, c.at (menu));
        const juce::String expected (c.expected);
        EXPECT_EQ (ran.joinIntoString ("|"), expected) << c.where;
        // The popup stays open exactly when nothing ran.
        EXPECT_EQ (overlay.popup != nullptr, expected.isEmpty()) << c.where;
    }
}

TEST_F (MenuPopupTest, ActsOnReleaseOverTheRowUnderTheMouse)
{
    auto& menu = show ({ recorded ("First"), recorded ("Second"), recorded ("Third") });

    // Pressing does nothing; releasing over another row runs that row.
    menu.mouseDown (OverlayFixture::mouseAt (menu, { 60.0f, top (menu, 0) + 10.0f }));
    EXPECT_TRUE (ran.isEmpty());
    ASSERT_EQ (overlay.popup.get(), &menu);
    // The action runs for the row under the release, not the row where the press happened.
    menu.mouseUp (OverlayFixture::mouseAt (menu, { 60.0f, top (menu, 2) + 10.0f }));
    EXPECT_EQ (ran, juce::StringArray ("Third -1"));
    EXPECT_EQ (overlay.popup, nullptr);

    // Pressed on a row and released outside the menu: nothing, and the menu stays.
    ran.clear();
    auto& again = show ({ recorded ("First"), recorded ("Second") });
    again.mouseDown (OverlayFixture::mouseAt (again, { 60.0f, top (again, 0) + 10.0f }));
    // Both releases fall outside the menu, one below it and one to its right.
    again.mouseUp (OverlayFixture::mouseAt (again, { 60.0f, (float) again.getHeight() + 20.0f }));
    again.mouseUp (OverlayFixture::mouseAt (again, { (float) again.getWidth() + 20.0f, top (again, 0) + 10.0f }));
    EXPECT_TRUE (ran.isEmpty());
    EXPECT_EQ (overlay.popup.get(), &again);
}

TEST_F (MenuPopupTest, ChipsAreHitUpTo4PxBesideTheirText)
{
    auto chips = recorded ("Filter");
    chips.chips = { "Off", "100 Hz", "250 Hz" };
    chips.selectedChip = 0;

    // Before the first paint no chip positions are known: nothing runs.
    {
        auto& menu = show ({ chips });
        // Aimed at where a chip would be, but chipAreas is still empty, so the release hits
        // nothing.
        release (menu, { (float) menu.getWidth() - 20.0f, top (menu, 0) + 10.0f });
        EXPECT_TRUE (ran.isEmpty());
        EXPECT_NE (overlay.popup, nullptr);
    }

    struct Case
    {
        const char* where;
        std::function<float (const juce::Array<juce::Rectangle<float>>&)> x;
        const char* expected;
    };

    // A chip is hit up to 4 px beyond its text: 4 px left of the first chip hits, 5 px misses. A
    // point within 4 px of two chips goes to the later one, as the mid-separator case shows.
    const Case cases[] = {
        { "middle of the first", [] (auto& a) { return a[0].getCentreX(); }, "Filter 0" },
        { "4 px left of the first", [] (auto& a) { return a[0].getX() - 4.0f; }, "Filter 0" },
        { "5 px left of the first", [] (auto& a) { return a[0].getX() - 5.0f; }, "" },
        { "4 px right of the last", [] (auto& a) { return a[2].getRight() + 4.0f; }, "Filter 2" },
        // Past the second's text, nearer it than the third's margin: where that lies follows the
        // width of the separator, which each system's text measures its own way.
        { "after the second, beyond the third's margin", [] (auto& a) { return (a[1].getRight() + a[2].getX() - 4.0f) / 2.0f; }, "Filter 1" },
        { "just before the third", [] (auto& a) { return a[2].getX() - 1.0f; }, "Filter 2" },
        { "mid-separator (within 4 px of both)", [] (auto& a) { return (a[0].getRight() + a[1].getX()) / 2.0f; }, "Filter 1" },
        { "on the label", [] (auto&) { return 30.0f; }, "" },
    };

    for (auto& c : cases)
    {
        ran.clear();
        auto& menu = show ({ chips });
        tarvo::test::paintAlone (menu);
        const auto& areas = menu.chipAreas.at (0);
        ASSERT_EQ (areas.size(), 3);
        // These layout checks make the boundary cases meaningful: the first gap is at most 8 px,
        // and the second is wider than one 4 px margin.
        ASSERT_LE (areas[1].getX() - areas[0].getRight(), 8.0f) << "the separator's middle is 4 px from both chips";
        ASSERT_GT (areas[2].getX() - areas[1].getRight(), 4.0f) << "the third chip's margin reaches over the second's text";

        release (menu, { c.x (areas), top (menu, 0) + 10.0f });
        const juce::String expected (c.expected);
        EXPECT_EQ (ran.joinIntoString ("|"), expected) << c.where;
        EXPECT_EQ (overlay.popup != nullptr, expected.isEmpty()) << c.where;
    }
}

// A keepOpen row runs without closing the menu or rebuilding its items, while a normal row still
// closes it.
TEST_F (MenuPopupTest, KeepOpenRowsRunAndStayWithTheirItems)
{
    int runs = 0;
    auto stay = menuRow ("Stay", [&runs] (int) { ++runs; });
    stay.keepOpen = true;
    auto& menu = show ({ stay, recorded ("Go") });

    release (menu, { 60.0f, top (menu, 0) + 10.0f });
    // A second release on the same row runs it again, because the popup and its items are
    // unchanged.
    release (menu, { 60.0f, top (menu, 0) + 10.0f });
    EXPECT_EQ (runs, 2);
    ASSERT_EQ (overlay.popup.get(), &menu);
    ASSERT_EQ (menu.items.size(), 2);
    EXPECT_EQ (menu.items[0].label, "Stay");
    EXPECT_EQ (menu.items[1].label, "Go");

    release (menu, { 60.0f, top (menu, 1) + 10.0f });
    EXPECT_EQ (ran, juce::StringArray ("Go -1"));
    EXPECT_EQ (overlay.popup, nullptr);
}

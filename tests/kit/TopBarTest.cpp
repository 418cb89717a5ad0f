/*
 * Exercises olvo::TopBar from outside: key layout at two widths, glyphs, tooltips, callbacks, and
 * hit testing of the preset label and badge. It also covers repaint counts, the timed COPIED
 * confirmation, painting at scales 1 and 2, background caching and artwork. The helpers build
 * synthetic mouse events, render a component into a software image at a given scale, and find ink
 * by how much greener it is than a background colour. BarFixture installs a RepaintRecorder as the
 * parent's cached image so tests can count repaint areas. The ToolKey tests paint single keys over
 * black and measure where their glyph sits and how bright it is.
 */
#include "kit/FontRegistry.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "kit/TopBar.h"

#include "support/RepaintRecorder.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
using KeyId = olvo::TopBar::KeyId;

// The const char* constructor of juce::String is meant for ASCII, so texts with multi-byte
// characters are read through CharPointer_UTF8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

const auto arrowAB = utf8 ("A \xe2\x86\x92 B");
const auto arrowBA = utf8 ("B \xe2\x86\x92 A");
// The integer area the label repaints, which presetLabelArea must equal and repaint counts are
// keyed on. Its span, 141 to 418, encloses the label's hit area, in which 141.9 and 417.8 count as
// inside but 141.8 and 417.9 do not.
const juce::Rectangle<int> labelRepaint { 141, 6, 277, 27 };

// Runs the message loop for the given time so posted messages and timers fire; key clicks need it
// because Button::triggerClick delivers the click asynchronously.
void pump (int milliseconds)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

// Builds an event on c with the main mouse source and the left or right button held. When dragged
// is true, the mouse-down point lies 12 px to the left and the event carries the dragged flag, so
// the bar sees a drag and not a click.
juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, bool rightButton = false,
                          bool dragged = false)
{
    const auto mods = rightButton ? juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier)
                                  : juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, now, dragged ? position - juce::Point<float> (12.0f, 0.0f) : position,
                             now, 1, dragged);
}

using tarvo::test::RepaintRecorder;

/** A visible bar in a visible parent that records repaints. */
struct BarFixture
{
    // Parent and bar are made visible so repaint requests travel up to the parent. The areas
    // logged during setup are cleared so each test counts from zero.
    BarFixture()
    {
        parent.setSize (1040, 40);
        parent.addAndMakeVisible (bar);
        parent.setVisible (true);
        bar.setBounds (0, 0, 1040, 40);
        // The parent takes ownership of the recorder here; resetting it to nullptr in the
        // destructor deletes it while the parent and bar still exist.
        parent.setCachedComponentImage (recorder);
        recorder->areas.clear();
    }

    ~BarFixture() { parent.setCachedComponentImage (nullptr); }

    int labelRepaints() const { return recorder->count (labelRepaint); }

    juce::Component parent;
    // Declared after parent, so it is built after it and destroyed before it.
    olvo::TopBar bar { "TARVO Quelm" };
    // Stays a raw pointer because the parent owns and deletes it once it is installed.
    RepaintRecorder* recorder = new RepaintRecorder();
};

// Paints c and its children into an image scaled by scale; at 2, the 1000 x 40 bar gives a 2000 x
// 80 image, which is also the pixel size the bar's cached background takes.
juce::Image render (juce::Component& c, float scale)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true, juce::SoftwareImageType());
    juce::Graphics g (image);
    // The transform makes the component paint at physical resolution, so hairlines and borders
    // land on whole physical rows at scale 2.
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

// Only red, green and blue are compared, each within tolerance; alpha is ignored.
void expectNear (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toString() << " vs " << expected.toString();
}

/** Rightmost column in [x0, x1) of rows y0..y1 whose pixel is at least `lift` greener than `base`. */
int rightmostInk (const juce::Image& image, int x0, int x1, int y0, int y1, juce::Colour base, int lift = 40)
{
    // Scans from the right so the first hit is the answer; rows y0 to y1 are inclusive, unlike the
    // half-open column range, and -1 means nothing qualified.
    for (int x = x1 - 1; x >= x0; --x)
        for (int y = y0; y <= y1; ++y)
            if (image.getPixelAt (x, y).getGreen() >= base.getGreen() + lift)
                return x;

    return -1;
}

// The label field's fill, ink darkened by half, and the background against which label and tag ink
// are measured.
const auto labelFill = palette::ink().darker (0.5f);
} // namespace

// A new bar is 1000 x 40. The left keys keep fixed places, while A, B, copy and menu follow the
// right edge: at 1040 each sits 40 px further right. Menu, for example, moves from 959 to 999, and
// its right edge stays 1000 - 988 = 12 px from the bar's edge at both widths.
TEST (TopBar, KeysSitAtTheirPlacesAndTheRightGroupKeepsItsDistanceFromTheRightEdge)
{
    olvo::TopBar bar ("TARVO Quelm");
    ASSERT_EQ (bar.getWidth(), 1000);
    ASSERT_EQ (bar.getHeight(), 40);

    struct Case { KeyId id; const char* name; juce::Rectangle<int> at1000, at1040; };
    const Case cases[] = {
        { KeyId::prev, "prev", { 114, 8, 22, 23 }, { 114, 8, 22, 23 } },
        { KeyId::next, "next", { 424, 8, 22, 23 }, { 424, 8, 22, 23 } },
        { KeyId::loadDefault, "default", { 452, 8, 24, 23 }, { 452, 8, 24, 23 } },
        { KeyId::save, "SAVE", { 482, 8, 40, 23 }, { 482, 8, 40, 23 } },
        { KeyId::saveAs, "SAVE AS", { 528, 8, 54, 23 }, { 528, 8, 54, 23 } },
        { KeyId::undo, "undo", { 588, 8, 28, 24 }, { 588, 8, 28, 24 } },
        { KeyId::redo, "redo", { 622, 8, 28, 24 }, { 622, 8, 28, 24 } },
        { KeyId::slotA, "A", { 839, 8, 24, 23 }, { 879, 8, 24, 23 } },
        { KeyId::slotB, "B", { 869, 8, 24, 23 }, { 909, 8, 24, 23 } },
        { KeyId::copy, "A > B", { 899, 8, 52, 23 }, { 939, 8, 52, 23 } },
        { KeyId::menu, "menu", { 959, 7, 29, 25 }, { 999, 7, 29, 25 } },
    };

    ASSERT_EQ (bar.getNumChildComponents(), 11);

    for (int i = 0; i < 11; ++i)
    {
        const auto& c = cases[i];
        SCOPED_TRACE (c.name);
        // Children are added in KeyId order, so an id's value is also its child index.
        EXPECT_EQ ((int) c.id, i);
        EXPECT_EQ (bar.getChildComponent (i), &bar.key (c.id));
        EXPECT_EQ (bar.key (c.id).getName(), c.name);
        EXPECT_TRUE (bar.key (c.id).isVisible());
        EXPECT_EQ (bar.key (c.id).getBounds(), c.at1000);
    }

    bar.setSize (1040, 40);

    for (const auto& c : cases)
        EXPECT_EQ (bar.key (c.id).getBounds(), c.at1040) << c.name;

    // Out-of-range indices give the menu key.
    EXPECT_EQ (&bar.key ((KeyId) 11), &bar.key (KeyId::menu));
    EXPECT_EQ (&bar.key ((KeyId) -1), &bar.key (KeyId::menu));
}

// Keys with a glyph still carry their name as button text, while keys without one show their text
// directly; every key has a pointing-hand cursor and none toggles on click.
TEST (TopBar, KeysShowTheirGlyphOrText)
{
    olvo::TopBar bar ("TARVO Quelm");

    struct Case { KeyId id; const char* glyph; float size; juce::String text; bool slotKey; };
    const Case cases[] = {
        { KeyId::prev, "\xe2\x80\xb9", 17.0f, "prev", false },
        { KeyId::next, "\xe2\x80\xba", 17.0f, "next", false },
        { KeyId::loadDefault, "\xe2\x9f\xb2", 14.0f, "default", false },
        { KeyId::save, nullptr, 15.0f, "SAVE", false },
        { KeyId::saveAs, nullptr, 15.0f, "SAVE AS", false },
        { KeyId::undo, "\xe2\x86\xb6", 15.0f, "undo", false },
        { KeyId::redo, "\xe2\x86\xb7", 15.0f, "redo", false },
        { KeyId::slotA, nullptr, 15.0f, "A", true },
        { KeyId::slotB, nullptr, 15.0f, "B", true },
        { KeyId::copy, nullptr, 15.0f, arrowAB, false },
        { KeyId::menu, "\xe2\x98\xb0", 15.0f, "menu", false },
    };

    for (const auto& c : cases)
    {
        auto& key = bar.key (c.id);
        SCOPED_TRACE (key.getName());
        // Checks first that both are null or both are set; EXPECT_STREQ then compares the
        // characters, not the pointers.
        EXPECT_EQ (key.glyph == nullptr, c.glyph == nullptr);

        if (c.glyph != nullptr)
        {
            EXPECT_STREQ (key.glyph, c.glyph);
        }

        EXPECT_EQ (key.glyphSize, c.size);
        EXPECT_EQ (key.getButtonText(), c.text);
        EXPECT_EQ (key.slotKey, c.slotKey);
        EXPECT_EQ (key.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::PointingHandCursor));
        EXPECT_FALSE (key.getClickingTogglesState());
    }

    // After construction slot A is selected.
    EXPECT_TRUE (bar.key (KeyId::slotA).getToggleState());
    EXPECT_FALSE (bar.key (KeyId::slotB).getToggleState());
}

TEST (TopBar, EveryKeyAndTheLabelAndBadgeHaveTheirTooltips)
{
    olvo::TopBar bar ("TARVO Quelm");
    const auto dot = utf8 (" \xc2\xb7 ");
    // Prev, next and the label all share this tooltip, built with the same dot separator as the
    // others.
    const juce::String presets = "PRESETS" + dot + "Click the name for the list; the arrows step through.";

    const std::pair<KeyId, juce::String> keys[] = {
        { KeyId::prev, presets },
        { KeyId::next, presets },
        { KeyId::loadDefault, "LOAD DEFAULT" + dot + "Back to the default preset." },
        { KeyId::save, "SAVE" + dot + "Save over your user preset, or as a new one." },
        { KeyId::saveAs, "SAVE AS" + dot + "Save the current settings as a new user preset." },
        { KeyId::undo, "UNDO" + dot + "Undo the last change (Ctrl/Cmd+Z)." },
        { KeyId::redo, "REDO" + dot + "Redo the last undone change (Ctrl/Cmd+Y)." },
        { KeyId::slotA, "A" + dot + "Settings slot A. Click to switch." },
        { KeyId::slotB, "B" + dot + "Settings slot B. Click to switch." },
        { KeyId::copy, "COPY" + dot + "Copy the current settings to the other slot." },
    };

    for (const auto& [id, text] : keys)
        EXPECT_EQ (bar.key (id).getTooltip(), text) << bar.key (id).getName();

    const auto menuTip = bar.key (KeyId::menu).getTooltip();
    // Only the prefix is pinned for the menu tip, plus a minimum length and that it stays on a
    // single line.
    EXPECT_TRUE (menuTip.startsWith ("MENU" + dot)) << menuTip;
    EXPECT_GT (menuTip.length(), 20);
    EXPECT_FALSE (menuTip.containsAnyOf ("\r\n"));

    bar.setBadge ("UPDATE 1.0.5");
    const auto badge = bar.badgeArea();
    const auto update = "UPDATE" + dot + "A newer version is available: what is new, and the download link.";

    // Probes the badge centre and its top-left corner, both inside the badge, and a point 1 px to
    // its left, which falls on the label. It also probes the label's edges: 141.9 and 417.8 count
    // as inside, while 141.8, 417.9 and y 32.5 count as outside.
    const std::pair<juce::Point<float>, juce::String> places[] = {
        { badge.getCentre(), update },
        { { badge.getX(), badge.getY() }, update },
        { { badge.getX() - 1.0f, badge.getCentreY() }, presets },
        { { 141.9f, 6.5f }, presets },
        { { 417.8f, 32.4f }, presets },
        { { 417.9f, 20.0f }, {} }, // right edge of the label is outside
        { { 200.0f, 32.5f }, {} },
        { { 141.8f, 20.0f }, {} },
        { { 60.0f, 20.0f }, {} },
        { { 700.0f, 20.0f }, {} },
    };

    for (const auto& [position, text] : places)
        EXPECT_EQ (bar.tooltipAt (position), text) << position.toString();

    // With the badge cleared, its area falls back to the label and shows the presets tip.
    bar.setBadge ({});
    EXPECT_EQ (bar.tooltipAt (badge.getCentre()), presets);
}

TEST (TopBar, KeyClicksCallTheirCallbacksAndNeverToggleAKey)
{
    olvo::TopBar bar ("TARVO Quelm");

    // Empty callbacks make the keys do nothing.
    for (int i = 0; i <= 10; ++i)
        bar.key ((KeyId) i).triggerClick();

    // Lets those asynchronous clicks run out before the recording callbacks are set, so none of
    // them lands in calls.
    pump (30);

    std::vector<juce::String> calls;
    // Each returned callback logs its name; calls is captured by reference and outlives every
    // click pumped in this test.
    const auto record = [&calls] (const char* name) { return [&calls, name] { calls.push_back (name); }; };
    bar.onPrev = record ("prev");
    bar.onNext = record ("next");
    bar.onLoadDefault = record ("loadDefault");
    bar.onSave = record ("save");
    bar.onSaveAs = record ("saveAs");
    bar.onUndo = record ("undo");
    bar.onRedo = record ("redo");
    bar.onCopySlot = record ("copy");
    bar.onMenu = record ("menu");
    bar.onPresetClick = record ("preset");
    bar.onBadgeClick = record ("badge");
    bar.onSlot = [&calls] (int slot) { calls.push_back ("slot" + juce::String (slot)); };

    const std::pair<KeyId, const char*> cases[] = {
        { KeyId::prev, "prev" },   { KeyId::next, "next" },   { KeyId::loadDefault, "loadDefault" },
        { KeyId::save, "save" },   { KeyId::saveAs, "saveAs" }, { KeyId::undo, "undo" },
        { KeyId::redo, "redo" },   { KeyId::slotA, "slot0" }, { KeyId::slotB, "slot1" },
        { KeyId::copy, "copy" },   { KeyId::menu, "menu" },
    };

    for (const auto& [id, expected] : cases)
    {
        calls.clear();
        // Each click must call exactly one callback, the expected one; slots report their index
        // through onSlot, 0 for A and 1 for B.
        bar.key (id).triggerClick();
        pump (30);
        ASSERT_EQ (calls.size(), 1u) << expected;
        EXPECT_EQ (calls.front(), expected);
    }

    // Clicking B lit nothing: only the owner selects a slot.
    EXPECT_TRUE (bar.key (KeyId::slotA).getToggleState());
    EXPECT_FALSE (bar.key (KeyId::slotB).getToggleState());

    // No key other than A ends up on, including the slot B that was just clicked.
    for (int i = 0; i <= 10; ++i)
    {
        if (i != (int) KeyId::slotA)
        {
            EXPECT_FALSE (bar.key ((KeyId) i).getToggleState()) << i;
        }
    }
}

TEST (TopBar, ReleaseOnTheBadgeOrLabelCallsOneCallbackAndRightClicksOrDragsNone)
{
    olvo::TopBar bar ("TARVO Quelm");
    // At 1040 the badge keeps its place right of the label, so the same badgeArea serves every
    // case.
    bar.setSize (1040, 40);
    bar.setBadge ("UPDATE 1.0.5");
    const auto badge = bar.badgeArea();
    int badgeClicks = 0, presetClicks = 0;
    bar.onBadgeClick = [&] { ++badgeClicks; };
    bar.onPresetClick = [&] { ++presetClicks; };

    struct Case { juce::Point<float> position; bool right, dragged; int badge, preset; };
    // A left release on the badge calls only onBadgeClick, and one on the label calls only
    // onPresetClick. Releases at 417.9 and 60 miss both, while a right button or a drag cancels
    // either.
    const Case cases[] = {
        { badge.getCentre(), false, false, 1, 0 },
        { { 200.0f, 20.0f }, false, false, 0, 1 },
        { { 141.9f, 6.5f }, false, false, 0, 1 },
        { { 417.9f, 20.0f }, false, false, 0, 0 },
        { { 60.0f, 20.0f }, false, false, 0, 0 },
        { { 200.0f, 20.0f }, true, false, 0, 0 },
        { badge.getCentre(), true, false, 0, 0 },
        { { 200.0f, 20.0f }, false, true, 0, 0 },
        { badge.getCentre(), false, true, 0, 0 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.position.toString() + (c.right ? " right" : "") + (c.dragged ? " dragged" : ""));
        badgeClicks = presetClicks = 0;
        // Only mouseUp is called, with no mouseDown before it, so the bar decides from this event
        // alone.
        bar.mouseUp (mouseAt (bar, c.position, c.right, c.dragged));
        EXPECT_EQ (badgeClicks, c.badge);
        EXPECT_EQ (presetClicks, c.preset);
    }

    // Without a badge its place belongs to the label; without callbacks nothing happens.
    bar.setBadge ({});
    // After setBadge with an empty text, the badge's old centre is label ground and calls
    // onPresetClick.
    bar.mouseUp (mouseAt (bar, badge.getCentre()));
    EXPECT_EQ (presetClicks, 1);
    EXPECT_EQ (badgeClicks, 0);

    // With no callback set, a release on the label must do nothing, and in particular must not
    // crash.
    bar.onPresetClick = nullptr;
    bar.mouseUp (mouseAt (bar, { 200.0f, 20.0f }));
}

TEST (TopBar, HoverOverTheLabelRepaintsItOnlyWhenItChanges)
{
    BarFixture f;
    auto& bar = f.bar;

    struct Step { juce::Point<float> position; bool exit; int repaints; bool hand; };
    // Only changes of hover state repaint. Entering the label repaints once and moving inside it
    // repaints nothing. Leaving at 417.9 repaints a second time, re-entering at 141.9 a third, and
    // mouseExit a fourth. A second mouseExit changes nothing, and the cursor is a hand only over
    // the label.
    const Step steps[] = {
        { { 60.0f, 20.0f }, false, 0, false },
        { { 200.0f, 20.0f }, false, 1, true },
        { { 300.0f, 12.0f }, false, 1, true },
        { { 417.8f, 32.4f }, false, 1, true },
        { { 417.9f, 20.0f }, false, 2, false },
        { { 500.0f, 20.0f }, false, 2, false },
        { { 141.9f, 6.5f }, false, 3, true },
        { { 200.0f, 20.0f }, true, 4, false }, // leaving the bar clears the hover
        { { 60.0f, 20.0f }, true, 4, false },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (s.position.toString());

        if (s.exit)
            bar.mouseExit (mouseAt (bar, s.position));
        else
            bar.mouseMove (mouseAt (bar, s.position));

        EXPECT_EQ (f.labelRepaints(), s.repaints);
        EXPECT_EQ (bar.getMouseCursor(), juce::MouseCursor (s.hand ? juce::MouseCursor::PointingHandCursor
                                                                    : juce::MouseCursor::NormalCursor));
    }

    EXPECT_EQ (f.recorder->areas.size(), 4u); // the hover repaints nothing else
}

TEST (TopBar, LabelAndBadgeSettersRepaintTheLabelOnlyOnChange)
{
    BarFixture f;
    auto& bar = f.bar;

    struct Step { const char* name; const char* tag; const char* badge; int repaints; };
    // Every step calls all four setters; the label repaints only when its name, tag or badge
    // actually changes, so repeating a step adds nothing.
    const Step steps[] = {
        { "Default", "FACTORY", "", 0 },      // what a new bar shows
        { "Glue Bus", "FACTORY", "", 1 },
        { "Glue Bus", "FACTORY", "", 1 },
        { "Glue Bus", "USER", "", 2 },
        { "Glue Bus", "USER", "UPDATE 1.0.5", 3 },
        { "Glue Bus", "USER", "UPDATE 1.0.5", 3 },
        { "Glue Bus *", "USER", "", 5 },      // name and badge each repaint once
        { "Glue Bus *", "", "", 6 },
    };

    for (const auto& s : steps)
    {
        SCOPED_TRACE (juce::String (s.name) + "/" + s.tag + "/" + s.badge);
        bar.setPresetLabel (s.name, s.tag);
        bar.setBadge (s.badge);
        // The slot and undo setters get the same values every step, so they must never repaint.
        bar.setAbSlot (0, arrowAB);
        bar.setUndoRedo (true, true);
        EXPECT_EQ (f.labelRepaints(), s.repaints);
    }

    EXPECT_EQ (bar.getBadge(), "");
    EXPECT_EQ (f.recorder->areas.size(), 6u); // unchanged slots and keys repaint nothing
    // The repaint counts above were keyed on exactly the area presetLabelArea reports.
    EXPECT_EQ (bar.presetLabelArea(), labelRepaint);
}

TEST (TopBar, SlotKeysFollowTheOwnerAndCopiedStaysUntilItsTimeIsUp)
{
    olvo::TopBar bar ("TARVO Quelm");
    auto& copy = bar.key (KeyId::copy);
    auto& slotA = bar.key (KeyId::slotA);
    auto& slotB = bar.key (KeyId::slotB);
    int slotCallbacks = 0;
    bar.onSlot = [&] (int) { ++slotCallbacks; };

    // setAbSlot lights the chosen slot key, turns the other off and sets the copy key's text, all
    // at once.
    bar.setAbSlot (1, arrowBA);
    EXPECT_FALSE (slotA.getToggleState());
    EXPECT_TRUE (slotB.getToggleState());
    EXPECT_EQ (copy.getButtonText(), arrowBA);

    bar.setAbSlot (0, arrowAB);
    const auto start = juce::Time::getMillisecondCounter();
    // Sets COPIED on the copy key; the checks below show it lasts at least about 850 ms from here.
    bar.showCopied();
    EXPECT_EQ (copy.getButtonText(), "COPIED");

    // A switch while the confirmation shows lights B at once but leaves the text for later.
    bar.setAbSlot (1, arrowBA);
    EXPECT_TRUE (slotB.getToggleState());
    EXPECT_EQ (copy.getButtonText(), "COPIED");

    pump (600);

    if (juce::Time::getMillisecondCounter() - start < 800) // a loaded machine may have overslept
    {
        EXPECT_EQ (copy.getButtonText(), "COPIED");
    }

    // Waits until the text reverts, bounded by waitLimitMs so a timer that never fires fails the
    // test instead of hanging it.
    while (copy.getButtonText() == "COPIED"
           && juce::Time::getMillisecondCounter() - start < (juce::uint32) tarvo::test::waitLimitMs)
        pump (10);

    EXPECT_GE (juce::Time::getMillisecondCounter() - start, 850u); // JUCE's timers may run a few ms early
    // The restored text is the one from the latest setAbSlot, not the text that was showing when
    // COPIED began.
    EXPECT_EQ (copy.getButtonText(), arrowBA);
    EXPECT_EQ (slotCallbacks, 0); // setAbSlot notifies nobody

    bar.setAbSlot (0, arrowAB);
    EXPECT_EQ (copy.getButtonText(), arrowAB);
}

TEST (TopBar, DestroyingTheBarWhileCopiedShowsIsHarmless)
{
    auto bar = std::make_unique<olvo::TopBar> ("TARVO Quelm");
    bar->showCopied();
    pump (100);
    // The bar is destroyed while its confirmation timer is still pending.
    bar.reset();
    pump (1000); // the timer fires and finds the bar gone
    SUCCEED();
}

TEST (TopBar, BadgeTakesItsTextWidthFromTheRightOfTheLabelAndTheTagMovesLeftOfIt)
{
    olvo::TopBar bar ("TARVO Quelm");
    bar.setSize (1040, 40);
    // A bar with no badge reports an empty, default rectangle.
    EXPECT_TRUE (bar.badgeArea().isEmpty());
    EXPECT_EQ (bar.badgeArea(), juce::Rectangle<float>());

    // Tag only: its ink ends at 407.9.
    auto plain = render (bar, 1.0f);
    // The tag's ink is found in rows 12 to 27, left of the label's right edge at about 414.
    const auto tagEnd = rightmostInk (plain, 300, 414, 12, 27, labelFill);
    EXPECT_GE (tagEnd, 405);
    EXPECT_LE (tagEnd, 407);

    const auto badgeFont = olvo::uiFont (olvo::FontFace::condensedBold, 10.0f, 0.12f);

    for (auto* text : { "UPDATE 1.0.5", "NEW", "UPDATE 12.10.105" })
    {
        SCOPED_TRACE (text);
        bar.setBadge (text);
        // Badge width is its text width in condensed bold 10 px plus 16 px of padding; with its
        // right edge fixed at 412.9, its left edge is 412.9 - bw for any text.
        const auto bw = olvo::textWidth (badgeFont, text) + 16.0f;
        const auto badge = bar.badgeArea();
        EXPECT_NEAR (badge.getRight(), 412.9f, 1.0e-4f);
        EXPECT_NEAR (badge.getWidth(), bw, 1.0e-4f);
        // Vertically the badge is fixed at rows 11.5 to 27.5, whatever its text.
        EXPECT_EQ (badge.getY(), 11.5f);
        EXPECT_EQ (badge.getHeight(), 16.0f);

        // The badge's fill is accent at 0.16 over the label; the tag now ends 8 px left of it.
        auto image = render (bar, 1.0f);
        // Sampled 3 px inside the badge's left edge; alpha 41 is 0.16 x 255 = 40.8 rounded.
        expectNear (image.getPixelAt (juce::roundToInt (badge.getX()) + 3, 19),
                    labelFill.overlaidWith (palette::accent().withAlpha ((juce::uint8) 41)), 2);

        // The tag's right edge moves to 8 px left of the badge; its ink may end up to 3 px short
        // of that edge.
        const auto tagRight = badge.getX() - 8.0f;
        const auto end = rightmostInk (image, 300, (int) badge.getX() - 1, 12, 27, labelFill);
        EXPECT_GE ((float) end, tagRight - 3.0f);
        EXPECT_LE ((float) end, tagRight);
    }
}

TEST (TopBar, LongPresetNamesEndBeforeTheTagAndAnEmptyTagGivesTheNameItsRoom)
{
    olvo::TopBar bar ("TARVO Quelm");
    bar.setBadge ("UPDATE 1.0.5");
    const auto tagFont = olvo::uiFont (olvo::FontFace::condensedSemiBold, 10.0f, 0.12f);
    const auto badgeX = bar.badgeArea().getX();
    const juce::String longName = "Wide Open Parallel Drum Bus With Extra Glue And Air On Top";

    bar.setPresetLabel (longName, "FACTORY");
    auto image = render (bar, 1.0f);
    // The name's room ends at the badge's x, minus the 8 px gap, minus the tag box (tag text width
    // plus 8), minus 4 more px.
    const auto nameRight = badgeX - 8.0f - (olvo::textWidth (tagFont, "FACTORY") + 8.0f) - 4.0f;
    // A lift of 80 counts only strong ink, so only clearly drawn name pixels are taken as the
    // name's end.
    const auto nameEnd = rightmostInk (image, 150, (int) nameRight + 6, 12, 27, labelFill, 80);
    EXPECT_LE ((float) nameEnd, nameRight);
    EXPECT_GE ((float) nameEnd, nameRight - 8.0f); // cut at its room, not earlier

    bar.setBadge ({});
    // With neither badge nor tag, the long name can spread into the room both used before; 404
    // bounds it from above.
    bar.setPresetLabel (longName, {});
    image = render (bar, 1.0f);
    const auto end = rightmostInk (image, 150, 414, 12, 27, labelFill, 40);
    EXPECT_LE (end, 404); // 154.9 + (407.9 - 158.9)
   #if JUCE_WINDOWS
    EXPECT_GE (end, 390); // GDI's glyph advances leave the cut name a few pixels shorter
   #else
    EXPECT_GE (end, 396);
   #endif
}

TEST (TopBar, PaintsTheBarAtScaleOneAndTwo)
{
    for (auto scale : { 1.0f, 2.0f })
    {
        SCOPED_TRACE (scale);
        olvo::TopBar bar ("TARVO Quelm");
        bar.setSize (1000, 40);
        const auto image = render (bar, scale);
        // Takes logical coordinates, scales them and rounds them to the physical pixel grid, so
        // the same checks serve both scales.
        const auto at = [&] (float x, float y)
        { return image.getPixelAt (juce::roundToInt (x * scale), juce::roundToInt (y * scale)); };

        // Bottom line: ink darkened, untouched by the sheen.
        expectNear (at (500, 39), palette::ink().darker (0.6f));

        // Label field: ink darkened by half, away from text and edges; its border in edge.
        expectNear (at (300, 22), labelFill);
        // Row 32 is the label's bottom border, clearly brighter than the fill at either scale.
        EXPECT_GT (at (300, 32).getGreen(), labelFill.getGreen() + 20);

        if (scale == 2.0f)
            expectNear (at (300, 32), palette::edge(), 2); // the 1 px border covers whole physical rows

        // Near the top: the gradient starts at barTop; the sheen is neutral near 0.6 of the width,
        // darker at the left and brighter in the band at 0.9.
        const auto neutral = at (600, 1);
        expectNear (neutral, palette::barTop(), 3);
        EXPECT_LE (at (20, 1).getGreen(), neutral.getGreen());
        EXPECT_GT (at (905, 1).getGreen(), neutral.getGreen() + 20);
        EXPECT_GT (at (730, 1).getGreen(), neutral.getGreen() + 10);

        // The fallback mark and the title text stand out bright on the left.
        EXPECT_GT (rightmostInk (image, 0, (int) (40 * scale), (int) (9 * scale), (int) (30 * scale), neutral, 120), 0);
        // The title's ink must reach past x 70 in logical units, not merely exist somewhere in its
        // area.
        EXPECT_GT (rightmostInk (image, (int) (44 * scale), (int) (110 * scale), (int) (8 * scale), (int) (31 * scale),
                                 neutral, 120),
                   (int) (70 * scale));

        // The A key is lit.
        expectNear (at (839 + 3, 8 + 11), palette::brightText());
    }
}

TEST (TopBar, HoveredLabelTakesTheLitEdge)
{
    olvo::TopBar bar ("TARVO Quelm");
    // Row 64 at scale 2 is logical row 32, the label's bottom border; hovering over the label
    // switches it from edge to edgeLit.
    expectNear (render (bar, 2.0f).getPixelAt (600, 64), palette::edge(), 2);
    bar.mouseMove (mouseAt (bar, { 300.0f, 20.0f }));
    expectNear (render (bar, 2.0f).getPixelAt (600, 64), palette::edgeLit(), 2);
}

TEST (TopBar, BackgroundIsRebuiltOnlyWhenWidthOrPixelScaleChanges)
{
    olvo::TopBar bar ("TARVO Quelm");
    // No background is built until the first paint.
    EXPECT_TRUE (bar.getCachedBackground().isNull());

    // Compares the pixel buffer's address, so the test can tell reuse of the same cached image
    // from a rebuild.
    const auto cache = [&bar] { return bar.getCachedBackground().getPixelData(); };

    render (bar, 1.0f);
    const auto first = cache();
    ASSERT_NE (first, nullptr);
    EXPECT_EQ (bar.getCachedBackground().getBounds(), juce::Rectangle<int> (0, 0, 1000, 40));

    bar.setPresetLabel ("Glue Bus", "USER");
    bar.setBadge ("UPDATE 1.0.5");
    render (bar, 1.0f);
    // Label and badge changes leave the background alone; only width or pixel scale rebuild it.
    EXPECT_EQ (cache(), first);

    render (bar, 2.0f);
    const auto second = cache();
    EXPECT_NE (second, first);
    EXPECT_EQ (bar.getCachedBackground().getBounds(), juce::Rectangle<int> (0, 0, 2000, 80));
    render (bar, 2.0f);
    EXPECT_EQ (cache(), second);

    bar.setSize (1040, 40);
    render (bar, 2.0f);
    EXPECT_NE (cache(), second);
    EXPECT_EQ (bar.getCachedBackground().getBounds(), juce::Rectangle<int> (0, 0, 2080, 80));
}

TEST (TopBar, ArtworkReplacesTheFallbackMarkAndTheTitle)
{
    olvo::TopBar bar ("TARVO Quelm");
    const auto plain = render (bar, 1.0f);

    // Makes a 10 x 10 filled square drawable, which the bar scales into its place.
    auto square = [] (juce::Colour colour)
    {
        auto d = std::make_unique<juce::DrawablePath>();
        juce::Path p;
        p.addRectangle (0.0f, 0.0f, 10.0f, 10.0f);
        d->setPath (p);
        d->setFill (colour);
        return d;
    };

    bar.setArtwork (square (juce::Colours::red), square (juce::Colours::blue));
    const auto image = render (bar, 1.0f);

    // The mark fills its 24 x 24 square; the square wordmark sits at the left of its area.
    EXPECT_EQ (image.getPixelAt (24, 19), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (13, 9), juce::Colours::red);
    EXPECT_EQ (image.getPixelAt (52, 19), juce::Colours::blue);
    EXPECT_NE (image.getPixelAt (80, 19), juce::Colours::blue);
    EXPECT_NE (plain.getPixelAt (52, 19), image.getPixelAt (52, 19));

    // Clearing both restores the fallback exactly, pixel for pixel.
    bar.setArtwork (nullptr, nullptr);
    EXPECT_EQ (render (bar, 1.0f).getPixelAt (52, 19), plain.getPixelAt (52, 19));
}

//==============================================================================
namespace
{
// Measurements of one key painted over black.
struct KeyPicture
{
    juce::Image image;
    int top = -1;       // first row with ink
    int brightest = 0;  // strongest green lift over the background
};

// Sets enabled and button state before painting, so each call measures the state it was asked for.
// Columns within 4 px of either side are skipped, and top also ignores the outer two rows at top
// and bottom, so the outline isn't mistaken for glyph ink.
KeyPicture paintKey (olvo::parts::ToolKey& key, juce::Button::ButtonState state, bool enabled = true)
{
    key.setEnabled (enabled);
    key.setState (state);
    KeyPicture picture;
    picture.image = juce::Image (juce::Image::ARGB, key.getWidth(), key.getHeight(), true, juce::SoftwareImageType());
    {
        juce::Graphics g (picture.image);
        g.fillAll (juce::Colours::black);
        key.paintEntireComponent (g, false);
    }

    for (int y = 0; y < key.getHeight(); ++y)
        for (int x = 4; x < key.getWidth() - 4; ++x)
        {
            const auto green = picture.image.getPixelAt (x, y).getGreen();
            picture.brightest = juce::jmax (picture.brightest, (int) green);

            // Green above 60 marks glyph ink; the first such row is the glyph's top.
            if (picture.top < 0 && green > 60 && y > 1 && y < key.getHeight() - 2)
                picture.top = y;
        }

    return picture;
}
} // namespace

TEST (ToolKey, EveryGlyphOfTheBarDrawsVisibly)
{
    for (auto* glyph : { "\xe2\x80\xb9", "\xe2\x80\xba", "\xe2\x9f\xb2", "\xe2\x86\xb6", "\xe2\x86\xb7", "\xe2\x98\xb0" })
    {
        SCOPED_TRACE (utf8 (glyph));
        // The glyph font must resolve to a face that really holds this glyph: either the named
        // platform symbol face or the kit's own symbol face.
        const auto font = olvo::parts::toolGlyphFont (utf8 (glyph), 15.0f);
        auto face = font.getTypefacePtr();
        EXPECT_TRUE (face->getName() == "Segoe UI Symbol" || face == olvo::symbolTypeface()) << face->getName();
        EXPECT_TRUE (olvo::hasGlyph (*face, utf8 (glyph)[0]));
        EXPECT_EQ (font.getHeight(), 15.0f);
        EXPECT_LT (font.getAscent(), 14.0f); // real metrics, not a stand-in face's

        olvo::parts::ToolKey key ("k", false);
        key.setSize (28, 24);
        key.glyph = glyph;
        const auto picture = paintKey (key, juce::Button::buttonNormal);
        // The glyph must be drawn brightly, not as a faint mark.
        EXPECT_GT (picture.brightest, 180);

        // The glyph sits about the middle of the key.
        int bottom = -1;

        // Finds the last inked row over the whole key, edges included.
        for (int y = 0; y < 24; ++y)
            for (int x = 0; x < 28; ++x)
                if (picture.image.getPixelAt (x, y).getGreen() > 60)
                    bottom = y;

        EXPECT_GT (picture.top, 2);
        // The middle of the inked rows must lie within 3 rows of 12, the centre of the 24 px key.
        EXPECT_NEAR ((float) (picture.top + bottom) / 2.0f, 12.0f, 3.0f);
    }
}

TEST (ToolKey, DisabledInkFadesToAThirdAndDoesNotDrop)
{
    olvo::parts::ToolKey key ("undo", false);
    key.setSize (28, 24);
    key.glyph = "\xe2\x86\xb6";

    const auto normal = paintKey (key, juce::Button::buttonNormal);
    const auto pressed = paintKey (key, juce::Button::buttonDown);
    const auto disabled = paintKey (key, juce::Button::buttonNormal, false);
    const auto disabledPressed = paintKey (key, juce::Button::buttonDown, false);
    const auto disabledHover = paintKey (key, juce::Button::buttonOver, false);

    // The normal key must show some ink, or the comparisons below would compare nothing.
    ASSERT_GT (normal.top, 0);
    // Pressing an enabled key moves its glyph down one row; a disabled key doesn't move when
    // pressed.
    EXPECT_EQ (pressed.top, normal.top + 1);
    EXPECT_EQ (disabledPressed.top, disabled.top);
    // Disabled brightness is about 0.35 of the normal brightness, anywhere from 0.32 to 0.38.
    EXPECT_NEAR ((float) disabled.brightest / (float) normal.brightest, 0.35f, 0.03f);

    // A disabled key shows no hover outline.
    EXPECT_EQ (disabledHover.image.getPixelAt (14, 0), juce::Colours::black);
}

TEST (ToolKey, SlotKeyFillsWhileOnAndTextKeysOutlineOnHover)
{
    olvo::parts::ToolKey key ("A", true);
    key.setSize (24, 23);
    EXPECT_EQ (key.getButtonText(), "A");
    EXPECT_EQ (key.getName(), "A");

    // Off, the slot key leaves its inside black; on hover it gains an edgeLit outline on its top
    // row, while its inside stays black.
    const auto off = paintKey (key, juce::Button::buttonNormal);
    const auto hover = paintKey (key, juce::Button::buttonOver);
    expectNear (off.image.getPixelAt (3, 11), juce::Colours::black, 0);
    expectNear (hover.image.getPixelAt (12, 0), palette::edgeLit(), 2);
    expectNear (hover.image.getPixelAt (3, 11), juce::Colours::black, 0);
    EXPECT_GT (off.brightest, 180); // keyGlyph text on black

    // Set without notification, so only the painting changes.
    key.setToggleState (true, juce::dontSendNotification);
    const auto on = paintKey (key, juce::Button::buttonNormal);
    const auto onHover = paintKey (key, juce::Button::buttonOver);
    expectNear (on.image.getPixelAt (3, 11), palette::brightText());
    expectNear (onHover.image.getPixelAt (12, 0), palette::brightText()); // the fill, no outline
    expectNear (onHover.image.getPixelAt (3, 11), palette::brightText());

    // Its letter is drawn in ink on the fill.
    auto darkest = 255;

    for (int x = 6; x < 18; ++x)
        for (int y = 5; y < 18; ++y)
            darkest = juce::jmin (darkest, (int) on.image.getPixelAt (x, y).getGreen());

    // Inside the lit fill, the letter's darkest green must come within 30 of ink's.
    EXPECT_LT (darkest, palette::ink().getGreen() + 30);

    // A key that is no slot key never fills, whatever its toggle state.
    olvo::parts::ToolKey plain ("SAVE", false);
    // Toggled on, a key created without the slot flag still leaves its inside black.
    plain.setSize (40, 23);
    plain.setToggleState (true, juce::dontSendNotification);
    expectNear (paintKey (plain, juce::Button::buttonNormal).image.getPixelAt (3, 11), juce::Colours::black, 0);
}

/*
 * Drives the real editor's overlay through menu, save-as and notice pop-ups and checks them by
 * pixels, by geometry and by keyboard handling. Each test builds a processor and its editor over
 * scoped test folders, opens pop-ups through the overlay one after another, and reads the current
 * one back from the overlay's popup member with a dynamic cast. Snapshots of the whole editor are
 * compared with a plain snapshot taken before any pop-up opens, and they are written next to the
 * test build so they can be looked at. The keyboard test needs a focused desktop window, so it
 * skips itself when no X display is set.
 */
#include "PopupTestSupport.h"

#include "core/SettingsTestSupport.h"
#include "editor/Editor.h"
#include "editor/NoticePopup.h"
#include "editor/SaveAsPopup.h"
#include "kit/Palette.h"

#include <gtest/gtest.h>

#include <cstdlib>

using tarvo::test::menuRow;
using tarvo::test::pumpUntil;
using tarvo::test::waitLimitMs;
using tarvo::ui::MenuPopup;
using tarvo::ui::NoticePopup;
using tarvo::ui::SaveAsPopup;

namespace
{
/** The pop-ups over the real plug-in window. */
struct PopupWindowTest : public ::testing::Test
{
    // Runs the message loop for a fixed time instead of until a condition holds; used where queued
    // key handling only needs a moment to settle.
    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    // Renders the whole editor at scale 1 with its children, so the picture shows whichever pop-up
    // the overlay currently holds.
    juce::Image snapshot() { return editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f); }

    tarvo::ui::Overlay& overlay() { return editor.getOverlay(); }

    juce::String releaseNotes() const
    {
        // A heading followed by 24 long bullet lines, enough to overflow the notice; the scale
        // test expects this text to scroll.
        juce::String text ("TARVO Quelm 1.1.0 is available (released 2025-03-14).\n\n");

        for (int i = 1; i <= 24; ++i)
            text << "- Fix " << i << ": the side-chain filter keeps its frequency when the host reloads the project.\n";

        return text;
    }

    // Members are built in declaration order and destroyed in reverse, so the scoped folders exist
    // before the processor and editor are built and remain until both are gone.
    tarvo::test::ScopedTestFolders folders;
    TarvoProcessor processor;
    TarvoEditor editor { processor };
};

bool hasDisplay()
{
    // Checks only that DISPLAY is set; a missing window manager is caught later by the focus wait
    // instead.
    return std::getenv ("DISPLAY") != nullptr;
}
} // namespace

TEST_F (PopupWindowTest, EachPopupOverThePanelAsAPicture)
{
    // Taken before any pop-up opens; the glass check below counts sampled pixels that differ from
    // this picture.
    const auto plain = snapshot();

    juce::Array<MenuPopup::Item> items;
    MenuPopup::Item header;
    header.label = "SIDE-CHAIN";
    header.header = true;
    items.add (header);
    auto ticked = menuRow ("High-pass filter", [] (int) {});
    ticked.ticked = true;
    items.add (ticked);
    auto chips = menuRow ("Frequency", [] (int) {});
    chips.chips = { "60", "90", "150" };
    chips.selectedChip = 1;
    items.add (chips);
    MenuPopup::Item separator;
    separator.separator = true;
    items.add (separator);
    auto detail = menuRow ("Undo", [] (int) {});
    detail.detail = "Ctrl Z";
    items.add (detail);
    auto dot = menuRow ("Current step", [] (int) {});
    dot.dot = true;
    items.add (dot);
    auto muted = menuRow ("Undone step", [] (int) {});
    muted.muted = true;
    items.add (muted);
    auto disabled = menuRow ("Nothing to redo");
    disabled.enabled = false;
    items.add (disabled);

    // Anchors the menu at a 1×1 rectangle at (400, 150) with width 240; the glass check samples
    // from (404, 160), just beside that anchor.
    overlay().showMenuPopup (std::move (items), { 400, 150, 1, 1 }, false, 240);
    const auto menu = snapshot();
    tarvo::test::keepPicture (menu, "popup-menu.png");

    overlay().showSaveAs();
    const auto saveAs = snapshot();
    tarvo::test::keepPicture (saveAs, "popup-save-as.png");

    // A save that fails: a plain file where the category folder should be.
    ASSERT_TRUE (folders.presetFolder().createDirectory());
    // A plain file named after the proposed category blocks the folder the save needs, so save()
    // fails and fills reason, and the third picture shows that text.
    ASSERT_TRUE (folders.presetFolder().getChildFile ("Mix Bus").replaceWithText ("in the way"));
    auto* dialog = dynamic_cast<SaveAsPopup*> (overlay().popup.get());
    ASSERT_NE (dialog, nullptr);
    dialog->save();
    ASSERT_TRUE (dialog->reason.isNotEmpty());
    tarvo::test::keepPicture (snapshot(), "popup-save-as-failed.png");

    // A long notice with a download link, so it gets both buttons and scrolling text.
    overlay().showNotice ("Update available", releaseNotes(), "https://olvodsp.com/download/tarvo-quelm-1.1.0.exe");
    const auto notice = snapshot();
    tarvo::test::keepPicture (notice, "popup-notice-long.png");

    overlay().showNotice ("Updates", "You are up to date.", {});
    tarvo::test::keepPicture (snapshot(), "popup-notice-short.png");

    // Frosted glass: darker and smoother than the panel, but not a flat fill; light text on it.
    for (auto [picture, area] : { std::make_pair (menu, juce::Rectangle<int> (404, 160, 200, 140)),
                                  std::make_pair (saveAs, juce::Rectangle<int> (300, 60, 400, 270)),
                                  std::make_pair (notice, juce::Rectangle<int> (320, 80, 400, 250)) })
    {
        // At least one pixel brighter than 0.85 shows that light text is drawn over the glass.
        EXPECT_GT (tarvo::test::brightest (picture, area), 0.85f) << area.toString(); // text
        int changed = 0;

        for (int y = area.getY(); y < area.getBottom(); y += 7)
            for (int x = area.getX(); x < area.getRight(); x += 7)
                changed += picture.getPixelAt (x, y) != plain.getPixelAt (x, y) ? 1 : 0;

        // Every 7th pixel is sampled in both directions; for the menu's 200×140 area the bound is
        // (200/7)·(140/7)·9/10 = 28·20·9/10 = 504. More changed samples than that means the pop-up
        // covers the area instead of leaving the panel showing through.
        EXPECT_GT (changed, (area.getWidth() / 7) * (area.getHeight() / 7) * 9 / 10) << area.toString();
    }
}

TEST_F (PopupWindowTest, ALongNoticeKeepsItsButtonsInsideTheWindowAtEveryScale)
{
    for (auto scale : { 0.75f, 1.0f, 2.0f })
    {
        // The scale is set before the notice opens, so the notice is laid out for that scale.
        editor.setScale (scale);
        overlay().showNotice ("Update available", releaseNotes(), "https://olvodsp.com/download/tarvo-quelm-1.1.0.exe");
        auto* notice = dynamic_cast<NoticePopup*> (overlay().popup.get());
        ASSERT_NE (notice, nullptr);
        // The long text has to scroll rather than push the buttons down.
        EXPECT_TRUE (notice->textScrolls());

        for (auto area : { notice->rightButtonArea(), notice->leftButtonArea() })
        {
            // Maps the button from notice coordinates into editor coordinates, so containment is
            // tested against the window at the current scale.
            const auto inWindow = editor.getLocalArea (notice, area);
            EXPECT_TRUE (editor.getLocalBounds().toFloat().contains (inWindow)) << scale << " " << inWindow.toString();
        }

        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        // The scale goes into the file name as a percentage, so 0.75 gives
        // popup-notice-long-75.png.
        tarvo::test::keepPicture (picture, "popup-notice-long-" + juce::String (juce::roundToInt (scale * 100)) + ".png");

        // The "Download" button is drawn where it is hit.
        const auto download = editor.getLocalArea (notice, notice->rightButtonArea()).toNearestInt().reduced (3);
        // The area is shrunk by 3 px to leave out edge pixels; more than half of what remains must
        // match the accent within 8 per channel.
        EXPECT_GT (tarvo::test::pixelsLike (picture, download, palette::accent(), 8),
                   download.getWidth() * download.getHeight() / 2) << scale;
    }
}

TEST_F (PopupWindowTest, TheNameFieldKeepsTheKeysAndTypingReplacesTheProposal)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    editor.setTopLeftPosition (40, 40);
    // A real desktop window gives the editor a peer, which receives key presses and focus the way
    // a host window would.
    editor.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    editor.setVisible (true);
    editor.toFront (true);
    auto* peer = editor.getPeer();
    ASSERT_NE (peer, nullptr);

    // The window manager grants focus asynchronously, so the loop is pumped until focus arrives or
    // waitLimitMs runs out.
    ASSERT_TRUE (pumpUntil ([peer] { return peer->isFocused(); }, waitLimitMs))
        << "the window manager gave the window no focus";

    overlay().showSaveAs();
    auto* dialog = dynamic_cast<SaveAsPopup*> (overlay().popup.get());
    ASSERT_NE (dialog, nullptr);
    auto& name = dialog->nameEditor;
    EXPECT_TRUE (pumpUntil ([&name]
    {
        // Focus and select-all also arrive after the dialog opens, so the test waits until the
        // name field holds focus with its whole proposed text selected.
        return name.hasKeyboardFocus (false) && name.getHighlightedRegion() == juce::Range<int> (0, name.getTotalNumChars());
    }, waitLimitMs)) << "focused: " << name.hasKeyboardFocus (false) << ", selected: '" << name.getHighlightedText() << "'";

    // Keys as the window gets them: typing replaces the proposed name.
    for (auto c : juce::String ("Glue"))
        peer->handleKeyPress (juce::KeyPress ((int) c, {}, c));

    // Typing over the full selection leaves only the typed word.
    pump (50);
    EXPECT_EQ (dialog->nameEditor.getText(), "Glue");

    // Escape from another field reaches the overlay and closes the dialog.
    dialog->tagsEditor.grabKeyboardFocus();
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    pump (50);
    // A closed dialog leaves the overlay's popup empty.
    EXPECT_EQ (overlay().popup, nullptr);

    // A menu has no field: its keys go to the overlay, where Escape closes it.
    overlay().showMenuPopup ({ menuRow ("Row", [] (int) {}) }, { 100, 100, 1, 1 }, false, 200);
    // With no text field to take focus, the overlay itself is expected to hold it.
    EXPECT_TRUE (pumpUntil ([this] { return overlay().hasKeyboardFocus (false); }, waitLimitMs));
    // The window's own component getting the keys back (the window activated again) hands
    // them on to the menu.
    editor.grabKeyboardFocus();
    // Checked right after the grab with no pump, so the overlay must have the focus back before
    // the message loop runs again.
    EXPECT_TRUE (overlay().hasKeyboardFocus (false));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    // No pump here either: the menu must close inside handleKeyPress itself.
    EXPECT_EQ (overlay().popup, nullptr);

    // So does a notice.
    overlay().showNotice ("Updates", "You are up to date.", {});
    EXPECT_TRUE (pumpUntil ([this] { return overlay().hasKeyboardFocus (false); }, waitLimitMs));
    peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
    EXPECT_EQ (overlay().popup, nullptr);

    // Takes the editor off the desktop before the fixture destroys it.
    editor.removeFromDesktop();
}

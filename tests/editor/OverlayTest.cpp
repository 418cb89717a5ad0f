/*
 * Tests the overlay that sits above the top bar and panel: one pop-up, value field or help layer
 * at a time, which clicks and keys it takes, the hint delay, menu placement, saving presets,
 * update links and opening the user manual. Most tests run on OverlayFixture's window and its
 * hand-stepped clock, and showing names what is on screen so that table rows can compare states as
 * strings. The OverlayManual tests use no fixture: they fill a ManualLaunch with candidate files
 * and opener callbacks, or check that its defaults are the platform launchers and two standard
 * manual paths.
 */
#include "OverlayFixture.h"

#include "editor/NoticePopup.h"
#include "editor/SaveAsPopup.h"
#include "platform/UserFolders.h"
#include "support/FakeOpener.h"
#include "support/ProcessorHarness.h"

#include <functional>

using tarvo::test::OverlayFixture;
using tarvo::ui::MenuPopup;
using tarvo::ui::NoticePopup;
using tarvo::ui::Overlay;
using tarvo::ui::SaveAsPopup;

namespace
{
/** What the overlay shows, by name, for tables of openers. */
juce::String showing (const Overlay& overlay)
{
    // Collects everything that shows rather than the first match, so two things at once read as
    // "menu+value" and fail any single-name comparison.
    juce::StringArray shown;

    if (dynamic_cast<MenuPopup*> (overlay.popup.get()) != nullptr)
        shown.add ("menu");
    if (dynamic_cast<NoticePopup*> (overlay.popup.get()) != nullptr)
        shown.add ("notice");
    if (dynamic_cast<SaveAsPopup*> (overlay.popup.get()) != nullptr)
        shown.add ("saveAs");
    if (overlay.valueEditor != nullptr)
        shown.add ("value");
    if (overlay.helpVisible)
        shown.add ("help");

    // An empty overlay reads "nothing".
    return shown.isEmpty() ? "nothing" : shown.joinIntoString ("+");
}

// A fixed window point used as the threshold knob's centre; the mouse test checks that it lands on
// the panel while nothing shows.
juce::Point<float> thresholdCentreInWindow() { return { 520.0f, 200.0f }; }
} // namespace

using OverlayTest = OverlayFixture;

TEST_F (OverlayTest, ShowsOneThingAtATime)
{
    // Every ordered pair, including an opener followed by itself, must end with only the second
    // thing showing; value then menu, for example, must drop the value field.
    const std::vector<std::pair<juce::String, std::function<void()>>> openers {
        { "menu", [this] { overlay.showMenuPopup (rows (3), { 100, 100, 1, 1 }, false, 200); } },
        { "notice", [this] { overlay.showNotice ("Updates", "You are up to date.", {}); } },
        { "saveAs", [this] { overlay.showSaveAs(); } },
        { "value", [this] { overlay.showValueEntry ("threshold"); } },
        { "help", [this] { overlay.toggleHelp(); } },
    };

    for (auto& [first, openFirst] : openers)
        for (auto& [second, openSecond] : openers)
        {
            if (first == "help" && second == "help")
                continue; // the help key toggles

            // Reset before each pair so the first opener starts from an empty overlay.
            overlay.dismiss();
            openFirst();
            ASSERT_EQ (showing (overlay), first);
            openSecond();
            EXPECT_EQ (showing (overlay), second) << first << " then " << second;
        }

    overlay.dismiss();
    EXPECT_EQ (showing (overlay), "nothing");
    // Dismissing also removes the child components rather than just hiding them.
    EXPECT_EQ (overlay.getNumChildComponents(), 0);
}

TEST_F (OverlayTest, PopUpsCloseTheGlassOverlayFirst)
{
    overlay.showMainMenu();
    overlay.showNotice ("T", "x", {});
    overlay.showSaveAs();
    // The main menu, the notice and the save dialog each call onCloseGlass once, and the fixture
    // counts those calls.
    EXPECT_EQ (glassClosings, 3);

    overlay.toggleHelp(); // the editor's F1 closes the glass overlay itself
    // The value field does not call it either, so the count stays at 3.
    overlay.showValueEntry ("threshold");
    EXPECT_EQ (glassClosings, 3);
}

TEST_F (OverlayTest, TakesTheMouseOnlyWhileSomethingShows)
{
    const auto knob = thresholdCentreInWindow().roundToInt();
    // With nothing shown the overlay fails its hit test, so clicks fall through to the panel and
    // the top bar beneath it.
    EXPECT_FALSE (overlay.hitTest (knob.x, knob.y));
    EXPECT_EQ (window.getComponentAt (knob), &panel);
    EXPECT_EQ (window.getComponentAt (juce::Point<int> (20, 20)), &topBar);

    overlay.showMenuPopup (rows (3), { 100, 100, 1, 1 }, false, 200);
    EXPECT_TRUE (overlay.hitTest (knob.x, knob.y));
    EXPECT_EQ (window.getComponentAt (knob), &overlay);
    EXPECT_EQ (window.getComponentAt (juce::Point<int> (20, 20)), &overlay);
    // The pop-up takes clicks inside its own area; everywhere else, the overlay does.
    EXPECT_EQ (window.getComponentAt (juce::Point<int> (120, 120)), overlay.popup.get());

    overlay.dismiss();
    overlay.toggleHelp();
    // Help alone also makes the overlay take the mouse, and toggling help off hands the mouse back
    // to the panel.
    EXPECT_EQ (window.getComponentAt (juce::Point<int> (20, 20)), &overlay);
    overlay.toggleHelp();
    EXPECT_EQ (window.getComponentAt (knob), &panel);
}

TEST_F (OverlayTest, AClickOutsideOnlyCloses)
{
    auto* threshold = panel.parameterFor ("threshold");
    ASSERT_NE (threshold, nullptr);
    const auto value = threshold->getValue();
    // The undo count shows that the outside click changes no parameter through the undo manager.
    const auto undoSteps = processor.undoManager.getNumActionsInCurrentTransaction();

    overlay.showMenuPopup (rows (3), { 100, 100, 1, 1 }, false, 200);
    auto* target = window.getComponentAt (thresholdCentreInWindow().roundToInt());
    ASSERT_EQ (target, &overlay);
    // Sent to the overlay at the knob's point, where the panel would otherwise receive the click.
    overlay.mouseDown (OverlayFixture::mouseAt (overlay, thresholdCentreInWindow()));

    EXPECT_EQ (showing (overlay), "nothing");
    EXPECT_EQ (actionsRun, 0);
    EXPECT_EQ (threshold->getValue(), value);
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), undoSteps);

    overlay.showValueEntry ("threshold");
    overlay.valueEditor->setText ("-30");
    // A click outside a value field closes it without applying the typed -30.
    overlay.mouseDown (OverlayFixture::mouseAt (overlay, { 20, 20 }));
    EXPECT_EQ (showing (overlay), "nothing");
    EXPECT_EQ (threshold->getValue(), value); // the typed text is discarded
}

TEST_F (OverlayTest, EscapeAndF1WithoutModifiersOnly)
{
    struct Case
    {
        int key;
        juce::ModifierKeys mods;
        const char* before;
        bool used;
        const char* after;
    };

    const auto none = juce::ModifierKeys();
    const auto shift = juce::ModifierKeys (juce::ModifierKeys::shiftModifier);
    const auto ctrl = juce::ModifierKeys (juce::ModifierKeys::ctrlModifier);
    const auto alt = juce::ModifierKeys (juce::ModifierKeys::altModifier);
    const auto escape = juce::KeyPress::escapeKey;
    const auto f1 = juce::KeyPress::F1Key;

    // Escape without modifiers closes whatever shows and reports the key as used, but over nothing
    // it is left unused; F1 toggles help and replaces a menu; any modifier or any other key leaves
    // the state unchanged and returns false.
    const Case cases[] = {
        { escape, none, "nothing", false, "nothing" }, // left to the editor
        { escape, none, "menu", true, "nothing" },
        { escape, none, "help", true, "nothing" },
        { escape, none, "value", true, "nothing" },
        { escape, shift, "menu", false, "menu" },
        { escape, ctrl, "help", false, "help" },
        { escape, alt, "menu", false, "menu" },
        { f1, none, "nothing", true, "help" },
        { f1, none, "menu", true, "help" },
        { f1, none, "help", true, "nothing" },
        { f1, shift, "nothing", false, "nothing" },
        { f1, ctrl, "menu", false, "menu" },
        { 'a', none, "menu", false, "menu" },
    };

    for (auto& c : cases)
    {
        overlay.dismiss();
        const juce::String before (c.before);

        if (before == "menu")
            overlay.showMenuPopup (rows (2), { 100, 100, 1, 1 }, false, 200);
        else if (before == "help")
            overlay.toggleHelp();
        else if (before == "value")
            overlay.showValueEntry ("ratio");

        // The description names the key and the starting state, so a failing row can be
        // identified.
        const auto description = juce::KeyPress (c.key, c.mods, 0).getTextDescription() + " over " + before;
        EXPECT_EQ (overlay.keyPressed (juce::KeyPress (c.key, c.mods, 0)), c.used) << description;
        EXPECT_EQ (showing (overlay), c.after) << description;
    }
}

TEST_F (OverlayTest, HintsShowAfterTheDelayAndSwitchAtOnce)
{
    // Requested at now = 1000; 500 ms later the hint is still pending and nothing is painted.
    overlay.setHint ("threshold");
    now += 500;
    overlay.timerCallback();
    EXPECT_TRUE (overlay.hintId.isEmpty());
    // The pixel at (600, 200), right of the knob, stays transparent while no hint is painted.
    EXPECT_EQ (paintOverlay().getPixelAt (600, 200).getAlpha(), 0);

    // The overlay's own timer picks the hint up once the delay has passed.
    now += 150;
    // At 650 ms elapsed the delay has passed; messages are pumped in 20 ms slices, up to 100
    // times, until the overlay's real timer picks the hint up.
    for (int i = 0; i < 100 && overlay.hintId.isEmpty(); ++i)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    EXPECT_EQ (overlay.hintId, "threshold");
    EXPECT_GT (paintOverlay().getPixelAt (600, 200).getAlpha(), 200); // the bubble right of the knob

    // Once a hint shows, a different control's hint replaces it at once, without waiting for the
    // delay.
    overlay.setHint ("ratio");
    EXPECT_EQ (overlay.hintId, "ratio");

    // An empty id clears both the shown hint and the pending one.
    overlay.setHint ({});
    EXPECT_TRUE (overlay.hintId.isEmpty());
    EXPECT_TRUE (overlay.pendingHintId.isEmpty());

    // Anything showing clears the hint and hides it from painting.
    overlay.setHint ("mix");
    // 601 ms is enough, where 500 was not.
    now += 601;
    overlay.timerCallback();
    ASSERT_EQ (overlay.hintId, "mix");
    overlay.toggleHelp();
    EXPECT_TRUE (overlay.hintId.isEmpty());
}

TEST_F (OverlayTest, NoHintsWithTooltipsOff)
{
    auto* settings = olvo::settings::settingsFile();
    // Written to the settings file that the fixture's folders keep private.
    settings->setValue ("tooltips", false);
    overlay.setHint ("threshold");
    now += 2000;
    overlay.timerCallback();
    // With tooltips off, no hint appears even 2000 ms later.
    EXPECT_TRUE (overlay.hintId.isEmpty());

    // Switched off while a hint shows: it goes at the next change of the hovered control.
    settings->setValue ("tooltips", true);
    overlay.setHint ("threshold");
    now += 601;
    overlay.timerCallback();
    ASSERT_EQ (overlay.hintId, "threshold");
    settings->setValue ("tooltips", false);
    overlay.setHint ("ratio");
    // The move to ratio drops the shown hint rather than switching it, and nothing is painted.
    EXPECT_TRUE (overlay.hintId.isEmpty());
    EXPECT_EQ (paintOverlay().getPixelAt (600, 200).getAlpha(), 0);
}

TEST_F (OverlayTest, MenusStayInsideTheWindow)
{
    struct Case
    {
        juce::Rectangle<float> anchor;
        bool alignRight;
        int rows;
        juce::Rectangle<int> expected;
    };

    // Short menus have 26 px rows and 6 px margins; 15 rows or more shrink to 20 px.
    const Case cases[] = {
        { { 100.7f, 100, 1, 1 }, false, 3, { 100, 103, 300, 90 } },  // below the anchor
        { { 999, 7, 29, 25 }, true, 3, { 728, 34, 300, 90 } },       // right edge on the anchor's
        { { 1020, 100, 1, 1 }, false, 3, { 734, 103, 300, 90 } },    // never past x = 1034
        { { 2, 100, 1, 1 }, false, 3, { 6, 103, 300, 90 } },         // never left of x = 6
        { { 100, 330, 1, 1 }, false, 3, { 100, 238, 300, 90 } },     // no room below: above
        { { 100, 200, 1, 1 }, false, 15, { 100, 42, 300, 312 } },    // above, but under the top bar
    };

    for (auto& c : cases)
    {
        // The width is 300 throughout; 3 rows are 3 × 26 + 2 × 6 = 90 high, and 15 rows are 15 ×
        // 20 + 12 = 312 high.
        overlay.showMenuPopup (rows (c.rows), c.anchor, c.alignRight, 300);
        ASSERT_TRUE (overlay.popup != nullptr);
        // A right-aligned anchor ends at 999 + 29 = 1028, so x = 728 and y = 7 + 25 + 2 = 34; with
        // no room below y = 330 the menu sits at 330 - 2 - 90 = 238; 15 rows above y = 200 would
        // start at -114, so they are held at 42, 2 px under the 40-px top bar.
        EXPECT_EQ (overlay.popup->getBounds(), c.expected) << c.anchor.toString();
    }
}

TEST_F (OverlayTest, MainMenuAndUndoHistoryHangFromTheirKeys)
{
    overlay.showMainMenu();
    ASSERT_TRUE (overlay.popup != nullptr);
    const auto menuKey = topBar.key (olvo::TopBar::KeyId::menu).getBounds();
    // The main menu's right edge lines up with the menu key's right edge, 2 px below the key.
    EXPECT_EQ (overlay.popup->getRight(), menuKey.getRight());
    EXPECT_EQ (overlay.popup->getY(), menuKey.getBottom() + 2);
    EXPECT_GE (overlay.popup->getWidth(), 270);

    overlay.showUndoHistory();
    ASSERT_TRUE (overlay.popup != nullptr);
    const auto undoKey = topBar.key (olvo::TopBar::KeyId::undo).getBounds();
    // The undo history instead starts at the undo key's left edge, 2 px down.
    EXPECT_EQ (overlay.popup->getPosition(), undoKey.getBottomLeft().translated (0, 2));
    auto* history = dynamic_cast<MenuPopup*> (overlay.popup.get());
    ASSERT_NE (history, nullptr);
    // An empty history still gives two rows, the second being a disabled placeholder.
    ASSERT_EQ (history->items.size(), 2);
    EXPECT_EQ (history->items[1].label, "Nothing to undo yet");
    EXPECT_FALSE (history->items[1].enabled);
}

TEST_F (OverlayTest, MenuRowsCloseTheMenuBeforeTheirAction)
{
    juce::Array<MenuPopup::Item> items;
    MenuPopup::Item opener;
    opener.label = "Open notice";
    // The action checks that the menu is already gone when it runs, and that a plain row click
    // passes chip -1.
    opener.action = [this] (int chip)
    {
        EXPECT_TRUE (overlay.popup == nullptr);
        EXPECT_EQ (chip, -1);
        overlay.showNotice ("T", "x", {});
    };
    items.add (opener);

    overlay.showMenuPopup (std::move (items), { 100, 100, 1, 1 }, false, 200);
    // showMenuPopup takes the items by move, which leaves the local array empty.
    EXPECT_TRUE (items.isEmpty());
    auto& menu = *overlay.popup;
    // y = 6 + 13 is the middle of the first 26-px row below the 6-px margin; the row fires on
    // mouse-up.
    menu.mouseUp (OverlayFixture::mouseAt (menu, { 50, 6 + 13 }));
    // The notice opened by the action survives, so the menu closed before the action ran rather
    // than after it.
    EXPECT_EQ (showing (overlay), "notice");
}

TEST_F (OverlayTest, SaveRewritesAUserPresetAndOtherwiseAsksForAName)
{
    auto& presets = processor.presets;
    overlay.saveCurrent(); // a factory preset is current
    EXPECT_EQ (showing (overlay), "saveAs");
    overlay.dismiss();

    PresetLibrary::Entry entry;
    entry.name = "Mine";
    entry.category = "User";
    entry.factory = false;
    // Captures the current parameter values so the new user preset matches the processor.
    entry.values = PresetLibrary::captureValues (processor.parameters);
    juce::String error;
    ASSERT_TRUE (presets.saveUserPreset (entry, error)) << error;
    // Saving makes the new preset current; its file's folder is reused further down.
    const auto file = presets.entry (presets.currentIndex()).file;

    tarvo::test::setPlain (processor, "threshold", -31.0f);
    overlay.saveCurrent();
    // Saving over a current user preset rewrites it without opening any dialog.
    EXPECT_EQ (showing (overlay), "nothing");
    presets.rescan();
    // After rescanning, the stored threshold must read -31.
    EXPECT_FLOAT_EQ ((float) presets.entry (presets.currentIndex()).values["threshold"], -31.0f);

    // A write that fails falls back to the dialog: a plain file where the category folder was.
    const auto folder = file.getParentDirectory();
    ASSERT_TRUE (folder.deleteRecursively());
    // A plain file standing where the category folder was makes the write fail.
    ASSERT_TRUE (folder.replaceWithText ("in the way"));
    overlay.saveCurrent();
    EXPECT_EQ (showing (overlay), "saveAs");
}

TEST_F (OverlayTest, UpdateLinksMustBePlainHttpsAddresses)
{
    // Accepted addresses use https in either case and may carry a port, a query, a fragment,
    // well-formed percent escapes or a bracketed IPv6 host.
    const juce::String accepted[] = {
        "https://olvodsp.com/download/tarvo-quelm-1.1.0.exe",
        "HTTPS://olvodsp.com",
        "https://olvodsp.com:443/a?b=c&d=e#f",
        "https://olvodsp.com/a%20b",
        "https://[::1]/x",
    };
    // Rejected addresses include other schemes, an empty host, a leading space, blanks, control
    // characters, quotes, angle brackets, a backtick, a backslash, broken percent escapes, and the
    // two addresses built from UTF-8 bytes.
    const juce::String rejected[] = {
        "http://olvodsp.com/x",
        "https://",
        "https:///path",
        "https://:443/x",
        "javascript:alert(1)",
        "ftp://olvodsp.com/x",
        " https://olvodsp.com/x",
        "https://olvodsp.com/a b",
        "https://olvodsp.com/\"x\"",
        "https://olvodsp.com/<x>",
        "https://olvodsp.com/a`b",
        "https://olvodsp.com/a\\b",
        "https://olvodsp.com/a%2",
        "https://olvodsp.com/a%zz",
        "https://olvodsp.com/a\nb",
        "https://olvodsp.com/a\tb",
        "https://olvodsp.com/a" + juce::String::charToString (0x7f),
        "https://olvodsp.com/" + juce::String::fromUTF8 ("\xc3\xa4"),
        "https://olvod" + juce::String::fromUTF8 ("\xd1\x81") + "p.com/",
    };

    for (auto& address : accepted)
        EXPECT_TRUE (Overlay::isAcceptableUpdateLink (address)) << address;

    for (auto& address : rejected)
        EXPECT_FALSE (Overlay::isAcceptableUpdateLink (address)) << address;

    olvo::online::UpdateInfo update;
    update.latest = "1.1.0";
    update.download = accepted[0];
    // An acceptable download address becomes the notice's link, and the version appears in its
    // text.
    overlay.showUpdateNotice (update);
    auto* notice = dynamic_cast<NoticePopup*> (overlay.popup.get());
    ASSERT_NE (notice, nullptr);
    EXPECT_EQ (notice->title, "Update available");
    EXPECT_EQ (notice->link, update.download);
    EXPECT_TRUE (notice->text.contains ("1.1.0"));

    update.download = "javascript:alert(1)";
    // A refused address still shows the notice, but with an empty link.
    overlay.showUpdateNotice (update);
    notice = dynamic_cast<NoticePopup*> (overlay.popup.get());
    ASSERT_NE (notice, nullptr);
    EXPECT_TRUE (notice->link.isEmpty());
}

TEST (OverlayManual, OpensTheDocumentElseTheWebPageAndSaysWhenNeitherWorked)
{
    // createTempFile only picks an unused name; createDirectory then makes it a folder.
    const auto folder = juce::File::createTempFile ("manual");
    ASSERT_TRUE (folder.createDirectory().wasOk());
    const auto missing = folder.getChildFile ("missing.pdf");
    const auto present = folder.getChildFile ("TARVO-Quelm-User-Manual.pdf");
    ASSERT_TRUE (present.replaceWithText ("%PDF"));

    juce::StringArray opened;
    Overlay::ManualLaunch launch;
    launch.openDocument = [&] (const juce::File& f) { opened.add ("doc " + f.getFileName()); return true; };
    launch.openAddress = [&] (const juce::String& a) { opened.add ("web " + a); return true; };

    // Candidates are tried in order: the missing file is skipped and the present one is opened.
    launch.candidates = { missing, present };
    EXPECT_TRUE (Overlay::openUserManual (launch));
    EXPECT_EQ (opened, juce::StringArray ("doc TARVO-Quelm-User-Manual.pdf"));

    // A folder of that name is no document; a document the opener refused falls back too.
    opened.clear();
    // A folder and a missing file both fail, so the manual's web address is opened instead.
    launch.candidates = { folder, missing };
    EXPECT_TRUE (Overlay::openUserManual (launch));
    EXPECT_EQ (opened, juce::StringArray ("web https://olvodsp.com/tarvo-quelm/manual"));

    opened.clear();
    launch.candidates = { present };
    launch.openDocument = [&] (const juce::File&) { return false; };
    launch.openAddress = [&] (const juce::String&) { return false; };
    // When both openers refuse, openUserManual returns false.
    EXPECT_FALSE (Overlay::openUserManual (launch));

    folder.deleteRecursively();
}

TEST (OverlayManual, GoesThroughThePlatformLauncherWithoutAShell)
{
    Overlay::ManualLaunch launch;
    // The defaults come from manualCandidates: the documents folder first, then the program
    // folder, with the same relative path under each.
    const auto candidates = Overlay::manualCandidates();
    ASSERT_EQ (candidates.size(), 2);
    EXPECT_EQ (launch.candidates, candidates);
    EXPECT_EQ (candidates[0], olvo::platform::documentsFolder().getChildFile ("Olvo DSP/TARVO Quelm/TARVO-Quelm-User-Manual.pdf"));
    EXPECT_EQ (candidates[1], olvo::platform::programFolder().getChildFile ("Olvo DSP/TARVO Quelm/TARVO-Quelm-User-Manual.pdf"));

    using OpenFile = bool (*) (const juce::File&);
    using OpenAddress = bool (*) (const juce::String&);
    // target returns null unless the std::function holds exactly this function-pointer type, so
    // these checks show that the defaults are plain pointers to the launcher functions.
    ASSERT_NE (launch.openDocument.target<OpenFile>(), nullptr);
    EXPECT_EQ (*launch.openDocument.target<OpenFile>(), &olvo::Launcher::openFile);
    ASSERT_NE (launch.openAddress.target<OpenAddress>(), nullptr);
    EXPECT_EQ (*launch.openAddress.target<OpenAddress>(), &olvo::Launcher::openAddress);

    // With the real launchers: the path, blanks and all, arrives as one argument of the system's
    // opener; a manual that is a program is never started, and the web page opens instead.
    tarvo::test::FakeOpener opener;
    // The manual is placed under the fake opener's folder so that the real launchers can be
    // exercised.
    const auto manual = opener.folder.getChildFile ("Olvo DSP/TARVO Quelm/TARVO-Quelm-User-Manual.pdf");
    ASSERT_TRUE (manual.getParentDirectory().createDirectory().wasOk());
    ASSERT_TRUE (manual.replaceWithText ("%PDF"));
    launch.candidates = { manual };

    EXPECT_TRUE (Overlay::openUserManual (launch));
    // The full path, blanks included, is recorded as the single argument.
    ASSERT_EQ (opener.opened (1), juce::StringArray (manual.getFullPathName()));

   #if ! JUCE_WINDOWS // there a program is known by its extension, and the manual's is ".pdf"
    // Once marked executable, the file is not opened as a document; the record after two launches
    // holds the earlier path followed by the manual's web address.
    ASSERT_TRUE (manual.setExecutePermission (true));
    EXPECT_TRUE (Overlay::openUserManual (launch));
    EXPECT_EQ (opener.opened (2), juce::StringArray (manual.getFullPathName(), Overlay::manualAddress()));
   #endif
}

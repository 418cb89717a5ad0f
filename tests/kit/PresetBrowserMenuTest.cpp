/*
 * Tests the preset browser's row menu, its rename and delete dialogs, and what those reach on a
 * FakeHost. Each test opens a browser from a FakeHost, picks menu entries with choose or clicks
 * rows and buttons, and then checks the calls the host recorded. Dialogs takes over askQuestion so
 * that a test answers later. Between the question and the answer, a test can change the host's
 * list or destroy the browser. The last two tests need a display: they drive real JUCE alert
 * windows and popup menus and pump the message loop until the host records the call.
 */
#include "PresetBrowserFixture.h"

using namespace tarvo::test;
using olvo::PresetBrowser;

namespace
{
/** Records the browser's questions and lets a test answer them later. */
struct Dialogs
{
    // Any question the browser asks after this point is stored here instead of being shown. Build
    // it before choosing an entry that asks, and keep it alive as long as the browser may ask.
    explicit Dialogs (PresetBrowser& browser)
    {
        browser.askQuestion = [this] (const PresetBrowser::Question& q, PresetBrowser::Answer a)
        {
            questions.push_back (q);
            answers.push_back (std::move (a));
        };
    }

    // Runs the stored answer at index which. The tests answer 1 to confirm and 0 to cancel. After
    // a rename and then a delete question, which = 1 answers the delete. at() throws
    // std::out_of_range when no question was recorded at that index.
    void answer (int result, const juce::String& text = {}, size_t which = 0) { answers.at (which) (result, text); }

    // Parallel to answers: the question at index i goes with the answer at index i.
    std::vector<PresetBrowser::Question> questions;
    std::vector<PresetBrowser::Answer> answers;
};
// Compares only these five fields of the two questions; any other fields of Question are not
// checked.
void expectQuestion (const PresetBrowser::Question& q, const PresetBrowser::Question& expected)
{
    EXPECT_EQ (q.title, expected.title);
    EXPECT_EQ (q.message, expected.message);
    EXPECT_EQ (q.confirmText, expected.confirmText);
    EXPECT_EQ (q.hasNameField, expected.hasNameField);
    EXPECT_EQ (q.name, expected.name);
}

// Collects the texts of the window's direct child buttons in child order, so the order of the
// dialog's buttons is part of what is checked.
juce::StringArray buttonTexts (juce::Component& window)
{
    juce::StringArray texts;
    for (auto* child : window.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child))
            texts.add (b->getButtonText());
    return texts;
}
} // namespace

// Each case sets up one row kind and compares the whole menu, starting with the bracketed name
// header and using "-" as the separator. full is passed to host.open, and only a full host adds
// Hide/Unhide and "Edit category / tags...".
TEST (PresetBrowserMenu, EntriesPerRowKind)
{
    struct Case
    {
        const char* what;
        int row;
        bool full;
        bool hidden, favourite;
        juce::StringArray expected;
    };

    // Rows 0 and 1 are factory presets, row 2 is Init, and rows 5 and 6 are user presets named
    // Warm. The Init row gets no separator and no Hide, even in a full host.
    const Case cases[] = {
        { "factory, host without hiding", 0, false, false, false,
          { "[Gentle Quelm 2:1]", "Load", "Add to favourites" } },
        { "factory", 0, true, false, false, { "[Gentle Quelm 2:1]", "Load", "Add to favourites", "-", "Hide" } },
        { "hidden factory", 1, true, true, true, { "[Drum Smash]", "Load", "Remove from favourites", "-", "Unhide" } },
        { "Init", 2, true, false, false, { "[Init]", "Load", "Add to favourites" } },
        { "user, product host", 5, false, false, false,
          { "[Warm]", "Load", "Add to favourites", "-", "Rename...", "Delete...", "Show in folder" } },
        { "user, full host", 6, true, false, true,
          { "[Warm]", "Load", "Remove from favourites", "-", "Edit category / tags...", "Rename...", "Delete...",
            "Show in folder" } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeHost host;
        // Both the hidden flag and the favourite are set on the host before open, so the browser
        // reads them in its first listing.
        host.items[(size_t) c.row].hidden = c.hidden;
        if (c.favourite)
            host.favourites.add (PresetBrowser::browserKey (host.items[(size_t) c.row]));
        auto browser = host.open (c.full);

        const auto menu = browser->rowMenu (host.items[(size_t) c.row]);
        EXPECT_EQ (menuTexts (menu), c.expected);

        // Every entry is enabled and none is ticked; the favourite state shows only in the entry's
        // text.
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            EXPECT_TRUE (it.getItem().isEnabled);
            EXPECT_FALSE (it.getItem().isTicked);
        }
    }

    // Without a reveal callback there is no "Show in folder".
    FakeHost host;
    // Uses the same host kind as open (false), but the reveal callback is cleared before the
    // browser is built from these callbacks.
    auto callbacks = host.callbacks (false);
    callbacks.revealItem = nullptr;
    PresetBrowser browser (callbacks);
    EXPECT_FALSE (menuTexts (browser.rowMenu (host.items[5])).contains ("Show in folder"));
}

// Two rows share one browser key, so each entry must keep the row it was built for, checked with
// sameEntry, instead of looking the row up again by key.
TEST (PresetBrowserMenu, EachEntryActsOnItsOwnRowAmongDuplicateNames)
{
    // Rows 5 and 6 are the user presets Warm of "Drum Bus" and of "Guitars": one browser key.
    FakeHost host;
    auto browser = host.open();
    Dialogs dialogs (*browser);
    const auto guitars = host.items[6];

    ASSERT_TRUE (choose (browser->rowMenu (guitars), "Load"));
    ASSERT_TRUE (choose (browser->rowMenu (guitars), "Show in folder"));
    ASSERT_TRUE (choose (browser->rowMenu (guitars), "Edit category / tags..."));
    // host.open() with no argument offers Hide, so this browser has the full set of entries.
    ASSERT_TRUE (choose (browser->rowMenu (host.items[4]), "Hide"));

    // Each of the three host logs holds exactly one call, and that call is for the Guitars row,
    // not for the Drum Bus row with the same name.
    for (const auto* calls : { &host.loaded, &host.revealed, &host.edited })
    {
        ASSERT_EQ (calls->size(), 1u);
        EXPECT_TRUE (PresetBrowser::sameEntry (calls->front(), guitars));
    }

    // The hide log pairs the item with a flag, and the flag is true for a Hide choice.
    ASSERT_EQ (host.hides.size(), 1u);
    EXPECT_EQ (host.hides[0].first.index, 4);
    EXPECT_TRUE (host.hides[0].second);
    EXPECT_TRUE (browser->getAllItems()[4].hidden); // re-read after hiding

    // Rename: the dialog, then the host's rename of that very preset.
    ASSERT_TRUE (choose (browser->rowMenu (guitars), "Rename..."));
    ASSERT_EQ (dialogs.questions.size(), 1u);
    expectQuestion (dialogs.questions[0], { "Rename preset", "New name:", "Rename", true, "Warm" });
    // The name typed with surrounding spaces and a tab reaches the host trimmed to "Warmer". Row 5
    // keeps the name Warm, so the rename touched only row 6.
    dialogs.answer (1, "  Warmer \t");
    ASSERT_EQ (host.renamed.size(), 1u);
    EXPECT_TRUE (PresetBrowser::sameEntry (host.renamed[0].first, guitars));
    EXPECT_EQ (host.renamed[0].second, "Warmer");
    EXPECT_EQ (host.items[5].name, "Warm");

    // Delete: the dialog, then the host's delete of that very preset.
    const auto drums = host.items[5];
    ASSERT_TRUE (choose (browser->rowMenu (drums), "Delete..."));
    ASSERT_EQ (dialogs.questions.size(), 2u);
    expectQuestion (dialogs.questions[1],
                    { "Delete preset", "Move \"Warm\" to the recycle bin?", "Delete", false, {} });
    // which = 1 answers the second recorded question, the delete, while the rename question at
    // index 0 is already answered.
    dialogs.answer (1, {}, 1);
    ASSERT_EQ (host.deleted.size(), 1u);
    EXPECT_TRUE (PresetBrowser::sameEntry (host.deleted[0], drums));
    EXPECT_EQ (host.items[5].name, "Warmer"); // the Guitars preset moved up and is still there
}

TEST (PresetBrowserMenu, FavouritesEntryDoesWhatTheStarDoes)
{
    FakeHost host;
    auto browser = host.open();

    // Row 3's entry and the star of row 1 are toggled one after the other. The stored list then
    // holds both factory keys, in the order they were added.
    ASSERT_TRUE (choose (browser->rowMenu (host.items[3]), "Add to favourites"));
    browser->mouseDown (mouseAt (*browser, starPoint (1)));
    EXPECT_EQ (host.stored, juce::StringArray ({ "F:Room Pump", "F:Drum Smash" }));

    ASSERT_TRUE (choose (browser->rowMenu (host.items[3]), "Remove from favourites"));
    browser->mouseDown (mouseAt (*browser, starPoint (1)));
    EXPECT_TRUE (host.stored.isEmpty());
    // Four toggles give four store calls: the menu entry and the star each store once per change.
    EXPECT_EQ (host.storeCalls, 4);
}

TEST (PresetBrowserMenu, RightClickSelectsTheRowAndShowsItsMenu)
{
    FakeHost host;
    host.current = "F:Drum Smash";
    auto browser = host.open();
    std::vector<juce::PopupMenu> shown;
    // The menu is recorded rather than shown, so the test can inspect it without a display.
    browser->showMenu = [&] (juce::PopupMenu menu) { shown.push_back (std::move (menu)); };

    // The true argument makes this a right click. It must select row 6 and open its menu, but must
    // neither load the preset nor close the browser.
    browser->mouseDown (mouseAt (*browser, rowPoint (6), true));
    ASSERT_EQ (shown.size(), 1u);
    EXPECT_EQ (menuTexts (shown[0])[0], "[Warm]");
    EXPECT_EQ (browser->selectedItem()->index, 6);
    EXPECT_TRUE (host.loaded.empty());
    EXPECT_EQ (host.closes, 0);

    // Dismissing the menu without a choice leaves the selection on the row.
    shown.clear();
    EXPECT_EQ (browser->selectedItem()->index, 6);

    // The right button never toggles a star, and a right double-click closes nothing.
    host.keepOpen = true;
    browser->mouseDown (mouseAt (*browser, starPoint (0), true));
    // The fourth argument gives a click count of 2, so this is a right double-click on row 0.
    browser->mouseDoubleClick (mouseAt (*browser, rowPoint (0), true, 2));
    EXPECT_EQ (host.storeCalls, 0);
    EXPECT_EQ (host.closes, 0);
    // The right press on row 0's star opened that row's menu and did not toggle the star, so
    // exactly one menu was recorded after the clear.
    EXPECT_EQ (shown.size(), 1u);
}

// Menus and pending dialog answers can outlive the browser. Choosing from them or answering after
// it is destroyed must reach nothing on the host.
TEST (PresetBrowserMenu, NothingRunsOnceTheBrowserIsGone)
{
    FakeHost host;
    auto browser = host.open();
    Dialogs dialogs (*browser);

    // These menus are built while the browser exists and are used only after the reset at the
    // destruction below.
    const auto factoryMenu = browser->rowMenu (host.items[0]);
    const auto userMenu = browser->rowMenu (host.items[5]);
    // Leaves two questions pending, rename at index 0 and delete at index 1, to be answered once
    // the browser is gone.
    ASSERT_TRUE (choose (browser->rowMenu (host.items[5]), "Rename..."));
    ASSERT_TRUE (choose (browser->rowMenu (host.items[6]), "Delete..."));

    browser.reset();

    // choose still succeeds on each entry, since the menus themselves remain valid.
    for (const auto* entry : { "Load", "Add to favourites", "Hide" })
        EXPECT_TRUE (choose (factoryMenu, entry)) << entry;
    for (const auto* entry : { "Edit category / tags...", "Rename...", "Delete...", "Show in folder" })
        EXPECT_TRUE (choose (userMenu, entry)) << entry;

    dialogs.answer (1, "Warmer", 0);
    dialogs.answer (1, {}, 1);

    EXPECT_TRUE (host.loaded.empty());
    EXPECT_TRUE (host.revealed.empty());
    EXPECT_TRUE (host.edited.empty());
    EXPECT_TRUE (host.hides.empty());
    EXPECT_TRUE (host.renamed.empty());
    EXPECT_TRUE (host.deleted.empty());
    EXPECT_EQ (host.storeCalls, 0);
    // Only the two questions asked before the reset were recorded; the Rename and Delete entries
    // chosen afterwards asked none.
    EXPECT_EQ (dialogs.questions.size(), 2u);
}

// Between the question and its answer, each case changes the host's list. acts tells whether the
// rename or delete must still reach the host. Index, name and category changes stop the action; a
// change of notes alone does not.
TEST (PresetBrowserMenu, DialogsDoNothingWhenTheListChangedUnderThem)
{
    struct Case
    {
        const char* what;
        std::function<void (FakeHost&)> change;
        bool acts;
    };

    const Case cases[] = {
        { "unchanged", [] (FakeHost&) {}, true },
        // Another preset took index 6: the Guitars Warm moved up to 5.
        { "a preset before it went", [] (FakeHost& h) { h.items.erase (h.items.begin() + 5); h.reindex(); }, false },
        { "it went", [] (FakeHost& h) { h.items.erase (h.items.begin() + 6); h.reindex(); }, false },
        { "renamed meanwhile", [] (FakeHost& h) { h.items[6].name = "Cold"; }, false },
        { "moved to another category", [] (FakeHost& h) { h.items[6].category = "Vocal Bus"; }, false },
        { "notes changed", [] (FakeHost& h) { h.items[6].notes = "New notes"; }, true },
    };

    for (const auto& c : cases)
        for (const auto* entry : { "Rename...", "Delete..." })
        {
            SCOPED_TRACE (juce::String (c.what) + ", " + entry);
            FakeHost host;
            auto browser = host.open();
            Dialogs dialogs (*browser);
            // A copy taken before the change, so sameEntry compares any host call against the row
            // as it was when asked.
            const auto row = host.items[6];

            ASSERT_TRUE (choose (browser->rowMenu (row), entry));
            c.change (host);
            // One answer serves both entries: the text is the new name for a rename.
            dialogs.answer (1, "Warmer");

            // Only one of the two logs can grow per entry, so their sum is 1 when the action went
            // through and 0 when it was dropped.
            const auto calls = host.renamed.size() + host.deleted.size();
            EXPECT_EQ (calls, c.acts ? 1u : 0u);
            for (const auto& [item, name] : host.renamed)
                EXPECT_TRUE (PresetBrowser::sameEntry (item, row));
            for (const auto& item : host.deleted)
                EXPECT_TRUE (PresetBrowser::sameEntry (item, row));
        }
}

TEST (PresetBrowserMenu, RenameChangesNothingForUnchangedOrEmptyNamesOrCancel)
{
    struct Case
    {
        const char* what;
        int result;
        const char* text;
    };

    const Case cases[] = {
        { "same name", 1, "Warm" }, { "same name with spaces", 1, "  Warm  " }, { "empty", 1, "" },
        { "spaces only", 1, "   " }, { "cancelled", 0, "Warmer" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeHost host;
        auto browser = host.open();
        Dialogs dialogs (*browser);
        ASSERT_TRUE (choose (browser->rowMenu (host.items[5]), "Rename..."));
        // Takes a snapshot of the host's list reads. An answer that changes nothing must not
        // re-read the list.
        const auto reads = host.listCalls;

        dialogs.answer (c.result, c.text);
        EXPECT_TRUE (host.renamed.empty());
        EXPECT_EQ (host.listCalls, reads);
    }

    // Without the host's rename the dialog still opens and changes nothing.
    FakeHost host;
    // Default callbacks, but with renameItem cleared before the browser is built.
    auto callbacks = host.callbacks();
    callbacks.renameItem = nullptr;
    PresetBrowser browser (callbacks);
    // Dialogs is attached to this browser, which is built directly from the callbacks rather than
    // by host.open.
    Dialogs dialogs (browser);
    ASSERT_TRUE (choose (browser.rowMenu (host.items[5]), "Rename..."));
    const auto reads = host.listCalls;
    dialogs.answer (1, "Warmer");
    EXPECT_EQ (host.listCalls, reads);
}

// After a rename, the selection follows the renamed preset to whatever name and index the host
// lists for it. If the rename fails, the selection stays on the old name, and when another row was
// selected, the selection is left alone.
TEST (PresetBrowserMenu, RenameKeepsTheRenamedPresetSelected)
{
    struct Case
    {
        const char* what;
        int selectedRow;
        const char* hostResult; // empty: the host takes the new name
        bool fails, moves;
        const char* expectedName;
        int expectedIndex;
    };

    // The Guitars Warm (row 6) is renamed to Warmer in each case.
    const Case cases[] = {
        { "selected, host takes the name", 6, "", false, false, "Warmer", 6 },
        { "selected, host adjusts the name", 6, "Warmer 2", false, false, "Warmer 2", 6 },
        { "selected, host lists it elsewhere now", 6, "", false, true, "Warmer", 8 },
        { "selected, rename fails", 6, "", true, false, "Warm", 6 },
        { "another row selected", 5, "", false, false, "Warm", 5 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        FakeHost host;
        host.keepOpen = true;
        host.renameResult = c.hostResult;
        host.renameFails = c.fails;
        host.renameMovesToEnd = c.moves;
        auto browser = host.open();
        Dialogs dialogs (*browser);
        // A left click selects the case's row before the rename is chosen from row 6's own menu.
        browser->mouseDown (mouseAt (*browser, rowPoint (c.selectedRow)));

        ASSERT_TRUE (choose (browser->rowMenu (host.items[6]), "Rename..."));
        const auto reads = host.listCalls;
        dialogs.answer (1, "Warmer");

        EXPECT_EQ (host.renamed.size(), 1u);
        EXPECT_GT (host.listCalls, reads); // re-read, also after a failure
        const auto selected = browser->selectedItem();
        ASSERT_TRUE (selected.has_value());
        EXPECT_EQ (selected->name, c.expectedName);
        EXPECT_EQ (selected->index, c.expectedIndex);
    }
}

TEST (PresetBrowserMenu, DeleteReloadsWhateverTheHostSaysAndLeavesTheSelection)
{
    for (const auto succeeds : { true, false })
    {
        SCOPED_TRACE (succeeds ? "deleted" : "delete failed");
        FakeHost host;
        host.deleteResult = succeeds;
        host.keepOpen = true;
        auto browser = host.open();
        Dialogs dialogs (*browser);
        // A wheel step of -1 scrolls the list by one row, so the click on visible row 6 selects
        // item 7, as the assert below confirms.
        browser->mouseWheelMove (mouseAt (*browser, rowPoint (0)), wheel (-1.0f));
        browser->mouseDown (mouseAt (*browser, rowPoint (6)));
        ASSERT_EQ (browser->selectedItem()->index, 7);

        // The remove button asks the delete question for the selected row, just as the menu entry
        // does.
        click (browser->button (PresetBrowser::ButtonId::remove));
        ASSERT_EQ (dialogs.questions.size(), 1u);
        dialogs.answer (1);

        EXPECT_EQ (host.deleted.size(), 1u);
        // The host lists 9 items before the delete. A successful delete leaves 8 and clears the
        // selection, disabling both buttons; a failed delete keeps all 9 and keeps the selection.
        EXPECT_EQ (browser->getAllItems().size(), succeeds ? 8u : 9u);
        EXPECT_EQ (browser->selectedItem().has_value(), ! succeeds);
        EXPECT_EQ (browser->button (PresetBrowser::ButtonId::load).isEnabled(), ! succeeds);
        EXPECT_EQ (browser->button (PresetBrowser::ButtonId::remove).isEnabled(), ! succeeds);
    }

    // Escape (0) cancels; DELETE is off for a factory selection.
    FakeHost host;
    host.keepOpen = true;
    auto browser = host.open();
    Dialogs dialogs (*browser);
    // Row 5 is a user preset, so remove is enabled and the dialog opens; answering 0 cancels it.
    browser->mouseDown (mouseAt (*browser, rowPoint (5)));
    click (browser->button (PresetBrowser::ButtonId::remove));
    dialogs.answer (0);
    EXPECT_TRUE (host.deleted.empty());

    // Row 1 is a factory preset, so remove is disabled and selecting it asks nothing further.
    browser->mouseDown (mouseAt (*browser, rowPoint (1)));
    EXPECT_FALSE (browser->button (PresetBrowser::ButtonId::remove).isEnabled());
    EXPECT_EQ (dialogs.questions.size(), 1u);
}

namespace
{
bool hasDisplay()
{
    // Requires both an X DISPLAY variable and a primary display known to JUCE; without either, the
    // native tests below skip.
    return std::getenv ("DISPLAY") != nullptr && juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr;
}

/** The host's browser, kept open, at full size in a window of its own. */
auto openOnDesktop (FakeHost& host)
{
    host.keepOpen = true;
    auto browser = host.open();
    browser->setBounds (0, 0, 1526, 528);
    // Style flags 0 give the browser a bare native window. The alert windows and popup menus below
    // need one to open over.
    browser->addToDesktop (0);
    browser->setVisible (true);
    return browser;
}
} // namespace

TEST (PresetBrowserMenu, NativeDialogAndMenuUnderADisplay)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/run-tests.sh provides one)";

    FakeHost host;
    auto browser = openOnDesktop (host);
    browser->mouseDown (mouseAt (*browser, rowPoint (6)));

    // The delete dialog: a modal alert window with its two keys.
    click (browser->button (PresetBrowser::ButtonId::remove));
    // With a desktop window, the delete question opens as a real modal AlertWindow instead of
    // going through askQuestion.
    auto* modal = juce::Component::getCurrentlyModalComponent();
    auto* alert = dynamic_cast<juce::AlertWindow*> (modal);
    ASSERT_NE (alert, nullptr);
    EXPECT_EQ (alert->getName(), "Delete preset");
    EXPECT_EQ (alert->getNumButtons(), 2);
    EXPECT_EQ (buttonTexts (*alert), juce::StringArray ("Delete", "Cancel"));
    // The delete dialog has no "name" field; only the rename dialog has one.
    EXPECT_EQ (alert->getTextEditor ("name"), nullptr);
    // Return is sent straight to the alert and confirms. The host's delete follows only once the
    // message loop runs, which is why pumpUntil is used.
    EXPECT_TRUE (static_cast<juce::Component*> (alert)->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    ASSERT_TRUE (pumpUntil ([&] { return host.deleted.size() == 1; }));
    EXPECT_EQ (host.deleted[0].index, 6);

    // The rename dialog hands the field's text back.
    ASSERT_TRUE (choose (browser->rowMenu (host.items[5]), "Rename..."));
    alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    ASSERT_NE (alert->getTextEditor ("name"), nullptr);
    // The field opens filled with the preset's current name.
    EXPECT_EQ (alert->getTextEditorContents ("name"), "Warm");
    // Typing goes into the field and replaces the old name. The window has the keys once the
    // window manager has shown it, which on a busy machine takes a while.
    auto* field = alert->getTextEditor ("name");
    // Waits up to waitLimitMs for focus, and for the whole old name to be selected. On failure,
    // the message shows which of the two was missing.
    EXPECT_TRUE (pumpUntil ([field] { return field->hasKeyboardFocus (false) && field->getHighlightedText() == "Warm"; },
                            waitLimitMs))
        << "focused: " << field->hasKeyboardFocus (false) << ", selected: '" << field->getHighlightedText() << "'";
    field->setText ("Cool");
    // Ending the modal state with 1 confirms, just as Return does; the host then gets the field's
    // text, "Cool".
    alert->exitModalState (1);
    ASSERT_TRUE (pumpUntil ([&] { return host.renamed.size() == 1; }));
    EXPECT_EQ (host.renamed[0].second, "Cool");
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);

    // The row menu opens at the mouse and goes away when dismissed.
    browser->mouseDown (mouseAt (*browser, rowPoint (0), true));
    EXPECT_NE (juce::Component::getCurrentlyModalComponent(), nullptr); // made before showMenuAsync returns
    // Dismisses the right-click menu. The modal state then ends, and row 0 stays selected.
    juce::PopupMenu::dismissAllActiveMenus();
    EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
    EXPECT_EQ (browser->selectedItem()->index, 0);
}

// A window manager may hand a new window the keys only after the code that opened it has run:
// the dialog's name field must take them then too, not the first key.
TEST (PresetBrowserMenu, RenameFieldTakesTheKeysThatComeLate)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display (tools/run-tests.sh provides one)";

    FakeHost host;
    auto browser = openOnDesktop (host);

    ASSERT_TRUE (choose (browser->rowMenu (host.items[5]), "Rename..."));
    auto* alert = dynamic_cast<juce::AlertWindow*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (alert, nullptr);
    // The alert's native window; its focus is what the window manager grants.
    auto* peer = alert->getPeer();
    ASSERT_NE (peer, nullptr);
    // Waits until the window manager has given the dialog the keys before the late focus is
    // simulated.
    ASSERT_TRUE (pumpUntil ([peer] { return peer->isFocused(); }, waitLimitMs)) << "the dialog never got the keys";

    // The keys arrive anew, with nothing in the window holding them before.
    juce::Component::unfocusAllComponents();
    peer->handleFocusGain();
    auto* field = alert->getTextEditor ("name");
    ASSERT_NE (field, nullptr);
    const auto* focused = juce::Component::getCurrentlyFocusedComponent();
    EXPECT_TRUE (field->hasKeyboardFocus (false)) << "focused: " << (focused != nullptr ? focused->getName() : juce::String ("nothing"));
    EXPECT_EQ (field->getHighlightedText(), "Warm");

    // Ending the modal state with 0 cancels the rename, and the test waits for the dialog to
    // close.
    alert->exitModalState (0);
    EXPECT_TRUE (pumpUntil ([] { return juce::Component::getCurrentlyModalComponent() == nullptr; }));
}

/*
 * Tests the main menu and the undo-history menu that the overlay shows. Each test opens a menu,
 * reads its rows back as one-line descriptions and releases the mouse over rows and chips as a
 * click would. The fixture swaps the overlay's callbacks and its clipboard and folder seams for
 * recorders, so a test can check what a click asked for. Rows are built from the settings file and
 * the processor's parameters at the time the menu is shown, so a test changes that state and then
 * shows the menu again. Undo behaviour is checked on the processor's undo manager.
 */
#include "MenuTestSupport.h"

#include "core/SettingsTestSupport.h"
#include "editor/MainMenu.h"
#include "services/Diagnostics.h"
#include "services/LogFile.h"

#include <functional>

using namespace tarvo::test;
using tarvo::ui::MenuPopup;

namespace
{
// Reads the bytes as UTF-8, so labels with non-ASCII characters compare equal to the menu's own
// text.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

/** The overlay with its callbacks and the support seams recording what they are asked to do. */
struct MainMenuTest : public OverlayFixture
{
    // Each callback only records its argument or counts a call. openFolder must return a bool, and
    // it returns true for every folder.
    MainMenuTest()
    {
        overlay.onScale = [this] (float s) { scales.add (s); };
        overlay.onSettingsChanged = [this] { ++settingsChanges; };
        overlay.onCheckForUpdates = [this] { ++updateChecks; };
        overlay.onShowAbout = [this] { ++aboutShown; };
        overlay.copyToClipboard = [this] (const juce::String& text) { clipboard.add (text); };
        overlay.openFolder = [this] (const juce::File& folder)
        {
            openedFolders.add (folder);
            return true;
        };
    }

    juce::PropertiesFile& settings() { return *olvo::settings::settingsFile(); }

    // Returns an empty array when no MenuPopup is shown, so a table comparison fails instead of
    // dereferencing null.
    juce::StringArray mainMenu()
    {
        overlay.showMainMenu();
        auto* menu = shownMenu (overlay);
        return menu != nullptr ? describe (*menu) : juce::StringArray();
    }

    // Same as mainMenu, but opens the undo-history list instead.
    juce::StringArray history()
    {
        overlay.showUndoHistory();
        auto* menu = shownMenu (overlay);
        return menu != nullptr ? describe (*menu) : juce::StringArray();
    }

    // Recorders filled by the constructor's callbacks. gtest builds a new fixture for each test,
    // so every test starts with them empty and at zero.
    juce::Array<float> scales;
    int settingsChanges = 0;
    int updateChecks = 0;
    int aboutShown = 0;
    juce::StringArray clipboard;
    juce::Array<juce::File> openedFolders;
};

// Suffix of the undo-history row's label, built from UTF-8 bytes so that it matches that label
// exactly.
const juce::String ellipsis = utf8 ("\xe2\x80\xa6");
} // namespace

TEST_F (MainMenuTest, RowsShowTheSettingsAndTheOversamplingChoice)
{
    // A fresh instance with no settings stored: every default.
    const juce::StringArray fresh {
        "Init preset",
        "Undo history" + ellipsis + " | Ctrl Z",
        "---",
        "Window size | 75 [100] 125 150 200 %",
        "Tooltips [tick]",
        "High contrast",
        "Knob drag | [Vertical] Circular",
        "Oversampling | 1x [2x] 4x",
        "---",
        "Check for updates",
        "---",
        "Help overlay | F1",
        "User manual",
        "Support | Copy system info Log folder",
        "About TARVO Quelm | v1.0.4",
    };
    EXPECT_EQ (mainMenu(), fresh);

    struct Case
    {
        // Stored as a string. The chip row brackets the whole last chip, so "200" shows as "[200
        // %]" because the unit belongs to that chip.
        const char* scale;
        bool tooltips, highContrast, circular;
        // Plain parameter value mapped to a chip: the cases show 0 as 1x, 1 as 2x and 2 as 4x.
        float oversampling;
        juce::StringArray rows; // rows 3 to 7
    };

    const Case cases[] = {
        { "125", false, true, true, 2.0f,
          { "Window size | 75 100 [125] 150 200 %", "Tooltips", "High contrast [tick]",
            "Knob drag | Vertical [Circular]", "Oversampling | 1x 2x [4x]" } },
        { "200", true, false, false, 0.0f,
          { "Window size | 75 100 125 150 [200 %]", "Tooltips [tick]", "High contrast",
            "Knob drag | [Vertical] Circular", "Oversampling | [1x] 2x 4x" } },
        // A size the menu does not offer lights no chip.
        { "110", true, false, false, 1.0f,
          { "Window size | 75 100 125 150 200 %", "Tooltips [tick]", "High contrast",
            "Knob drag | [Vertical] Circular", "Oversampling | 1x [2x] 4x" } },
    };

    // Settings persist from case to case, and each case writes all four values plus oversampling,
    // so no case depends on the one before it.
    for (auto& c : cases)
    {
        settings().setValue ("scale", c.scale);
        settings().setValue ("tooltips", c.tooltips);
        settings().setValue ("highContrast", c.highContrast);
        settings().setValue ("circularDrag", c.circular);
        setPlain (processor, "oversampling", c.oversampling);

        const auto rows = mainMenu();
        // Asserted first so the five-row slice starting at index 3 (rows 3 to 7) stays in range.
        ASSERT_EQ (rows.size(), fresh.size()) << c.scale;
        EXPECT_EQ (juce::StringArray (rows.strings.begin() + 3, 5), c.rows) << c.scale;
    }
}

// Covers every action row. Cases run in order against one fixture, so stored values and counters
// carry over: the second Tooltips click sees the "0" stored by the first, and settingsChanges
// counts up across the switches.
TEST_F (MainMenuTest, RowsWriteSettingsAndRunTheirCallbacks)
{
    struct Case
    {
        const char* label;
        int chip;
        std::function<void()> check;
    };

    const Case cases[] = {
        { "Window size", 4, [this]
          {
              // Chip 4 of "75 100 125 150 200" stores 200, and onScale receives 200 / 100 = 2.0.
              EXPECT_EQ (settings().getIntValue ("scale"), 200);
              EXPECT_EQ (scales, juce::Array<float> ({ 2.0f }));
          } },
        { "Window size", 0, [this]
          {
              EXPECT_EQ (settings().getIntValue ("scale"), 75);
              // getLast, because scales still holds the 2.0 from the previous case. Chip 0 stores
              // 75 and reports 0.75.
              EXPECT_EQ (scales.getLast(), 0.75f);
          } },
        // Missing means on: the first click stores off. Each switch is applied at once.
        { "Tooltips", -1, [this]
          {
              EXPECT_EQ (settings().getValue ("tooltips"), "0");
              // A count of 1 here shows that the two window-size clicks did not call
              // onSettingsChanged.
              EXPECT_EQ (settingsChanges, 1);
          } },
        { "Tooltips", -1, [this]
          {
              EXPECT_EQ (settings().getValue ("tooltips"), "1");
              EXPECT_EQ (settingsChanges, 2);
          } },
        { "High contrast", -1, [this]
          {
              EXPECT_TRUE (settings().getBoolValue ("highContrast", false));
              EXPECT_EQ (settingsChanges, 3);
          } },
        { "Knob drag", 1, [this]
          {
              EXPECT_TRUE (settings().getBoolValue ("circularDrag", false));
              EXPECT_EQ (settingsChanges, 4);
          } },
        { "Knob drag", 0, [this] { EXPECT_EQ (settings().getValue ("circularDrag"), "0"); } },
        { "Check for updates", -1, [this] { EXPECT_EQ (updateChecks, 1); } },
        { "Help overlay", -1, [this] { EXPECT_TRUE (overlay.helpVisible); } },
        { "About TARVO Quelm", -1, [this]
          {
              EXPECT_EQ (aboutShown, 1);
              // About runs its callback and leaves the overlay showing nothing.
              EXPECT_FALSE (overlay.isShowingSomething());
          } },
        { "Undo history\xe2\x80\xa6", -1, [this]
          {
              auto* menu = shownMenu (overlay);
              ASSERT_NE (menu, nullptr);
              // The history row swaps the main menu for the history list, whose first item is its
              // header.
              EXPECT_EQ (describe (menu->items[0]), "# UNDO HISTORY");
          } },
        { "Support", 0, [this]
          {
              // Copy system info puts all the info lines into one clipboard entry, joined with
              // newlines.
              EXPECT_EQ (clipboard, juce::StringArray (olvo::systemInfoLines (processor).joinIntoString ("\n")));
              EXPECT_TRUE (clipboard[0].startsWith ("TARVO-QUELM 1.0.4 (build "));
          } },
        { "Support", 1, [this]
          {
              // Created where the settings live, then handed to the opener.
              EXPECT_TRUE (olvo::logFolder().isDirectory());
              // The opener is called exactly once, with the log folder.
              EXPECT_EQ (openedFolders, juce::Array<juce::File> ({ olvo::logFolder() }));
              EXPECT_TRUE (olvo::logFolder().isAChildOf (folders.root));
          } },
    };

    for (auto& c : cases)
    {
        overlay.showMainMenu();
        clickRow (overlay, utf8 (c.label), c.chip);
        SCOPED_TRACE (utf8 (c.label) + " " + juce::String (c.chip));
        c.check();
        // Closes whatever the click left open (the history list, for example), so the next case
        // opens a fresh main menu.
        overlay.dismiss();
    }

    // Changes made from the menu add no undo step and leave no transaction open.
    EXPECT_EQ (processor.undoManager.getNumActionsInCurrentTransaction(), 0);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

TEST_F (MainMenuTest, ChipRowsActOnlyOnAChip)
{
    // All four are chip rows. pointOfRow without a chip aims 20 px into the row, over the label
    // and away from every chip.
    for (auto* label : { "Window size", "Knob drag", "Oversampling", "Support" })
    {
        overlay.showMainMenu();
        auto* menu = shownMenu (overlay);
        ASSERT_NE (menu, nullptr);
        const auto index = rowIndex (*menu, label);
        menu->mouseUp (OverlayFixture::mouseAt (*menu, pointOfRow (*menu, index)));
        // The same popup object is still shown, so the release neither ran an action nor closed
        // the menu.
        EXPECT_EQ (shownMenu (overlay), menu) << label; // still open, nothing done
    }

    EXPECT_TRUE (scales.isEmpty());
    EXPECT_EQ (settingsChanges, 0);
    EXPECT_TRUE (clipboard.isEmpty());
    EXPECT_TRUE (openedFolders.isEmpty());
}

// Shows that a menu change to oversampling reaches the host as one gesture and stays out of undo.
TEST_F (MainMenuTest, OversamplingIsOneHostGestureAndNoUndoStep)
{
    HostNotifications host;
    processor.addListener (&host);
    // Prepared so that the latency is computed at the default 2x factor before the change.
    processor.prepareToPlay (48000.0, 256);
    const auto latencyAt2x = processor.getLatencySamples();

    overlay.showMainMenu();
    // Chip 2 is 4x, stored as plain value 2.0.
    clickRow (overlay, "Oversampling", 2);
    processor.removeListener (&host);

    EXPECT_EQ (plainValue (processor, "oversampling"), 2.0f);
    // One gesture wrapped around one value change: the host counted exactly one of each.
    EXPECT_EQ (host.gestures, 1);
    EXPECT_EQ (host.changes, 1);
    EXPECT_FALSE (processor.undoManager.canUndo());

    // The new factor, and its latency, apply from the next block; the host hears of the latency
    // on the message thread.
    juce::AudioBuffer<float> block (2, 256);
    block.clear();
    juce::MidiBuffer midi;
    // Running a block is what switches processing to the new factor.
    processor.processBlock (block, midi);
    EXPECT_NE (processor.getProcessingLatencySamples(), latencyAt2x);
    // Pushes the processing latency to the value the host reads.
    processor.reportLatency();
    EXPECT_EQ (processor.getLatencySamples(), processor.getProcessingLatencySamples());
    processor.releaseResources();
}

// Init resets the threshold from -30 to -14 in a single undo step, and undoing that step restores
// -30.
TEST_F (MainMenuTest, InitPresetIsOneUndoStep)
{
    setPlain (processor, "threshold", -30.0f);
    overlay.showMainMenu();
    clickRow (overlay, "Init preset");

    EXPECT_EQ (processor.presets.current.name, "Init");
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -14.0f);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), 1);
    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -30.0f);
}

//==============================================================================
TEST_F (MainMenuTest, HistoryListsRedoAboveTheCurrentStepAndJumps)
{
    // With an empty history the list holds one disabled row.
    EXPECT_EQ (history(), juce::StringArray ({ "# UNDO HISTORY", "Nothing to undo yet [off]" }));

    // Text before the tab becomes the row's label and text after it becomes the detail. "Third"
    // has no tab, so its row has no detail.
    thresholdStep (processor, -30.0f, "First\t09:01");
    thresholdStep (processor, -20.0f, "Second\t09:02");
    thresholdStep (processor, -10.0f, "Third"); // no time: shown whole, no detail

    // Listed newest first. The current step, the newest one done, is marked with the dot.
    EXPECT_EQ (history(), juce::StringArray ({ "# UNDO HISTORY", "Third [dot]", "Second | 09:02", "First | 09:01" }));

    // The current step only closes the list.
    clickRow (overlay, "Third");
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -10.0f);
    EXPECT_EQ (overlay.popup, nullptr);

    overlay.showUndoHistory();
    // Clicking "First" undoes two steps, which restores its -30.
    clickRow (overlay, "First");
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -30.0f);

    // Steps above the current one are redo steps and show muted.
    EXPECT_EQ (history(), juce::StringArray ({ "# UNDO HISTORY", "Third [muted]", "Second [muted] | 09:02",
                                               "First [dot] | 09:01" }));
    // Clicking "Third" redoes both steps, back to -10, which leaves nothing to redo.
    clickRow (overlay, "Third");
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -10.0f);
    EXPECT_FALSE (processor.undoManager.canRedo());
}

TEST_F (MainMenuTest, LongHistoriesKeepTheCurrentStepAndTheNearestSteps)
{
    // 40 steps, threshold -37 + i for step i (1..40).
    for (int i = 1; i <= 40; ++i)
        thresholdStep (processor, -38.0f + (float) i, "Step " + juce::String (i) + "\t10:00");

    // Nothing to redo: the header and the 13 newest steps.
    auto rows = history();
    // The header plus steps 40 down to 28, which is 13 steps.
    ASSERT_EQ (rows.size(), 14);
    EXPECT_EQ (rows[1], "Step 40 [dot] | 10:00");
    EXPECT_EQ (rows[13], "Step 28 | 10:00");

    // Back to step 5: 35 steps to redo. The nearest 12 show above the current step.
    for (int i = 0; i < 35; ++i)
        processor.undoManager.undo();

    // After 35 undos the current step is 5. Steps 6 to 17 are the 12 redo steps shown above it,
    // and with step 5 that makes 13 rows.
    rows = history();
    ASSERT_EQ (rows.size(), 14);
    EXPECT_EQ (rows[1], "Step 17 [muted] | 10:00");
    EXPECT_EQ (rows[12], "Step 6 [muted] | 10:00");
    EXPECT_EQ (rows[13], "Step 5 [dot] | 10:00");

    clickRow (overlay, "Step 17");
    // Clicking step 17 redoes 12 steps, so the threshold becomes -38 + 17 = -21.
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -38.0f + 17.0f);

    // Everything undone: only redo steps, the nearest 13.
    while (processor.undoManager.canUndo())
        processor.undoManager.undo();

    // No step is current here, so all 13 rows are redo steps: 1 to 13, with step 1 at the bottom.
    rows = history();
    ASSERT_EQ (rows.size(), 14);
    EXPECT_EQ (rows[1], "Step 13 [muted] | 10:00");
    EXPECT_EQ (rows[13], "Step 1 [muted] | 10:00");
    clickRow (overlay, "Step 1");
    // Redoes one step only: -38 + 1 = -37.
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -37.0f);
}

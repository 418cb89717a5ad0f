/*
 * Checks the context menu that the overlay shows for a control: which rows each control gets,
 * where the menu hangs, and what its rows do to parameters, host gestures, undo history and the
 * preset's modified flag. Each test opens a menu with showControlMenu and then acts through
 * clickRow. It reads results back with shownMenu, describe and plainValue on the fixture's
 * processor and overlay.
 */
#include "MenuTestSupport.h"

#include "core/SettingsTestSupport.h"
#include "editor/ControlMenu.h"

using namespace tarvo::test;

namespace
{
// Reads the literal as UTF-8, so that rows holding bytes outside ASCII compare equal to the menu's
// own text.
juce::String utf8 (const char* text) { return juce::String::fromUTF8 (text); }

using ControlMenuTest = OverlayFixture;

// The value-entry and reset rows that most controls end with. The character control's reset row
// has no second column, so it is written out in its case.
const juce::String enterValue = utf8 ("Enter value\xe2\x80\xa6 | Ctrl-click");
const juce::String reset = "Reset to default | Double-click";
} // namespace

TEST_F (ControlMenuTest, EachControlHasItsRowsOrNone)
{
    // One control name, the switch state to set before opening, and the rows its menu must have.
    struct Case
    {
        const char* control;
        bool deltaAndLock; // delta listening and the mix lock on
        juce::StringArray rows; // empty: no menu
    };

    // The rows for schpf follow the selected frequency: row 0 is the heading, so plain value n
    // marks items[n + 1]. The fixture's 2 marks items[3], "90 Hz", and the 6 set later marks
    // items[7], "250 Hz".
    const Case cases[] = {
        { "schpf", false,
          { "# SC HPF FREQUENCY", "30 Hz", "60 Hz", utf8 ("90 Hz | \xe2\x9c\x93"), "120 Hz", "150 Hz", "200 Hz",
            "250 Hz" } },
        { "mix", false,
          { "# MIX", utf8 ("\xce\x94 Listen | hear what is removed"), "Mix lock | keep on preset change", "---",
            enterValue, reset } },
        { "mix", true,
          { "# MIX", utf8 ("\xce\x94 Listen [tick] | hear what is removed"), "Mix lock [tick] | keep on preset change",
            "---", enterValue, reset } },
        { "threshold", true, { "# THRESHOLD", enterValue, reset } },
        { "ratio", false, { "# RATIO", enterValue, reset } },
        { "attack", false, { "# ATTACK", enterValue, reset } },
        { "release", false, { "# RELEASE", enterValue, reset } },
        { "makeup", false, { "# MAKE-UP", enterValue, reset } },
        { "drive", false, { "# DRIVE", enterValue, reset } },
        { "character", false, { "# CHARACTER", enterValue, "Reset to default" } },
        { "autogain", false, {} },
        { "logo", false, {} },
        { "", false, {} },
    };

    for (auto& c : cases)
    {
        // Both switches are set for every case, so each case starts from a known state whatever
        // the case before it left.
        setPlain (processor, "delta_listen", c.deltaAndLock ? 1.0f : 0.0f);
        processor.mixLock = c.deltaAndLock;
        // Dismisses first, so that shownMenu sees only this case's menu, or nothing for controls
        // without one.
        overlay.dismiss();
        overlay.showControlMenu (c.control, { 300.0f, 60.0f });

        auto* menu = shownMenu (overlay);
        // A missing menu becomes an empty list, so the no-menu cases pass exactly when shownMenu
        // returns nullptr.
        EXPECT_EQ (menu != nullptr ? describe (*menu) : juce::StringArray(), c.rows) << c.control;

        // Hung at the click, in overlay coordinates (the panel starts 40 px down).
        if (menu != nullptr)
        {
            // The click was at y 60; the 40 px panel offset alone gives 100, and the expected top
            // is 103.
            EXPECT_EQ (menu->getPosition(), juce::Point<int> (300, 103)) << c.control;
        }
    }

    overlay.dismiss();
    // A different frequency and click point: the mark moves to the row of the new value.
    setPlain (processor, "sc_freq", 6.0f);
    overlay.showControlMenu ("schpf", { 900.0f, 30.0f });
    ASSERT_NE (shownMenu (overlay), nullptr);
    EXPECT_EQ (describe (shownMenu (overlay)->items[7]), utf8 ("250 Hz | \xe2\x9c\x93"));
}

// Picking 150 Hz (plain 4) while the filter is off changes two parameters, yet records one undo
// step.
TEST_F (ControlMenuTest, SidechainFrequencyIsOneUndoStepThatSwitchesTheFilterOn)
{
    setPlain (processor, "sc_hpf", 0.0f);
    setPlain (processor, "sc_freq", 2.0f); // 90 Hz
    HostNotifications host;
    processor.addListener (&host);

    overlay.showControlMenu ("schpf", { 958.0f, 66.0f });
    clickRow (overlay, "150 Hz");
    processor.removeListener (&host);

    EXPECT_EQ (overlay.popup, nullptr);
    EXPECT_EQ (plainValue (processor, "sc_freq"), 4.0f);
    EXPECT_EQ (plainValue (processor, "sc_hpf"), 1.0f);
    EXPECT_EQ (host.gestures, 2); // one for each parameter
    EXPECT_TRUE (processor.presets.current.modified);

    const auto names = processor.undoManager.getUndoDescriptions();
    ASSERT_EQ (names.size(), 1);
    EXPECT_EQ (names[0].upToFirstOccurrenceOf ("\t", false, false), utf8 ("SC HPF 90 \xe2\x86\x92 150 Hz"));
    EXPECT_TRUE (names[0].fromFirstOccurrenceOf ("\t", false, false).matchesWildcard ("??:??", false)) << names[0];

    // One undo puts both parameters back, which shows that both changes share one transaction.
    processor.undoManager.undo();
    EXPECT_EQ (plainValue (processor, "sc_freq"), 2.0f);
    EXPECT_EQ (plainValue (processor, "sc_hpf"), 0.0f);

    // The frequency already chosen is still a step: it may switch the filter on.
    processor.undoManager.redo();
    // After redo, 150 Hz is current and the filter is on; a second click on it still adds a step,
    // so the count goes from 1 to 2.
    overlay.showControlMenu ("schpf", { 958.0f, 66.0f });
    clickRow (overlay, "150 Hz");
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), 2);
}

// Delta listening is a host parameter (one gesture per toggle), while the mix lock lives only on
// the processor; neither adds undo history.
TEST_F (ControlMenuTest, MixSwitchesAreNoUndoSteps)
{
    HostNotifications host;
    processor.addListener (&host);

    overlay.showControlMenu ("mix", { 300.0f, 100.0f });
    clickRow (overlay, utf8 ("\xce\x94 Listen"));
    EXPECT_EQ (plainValue (processor, "delta_listen"), 1.0f);
    EXPECT_EQ (host.gestures, 1);

    overlay.showControlMenu ("mix", { 300.0f, 100.0f });
    clickRow (overlay, utf8 ("\xce\x94 Listen"));
    EXPECT_EQ (plainValue (processor, "delta_listen"), 0.0f);

    // The lock belongs to the window's session: the host hears nothing of it.
    const auto changes = host.changes;
    overlay.showControlMenu ("mix", { 300.0f, 100.0f });
    clickRow (overlay, "Mix lock");
    EXPECT_TRUE (processor.mixLock);
    EXPECT_EQ (host.changes, changes);
    processor.removeListener (&host);

    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_FALSE (processor.presets.current.modified);
}

// Enter value hands the control's id to the value editor and closes the menu. Reset on threshold
// moves it from -30 back to -14 with exactly one undo entry.
TEST_F (ControlMenuTest, EnterValueOpensTheFieldAndResetIsOneStep)
{
    overlay.showControlMenu ("drive", { 300.0f, 100.0f });
    clickRow (overlay, utf8 ("Enter value\xe2\x80\xa6"));
    ASSERT_NE (overlay.valueEditor, nullptr);
    EXPECT_EQ (overlay.valueEntryId, "drive");
    EXPECT_EQ (overlay.popup, nullptr);

    setPlain (processor, "threshold", -30.0f);
    overlay.showControlMenu ("threshold", { 300.0f, 100.0f });
    clickRow (overlay, "Reset to default");
    EXPECT_EQ (overlay.valueEditor, nullptr);
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -14.0f);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), 1);
}

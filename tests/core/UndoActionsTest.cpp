/*
 * Tests the undo pieces: transaction names made of text, a tab and a 24-hour HH:MM time,
 * SetParamsAction moving parameters between two value sets, and undo and redo of preset loads.
 * ProcessorTest supplies the processor, presets and helpers. This fixture adds a HostNotifications
 * listener, so tests can count host value changes and gestures. The SetParamsAction tests check
 * snapping, skipping unchanged or unknown ids, and the notifications sent.
 */
#include "core/LoadPresetAction.h"
#include "core/SetParamsAction.h"
#include "core/UndoTransactionName.h"
#include "tests/core/PresetTestFixture.h"

namespace
{
class UndoActionsTest : public tarvo::test::ProcessorTest
{
protected:
    tarvo::test::HostNotifications host;

    // Attached per test, so the counts cover only the test body.
    void SetUp() override { processor.addListener (&host); }
    void TearDown() override { processor.removeListener (&host); }


    // Builds an id-to-value set; a repeated id keeps its last value.
    static juce::NamedValueSet set (std::initializer_list<std::pair<const char*, double>> values)
    {
        juce::NamedValueSet result;
        for (const auto& [id, value] : values)
            result.set (id, value);
        return result;
    }
};
} // namespace

TEST (UndoTransactionName, IsTextTabAndTwentyFourHourTime)
{
    // Local-time values, so the hours come out as given, padded to two digits.
    const juce::Time morning (2024, 2, 3, 9, 5, 30, 0, true);
    EXPECT_EQ (tarvo::undoTransactionName ("Load preset: Keys Bed", morning), "Load preset: Keys Bed\t09:05");
    const juce::Time evening (2024, 2, 3, 21, 40, 0, 0, true);
    EXPECT_EQ (tarvo::undoTransactionName ("Threshold", evening), "Threshold\t21:40");
    // Without a time argument the suffix still has the HH:MM shape.
    EXPECT_TRUE (tarvo::undoTransactionName ("x").matchesWildcard ("x\t??:??", false));
}

TEST_F (UndoActionsTest, SetParamsMovesBetweenTheTwoSetsAndSnaps)
{
    processor.undoManager.beginNewTransaction();
    // The first set is what undo restores, the second what perform applies; -20.04 is expected to
    // snap to -20.
    processor.undoManager.perform (new tarvo::SetParamsAction (processor.parameters,
                                                               set ({ { "threshold", -14.0 }, { "ratio", 1.0 } }),
                                                               set ({ { "threshold", -20.04 }, { "ratio", 3.0 } })));
    EXPECT_FLOAT_EQ (plain ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (plain ("ratio"), 3.0f);

    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (plain ("threshold"), -14.0f);
    EXPECT_FLOAT_EQ (plain ("ratio"), 1.0f);

    processor.undoManager.redo();
    EXPECT_FLOAT_EQ (plain ("ratio"), 3.0f);
}

TEST_F (UndoActionsTest, UnchangedAndUnknownParametersAreLeftAlone)
{
    // Threshold and makeup already sit at these values and no_such_id names no parameter. Perform
    // still succeeds, with no change or gesture sent to the host.
    tarvo::SetParamsAction action (processor.parameters,
                                   set ({ { "threshold", -14.0 } }),
                                   set ({ { "threshold", -14.0 }, { "no_such_id", 3.0 }, { "makeup", 4.0 } }));
    EXPECT_TRUE (action.perform());
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (host.gestures, 0);

    // The smallest real step (drive moves in 0.01, a thousandth of its travel) is applied.
    tarvo::SetParamsAction change (processor.parameters, {}, set ({ { "drive", 3.01 } }));
    change.perform();
    EXPECT_EQ (host.changes, 1);
    EXPECT_EQ (host.gestures, 1);
    EXPECT_FLOAT_EQ (plain ("drive"), 3.01f);
    // Reports 1 here, with one parameter changed.
    EXPECT_EQ (change.getSizeInUnits(), 1);
}

TEST_F (UndoActionsTest, UndoingALoadRestoresValuesAndIdentityWithItsModifiedMark)
{
    // Marks the current preset modified and moves drive, so undo has a modified mark and an edited
    // value to bring back.
    presets.current.modified = true;
    param ("drive").setValueNotifyingHost (param ("drive").convertTo0to1 (9.0f));

    int changes = 0;
    presets.onChange = [&changes] { ++changes; };

    presets.loadByIndex (9, processor.parameters, processor.undoManager, false);
    EXPECT_EQ (presets.current.name, "Snare Crack");
    EXPECT_FALSE (presets.current.modified);
    EXPECT_FLOAT_EQ (plain ("drive"), 4.0f);

    processor.undoManager.undo();
    EXPECT_EQ (presets.current.key, "F:Mix Bus/Gentle Quelm 2:1");
    EXPECT_TRUE (presets.current.modified);
    EXPECT_FLOAT_EQ (plain ("drive"), 9.0f);
    EXPECT_FLOAT_EQ (plain ("ratio"), 1.0f);

    processor.undoManager.redo();
    EXPECT_EQ (presets.current.name, "Snare Crack");
    // One preset notification each for the load, the undo and the redo.
    EXPECT_EQ (changes, 3);
}

TEST_F (UndoActionsTest, UndoingALoadThatChangedNothingOnlySwitchesTheIdentity)
{
    presets.loadByIndex (4, processor.parameters, processor.undoManager, false);
    // The second load of the same preset changes no values, so its undo has only the identity to
    // switch.
    presets.loadByIndex (4, processor.parameters, processor.undoManager, false);
    presets.current.modified = true;

    int changes = 0;
    presets.onChange = [&changes] { ++changes; };
    // Clears the counts left by the loads.
    host = {};

    processor.undoManager.undo();
    EXPECT_EQ (host.changes, 0);
    EXPECT_EQ (host.gestures, 0);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (presets.current.name, "Rock Mix Quelm");
    // The mark comes back as it was before the second load, and a load clears it.
    EXPECT_FALSE (presets.current.modified);
}

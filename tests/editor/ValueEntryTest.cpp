/*
 * Tests typing a value for a control. Panel::applyTypedValue parses text per control, clamps and
 * snaps it, and sets the parameter as one gesture and one undo step only when the value changes.
 * The overlay's value field opens on a knob's pill, applies on Return and discards on Escape or
 * focus loss. TypedValueTest holds temporary folders, a processor, a skin holder and a panel built
 * from them. Member order matters: panel takes processor and *holder, which are declared before it
 * and so constructed first.
 */
#include "MenuTestSupport.h"

#include "core/SettingsTestSupport.h"
#include "editor/ValueEntry.h"

using namespace tarvo::test;
using tarvo::ui::Panel;
using tarvo::ui::SharedAssets;

namespace
{
// The U+2212 minus sign, which the parser must accept as well as the ASCII hyphen.
const juce::String minus = juce::String::charToString (juce::juce_wchar (0x2212));
// The middle dot that separates the step letter from the label in the character field's own text.
const juce::String dot = juce::String::charToString (juce::juce_wchar (0x00B7));

/** The panel with the knob whose pill shows in view. */
struct ShownPanel : public Panel
{
    using Panel::Panel;
    using Panel::shownId;
};

struct TypedValueTest : public ::testing::Test
{
    ScopedTestFolders folders;
    TarvoProcessor processor;
    std::shared_ptr<SharedAssets> holder = SharedAssets::get();
    ShownPanel panel { processor, *holder };
};

// Runs the message loop for 30 ms so that posted work, such as closing the field, happens before
// the checks.
void pump() { juce::MessageManager::getInstance()->runDispatchLoopUntil (30); }
} // namespace

TEST_F (TypedValueTest, TypedTextsSetTheirValueOrNothing)
{
    struct Case
    {
        const char* control;
        float start;       // plain value before
        juce::String text; // typed
        float expected;    // plain value after; an edit (one gesture, one step) when it differs from start
    };

    // Continuous controls clamp to their range and round to their step: threshold "-12.34" gives
    // -12.3 and mix "150" gives 100. Stepped controls give an index, matched by number or by a
    // label prefix: ratio "10" gives 4 and release "0" gives 0.
    const Case cases[] = {
        // Threshold: -38..10 dB, 0.1 dB steps.
        { "threshold", -14.0f, "-12", -12.0f },
        { "threshold", -14.0f, minus + "12 dB", -12.0f },
        { "threshold", -14.0f, "  -6 dB ", -6.0f },
        { "threshold", -14.0f, "100", 10.0f },
        { "threshold", -14.0f, "-100 dB", -38.0f },
        { "threshold", -14.0f, "-12.34", -12.3f },
        { "threshold", -14.0f, "1,5", 1.5f },   // decimal comma
        { "threshold", -14.0f, "abc", -14.0f }, // no number: nothing
        { "threshold", -14.0f, "", -14.0f },
        { "threshold", -14.0f, minus + "14.0 dB", -14.0f }, // untouched
        // Mix: 0..100 %, 0.1 steps.
        { "mix", 100.0f, "50 %", 50.0f },
        { "mix", 100.0f, "abc", 100.0f },
        { "mix", 100.0f, "-5", 0.0f },
        { "mix", 50.0f, "150", 100.0f },
        { "mix", 100.0f, "55,5", 55.5f },
        { "mix", 100.0f, "33.33", 33.3f },
        { "mix", 55.4f, "55 %", 55.4f }, // untouched: shown rounded, kept as it is
        // Make-up: 0..22 dB, 0.1 steps, halves away from zero.
        { "makeup", 4.0f, "+6.0 dB", 6.0f },
        { "makeup", 4.0f, "30", 22.0f },
        { "makeup", 4.0f, minus + "3", 0.0f },
        { "makeup", 4.0f, "0,25", 0.3f },
        { "makeup", 4.0f, "+4.0 dB", 4.0f },
        // Drive: 0..10, 0.01 steps.
        { "drive", 3.04f, "3.0", 3.04f }, // untouched: shown as 3.0, kept at 3.04
        { "drive", 3.04f, "3", 3.0f },
        { "drive", 3.0f, "3.456", 3.46f },
        { "drive", 3.0f, "2,5", 2.5f },
        { "drive", 3.0f, "11", 10.0f },
        { "drive", 3.0f, "x", 3.0f },
        // Ratio: SOFT 2:1 4:1 8:1 10:1 BRICK.
        { "ratio", 1.0f, "4:1", 2.0f },
        { "ratio", 1.0f, "41", 2.0f },
        { "ratio", 1.0f, "4", 2.0f },
        { "ratio", 1.0f, "10", 4.0f },
        { "ratio", 1.0f, "br", 5.0f },
        { "ratio", 1.0f, "SOFT", 0.0f },
        { "ratio", 0.0f, "2:1", 1.0f },
        { "ratio", 1.0f, "8:1", 3.0f },
        { "ratio", 1.0f, "10:1", 4.0f },
        { "ratio", 1.0f, "BRICK", 5.0f },
        { "ratio", 3.0f, "2 : 1", 1.0f },
        { "ratio", 1.0f, "2 : 1", 1.0f }, // untouched
        { "ratio", 1.0f, "xyz", 1.0f },
        { "ratio", 1.0f, "0", 1.0f }, // SOFT has no number
        // Attack: 0.1 0.3 1 3 10 30 ms.
        { "attack", 5.0f, "3", 3.0f },
        { "attack", 5.0f, "3ms", 3.0f },
        { "attack", 5.0f, "3 ms", 3.0f },
        { "attack", 5.0f, ".3", 1.0f },
        { "attack", 5.0f, "0,3", 1.0f },
        { "attack", 5.0f, "0.1 ms", 0.0f },
        { "attack", 5.0f, "1 ms", 2.0f },
        { "attack", 5.0f, "10 ms", 4.0f },
        { "attack", 0.0f, "30 ms", 5.0f },
        { "attack", 5.0f, "30 ms", 5.0f }, // untouched
        // Release: 0.1 0.3 0.6 0.9 1.2 s, AUTO.
        { "release", 0.0f, "a", 5.0f },
        { "release", 0.0f, "AUTO", 5.0f },
        { "release", 5.0f, "0.1 s", 0.0f },
        { "release", 5.0f, "0.3 s", 1.0f },
        { "release", 5.0f, "0.6", 2.0f },
        { "release", 5.0f, "0.9 s", 3.0f },
        { "release", 5.0f, "1,2", 4.0f },
        { "release", 2.0f, "0", 0.0f }, // a prefix of "0.1 s"
        // Character: CLEAN GLOSS IRON HEAT, step letters C G I H.
        { "character", 3.0f, "g", 1.0f },
        { "character", 3.0f, "G " + dot + " GLOSS", 1.0f }, // the field's own form
        { "character", 3.0f, "GLOSS", 1.0f },
        { "character", 1.0f, "G " + dot + " GLOSS", 1.0f }, // untouched
        { "character", 1.0f, "CLEAN", 0.0f },
        { "character", 1.0f, "C", 0.0f },
        { "character", 1.0f, "I", 2.0f },
        { "character", 1.0f, "iron", 2.0f },
        { "character", 1.0f, "H", 3.0f },
        { "character", 1.0f, "heat", 3.0f },
        { "character", 0.0f, "G", 1.0f },
        { "character", 1.0f, "x", 1.0f },
        { "character", 1.0f, "0", 1.0f }, // no label has a number
    };

    HostNotifications host;
    processor.addListener (&host);

    for (auto& c : cases)
    {
        // setPlain puts the control at its start value. Clearing shownId lets the later check
        // prove that applyTypedValue itself shows the pill.
        setPlain (processor, c.control, c.start);
        panel.shownId.clear();
        // Gestures and undo steps pile up across cases, so each case compares against counts taken
        // just before it.
        const auto gestures = host.gestures;
        const auto steps = processor.undoManager.getUndoDescriptions().size();
        // A change under 1e-4 counts as no edit. Rows marked untouched, such as mix 55.4 typed as
        // "55 %", expect no gesture and no undo step.
        const auto edit = std::abs (c.expected - c.start) > 1.0e-4f;

        panel.applyTypedValue (c.control, c.text);

        const auto trace = juce::String (c.control) + " " + juce::String (c.start) + " \"" + c.text + "\"";
        EXPECT_NEAR (plainValue (processor, c.control), c.expected, 1.0e-4f) << trace;
        EXPECT_EQ (host.gestures - gestures, edit ? 1 : 0) << trace;
        EXPECT_EQ (processor.undoManager.getUndoDescriptions().size() - steps, edit ? 1 : 0) << trace;
        EXPECT_EQ (panel.shownId, c.control) << trace; // the pill shows either way
    }

    processor.removeListener (&host);
    // A number typed for "logo", which has no value, must leave the plug-in not bypassed.
    panel.applyTypedValue ("logo", "1");
    EXPECT_FALSE (panel.isBypassed());
}

//==============================================================================
using ValueFieldTest = OverlayFixture;

TEST_F (ValueFieldTest, SitsOnThePillWithTheValueSelected)
{
    setPlain (processor, "threshold", -14.0f);
    overlay.showValueEntry ("threshold");
    ASSERT_NE (overlay.valueEditor, nullptr);
    auto& field = *overlay.valueEditor;
    const auto& knob = *assets.findKnob ("threshold");

    EXPECT_EQ (field.getText(), "-14.0 dB"); // typed minus, not U+2212
    // The field is 90 by 24, centred horizontally on the label centre and vertically 40 below it.
    // With threshold's label centre at (520, 281), x is 475 and y is 309.
    EXPECT_EQ (field.getBounds(), juce::Rectangle<int> ((int) knob.labelCentre.x - 45,
                                                        (int) (knob.labelCentre.y + 40.0f) - 12, 90, 24));
    // All the text is selected, so the first key typed replaces it.
    EXPECT_EQ (field.getHighlightedRegion(), juce::Range<int> (0, field.getText().length()));
    EXPECT_EQ (field.getJustificationType(), juce::Justification (juce::Justification::centred));
    EXPECT_EQ (field.findColour (juce::TextEditor::textColourId), juce::Colour (0xFFF0A83E));
    EXPECT_EQ (overlay.valueEntryId, "threshold");

    // Buttons, the logo and the empty id open no field and leave the open one in place.
    for (auto* control : { "schpf", "autogain", "logo", "" })
    {
        overlay.showValueEntry (control);
        EXPECT_EQ (overlay.valueEntryId, "threshold") << control; // nothing opened, nothing closed
    }
}

TEST_F (ValueFieldTest, ReturnAppliesEscapeAndFocusLossDiscard)
{
    const auto steps = [this] { return processor.undoManager.getUndoDescriptions().size(); };

    overlay.showValueEntry ("threshold");
    overlay.valueEditor->setText ("-12");
    overlay.valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    // Each check on valueEditor comes after pumping the loop, which gives posted closing work its
    // chance to run.
    pump();
    EXPECT_EQ (overlay.valueEditor, nullptr);
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -12.0f);
    EXPECT_EQ (steps(), 1);

    // Return on the text as it opened: no step.
    overlay.showValueEntry ("threshold");
    // The text is still "-14.0 dB", as the field opened with it, so Return leaves the value and
    // the undo steps unchanged.
    overlay.valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    pump();
    EXPECT_EQ (overlay.valueEditor, nullptr);
    EXPECT_EQ (steps(), 1);

    overlay.showValueEntry ("threshold");
    overlay.valueEditor->setText ("-30");
    overlay.valueEditor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    pump();
    EXPECT_EQ (overlay.valueEditor, nullptr);

    overlay.showValueEntry ("threshold");
    overlay.valueEditor->setText ("-30");
    // focusLost is called directly instead of moving keyboard focus. Two pumps run before the
    // check.
    overlay.valueEditor->focusLost (juce::Component::focusChangedDirectly);
    pump();
    pump();
    EXPECT_EQ (overlay.valueEditor, nullptr);

    // Neither Escape nor focus loss moved threshold from -12 or added a step.
    EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -12.0f);
    EXPECT_EQ (steps(), 1);
}

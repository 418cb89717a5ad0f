/*
 * Draws the compressor's face (background, knob film-strip frames, the gain-reduction LEDs and
 * readout, lit buttons, the side-chain frequency readout and a value pill) and turns mouse input
 * into parameter edits. Every edit runs as one host gesture: beginGesture stores the starting
 * plain value, endGesture closes the gesture and recordEdit turns a real change into one undo step
 * and marks the preset modified. Each refresh call polls the processor's gain reduction and the
 * watched parameters and repaints only the areas that changed. Hover, right-click and Ctrl-click
 * leave the panel through onHover, onControlMenu and onValueEntry. Wherever a host notification
 * could delete the panel, a SafePointer is checked before any member is touched again.
 */
#include "editor/Panel.h"

#include "core/Processor.h"
#include "core/SetParamsAction.h"
#include "core/UndoTransactionName.h"
#include "editor/ValueEntry.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

#include <cmath>

namespace tarvo::ui
{
namespace
{
    // The parameters whose changes the panel shows: the knobs first, then what lives in the
    // button area.
    const char* const watchedIds[] = { "ratio", "attack", "release", "mix", "makeup", "drive",
                                       "threshold", "character", "sc_hpf", "auto_gain", "sc_freq", "delta_listen" };

    // Repainted as a whole whenever the lit LED count, the peak LED or the bypass/contrast look
    // changes.
    const juce::Rectangle<int> meterArea { 420, 60, 200, 175 };
    // Repainted when a watched parameter that has no knob changes, since its lit button lies here.
    const juce::Rectangle<int> buttonArea { 900, 30, 140, 160 };

    // Distance in px from the character knob's centre to the centre of each step label;
    // characterStepAt places its hit boxes with it.
    constexpr float stepLabelDistance = 33.0f;
    // Pill lifetimes in ms, added to millisecondCounter() to give pillUntil, which refresh
    // compares against.
    constexpr juce::uint32 pillAfterDragMs = 700;
    constexpr juce::uint32 pillAfterEditMs = 900;
    // How long the peak LED holds before it starts to fall.
    constexpr juce::uint32 peakHoldMs = 1500;
    // Amount peakDb drops on each refresh call once the hold is over; it never drops below the
    // live meter value.
    constexpr float peakFallDbPerRefresh = 0.26666668f;

    const juce::String characterId ("character");

    juce::String minusSign() { return juce::String::charToString (juce::juce_wchar (0x2212)); }

    // Replaces every hyphen, so "-18.0 dB" is shown with minusSign() instead.
    juce::String withMinusSign (const juce::String& text) { return text.replace ("-", minusSign()); }

    /** The parameter's value in its own units, snapped as the host would store it. */
    float plainValue (const juce::RangedAudioParameter& p)
    {
        // Clamps the normalised value to 0..1, converts it to the parameter's range and snaps it
        // to a legal value; for a choice range of 0 to 3 with step 1 this yields whole numbers.
        const auto& range = p.getNormalisableRange();
        return range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, p.getValue())));
    }

    // Rounds the plain value, so a choice parameter at 2.0 gives index 2.
    int choiceIndex (const juce::RangedAudioParameter& p) { return juce::roundToInt (plainValue (p)); }

    juce::Rectangle<int> pillArea (const SharedAssets::KnobSpec& k)
    {
        // The area repainted when a pill appears, moves or goes: 140 x 26 px centred on the knob's
        // label centre, around the 20 px high pill drawLValuePill draws there.
        return juce::Rectangle<float> (k.labelCentre.x - 70.0f, k.labelCentre.y - 13.0f, 140.0f, 26.0f).toNearestInt();
    }

    /** Draws frame `frame` of a vertical film strip stretched into dest. */
    void drawFrame (juce::Graphics& g, const juce::Image& strip, int frame, int frameHeight,
                    juce::Rectangle<float> dest)
    {
        // A strip shorter than its frame count gives a height of 0 by integer division; nothing is
        // drawn then.
        if (frameHeight <= 0)
            return;

        // Frame n occupies rows n * frameHeight onward; with frames 100 px high, frame 2 is rows
        // 200 to 299.
        g.drawImage (strip.getClippedImage ({ 0, frame * frameHeight, strip.getWidth(), frameHeight }), dest,
                     juce::RectanglePlacement::stretchToFit);
    }

    /** Records a finished gesture that changed the value as one undo step named after the
        parameter and its old and new value, and marks the preset modified. Needs no panel: the
        host may have closed the window while the gesture ended. */
    void recordEdit (TarvoProcessor& processor, juce::RangedAudioParameter& p, float start)
    {
        const auto id = p.getParameterID();
        const auto now = plainValue (p);

        // A gesture that ends where it started is no edit: no undo step, the preset stays as it was.
        if (std::abs (start - now) <= 1.0e-6f)
            return;

        const auto& range = p.getNormalisableRange();
        // The parameter already holds the new value, so the old text comes from converting start
        // back to a normalised value; a maximum length of 0 asks for the full text.
        const auto oldText = withMinusSign (p.getText (range.convertTo0to1 (range.snapToLegalValue (start)), 0));
        const auto newText = withMinusSign (p.getText (p.getValue(), 0));
        const juce::String arrow (juce::CharPointer_UTF8 (" \xe2\x86\x92 "));
        // The undo step's name: the parameter's name, then its old and new text joined by the
        // arrow separator.
        const auto text = p.getName (40) + " " + oldText + arrow + newText;

        juce::NamedValueSet before, after;
        // Both value sets hold plain values keyed by parameter id.
        before.set (id, start);
        after.set (id, now);

        // The value is already in place, so performing the step changes nothing and tells the host
        // nothing; it only records the edit.
        processor.undoManager.beginNewTransaction();
        processor.undoManager.perform (new SetParamsAction (processor.parameters, std::move (before), std::move (after)),
                                       undoTransactionName (text));

        // Any recorded edit marks the current preset as modified, and onChange (when set) lets
        // listeners show it.
        processor.presets.current.modified = true;

        if (processor.presets.onChange)
            processor.presets.onChange();
    }
} // namespace

Panel::Panel (TarvoProcessor& processorToUse, SharedAssets& assetsToUse)
    : processor (processorToUse), assets (assetsToUse)
{
    // Opaque: paint always covers the whole panel, so JUCE need not paint what lies behind it.
    setOpaque (true);
    setWantsKeyboardFocus (false);

    // One slot per watched id, starting at -1. Normalised values lie in 0..1, so the first refresh
    // treats every watched parameter as changed and repaints it.
    for (int i = 0; i < (int) std::size (watchedIds); ++i)
        watchedValues.add (-1.0f);
}

Panel::~Panel()
{
    // The window may close in the middle of a drag. The host must not be left with the parameter
    // in a gesture, and a value the drag has already changed stays undoable like any other edit.
    if (dragId.isNotEmpty())
        endGesture();
}

// Every pill and peak timing in the panel reads this one counter.
juce::uint32 Panel::millisecondCounter() const { return juce::Time::getMillisecondCounter(); }

//==============================================================================
juce::RangedAudioParameter* Panel::parameterFor (const juce::String& controlId) const
{
    // Two control ids differ from their parameter ids; every other control id is looked up as a
    // parameter id unchanged.
    if (controlId == "schpf")
        return processor.parameters.getParameter ("sc_hpf");

    if (controlId == "autogain")
        return processor.parameters.getParameter ("auto_gain");

    // An empty id means no control, and no lookup is made.
    if (controlId.isEmpty())
        return nullptr;

    return processor.parameters.getParameter (controlId);
}

juce::String Panel::parameterIdFor (const juce::String& controlId) const
{
    if (auto* p = parameterFor (controlId))
        return p->getParameterID();

    return {};
}

bool Panel::isBypassed() const
{
    auto* bypass = processor.parameters.getParameter ("bypass");
    // A missing bypass parameter counts as not bypassed.
    return bypass != nullptr && bypass->getValue() > 0.5f;
}

//==============================================================================
juce::String Panel::controlAt (juce::Point<float> position) const
{
    // Knobs are tested first, with 6 px of slack beyond the radius, then button hit areas grown by
    // 4 px, then the logo; the first match wins. A knob of radius 30 at (100, 100) takes a point
    // at (135, 100), which is 35 px away.
    for (auto& k : assets.knobs)
        if (position.getDistanceFrom (k.centre) <= k.radius + 6.0f)
            return k.id;

    for (auto& b : assets.buttons)
        if (b.hit.expanded (4.0f).contains (position))
            return b.id;

    if (assets.logoArea.contains (position))
        return "logo";

    return {};
}

int Panel::characterStepAt (juce::Point<float> position) const
{
    // Returns the index of the character step label under the position, or -1 when there is no
    // character knob or no label is hit.
    auto* k = assets.findKnob (characterId);

    if (k == nullptr)
        return -1;

    int best = -1;
    auto bestDistance = 0.0f;

    for (int i = 0; i < juce::jmin (4, k->angles.size()); ++i)
    {
        // Angles are measured clockwise from straight up: at 0 degrees the label centre is 33 px
        // above the knob's centre, at 90 degrees 33 px to its right. Each box is 26 x 24 px around
        // that centre.
        const auto a = juce::degreesToRadians (k->angles[i]);
        const juce::Rectangle<float> label (k->centre.x + stepLabelDistance * std::sin (a) - 13.0f,
                                            k->centre.y - stepLabelDistance * std::cos (a) - 12.0f, 26.0f, 24.0f);

        if (! label.contains (position))
            continue;

        const auto distance = position.getDistanceFrom (label.getCentre());

        // Where boxes overlap, the label whose centre is nearest the pointer wins.
        if (best < 0 || distance < bestDistance)
        {
            best = i;
            bestDistance = distance;
        }
    }

    return best;
}

juce::Rectangle<float> Panel::controlBounds (const juce::String& controlId) const
{
    // A knob's bounds are the square around its circle; an unknown id gives an empty rectangle.
    if (auto* k = assets.findKnob (controlId))
        return { k->centre.x - k->radius, k->centre.y - k->radius, 2.0f * k->radius, 2.0f * k->radius };

    if (auto* b = assets.findButton (controlId))
        return b->hit;

    if (controlId == "logo")
        return assets.logoArea;

    return {};
}

//==============================================================================
void Panel::beginGesture (const juce::String& controlId)
{
    auto* p = parameterFor (controlId);

    if (p == nullptr)
        return;

    // Holds a single entry, the plain value of the one parameter in the gesture. Callers set
    // dragId first, because endGesture finds the parameter through dragId.
    gestureStart.clear();
    gestureStart.set (p->getParameterID(), plainValue (*p));
    p->beginChangeGesture();
}

void Panel::endGesture()
{
    auto* p = parameterFor (dragId);

    // Over before the host hears of it: a host that closes the window from its callback deletes
    // this panel, whose destructor must not end the gesture a second time.
    dragId.clear();

    if (p == nullptr)
        return;

    // The plain value stored by beginGesture for this parameter, read back through the var.
    const auto start = (float) (double) gestureStart[p->getParameterID()];
    // The processor outlives the panel, so this reference stays usable after endChangeGesture,
    // which may delete the panel.
    auto& owner = processor;
    p->endChangeGesture();

    // The panel may be gone from here on.
    recordEdit (owner, *p, start);
}

// Wraps a single change in its own gesture so that it becomes one undo step. Returns false once
// the panel has been deleted by a host callback, and callers then touch no member. A control with
// no parameter changes nothing and returns true.
bool Panel::editOnce (const juce::String& controlId, const std::function<void (juce::RangedAudioParameter&)>& change)
{
    auto* p = parameterFor (controlId);

    if (p == nullptr)
        return true;

    const juce::Component::SafePointer<Panel> alive (this);
    dragId = controlId;
    beginGesture (controlId);

    if (alive == nullptr)
        return false;

    change (*p);

    if (alive == nullptr)
        return false;

    endGesture();
    return alive != nullptr;
}

void Panel::setFromPointer (juce::RangedAudioParameter& p, float normalised, bool stepped)
{
    auto v = juce::jlimit (0.0f, 1.0f, normalised);

    if (stepped)
    {
        // Snaps to the parameter's steps: 4 steps give 3 intervals, so 0.4 becomes round(1.2) / 3
        // = 0.333.
        const auto intervals = (float) juce::jmax (1, p.getNumSteps() - 1);
        v = std::round (intervals * v) / intervals;
    }

    // A value that is already in place is not sent again, so the host gets no change it would have
    // to ignore.
    if (std::abs (p.getValue() - v) > 1.0e-7f)
        p.setValueNotifyingHost (v);
}

void Panel::setChoiceIndex (juce::RangedAudioParameter& p, int index)
{
    const auto& range = p.getNormalisableRange();
    // The index is clamped and snapped to the range before it is normalised, so an index past the
    // last choice selects the last one.
    p.setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) index)));
}

void Panel::commitValue (const juce::String& controlId, float normalised)
{
    auto* p = parameterFor (controlId);

    if (p == nullptr)
        return;

    // The value is set inside a single gesture, and the pill is held only when the panel survived
    // it.
    if (editOnce (controlId, [normalised] (juce::RangedAudioParameter& param) { param.setValueNotifyingHost (normalised); }))
        holdPill (controlId);
}

void Panel::resetToDefault (const juce::String& controlId)
{
    // The default is stored normalised, as commitValue expects.
    if (auto* p = parameterFor (controlId))
        commitValue (controlId, p->getDefaultValue());
}

void Panel::applyTypedValue (const juce::String& controlId, const juce::String& text)
{
    auto* p = parameterFor (controlId);

    if (p == nullptr)
        return;

    // The field opens with the value's own text, which may be rounded ("3.0" for a drive of 3.04,
    // "55 %" for 55.4): read back, it would move the value. An untouched field leaves it alone.
    const auto untouched = valueEntry::typedForm (text) == valueEntry::typedForm (valueText (controlId));
    // Text that cannot be parsed leaves the value as it was; the pill is only shown again.
    const auto target = untouched ? std::nullopt : valueEntry::parse (*p, text);

    if (target.has_value())
        commitValue (controlId, *target);
    else
        holdPill (controlId);
}

//==============================================================================
void Panel::showPill (const juce::String& knobId)
{
    // Moving the pill to another knob must also clear it where it was.
    if (shownId != knobId)
        repaintPill (shownId);

    shownId = knobId;
    repaintPill (knobId);
}

void Panel::holdPill (const juce::String& knobId)
{
    showPill (knobId);
    // The pill stays until this deadline; refresh removes it afterwards.
    pillUntil = millisecondCounter() + pillAfterEditMs;
}

void Panel::repaintPill (const juce::String& knobId)
{
    if (auto* k = assets.findKnob (knobId))
        repaint (pillArea (*k));
}

//==============================================================================
void Panel::mouseMove (const juce::MouseEvent& e)
{
    auto id = controlAt (e.position);

    // The character knob's step labels count as the knob itself for hover and the cursor.
    if (id.isEmpty() && characterStepAt (e.position) >= 0)
        id = characterId;

    // Up-down cursor for knobs that drag, pointing hand for buttons, the logo and the stepped
    // character knob.
    if (id.isEmpty())
        setMouseCursor (juce::MouseCursor::NormalCursor);
    else if (assets.findKnob (id) != nullptr && id != characterId)
        setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
    else
        setMouseCursor (juce::MouseCursor::PointingHandCursor);

    // onHover fires only when the hovered control changes, not on every move.
    if (id != hoverId)
    {
        hoverId = id;

        if (onHover)
            onHover (id);
    }
}

void Panel::mouseExit (const juce::MouseEvent&)
{
    // Leaving with nothing hovered sends nothing, so no empty hover is reported twice.
    if (hoverId.isEmpty())
        return;

    hoverId.clear();

    if (onHover)
        onHover ({});
}

void Panel::mouseDown (const juce::MouseEvent& e)
{
    const auto id = controlAt (e.position);
    // Step labels are looked up only outside every control, so a control under the pointer takes
    // precedence over a label.
    const auto step = id.isEmpty() ? characterStepAt (e.position) : -1;

    // Any press clears the hover hint.
    if (onHover)
        onHover ({});

    // A right click only asks for a menu, for any control except the logo; it never edits.
    if (e.mods.isRightButtonDown())
    {
        const auto target = step >= 0 ? characterId : id;

        if (target.isNotEmpty() && target != "logo" && onControlMenu)
            onControlMenu (target, e.position);

        return;
    }

    if (step >= 0)
    {
        // A click on the label of the character already selected is no edit and opens no gesture.
        if (auto* p = parameterFor (characterId); p != nullptr && choiceIndex (*p) != step)
            editOnce (characterId, [step] (juce::RangedAudioParameter& param) { setChoiceIndex (param, step); });

        return;
    }

    if (id == "logo")
    {
        // Bypass is a comparison, not an edit: no undo step.
        const juce::Component::SafePointer<Panel> alive (this);
        if (auto* bypass = processor.parameters.getParameter ("bypass"))
        {
            bypass->beginChangeGesture();
            bypass->setValueNotifyingHost (bypass->getValue() > 0.5f ? 0.0f : 1.0f);
            bypass->endChangeGesture();
        }

        // The bypass notification reaches the host, which may delete the panel before this line.
        if (alive != nullptr)
            repaint();
        return;
    }

    if (id.isEmpty())
        return;

    // A button press flips its value between 0 and 1 as one undo step.
    if (assets.findButton (id) != nullptr)
    {
        editOnce (id, [] (juce::RangedAudioParameter& param) { param.setValueNotifyingHost (param.getValue() > 0.5f ? 0.0f : 1.0f); });

        return;
    }

    // Ctrl-click asks for the typed value field instead of starting a drag.
    if (e.mods.isCtrlDown())
    {
        if (onValueEntry)
            onValueEntry (id);

        return;
    }

    auto* p = parameterFor (id);

    if (p == nullptr)
        return;

    dragId = id;
    dragMoved = false;
    // The normalised value at the press; a linear drag measures from it.
    dragStartValue = p->getValue();

    const juce::Component::SafePointer<Panel> alive (this);
    beginGesture (id);

    // The character knob shows no pill while it is pressed.
    if (alive != nullptr && id != characterId)
        showPill (id);
}

void Panel::mouseDrag (const juce::MouseEvent& e)
{
    // dragId is set only between a press on a knob and its release.
    if (dragId.isEmpty())
        return;

    auto* p = parameterFor (dragId);
    auto* k = assets.findKnob (dragId);

    if (p == nullptr || k == nullptr)
        return;

    // Nothing changes until the pointer has moved more than 2 px from the press, so a click stays
    // a click; once set, dragMoved stays set for the rest of the drag.
    if (juce::roundToInt (e.position.getDistanceFrom (e.mouseDownPosition)) > 2)
        dragMoved = true;

    if (! dragMoved)
        return;

    auto stepped = p->isDiscrete();
    float v;

    if (circularDrag)
    {
        // Angle of the pointer around the knob centre in degrees, 0 straight up and positive
        // clockwise.
        const auto angle = juce::radiansToDegrees (std::atan2 (e.position.x - k->centre.x, k->centre.y - e.position.y));

        if (dragId == characterId)
        {
            // The character knob spans -66 to +66 degrees and always snaps to its steps: straight
            // up gives 0.5, which snaps to round(1.5) / 3 = 0.667.
            v = (angle + 66.0f) / 132.0f;
            stepped = true;
        }
        else
        {
            // Other knobs span -135 to +135 degrees; straight up gives 0.5, and angles outside the
            // span are clamped by setFromPointer.
            v = (angle + 135.0f) / 270.0f;
        }
    }
    else
    {
        // Dragging up raises the value. Full travel takes 220 px, 150 px for stepped parameters,
        // or 1000 px with Shift; 110 px up from 0.3 on a continuous knob gives 0.8.
        const auto pixelsForFullTravel = e.mods.isShiftDown() ? 1000.0f : (stepped ? 150.0f : 220.0f);
        v = dragStartValue - (e.position.y - e.mouseDownPosition.y) / pixelsForFullTravel;
    }

    setFromPointer (*p, v, stepped);
}

// Closes the gesture opened by mouseDown and records it as one undo step.
void Panel::mouseUp (const juce::MouseEvent&)
{
    if (dragId.isEmpty())
        return;

    const juce::Component::SafePointer<Panel> alive (this);

    // A click on the character knob without moving steps to the next character.
    if (dragId == characterId && ! dragMoved)
        if (auto* p = parameterFor (characterId))
            setChoiceIndex (*p, (choiceIndex (*p) + 1) % 4);

    if (alive == nullptr)
        return;

    endGesture();

    if (alive != nullptr)
        pillUntil = millisecondCounter() + pillAfterDragMs;
}

void Panel::mouseDoubleClick (const juce::MouseEvent& e)
{
    const auto id = controlAt (e.position);

    // A double-click on any knob except the character knob returns it to its default.
    if (assets.findKnob (id) != nullptr && id != characterId)
        resetToDefault (id);
}

void Panel::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    const auto id = controlAt (e.position);
    auto* p = assets.findKnob (id) != nullptr ? parameterFor (id) : nullptr;

    // A wheel turned during a drag would open a second gesture inside the first and leave the
    // drag's gesture open with the host.
    if (p == nullptr || dragId.isNotEmpty())
        return;

    // Vertical movement is used when there is any; otherwise horizontal movement, negated, stands
    // in for it.
    const auto delta = wheel.deltaY != 0.0f ? wheel.deltaY : -wheel.deltaX;
    const auto c = wheel.isReversed ? -delta : delta;

    // Some devices send events that move nothing; they are no edit.
    if (c == 0.0f)
        return;

    const auto fine = e.mods.isShiftDown();
    const auto turned = editOnce (id, [c, fine] (juce::RangedAudioParameter& param)
    {
        // Discrete parameters move exactly one step per event whatever the wheel's amount: at
        // 0.333 with 3 intervals the index goes from 1 to 2, giving 0.667. Values past either end
        // are clamped.
        if (param.isDiscrete())
        {
            const auto intervals = juce::jmax (1, param.getNumSteps() - 1);
            const auto index = juce::roundToInt (param.getValue() * (float) intervals);
            const auto target = c > 0.0f ? index + 1 : index - 1;
            setFromPointer (param, (float) target / (float) intervals, true);
        }
        else
        {
            const auto value = param.getValue();
            // Continuous parameters move 0.08 times the wheel amount, or 0.02 with Shift; an
            // amount of 0.5 adds 0.04.
            const auto v = juce::jlimit (0.0f, 1.0f, value + (fine ? 0.02f : 0.08f) * c);

            if (std::abs (v - value) > 1.0e-7f)
                param.setValueNotifyingHost (v);
        }
    });

    if (turned)
        holdPill (id);
}

//==============================================================================
juce::String Panel::valueText (const juce::String& controlId) const
{
    // Returns the text shown in the pill and offered to the typed value field; unknown controls
    // give an empty string.
    auto* p = parameterFor (controlId);

    if (p == nullptr)
        return {};

    const auto v = plainValue (*p);

    if (controlId == "threshold")
        return withMinusSign (juce::String (v, 1) + " dB");

    // A plus sign is added for makeup values of zero and above, giving "+3.0 dB".
    if (controlId == "makeup")
        return withMinusSign ((v >= 0.0f ? "+" : "") + juce::String (v, 1) + " dB");

    if (controlId == "mix")
        return juce::String (juce::roundToInt (v)) + " %";

    if (controlId == "drive")
        return juce::String (v, 1);

    if (controlId == "ratio")
    {
        // Indexed by the choice index; an index outside the array gives JUCE's empty string.
        static const juce::StringArray ratios { "SOFT", "2 : 1", "4 : 1", "8 : 1", "10 : 1", "BRICK" };
        return ratios[choiceIndex (*p)];
    }

    if (controlId == characterId)
    {
        // Built once, on first use, because the entries are concatenated from the separator.
        static const juce::StringArray characters = []
        {
            const juce::String dot (juce::CharPointer_UTF8 (" \xc2\xb7 "));
            return juce::StringArray { "C" + dot + "CLEAN", "G" + dot + "GLOSS",
                                       "I" + dot + "IRON", "H" + dot + "HEAT" };
        }();
        return characters[choiceIndex (*p)];
    }

    return p->getCurrentValueAsText();
}

juce::String Panel::readoutValueText (float reductionDb)
{
    // Values under 0.05 dB show "0.0" without a sign; 3.27 dB shows as the minus sign followed by
    // "3.3".
    if (reductionDb < 0.05f)
        return "0.0";

    return minusSign() + juce::String (reductionDb, 1);
}

//==============================================================================
void Panel::refresh()
{
    const auto now = millisecondCounter();
    // Read from the processor's atomic; relaxed ordering suffices for a display value.
    meterDb = processor.gainReductionDb.load (std::memory_order_relaxed);

    // The peak jumps up at once, holds for peakHoldMs, then falls by peakFallDbPerRefresh per call
    // but never below the meter: a peak of 10 dB over a meter of 4 dB becomes 9.733 dB.
    if (meterDb >= peakDb)
    {
        peakDb = meterDb;
        peakTime = now;
    }
    else if (now - peakTime > peakHoldMs)
    {
        peakDb = juce::jmax (peakDb - peakFallDbPerRefresh, meterDb);
    }

    // lit ends as one more than the highest LED whose threshold is reached, and peak as that LED's
    // index for the peak value, once it exceeds 0.3 dB. With thresholds 1, 3 and 6 dB and a meter
    // of 4 dB, lit is 2.
    int lit = 0, peak = -1;

    for (int i = 0; i < assets.leds.size(); ++i)
    {
        const auto threshold = assets.leds.getReference (i).grDb;

        if (meterDb >= threshold)
            lit = i + 1;

        if (peakDb >= threshold && peakDb > 0.3f)
            peak = i;
    }

    const auto bypassed = isBypassed();
    const auto lookChanged = bypassed != lastBypassed || highContrast != lastHighContrast;

    if (lit != litCount || peak != peakLed || lookChanged)
    {
        litCount = lit;
        peakLed = peak;
        repaint (meterArea);
    }

    // Repaints only when the one-decimal text changes, so smaller movements cost no repaint.
    if (const auto text = juce::String (meterDb, 1); text != readoutText)
    {
        readoutText = text;
        repaint (assets.readoutArea.expanded (4.0f).toNearestInt());
    }

    if (lookChanged)
    {
        lastBypassed = bypassed;
        lastHighContrast = highContrast;
        repaint();
    }

    // Walks backwards so that removing an entry does not skip the next. A knob waits for as long
    // as the warm-up is running and its strip is still undecoded.
    for (int i = knobsAwaitingStrips.size(); --i >= 0;)
    {
        const auto& k = assets.knobs.getReference (knobsAwaitingStrips[i]);

        if (assets.isWarmingUp() && assets.decodedImage (k.image) == nullptr)
            continue;

        repaint (k.dest.toNearestInt());
        knobsAwaitingStrips.remove (i);
    }

    // The pill is removed only when no drag is running and its deadline has passed.
    if (shownId.isNotEmpty() && dragId.isEmpty() && now > pillUntil)
    {
        repaintPill (shownId);
        shownId.clear();
    }

    for (int j = 0; j < watchedValues.size(); ++j)
    {
        auto* p = processor.parameters.getParameter (watchedIds[j]);

        if (p == nullptr)
            continue;

        // Compares normalised values: a change repaints the knob, and its pill when that pill is
        // showing; a parameter without a knob repaints the button area.
        const auto v = p->getValue();

        if (v == watchedValues[j])
            continue;

        watchedValues.set (j, v);

        if (auto* k = assets.findKnob (watchedIds[j]))
        {
            repaint (k->dest.toNearestInt());

            if (k->id == shownId)
                repaintPill (shownId);
        }
        else
        {
            repaint (buttonArea);
        }
    }
}

//==============================================================================
void Panel::paint (juce::Graphics& g)
{
    g.setImageResamplingQuality (juce::Graphics::mediumResamplingQuality);

    // The background is stretched over 1040 x 320 px; black fills in when the image is invalid.
    if (const auto& background = assets.panelBackground (highContrast); background.isValid())
        g.drawImage (background, { 0.0f, 0.0f, 1040.0f, 320.0f }, juce::RectanglePlacement::stretchToFit);
    else
        g.fillAll (juce::Colours::black);

    drawKnobs (g);

    // While bypassed, the meter, lit buttons and readout are not drawn; the frequency readout
    // stays, dimmed.
    if (! isBypassed())
    {
        drawLeds (g);
        drawLitButtons (g);
        drawReadout (g, meterDb);
    }

    drawFrequencyReadout (g);

    // The pill is painted last so that it lies over the knobs.
    if (auto* k = assets.findKnob (shownId))
        drawValuePill (g, k->labelCentre, valueText (shownId));
}

void Panel::drawKnobs (juce::Graphics& g)
{
    const auto warmingUp = assets.isWarmingUp();

    for (int i = 0; i < assets.knobs.size(); ++i)
    {
        const auto& k = assets.knobs.getReference (i);
        auto* p = parameterFor (k.id);

        if (p == nullptr)
            continue;

        // Decoding a strip here would hold the window back behind the warm-up thread's work.
        const auto* decoded = warmingUp ? assets.decodedImage (k.image) : &assets.image (k.image);

        if (decoded == nullptr)
        {
            knobsAwaitingStrips.addIfNotAlreadyThere (i);
            continue;
        }

        const auto& strip = *decoded;

        if (! strip.isValid())
            continue;

        const auto frames = juce::jmax (k.frames, 1);
        const auto nearest = (int) std::round (p->getValue() * (float) (frames - 1));
        // Strips with exactly 4 frames show the choice index; others show the nearest frame, so
        // 101 frames at 0.5 show frame 50.
        const auto frame = frames == 4 ? juce::jlimit (0, 3, choiceIndex (*p)) : juce::jlimit (0, frames - 1, nearest);

        drawFrame (g, strip, frame, strip.getHeight() / frames, k.dest);
    }
}

void Panel::drawLeds (juce::Graphics& g)
{
    const auto count = assets.leds.size();
    const auto& lit = assets.image ("leds_on");

    if (count == 0 || ! lit.isValid())
        return;

    // The lit strip holds one frame per LED, stacked vertically.
    const auto frameHeight = lit.getHeight() / count;

    for (int i = 0; i < juce::jmin (count, litCount); ++i)
        drawFrame (g, lit, i, frameHeight, assets.leds.getReference (i).dest);

    // Before the first refresh both counts are -1: there is no peak to show yet.
    const auto& peak = assets.image ("leds_peak");

    // The peak LED is drawn only at or above the lit count, where no lit LED covers it.
    if (peak.isValid() && peakLed >= 0 && litCount <= peakLed && peakLed < count)
        drawFrame (g, peak, peakLed, frameHeight, assets.leds.getReference (peakLed).dest);
}

void Panel::drawLitButtons (juce::Graphics& g)
{
    for (auto& b : assets.buttons)
    {
        auto* p = parameterFor (b.id);

        if (p == nullptr || p->getValue() <= 0.5f)
            continue;

        if (const auto& lit = assets.image (b.imageOn); lit.isValid())
            g.drawImage (lit, b.dest, juce::RectanglePlacement::stretchToFit);
    }
}

void Panel::drawReadout (juce::Graphics& g, float db)
{
    const auto text = readoutValueText (db);
    const auto font = assets.font ("BC", 14.5f);
    const auto area = assets.readoutArea;
    const auto accent = palette::accent();

    g.setColour (accent.withAlpha ((juce::uint8) 0x1F));

    // Four copies offset by 1.2 px at low alpha form a faint halo behind the main text.
    for (auto offset : { juce::Point<float> (-1.2f, 0.0f), juce::Point<float> (1.2f, 0.0f),
                         juce::Point<float> (0.0f, -1.2f), juce::Point<float> (0.0f, 1.2f) })
        olvo::drawText (g, text, area + offset, juce::Justification::centred, font);

    g.setColour (accent);
    olvo::drawText (g, text, area + juce::Point<float> (0.0f, 0.5f), juce::Justification::centred, font);
}

void Panel::drawFrequencyReadout (juce::Graphics& g)
{
    auto* button = assets.findButton ("schpf");
    auto* frequency = processor.parameters.getParameter ("sc_freq");

    if (button == nullptr)
        return;

    auto* filter = parameterFor ("schpf");
    // The readout is lit only while the side-chain filter is on and the plug-in is not bypassed.
    const auto lit = filter != nullptr && filter->getValue() > 0.5f && ! isBypassed();
    const auto accent = palette::accent();
    const auto c = button->hzReadoutCentre;

    if (frequency != nullptr)
    {
        g.setColour (lit ? accent : juce::Colour (0xCC8E907Cu));
        olvo::drawText (g, frequency->getCurrentValueAsText(), { c.x - 35.0f, c.y - 7.0f, 70.0f, 14.0f },
                        juce::Justification::centred, assets.font ("BC", 12.5f));
    }

    // The marker beside the frequency uses the accent colour at alpha 191 when lit and 89
    // otherwise.
    g.setColour (accent.withAlpha ((juce::uint8) (lit ? 191 : 89)));
    const juce::String arrow (juce::CharPointer_UTF8 ("\xe2\x96\xbe"));
    olvo::drawText (g, arrow, { c.x + 16.0f, c.y + 1.0f, 12.0f, 10.0f }, juce::Justification::centred,
                    assets.font ("B", 9.0f));
}

void Panel::drawValuePill (juce::Graphics& g, juce::Point<float> centre, const juce::String& text)
{
    const auto font = assets.font ("BC", 13.0f);
    // The pill is the text width plus 20 px, at least 78 px wide and 20 px high, centred on the
    // knob's label centre.
    const auto w = juce::jmax (olvo::textWidth (font, text) + 20.0f, 78.0f);
    const auto x = centre.x - w / 2.0f;
    const auto y = centre.y - 10.0f;

    g.setColour (juce::Colour (0xFF12140Du));
    g.fillRoundedRectangle (x, y, w, 20.0f, 3.0f);

    g.setColour (juce::Colour (0xFF3D4231u));
    // The border is inset half a pixel so that its 1 px line lies on whole pixels.
    g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), 19.0f, 3.0f, 1.0f);

    g.setColour (juce::Colour (0xFFF0A83Eu));
    olvo::drawText (g, text, { x, y + 0.5f, w, 20.0f }, juce::Justification::centred, font);
}
} // namespace tarvo::ui

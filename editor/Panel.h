#pragma once

#include "editor/SharedAssets.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class TarvoProcessor;

namespace tarvo::ui
{
/** The 1040 x 320 control panel under the editor's top bar: paints the skin (film-strip knobs,
    lit buttons, the gain-reduction LEDs and readout, the side-chain frequency readout and the value
    pill of the knob being changed), turns mouse input into parameter changes inside host gestures,
    records each finished change as one undo step, and reports right-clicks, hovering and
    Ctrl-clicks through its callbacks.

    Control ids: the knob ids of the skin (equal to their parameter ids), "schpf" and "autogain"
    for the two buttons, "logo" for the bypass hot spot, and the empty id for nothing.

    Message thread only. The processor and the assets must outlive the panel.
*/
class Panel : public juce::Component
{
public:
    Panel (TarvoProcessor& processor, SharedAssets& assets);
    ~Panel() override;

    /** Draws the high-contrast background. The editor sets it from the settings. */
    bool highContrast = false;
    /** Knobs follow the pointer's angle instead of its vertical movement. */
    bool circularDrag = false;

    /** Right-click on a control (never "logo" or nothing); position in panel coordinates. */
    std::function<void (const juce::String& controlId, juce::Point<float> position)> onControlMenu;
    /** The control under the pointer changed; the empty id when it left every control. */
    std::function<void (const juce::String& controlId)> onHover;
    /** Ctrl-click on a knob: the user wants to type its value. */
    std::function<void (const juce::String& controlId)> onValueEntry;

    void mouseMove (const juce::MouseEvent& e) override;
    void mouseExit (const juce::MouseEvent& e) override;
    void mouseDown (const juce::MouseEvent& e) override;
    void mouseDrag (const juce::MouseEvent& e) override;
    void mouseUp (const juce::MouseEvent& e) override;
    void mouseDoubleClick (const juce::MouseEvent& e) override;
    void mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel) override;
    /** Paints the skin. While the skin's warm-up thread is still decoding, a knob whose strip is
        not decoded yet is left out (the background shows its body) and follows once the strip is
        ready, so that a new window shows at once instead of waiting for every strip. */
    void paint (juce::Graphics& g) override;

    /** Reads the meter and the watched parameters and repaints only what changed, including the
        knobs that a paint left out and whose strips are now ready; hides the value pill once its
        time is up. The editor calls it every 33 ms. */
    void refresh();

    /** Sets the control's parameter to its default as one gesture and undo step, and shows the
        value pill for 900 ms. */
    void resetToDefault (const juce::String& controlId);

    /** Sets the control's parameter from a typed text as one gesture and undo step, and shows
        the value pill for 900 ms. The text is read by valueEntry::parse. A text that asks for
        nothing, or that is the value's own text (the field left untouched), changes nothing:
        no gesture, no undo step; the pill still shows. */
    void applyTypedValue (const juce::String& controlId, const juce::String& text);

    /** The display text of the control's value, as the value pill shows it (e.g. "−14.0 dB",
        "2 : 1", "G · GLOSS"); empty for an id without a parameter. */
    juce::String valueText (const juce::String& controlId) const;

    /** The parameter a control edits: "schpf" sc_hpf, "autogain" auto_gain, a knob the parameter
        of its id; null for "logo", the empty id and unknown ids. */
    juce::RangedAudioParameter* parameterFor (const juce::String& controlId) const;
    /** The id of parameterFor's parameter, or an empty string. */
    juce::String parameterIdFor (const juce::String& controlId) const;

    /** Starts a host gesture on the control's parameter and remembers its value, so that
        endGesture can record the change. */
    void beginGesture (const juce::String& controlId);
    /** Ends the gesture of the control in progress (dragId, which is cleared); a changed value
        becomes one undo step named after the parameter and its old and new value, and marks the
        preset modified. The host may close the window while the gesture ends: the panel may be
        gone when this returns. */
    void endGesture();

    /** The control at a point (panel coordinates), or the empty id. */
    juce::String controlAt (juce::Point<float> position) const;
    /** The character step label (0 CLEAN to 3 HEAT) at a point, or -1. */
    int characterStepAt (juce::Point<float> position) const;
    /** A knob's square, a button's hit rectangle, the logo hot spot; empty for anything else. */
    juce::Rectangle<float> controlBounds (const juce::String& controlId) const;

    /** True while the bypass parameter is on. */
    bool isBypassed() const;

    /** The gain-reduction readout's text for a reduction in dB: "0.0" below 0.05 dB, else the
        value with one decimal after a U+2212 minus ("−4.2"). */
    static juce::String readoutValueText (float reductionDb);

protected:
    /** The millisecond clock of the pill and peak-hold timing (juce::Time::getMillisecondCounter). */
    virtual juce::uint32 millisecondCounter() const;

    // What the panel shows and the gesture in progress; protected so that a subclass can see
    // exactly what was chosen.
    juce::String dragId;              // control of the gesture in progress; empty = none
    juce::String hoverId;             // control under the pointer
    juce::String shownId;             // knob whose value pill is shown; empty = none
    juce::NamedValueSet gestureStart; // parameter id to plain value at the start of the gesture
    float dragStartValue = 0.0f;      // normalised value at mouse-down
    bool dragMoved = false;           // the pointer moved more than 2 px since mouse-down
    juce::uint32 pillUntil = 0;       // the pill stays until this millisecond count once no gesture runs
    float meterDb = 0.0f;             // gain reduction shown, dB (positive = reduction)
    float peakDb = 0.0f;              // peak-hold level, dB
    juce::uint32 peakTime = 0;        // millisecond count of the last new peak
    int litCount = -1;                // lit LEDs
    int peakLed = -1;                 // index of the peak-hold LED; -1 = none
    juce::String readoutText;         // meter value last painted, one decimal
    juce::Array<float> watchedValues; // last normalised values of the watched parameters
    bool lastBypassed = false;
    bool lastHighContrast = false;
    juce::Array<int> knobsAwaitingStrips; // layout indices of knobs a paint left out

private:
    static void setFromPointer (juce::RangedAudioParameter& p, float normalised, bool stepped);
    static void setChoiceIndex (juce::RangedAudioParameter& p, int index);
    /** One edit as a whole host gesture: begins it, lets change set the value, ends it (with its
        undo step). Hosts may close the window from inside the calls that tell them of the
        change: false when that deleted the panel, which the caller must then leave untouched. */
    bool editOnce (const juce::String& controlId, const std::function<void (juce::RangedAudioParameter&)>& change);
    void commitValue (const juce::String& controlId, float normalised);
    void showPill (const juce::String& knobId);
    /** Shows the knob's pill for the time after an edit. */
    void holdPill (const juce::String& knobId);
    void repaintPill (const juce::String& knobId);

    void drawKnobs (juce::Graphics& g);
    void drawLeds (juce::Graphics& g);
    void drawLitButtons (juce::Graphics& g);
    void drawReadout (juce::Graphics& g, float db);
    void drawFrequencyReadout (juce::Graphics& g);
    void drawValuePill (juce::Graphics& g, juce::Point<float> centre, const juce::String& text);

    TarvoProcessor& processor;
    SharedAssets& assets;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Panel)
};
} // namespace tarvo::ui

/*
 * Builds the item lists for the panel controls' right-click menus and carries out what their rows
 * do on the processor. A knob menu gets a header, the mix switches (only for the mix control), a
 * value-entry row and a reset row. The side-chain menu lists the frequency choices and ticks the
 * current one. Choosing a frequency writes both the frequency and the filter switch as one
 * undoable SetParamsAction and marks the preset modified. Row callbacks hold the processor or
 * overlay by reference, so those must outlive the menu.
 */
#include "editor/ControlMenu.h"

#include "core/Processor.h"
#include "core/SetParamsAction.h"
#include "core/UndoTransactionName.h"
#include "editor/MenuRows.h"
#include "editor/Overlay.h"
#include "editor/Panel.h"

namespace tarvo::ui::controlMenu
{
using namespace menuRows;

namespace
{
    // Looks a parameter up by its id; debug builds assert that the id exists.
    juce::RangedAudioParameter& parameter (TarvoProcessor& processor, const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        jassert (p != nullptr);
        return *p;
    }

    /** Delta listening is a monitoring switch, not part of the sound: the host hears the change,
        the undo history does not. */
    void toggleDeltaListen (TarvoProcessor& processor)
    {
        auto& delta = parameter (processor, ParamIds::deltaListen);
        delta.beginChangeGesture();
        // A normalised value above 0.5 counts as on, so the toggle flips between exactly 0 and 1;
        // the gesture calls make it one edit for the host.
        delta.setValueNotifyingHost (delta.getValue() > 0.5f ? 0.0f : 1.0f);
        delta.endChangeGesture();
    }

    void addMixSwitches (juce::Array<MenuPopup::Item>& items, TarvoProcessor& processor)
    {
        auto delta = row (utf8 ("\xce\x94 Listen"), "hear what is removed", [&processor] (int)
        {
            toggleDeltaListen (processor);
        });
        // Uses the same 0.5 threshold as the toggle, so the tick matches what a click would switch
        // off.
        delta.ticked = parameter (processor, ParamIds::deltaListen).getValue() > 0.5f;
        items.add (delta);

        auto lock = row ("Mix lock", "keep on preset change", [&processor] (int)
        {
            // Mix lock is a plain processor flag: flipping it tells the host nothing and adds no
            // undo step.
            processor.mixLock = ! processor.mixLock;
        });
        lock.ticked = processor.mixLock;
        items.add (lock);
        items.add (separator());
    }
} // namespace

int currentSidechainFrequency (TarvoProcessor& processor)
{
    // Clamps the normalised value, maps it into the parameter's range and snaps it, so the result
    // is a whole choice index.
    const auto& frequency = parameter (processor, ParamIds::scFreq);
    const auto& range = frequency.getNormalisableRange();
    const auto normalised = juce::jlimit (0.0f, 1.0f, frequency.getValue());
    return juce::roundToInt (range.snapToLegalValue (range.convertFrom0to1 (normalised)));
}

juce::Array<MenuPopup::Item> sidechainFrequencyItems (TarvoProcessor& processor)
{
    const auto current = currentSidechainFrequency (processor);
    juce::Array<MenuPopup::Item> items;
    items.add (header ("SC HPF FREQUENCY"));

    // Each row captures its own index by value; the row whose index equals the current one gets
    // the tick as its detail.
    for (int i = 0; i < sidechainChoices.size(); ++i)
        items.add (row (sidechainChoices[i], i == current ? utf8 ("\xe2\x9c\x93") : juce::String(),
                        [&processor, i] (int) { chooseSidechainFrequency (processor, i); }));

    return items;
}

void chooseSidechainFrequency (TarvoProcessor& processor, int index)
{
    auto& frequency = parameter (processor, ParamIds::scFreq);
    auto& filter = parameter (processor, ParamIds::scHpf);

    // The before set holds what undo restores; the after set always switches the filter on,
    // whatever its state was.
    juce::NamedValueSet before, after;
    before.set (ParamIds::scFreq, (float) currentSidechainFrequency (processor));
    before.set (ParamIds::scHpf, filter.getValue());
    after.set (ParamIds::scFreq, index);
    after.set (ParamIds::scHpf, 1);

    // "SC HPF 90 → 150 Hz": the old value without its unit, the new one with it.
    const auto oldValue = frequency.getCurrentValueAsText().upToFirstOccurrenceOf (" ", false, false);
    const auto name = undoTransactionName ("SC HPF " + oldValue + utf8 (" \xe2\x86\x92 ") + sidechainChoices[index]);

    // Choosing the frequency already set is still a step: it may switch the filter on.
    processor.undoManager.beginNewTransaction();
    auto* step = new SetParamsAction (processor.parameters, std::move (before), std::move (after));
    processor.undoManager.perform (step, name);

    // The preset identity is copied, flagged and handed back through setCurrent rather than
    // changed in place.
    auto identity = processor.presets.current;
    identity.modified = true;
    processor.presets.setCurrent (identity);
}

juce::Array<MenuPopup::Item> knobItems (Overlay& overlay, const juce::String& controlId,
                                        const juce::RangedAudioParameter& knobParameter)
{
    juce::Array<MenuPopup::Item> items;
    items.add (header (knobParameter.getName (30).toUpperCase()));

    // Only the mix knob gets the delta-listen and mix-lock switches.
    if (controlId == ParamIds::mix)
        addMixSwitches (items, overlay.processor);

    items.add (row (utf8 ("Enter value\xe2\x80\xa6"), "Ctrl-click", [&overlay, controlId] (int)
    {
        overlay.showValueEntry (controlId);
    }));
    // A double-click on the character knob does not reset it: no shortcut to name there.
    const auto resetDetail = controlId == ParamIds::character ? juce::String() : juce::String ("Double-click");
    items.add (row ("Reset to default", resetDetail, [&overlay, controlId] (int)
    {
        overlay.panel.resetToDefault (controlId);
    }));
    return items;
}
} // namespace tarvo::ui::controlMenu

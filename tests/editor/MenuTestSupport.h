#pragma once

#include "OverlayFixture.h"

#include "core/SetParamsAction.h"
#include "editor/MenuPopup.h"
#include "editor/Overlay.h"
#include "support/ProcessorHarness.h"

namespace tarvo::test
{
using tarvo::ui::MenuPopup;

/** The menu the overlay shows, or null. */
inline MenuPopup* shownMenu (tarvo::ui::Overlay& overlay)
{
    return dynamic_cast<MenuPopup*> (overlay.popup.get());
}

/** A row as one line, for tables: "---" for a separator, "# TEXT" for a header, else the label,
    then the flags that are set ("[tick]", "[off]", "[muted]", "[dot]"), then " | " and the
    detail, or the chips with the selected one in brackets ("75 [100] 125"). */
inline juce::String describe (const MenuPopup::Item& item)
{
    if (item.separator)
        return "---";

    if (item.header)
        return "# " + item.label;

    auto text = item.label;
    text << (item.ticked ? " [tick]" : "") << (item.enabled ? "" : " [off]") << (item.muted ? " [muted]" : "")
         << (item.dot ? " [dot]" : "");

    if (! item.chips.isEmpty())
    {
        juce::StringArray chips;

        for (int i = 0; i < item.chips.size(); ++i)
            chips.add (i == item.selectedChip ? "[" + item.chips[i] + "]" : item.chips[i]);

        return text + " | " + chips.joinIntoString (" ");
    }

    return item.detail.isEmpty() ? text : text + " | " + item.detail;
}

inline juce::StringArray describe (const MenuPopup& menu)
{
    juce::StringArray lines;

    for (auto& item : menu.items)
        lines.add (describe (item));

    return lines;
}

/** Index of the first row with this label, or -1. */
inline int rowIndex (const MenuPopup& menu, const juce::String& label)
{
    for (int i = 0; i < menu.items.size(); ++i)
        if (menu.items[i].label == label)
            return i;

    return -1;
}

/** Where row index lies in the menu: the middle of its chip, or 20 px into the row without one.
    Paints the menu first, as the screen would, since chip positions come from the last paint. */
inline juce::Point<float> pointOfRow (MenuPopup& menu, int index, int chip = -1)
{
    juce::Image image (juce::Image::ARGB, juce::jmax (1, menu.getWidth()), juce::jmax (1, menu.getHeight()), true);
    {
        juce::Graphics g (image);
        menu.paintEntireComponent (g, false);
    }

    if (chip >= 0)
        return menu.chipAreas[index][chip].getCentre();

    auto y = 6.0f;

    for (int i = 0; i < index; ++i)
        y += menu.items[i].separator ? 9.0f : menu.rowHeight;

    return { 20.0f, y + menu.rowHeight / 2.0f };
}

/** Releases the mouse over a row (and chip) of the overlay's menu, as a click would. */
inline void clickRow (tarvo::ui::Overlay& overlay, const juce::String& label, int chip = -1)
{
    auto* menu = shownMenu (overlay);
    ASSERT_NE (menu, nullptr) << label;
    const auto index = rowIndex (*menu, label);
    ASSERT_GE (index, 0) << label;
    const auto at = pointOfRow (*menu, index, chip);
    menu->mouseUp (OverlayFixture::mouseAt (*menu, at));
}

/** One undo step that sets the threshold to a plain value, named like a panel edit. */
inline void thresholdStep (TarvoProcessor& processor, float db, const juce::String& name)
{
    auto& p = *processor.parameters.getParameter ("threshold");
    juce::NamedValueSet before, after;
    before.set ("threshold", p.convertFrom0to1 (p.getValue()));
    after.set ("threshold", db);
    processor.undoManager.beginNewTransaction();
    auto* step = new tarvo::SetParamsAction (processor.parameters, std::move (before), std::move (after));
    processor.undoManager.perform (step, name);
}

inline float plainValue (TarvoProcessor& processor, const char* id)
{
    return processor.parameters.getRawParameterValue (id)->load();
}
} // namespace tarvo::test

#pragma once

#include "editor/GlassPopup.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <map>

namespace tarvo::ui
{
/** A pop-up menu of the overlay: a list of rows, sized by its rows, placed by the overlay.

    Releasing the mouse over an enabled row with an action closes the menu through the overlay
    and then runs the action; a row with chips acts only when one of its chips is hit, and runs
    the action with that chip's index. Message thread only. */
class MenuPopup : public GlassPopup
{
public:
    /** One row. Plain value: copies carry every field, the action included. */
    struct Item
    {
        juce::String label;  ///< row text
        juce::String detail; ///< right-aligned secondary text (a shortcut, a version), rows without chips
        bool header = false;    ///< section header: never clickable
        bool separator = false; ///< a thin line instead of a row
        bool ticked = false;    ///< "✓ " before the label, in the accent colour
        bool enabled = true;    ///< false: dimmed, not clickable
        bool muted = false;     ///< dim label, indented
        bool dot = false;       ///< accent dot before an accent label, indented
        juce::StringArray chips; ///< inline options drawn right-aligned, separated by " · "
        int selectedChip = -1;   ///< chip drawn in the accent colour; -1 none
        std::function<void (int)> action; ///< run on click with the chip index, or -1 without chips
        bool keepOpen = false;            ///< the menu stays open after the action
    };

    /** Takes the rows over (the caller's array is left empty) and sizes itself: rows between 20 and
        26 px high, wide enough for every label and detail and at least minWidth (logical px). */
    MenuPopup (Overlay& owner, juce::Array<Item>&& items, float minWidth);
    ~MenuPopup() override;

    void mouseUp (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    const juce::Array<Item> items;
    /** Per row with chips: the chip text areas of the last paint, chip 0 first. */
    std::map<int, juce::Array<juce::Rectangle<float>>> chipAreas;
    /** Height of every row that is not a separator, logical px. */
    float rowHeight = 26.0f;

private:
    /** Index of the row under a point, or -1 (separators and margins). */
    int rowAt (juce::Point<float> p) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MenuPopup)
};
} // namespace tarvo::ui

#pragma once

#include "editor/MenuPopup.h"

#include <functional>

/** Row builders shared by the overlay's menus. A row starts enabled with every other flag off, no
    chips and no chip selected; the builders set only what differs. Message thread. */
namespace tarvo::ui::menuRows
{
/** A clickable row with an optional right-aligned detail (a shortcut, a version, a time). */
MenuPopup::Item row (const juce::String& label, const juce::String& detail, std::function<void (int)> action);

/** A row of inline options: the action runs with the clicked chip's index; selected is lit
    (-1 none). */
MenuPopup::Item chips (const juce::String& label, const juce::StringArray& chipTexts, int selected,
                       std::function<void (int)> action);

/** A section header: never clickable. */
MenuPopup::Item header (const juce::String& label);

/** A thin line between groups. */
MenuPopup::Item separator();

/** A dimmed row that does nothing. */
MenuPopup::Item disabled (const juce::String& label);

/** UTF-8 source text as a juce::String (labels with "…", "Δ", "→"). */
juce::String utf8 (const char* text);
} // namespace tarvo::ui::menuRows

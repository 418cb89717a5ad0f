#pragma once

#include "editor/SharedAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace tarvo::ui
{
/** The built-in help that the overlay paints over the control panel: the help layer (the panel
    dimmed, every control outlined, nine captions) and the hover hint bubble of one control.

    Stateless painters: every call lays the texts out again from the tables below and the skin
    records. All coordinates are logical pixels of the overlay (1040 x 360), where the panel's
    origin lies at (0, 40). Message thread, except the tables, which any thread may read.
*/

/** One hover hint: the control id it belongs to, its title and its explanation (UTF-8). */
struct HintRow
{
    const char* id;
    const char* title;
    const char* hint;
};

/** The hover hints of the panel's controls, in a fixed order. */
const std::array<HintRow, 11>& hintTable();

/** The first row whose id equals `id` exactly, or null. */
const HintRow* findHint (const juce::String& id);

/** One caption of the help layer: its centre (panel coordinates), its width for captions of two
    lines, its title and text (UTF-8). An inline caption puts title and text on one line and
    takes the width of that line. */
struct HelpCallout
{
    float x, y, width;
    const char* title;
    const char* text;
    bool isInline;
};

/** The help layer's captions, in painting order. */
const std::array<HelpCallout, 9>& helpCallouts();

/** A text laid out and shrunk to its lines, and the box it is drawn into (overlay coordinates). */
struct PlacedText
{
    juce::TextLayout layout;
    juce::Rectangle<float> box;
};

/** A help caption laid out and placed with its centre on the caption's point. */
PlacedText placeCallout (const SharedAssets& assets, const HelpCallout& callout);

/** The control a hint bubble stands beside (overlay coordinates): a knob's square around its
    circle, a button's hit rectangle, the logo area for "logo", else the empty rectangle at the
    panel's origin. */
juce::Rectangle<float> hintAnchor (const SharedAssets& assets, const juce::String& id);

/** The hint bubble of a control: its text laid out, and as `box` the bubble's area, beside the
    control and inside the window. Null layout and empty box for an id without a hint. */
PlacedText placeHint (const SharedAssets& assets, const juce::String& id);

/** Paints the help layer. */
void paintHelp (juce::Graphics& g, const SharedAssets& assets);

/** Paints the hover bubble of the control `id`; nothing for an id without a hint. */
void paintHint (juce::Graphics& g, const SharedAssets& assets, const juce::String& id);
} // namespace tarvo::ui

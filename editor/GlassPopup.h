#pragma once

#include "editor/SharedAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvo::ui
{
class Overlay;

/** The base of the overlay's pop-ups: a frosted-glass card that lines up with the panel beneath
    it, and the painters every pop-up shares (buttons, headers, the close glyph and its hit box).

    Pop-ups work in the overlay's logical coordinates (1040 x 360, before the window scale). Each
    subclass sizes itself; the overlay places it, and closes it with `owner.dismiss()`, which
    deletes it at once. Message thread only. */
class GlassPopup : public juce::Component
{
public:
    /** Stores the overlay and its skin. Sets no size. */
    explicit GlassPopup (Overlay& owner);
    ~GlassPopup() override;

    /** The card: the blurred panel picture, aligned with the panel under the pop-up's current
        position, tinted, with a hairline edge and corner radius 8. */
    void paint (juce::Graphics& g) override;

    /** A rounded button (corner 4) with its text centred: primary buttons are filled with the
        accent colour (brighter when hovered) and labelled in ink; secondary ones are a faint glass
        fill with a hairline edge. Area in local logical px. */
    void drawButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool primary,
                     bool hovered) const;

    /** A title or section header: small spaced capitals' style, centred-left, cut with "...". */
    void drawHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area) const;

    /** "×" in the top right corner, in (width - 30, 6, 22, 22). */
    void drawCloseGlyph (juce::Graphics& g) const;

    /** True inside the close box (width - 32, 4, 28, 26), local logical px. */
    bool closeBoxContains (juce::Point<float> point) const;

    Overlay& owner;
    SharedAssets& assets;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassPopup)
};

/** Lays `text` out for a glass pop-up: `font` and `colour`, left-justified, wrapped by word at
    maxWidth (logical px) with lineSpacing extra px between lines. A word wider than maxWidth (a
    long address, a path) is broken where it reaches the edge, so no line is ever wider than
    maxWidth. Characters the font lacks come from the symbol face. Message thread. */
void layoutWrappedText (juce::TextLayout& layout, const juce::String& text, const juce::Font& font,
                        juce::Colour colour, float maxWidth, float lineSpacing);

/** A field caption over a glass text field: spaced small text, centred-left, cut with "...".
    Message thread. */
void drawFieldLabel (juce::Graphics& g, const SharedAssets& assets, juce::Rectangle<float> area,
                     const juce::String& text);

/** Gives a text field the glass look: the skin's "B" font at fontHeight (logical px) for all its
    text, a dark fill, a hairline outline that turns accent while focused, accent caret and
    selection, text indented 9 px from the left and 5 px from the top, centred-left. Message thread. */
void styleGlassEditor (juce::TextEditor& editor, const SharedAssets& assets, float fontHeight);
} // namespace tarvo::ui

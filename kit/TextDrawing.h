#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvo
{
/** Text drawing with a symbol fallback.

    JUCE 7 draws a character its font lacks as a box. The Barlow cuts have no arrows, stars, ticks
    or the tool-key symbols, so every text of the interface goes through these helpers: each
    character is drawn in the first embedded face that has it, the caller's font first, then the
    embedded DejaVu Sans (the symbol face), sized so that its capitals match the caller's font.

    All functions draw or measure one line unless stated otherwise, and behave like their JUCE
    counterparts (Graphics::drawText, Font::getStringWidthFloat, AttributedString::append) when
    the text needs no fallback. Message thread, unless stated otherwise.
*/

/** The embedded symbol face, made on first use and shared by the process. Any thread. */
juce::Typeface::Ptr symbolTypeface();

/** True when `typeface` draws `c` with a glyph of its own rather than its missing-glyph box.
    White space always counts as present. Results are cached per face and character. Any thread. */
bool hasGlyph (juce::Typeface& typeface, juce::juce_wchar c);

/** The font in which `c` is drawn: `font` itself when its face has the character, else the
    symbol face at a matching size with the same letter spacing and horizontal scale. */
juce::Font fontForCharacter (const juce::Font& font, juce::juce_wchar c);

/** Appends `text` as glyphs on one line, starting at x with the baseline at baselineY. Returns
    the x position after the last glyph (its advance and letter spacing included). */
float addTextLine (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                   float x, float baselineY);

/** The advance width of `text` in logical pixels, as drawn by drawText. */
float textWidth (const juce::Font& font, const juce::String& text);

/** Draws one line of `text` into `area` in the graphics context's current colour, placed by
    `justification` (vertically by the font's own ascent and height); a text wider than the area
    is cut, and ends in "..." when `useEllipsis` is set. */
void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, const juce::Font& font, bool useEllipsis = true);

/** Draws one line of `text` into `area`, squeezing it horizontally down to
    `minimumHorizontalScale` (0 = JUCE's default) before cutting it with "...". */
void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, const juce::Font& font,
                     float minimumHorizontalScale = 0.0f);

/** Appends `text` in `font` and `colour`, splitting it into runs so that characters the font
    lacks come from the symbol face. Use it to build multi-line texts for juce::TextLayout. */
void appendText (juce::AttributedString& attributed, const juce::String& text, const juce::Font& font,
                 juce::Colour colour);
} // namespace olvo

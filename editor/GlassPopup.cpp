/*
 * Supplies the painting shared by the overlay's glass pop-ups, plus free helpers that lay out
 * wrapped text and give text fields the same look. The card paints a frosted picture offset by its
 * own position, so the blur stays lined up with the panel beneath wherever the overlay places it.
 * Buttons, headers, the close glyph and its hit box use fixed local coordinates, so every subclass
 * draws them alike. layoutWrappedText first cuts over-long words with breakOverlongWords and then
 * hands the text to a word-wrapping layout, which is why no line exceeds maxWidth.
 */
#include "editor/GlassPopup.h"

#include "editor/Overlay.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

namespace tarvo::ui
{
namespace
{
    // Takes alpha as 0..1 and applies the byte olvo::alphaByte makes of it.
    juce::Colour withAlpha (juce::Colour c, float alpha)
    {
        return c.withAlpha (olvo::alphaByte (alpha));
    }

    /** The text with a line break inserted wherever a run of non-blank characters would
        otherwise overflow maxWidth: the layout wraps between words only. */
    juce::String breakOverlongWords (const juce::String& text, const juce::Font& font, float maxWidth)
    {
        juce::String result, word;

        // Appends the pending word to result and empties it. A word wider than maxWidth is first
        // cut greedily, one character at a time, into pieces that each end in a line break; the
        // last piece stays as the word. If three characters fit, "abcdefg" becomes "abc\n",
        // "def\n", then "g".
        auto flushWord = [&]
        {
            if (olvo::textWidth (font, word) > maxWidth)
            {
                juce::String piece;

                for (auto c : word)
                {
                    // The isNotEmpty test keeps every piece at least one character long, so a
                    // single character wider than maxWidth takes a line of its own instead of
                    // leaving an empty line.
                    if (piece.isNotEmpty() && olvo::textWidth (font, piece + juce::String::charToString (c)) > maxWidth)
                    {
                        result << piece << "\n";
                        piece.clear();
                    }

                    piece += juce::String::charToString (c);
                }

                word = piece;
            }

            result << word;
            word.clear();
        };

        for (auto c : text)
        {
            // Whitespace ends the current word and is copied unchanged, so existing spaces and
            // line breaks stay where the word wrapper expects them.
            if (juce::CharacterFunctions::isWhitespace (c))
            {
                flushWord();
                result += juce::String::charToString (c);
            }
            else
            {
                word += juce::String::charToString (c);
            }
        }

        // The last word has no whitespace after it to flush it.
        flushWord();
        return result;
    }
} // namespace

GlassPopup::GlassPopup (Overlay& ownerToUse) : owner (ownerToUse), assets (ownerToUse.assets) {}

GlassPopup::~GlassPopup() = default;

// The offset is the panel's origin in local coordinates: a pop-up at (300, 100) passes (-300,
// -60), so the blurred picture stays fixed to the panel.
void GlassPopup::paint (juce::Graphics& g)
{
    // The blurred picture is of the panel, which starts 40 px down the overlay.
    drawFrostedPanel (g, assets, getLocalBounds().toFloat(), { (float) -getX(), 40.0f - (float) getY() }, 8.0f);
}

void GlassPopup::drawButton (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& text, bool primary,
                             bool hovered) const
{
    if (primary)
    {
        g.setColour (hovered ? palette::accent().brighter (0.15f) : palette::accent());
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (palette::ink());
    }
    else
    {
        g.setColour (withAlpha (palette::glassText(), hovered ? 0.12f : 0.07f));
        g.fillRoundedRectangle (area, 4.0f);
        g.setColour (olvo::hairlineAlpha (0.1f));
        // The outline is inset by half a pixel so the 1 px stroke falls inside area; jmax keeps
        // the size non-negative for areas under 1 px.
        g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                                juce::jmax (0.0f, area.getHeight() - 1.0f), 4.0f, 1.0f);
        g.setColour (palette::glassText());
    }

    olvo::drawText (g, text, area, juce::Justification::centred, assets.font ("B", 12.5f).withExtraKerningFactor (0.05f));
}

void GlassPopup::drawHeader (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area) const
{
    g.setColour (palette::glassTextSecondary());
    olvo::drawText (g, text, area, juce::Justification::centredLeft,
                    assets.font ("B", 11.0f).withExtraKerningFactor (0.18f));
}

void GlassPopup::drawCloseGlyph (juce::Graphics& g) const
{
    g.setColour (palette::glassTextDim());
    // This glyph box lies inside the hit box tested by closeBoxContains, which is larger by at
    // least 2 px on each side.
    olvo::drawText (g, juce::String::fromUTF8 ("\xc3\x97"), { (float) getWidth() - 30.0f, 6.0f, 22.0f, 22.0f },
                    juce::Justification::centred, assets.font ("BR", 17.0f));
}

bool GlassPopup::closeBoxContains (juce::Point<float> p) const
{
    const auto w = (float) getWidth();
    // Half-open test: the right and bottom edges are outside.
    return p.x >= w - 32.0f && p.y >= 4.0f && p.x < w - 4.0f && p.y < 30.0f;
}

//==============================================================================
void layoutWrappedText (juce::TextLayout& layout, const juce::String& text, const juce::Font& font,
                        juce::Colour colour, float maxWidth, float lineSpacing)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::left);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (lineSpacing);
    olvo::appendText (attributed, breakOverlongWords (text, font, maxWidth), font, colour);
    // The huge height limit means no line is ever cut off; callers size their box from the layout.
    layout.createLayout (attributed, maxWidth, 1.0e7f);
}

void drawFieldLabel (juce::Graphics& g, const SharedAssets& assets, juce::Rectangle<float> area,
                     const juce::String& text)
{
    g.setColour (palette::glassTextSecondary());
    olvo::drawText (g, text, area, juce::Justification::centredLeft,
                    assets.font ("B", 10.5f).withExtraKerningFactor (0.16f));
}

void styleGlassEditor (juce::TextEditor& editor, const SharedAssets& assets, float fontHeight)
{
    const auto font = assets.font ("B", fontHeight);
    editor.setFont (font);
    // setFont only styles text inserted later; applyFontToAllText restyles what the field already
    // holds.
    editor.applyFontToAllText (font);

    editor.setColour (juce::TextEditor::backgroundColourId, palette::glassDark());
    editor.setColour (juce::TextEditor::outlineColourId, olvo::hairlineAlpha (0.14f));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, withAlpha (palette::accent(), 0.7f));
    editor.setColour (juce::TextEditor::textColourId, palette::glassText());
    editor.setColour (juce::TextEditor::highlightColourId, withAlpha (palette::accent(), 0.35f));
    editor.setColour (juce::TextEditor::highlightedTextColourId, palette::glassText());
    editor.setColour (juce::CaretComponent::caretColourId, palette::accent());

    editor.setIndents (9, 5);
    editor.setJustification (juce::Justification::centredLeft);
}
} // namespace tarvo::ui

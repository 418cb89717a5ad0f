/*
 * Checks the kit's text drawing against the fonts it registers. Each UI face lacks certain symbols
 * that the symbol face has, and every interface text resolves each character to a typeface that
 * holds its glyph. Symbols must render as real ink rather than the missing-glyph box, plain text
 * must match JUCE's own drawText pixel for pixel, and overlong text must be cut with dots inside
 * its box. Attributed text must split symbol runs into the symbol face. The helpers render into
 * 120 x 40 software ARGB images and compare or measure their pixels; no test depends on another's
 * state.
 */
#include "kit/FontRegistry.h"
#include "kit/TextDrawing.h"

#include <gtest/gtest.h>

namespace
{
// The const char* constructor of juce::String is meant for ASCII, so every multi-byte text below
// goes through CharPointer_UTF8 to be read as UTF-8.
juce::String utf8 (const char* text)
{
    return juce::String (juce::CharPointer_UTF8 (text));
}

// Texts of the interface that reach beyond plain ASCII, and a few that don't.
const char* const interfaceTexts[] = {
    "A \xe2\x86\x92 B",                   // copy key
    "\xe2\x80\xb9", "\xe2\x80\xba",       // previous / next
    "\xe2\x9f\xb2",                       // load default
    "\xe2\x86\xb6", "\xe2\x86\xb7",       // undo / redo
    "\xe2\x98\xb0",                       // menu
    "\xe2\x96\xb8", "ON \xe2\x96\xb8",    // sub-menu marks
    "\xe2\x96\xbe",                       // drop-down mark
    "\xe2\x98\x85 Add to favourites", "\xe2\x98\x86 Add to favourites",
    "\xe2\x9c\x93 30 Hz",                 // ticked menu row
    "\xce\x94 LISTEN", "Right-click: \xce\x94 Listen, Mix lock.",
    "G \xc2\xb7 GLOSS", "1.0.4 \xc2\xb7 64-bit",
    "Undo history\xe2\x80\xa6", "Enter value\xe2\x80\xa6",
    "\xe2\x88\x92" "4.2", "\xe2\x88\x92" "14 dB",
    "Aim for 1\xe2\x80\x93" "3 dB on a mix",
    "\xc3\x97",
    "SAVE AS...", "2 : 1", "THRESHOLD + GR RING",
};

// All seven FontFace values, so the glyph check covers every condensed and plain weight that
// uiFont can build.
const olvo::FontFace allFaces[] = { olvo::FontFace::condensedRegular, olvo::FontFace::condensedSemiBold,
                                    olvo::FontFace::condensedBold,    olvo::FontFace::condensedBlack,
                                    olvo::FontFace::regular,          olvo::FontFace::semiBold,
                                    olvo::FontFace::bold };

// Draws text in white, centred, onto a transparent, cleared 120 x 40 software image through
// olvo::drawText, so pixels can be read back with getPixelAt.
juce::Image render (const juce::String& text, const juce::Font& font)
{
    juce::Image image (juce::Image::ARGB, 120, 40, true, juce::SoftwareImageType());
    juce::Graphics g (image);
    g.setColour (juce::Colours::white);
    olvo::drawText (g, text, { 0.0f, 0.0f, 120.0f, 40.0f }, juce::Justification::centred, font);
    return image;
}

// Walks a's size only and assumes b is at least as large, which holds because every caller
// compares two 120 x 40 images.
bool sameImage (const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;

    return true;
}

// Only alpha above 0x40 counts, so faint antialiasing fringes don't make a column inked; the break
// stops at the first such pixel so each column is counted once.
int inkedColumns (const juce::Image& image)
{
    int columns = 0;

    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0x40)
            {
                ++columns;
                break;
            }

    return columns;
}
} // namespace

// The condensed bold UI face must report no glyph for each listed symbol while the symbol face
// reports one; this gap is what fontForCharacter has to fill.
TEST (TextDrawing, BarlowLacksTheSymbolsThatTheSymbolFaceHas)
{
    auto barlow = olvo::uiTypeface (olvo::FontFace::condensedBold);
    auto symbols = olvo::symbolTypeface();
    // Stops the test before the loop dereferences a null symbol face.
    ASSERT_NE (symbols, nullptr);

    for (int c : { 0x2192, 0x25BE, 0x25B8, 0x2605, 0x2606, 0x2713, 0x21B6, 0x21B7, 0x2630, 0x27F2 })
    {
        SCOPED_TRACE (c);
        EXPECT_FALSE (olvo::hasGlyph (*barlow, (juce::juce_wchar) c));
        EXPECT_TRUE (olvo::hasGlyph (*symbols, (juce::juce_wchar) c));
    }

    // Letters, digits and several non-ASCII punctuation marks must stay in the UI face and not
    // fall back.
    for (int c : { 0x41, 0x7A, 0x30, 0x00B7, 0x0394, 0x2212, 0x2026, 0x2039 })
        EXPECT_TRUE (olvo::hasGlyph (*barlow, (juce::juce_wchar) c)) << c;

    EXPECT_TRUE (olvo::hasGlyph (*barlow, ' '));
}

TEST (TextDrawing, EveryInterfaceTextHasAGlyphForEachCharacterInEveryFace)
{
    auto symbols = olvo::symbolTypeface();

    for (auto face : allFaces)
    {
        const auto font = olvo::uiFont (face, 13.0f, 0.0f);

        for (auto* text : interfaceTexts)
        {
            const auto s = utf8 (text);

            // Steps one code point at a time rather than byte by byte, so each multi-byte
            // character is resolved as a whole.
            for (auto t = s.getCharPointer(); ! t.isEmpty(); ++t)
            {
                // fontForCharacter picks the font that will actually draw this character, so the
                // glyph check asks that face and not the UI font's.
                auto drawnIn = olvo::fontForCharacter (font, *t).getTypefacePtr();
                EXPECT_TRUE (olvo::hasGlyph (*drawnIn, *t)) << s << " char " << (int) *t << " face " << (int) face;
            }
        }
    }

    // Compares raw typeface pointers, so the fallback must be the very object symbolTypeface
    // returns, not an equal second instance.
    EXPECT_EQ (olvo::fontForCharacter (olvo::uiFont (olvo::FontFace::bold, 13.0f, 0.0f), 0x2605).getTypefacePtr().get(),
               symbols.get());
}

TEST (TextDrawing, ASymbolRendersAsItsGlyphNotTheMissingBox)
{
    const auto font = olvo::uiFont (olvo::FontFace::condensedBold, 24.0f, 0.0f);
    // A character that no face has gives the missing-glyph box as the reference image; outside
    // Windows it must leave ink, or the comparison below would mean nothing.
    const auto box = render (juce::String::charToString (0x10FFFD), font);
   #if ! JUCE_WINDOWS // GDI draws nothing at all for a character that no face has
    ASSERT_GT (inkedColumns (box), 0);
   #endif

    for (int c : { 0x2605, 0x2192, 0x2713, 0x2630 })
    {
        const auto drawn = render (juce::String::charToString ((juce::juce_wchar) c), font);
        EXPECT_GT (inkedColumns (drawn), 0) << c;
        // Each symbol must leave ink that differs from the box, which shows it was drawn from a
        // face that has it.
        EXPECT_FALSE (sameImage (drawn, box)) << c;
    }
}

TEST (TextDrawing, PlainTextDrawsAsJuceDrawsIt)
{
    const auto font = olvo::uiFont (olvo::FontFace::semiBold, 15.0f, 0.08f);
    const juce::String text ("PRESETS 2:1");

    // With no symbol in the text, olvo's width must equal JUCE's exactly, including the effect of
    // the font's third argument, 0.08 here.
    EXPECT_FLOAT_EQ (olvo::textWidth (font, text), font.getStringWidthFloat (text));

    juce::Image mine (juce::Image::ARGB, 120, 40, true, juce::SoftwareImageType());
    juce::Image juces (juce::Image::ARGB, 120, 40, true, juce::SoftwareImageType());

    for (int justification : { juce::Justification::centred, juce::Justification::centredLeft,
                                juce::Justification::topRight, juce::Justification::bottomLeft })
    {
        // Both images are cleared each round so one justification's ink can't carry into the next
        // comparison.
        mine.clear (mine.getBounds());
        juces.clear (juces.getBounds());
        {
            juce::Graphics g (mine);
            g.setColour (juce::Colours::white);
            olvo::drawText (g, text, { 3.0f, 2.0f, 110.0f, 36.0f }, justification, font);
        }
        {
            juce::Graphics g (juces);
            g.setColour (juce::Colours::white);
            g.setFont (font);
            // The last argument permits ellipses; the text fits the 110 px box, so none appear and
            // the two drawings must match.
            g.drawText (text, juce::Rectangle<float> (3.0f, 2.0f, 110.0f, 36.0f), justification, true);
        }
        EXPECT_TRUE (sameImage (mine, juces)) << (int) justification;
    }
}

TEST (TextDrawing, TooWideTextEndsInDotsWithinItsBox)
{
    const auto font = olvo::uiFont (olvo::FontFace::regular, 14.0f, 0.0f);
    const auto text = utf8 ("A very long preset name \xe2\x98\x85 that cannot fit");

    juce::Image image (juce::Image::ARGB, 120, 20, true, juce::SoftwareImageType());
    {
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        // The final true asks drawText to shorten text that is too wide; here the text is far
        // wider than the 60 px box.
        olvo::drawText (g, text, { 0.0f, 0.0f, 60.0f, 20.0f }, juce::Justification::centredLeft, font, true);
    }

    // Stays -1 when nothing is drawn; scanning every column keeps the last x that has any ink at
    // all.
    int rightmost = -1;
    for (int x = 0; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y).getAlpha() > 0)
                rightmost = x;

    // Ink past 40 shows the text was shortened and not dropped; at most 61 keeps it within a pixel
    // of the box's right edge at 60.
    EXPECT_GT (rightmost, 40);
    EXPECT_LE (rightmost, 61);
}

TEST (TextDrawing, AttributedTextTakesSymbolsFromTheSymbolFace)
{
    const auto font = olvo::uiFont (olvo::FontFace::regular, 12.0f, 0.0f);
    juce::AttributedString attributed;
    olvo::appendText (attributed, utf8 ("Copy A \xe2\x86\x92 B now"), font, juce::Colours::white);

    // Three runs: the text before the symbol in the UI font, the symbol alone in the symbol face,
    // and the rest back in the UI font.
    ASSERT_EQ (attributed.getNumAttributes(), 3);
    EXPECT_EQ (attributed.getAttribute (0).font.getTypefacePtr().get(), font.getTypefacePtr().get());
    EXPECT_EQ (attributed.getAttribute (1).font.getTypefacePtr().get(), olvo::symbolTypeface().get());
    // The range counts characters, not UTF-8 bytes: "Copy A " is seven characters, so the symbol
    // run is 7 to 8.
    EXPECT_EQ (attributed.getAttribute (1).range, juce::Range<int> (7, 8));
    EXPECT_EQ (attributed.getText(), utf8 ("Copy A \xe2\x86\x92 B now"));
}

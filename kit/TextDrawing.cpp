/*
 * Draws and measures single lines of text, letting characters that the caller's font lacks fall
 * back, one by one, to a bundled symbol face. forEachRun cuts a text into runs drawn in one face,
 * using FallbackChain and lookUpGlyph. addTextLine, textWidth and appendText are built on those
 * runs. A process-wide cache behind one mutex stores each glyph answer and each symbol-face scale,
 * so several threads may call in. drawText lays a line out at baseline 0, curtails it to the
 * area's width and then moves it into the area; drawFittedText first squeezes the font
 * horizontally.
 */
#include "kit/TextDrawing.h"

#include <BinaryData.h>

#include <map>
#include <mutex>

namespace olvo
{
namespace
{
    // A code point no font of ours covers: whatever a face draws for it is its missing-glyph box.
    constexpr juce::juce_wchar absentCharacter = 0x10FFFD;

    // Every face counts as having these characters, so whitespace and a few further space
    // characters never start a fallback run.
    bool isSpaceCharacter (juce::juce_wchar c) noexcept
    {
        return juce::CharacterFunctions::isWhitespace (c) || c == 0x00A0 || c == 0x2007 || c == 0x202F || c == 0xFEFF;
    }

    // Name and style joined by a newline identify a face in both cache maps.
    juce::String faceKey (juce::Typeface& typeface)
    {
        return typeface.getName() + "\n" + typeface.getStyle();
    }

    struct GlyphShape
    {
        // -1 when the face returned no glyph for the character.
        int number = -1;
        juce::Path outline;
    };

    // Takes the first glyph the face maps the character to; its outline stays empty when there is
    // none.
    GlyphShape shapeOf (juce::Typeface& typeface, juce::juce_wchar c)
    {
        juce::Array<int> glyphs;
        juce::Array<float> offsets;
        typeface.getGlyphPositions (juce::String::charToString (c), glyphs, offsets);

        GlyphShape shape;

        if (! glyphs.isEmpty())
        {
            shape.number = glyphs.getFirst();
            typeface.getOutlineForGlyph (shape.number, shape.outline);
        }

        return shape;
    }

    /** Height of a capital H in units of the font height, the measure by which the symbol face
        is matched to the caller's font. */
    float capitalHeight (juce::Typeface& typeface)
    {
        // 0 when the face has no outline for 'H', which leaves the symbol scale at 1.
        const auto bounds = shapeOf (typeface, 'H').outline.getBounds();
        return bounds.getHeight();
    }

    // One shared instance; the lock guards both maps, and no other work is done while it is held.
    struct FaceCache
    {
        std::mutex lock;
        std::map<std::pair<juce::String, juce::juce_wchar>, bool> glyphs;
        std::map<juce::String, float> symbolScales;
    };

    FaceCache& faceCache()
    {
        static FaceCache cache;
        return cache;
    }

    // The lock is released while measuring, so two threads may compute one key at once; emplace
    // keeps whichever value arrived first. Example: capital heights 0.70 and 0.73 give a scale of
    // about 0.96.
    float symbolScaleFor (juce::Typeface& primary)
    {
        auto& cache = faceCache();
        const auto key = faceKey (primary);

        {
            const std::lock_guard<std::mutex> guard (cache.lock);

            if (auto found = cache.symbolScales.find (key); found != cache.symbolScales.end())
                return found->second;
        }

        auto scale = 1.0f;

        if (auto symbols = symbolTypeface())
        {
            const auto primaryCaps = capitalHeight (primary);
            const auto symbolCaps = capitalHeight (*symbols);

            if (primaryCaps > 0.0f && symbolCaps > 0.0f)
                scale = primaryCaps / symbolCaps;
        }

        const std::lock_guard<std::mutex> guard (cache.lock);
        cache.symbolScales.emplace (key, scale);
        return scale;
    }

    // Example: with scale 0.5, a kerning factor of 0.1 becomes 0.2 at half the height, so the
    // spacing stays the same in pixels.
    juce::Font symbolFontFor (const juce::Font& font)
    {
        auto primary = font.getTypefacePtr();
        const auto scale = primary != nullptr ? symbolScaleFor (*primary) : 1.0f;

        // Letter spacing is relative to the height: keep it the same in pixels.
        return juce::Font (symbolTypeface())
            .withHeight (font.getHeight() * scale)
            .withHorizontalScale (font.getHorizontalScale())
            .withExtraKerningFactor (font.getExtraKerningFactor() / scale);
    }

    // Declared ahead because its definition follows symbolTypeface, which FallbackChain's members
    // reach.
    bool lookUpGlyph (juce::Typeface& typeface, const juce::String& key, juce::juce_wchar c);

    /** Decides, character by character, which face draws a text; the faces and their cache
        keys are looked up once per text. */
    class FallbackChain
    {
    public:
        // Keeps a reference to the font, so a chain must not outlive it. A null primary or symbol
        // face turns all fallback off.
        explicit FallbackChain (const juce::Font& fontToUse)
            : font (fontToUse), primary (font.getTypefacePtr()), symbols (symbolTypeface())
        {
            if (primary != nullptr)
                primaryKey = faceKey (*primary);

            if (symbols != nullptr)
                symbolKey = faceKey (*symbols);
        }

        // True only when the primary lacks the character and the symbol face has it; when neither
        // has it, the primary draws its own missing glyph.
        bool needsSymbolFace (juce::juce_wchar c) const
        {
            if (isSpaceCharacter (c) || primary == nullptr || symbols == nullptr)
                return false;

            return ! lookUpGlyph (*primary, primaryKey, c) && lookUpGlyph (*symbols, symbolKey, c);
        }

        juce::Font fontFor (bool symbol) const { return symbol ? symbolFontFor (font) : font; }

    private:
        const juce::Font& font;
        juce::Typeface::Ptr primary, symbols;
        juce::String primaryKey, symbolKey;
    };

    /** Calls visit (runText, runFont) for each stretch of text drawn in one font. */
    template <typename Visitor>
    void forEachRun (const juce::Font& font, const juce::String& text, Visitor&& visit)
    {
        const FallbackChain chain (font);
        auto t = text.getCharPointer();

        // The do-while advances at least one character per pass, so every run is non-empty.
        // Example: "A★B" with ★ only in the symbol face gives three runs.
        while (! t.isEmpty())
        {
            const auto runStart = t;
            const auto symbol = chain.needsSymbolFace (*t);

            do
                ++t;
            while (! t.isEmpty() && chain.needsSymbolFace (*t) == symbol);

            visit (juce::String (runStart, t), chain.fontFor (symbol));
        }
    }

    /** Cuts a line that is wider than maxWidth, as JUCE's curtailed lines do: glyphs that end
        beyond it go, and with an ellipsis the last ones make room for three dots. */
    void curtailLine (juce::GlyphArrangement& glyphs, const juce::Font& font, float maxWidth, bool useEllipsis)
    {
        // A glyph is kept while its right edge is within maxWidth plus one pixel. Cutting stops at
        // the first glyph that reaches past it.
        const auto total = glyphs.getNumGlyphs();
        int kept = 0;

        while (kept < total && glyphs.getGlyph (kept).getRight() <= maxWidth + 1.0f)
            ++kept;

        if (kept == total)
            return;

        glyphs.removeRangeOfGlyphs (kept, -1);

        // No ellipsis for lines of at most three glyphs, or when fewer than three glyphs survived
        // the cut.
        if (! useEllipsis || total <= 3 || kept < 3)
            return;

        juce::Array<int> dotGlyphs;
        juce::Array<float> dotOffsets;
        font.getGlyphPositions ("..", dotGlyphs, dotOffsets);
        // The second offset of ".." is the advance of one dot.
        const auto dotWidth = dotOffsets[1];
        auto x = 0.0f;
        auto baseline = 0.0f;

        // Drops glyphs from the end until three dots fit from the left edge of the last glyph
        // dropped. Example: maxWidth 50 and dots 4 wide need that left edge at 38 or less.
        while (glyphs.getNumGlyphs() > 0)
        {
            const auto& last = glyphs.getGlyph (glyphs.getNumGlyphs() - 1);
            x = last.getLeft();
            baseline = last.getBaselineY();
            glyphs.removeRangeOfGlyphs (glyphs.getNumGlyphs() - 1, 1);

            if (x + dotWidth * 3.0f <= maxWidth)
                break;
        }

        // Adds up to three dots and stops once they pass maxWidth.
        for (int i = 0; i < 3; ++i)
        {
            glyphs.addGlyph (juce::PositionedGlyph (font, '.', dotGlyphs.getFirst(), x, baseline, dotWidth, false));
            x += dotWidth;

            if (x > maxWidth)
                break;
        }
    }

    /** Places a line made at baseline 0 into area: horizontally by its glyphs, vertically by the
        line's own font, so a fallback glyph never shifts the text up or down. */
    void placeLine (juce::GlyphArrangement& glyphs, const juce::Font& font, juce::Rectangle<float> area,
                    juce::Justification justification)
    {
        const auto num = glyphs.getNumGlyphs();

        if (num == 0)
            return;

        const auto centred = justification.testFlags (juce::Justification::horizontallyCentred);
        // Whitespace counts towards the box except when centring, so trailing spaces do not shift
        // centred text.
        const auto box = glyphs.getBoundingBox (0, num, ! centred);
        const auto top = -font.getAscent();
        const auto height = font.getHeight();

        auto dx = area.getX();
        auto dy = area.getY();

        if (centred)
            dx += (area.getWidth() - box.getWidth()) * 0.5f - box.getX();
        else if (justification.testFlags (juce::Justification::right))
            dx += area.getWidth() - box.getRight();
        else
            dx -= box.getX();

        // Vertical placement uses only the font's ascent and height. Example for top
        // justification: the baseline moves to area.y plus the ascent.
        if (justification.testFlags (juce::Justification::top))
            dy -= top;
        else if (justification.testFlags (juce::Justification::bottom))
            dy += area.getHeight() - (top + height);
        else
            dy += (area.getHeight() - height) * 0.5f - top;

        glyphs.moveRangeOfGlyphs (0, num, dx, dy);
    }
} // namespace

namespace
{
    /** Holds the symbol face until JUCE shuts down, like the font registry. */
    class SymbolFace : public juce::DeletedAtShutdown
    {
    public:
        // The typeface stays null when the resource is absent, which switches off fallback
        // everywhere.
        SymbolFace()
        {
            int numBytes = 0;

            if (auto* data = BinaryData::getNamedResource ("DejaVuSans_ttf", numBytes); data != nullptr && numBytes > 0)
                typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) numBytes);
        }

        // Clearing the instance lets a later getInstance build a new face.
        ~SymbolFace() override { clearSingletonInstance(); }

        juce::Typeface::Ptr typeface;

        JUCE_DECLARE_SINGLETON (SymbolFace, false)
    };

    JUCE_IMPLEMENT_SINGLETON (SymbolFace)
} // namespace

juce::Typeface::Ptr symbolTypeface()
{
    // May be null; each caller checks before using it.
    return SymbolFace::getInstance()->typeface;
}

namespace
{
    bool lookUpGlyph (juce::Typeface& typeface, const juce::String& key, juce::juce_wchar c)
    {
        // Spaces return early and are never stored in the cache.
        if (isSpaceCharacter (c))
            return true;

        auto& cache = faceCache();
        const auto entry = std::make_pair (key, c);

        {
            const std::lock_guard<std::mutex> guard (cache.lock);

            if (auto found = cache.glyphs.find (entry); found != cache.glyphs.end())
                return found->second;
        }

        // A face maps a character it lacks to its missing glyph: either the same glyph number as
        // the absent character (native faces) or the same outline (faces built from the file).
        const auto wanted = shapeOf (typeface, c);
        const auto missing = shapeOf (typeface, absentCharacter);
        // Present only when the face gave a glyph whose number and outline both differ from those
        // of the missing glyph.
        const auto present = wanted.number >= 0 && wanted.number != missing.number && ! (wanted.outline == missing.outline);

        const std::lock_guard<std::mutex> guard (cache.lock);
        cache.glyphs.emplace (entry, present);
        return present;
    }
} // namespace

bool hasGlyph (juce::Typeface& typeface, juce::juce_wchar c)
{
    // Builds the cache key on each call.
    return lookUpGlyph (typeface, faceKey (typeface), c);
}

juce::Font fontForCharacter (const juce::Font& font, juce::juce_wchar c)
{
    // Builds a fresh chain per call, looking the faces up again.
    const FallbackChain chain (font);
    return chain.fontFor (chain.needsSymbolFace (c));
}

// Returns the pen position after the last run, so a caller can continue the line from it.
float addTextLine (juce::GlyphArrangement& glyphs, const juce::Font& font, const juce::String& text,
                   float x, float baselineY)
{
    forEachRun (font, text, [&] (const juce::String& run, const juce::Font& runFont)
    {
        juce::Array<int> numbers;
        juce::Array<float> offsets;
        runFont.getGlyphPositions (run, numbers, offsets);

        auto t = run.getCharPointer();

        // Pairs the i-th glyph with the i-th character of the run; each glyph's width is the gap
        // between consecutive offsets.
        for (int i = 0; i < numbers.size(); ++i)
        {
            const auto c = t.getAndAdvance();
            glyphs.addGlyph (juce::PositionedGlyph (runFont, c, numbers.getUnchecked (i), x + offsets.getUnchecked (i),
                                                    baselineY, offsets.getUnchecked (i + 1) - offsets.getUnchecked (i),
                                                    isSpaceCharacter (c)));
        }

        // The last offset is the run's full advance, so the next run starts where this one ends.
        if (! offsets.isEmpty())
            x += offsets.getLast();
    });

    return x;
}

float textWidth (const juce::Font& font, const juce::String& text)
{
    auto width = 0.0f;

    // Each run is measured in its own font, so symbol runs count at their scaled size.
    forEachRun (font, text, [&width] (const juce::String& run, const juce::Font& runFont)
    {
        width += runFont.getStringWidthFloat (run);
    });

    return width;
}

void drawText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
               juce::Justification justification, const juce::Font& font, bool useEllipsis)
{
    // Empty text draws nothing.
    if (text.isEmpty())
        return;

    juce::GlyphArrangement glyphs;
    // Laid out from x 0 so that curtailLine can compare glyph edges directly with the area's
    // width.
    addTextLine (glyphs, font, text, 0.0f, 0.0f);
    curtailLine (glyphs, font, area.getWidth(), useEllipsis);
    placeLine (glyphs, font, area, justification);
    glyphs.draw (g);
}

void drawFittedText (juce::Graphics& g, const juce::String& text, juce::Rectangle<int> area,
                     juce::Justification justification, const juce::Font& font, float minimumHorizontalScale)
{
    const auto trimmed = text.trim();

    if (trimmed.isEmpty() || area.isEmpty())
        return;

    // A scale of zero or below means JUCE's default minimum.
    if (minimumHorizontalScale <= 0.0f)
        minimumHorizontalScale = juce::Font::getDefaultMinimumHorizontalScaleFactor();

    const auto width = textWidth (font, trimmed);
    auto fitted = font;

    if (width > (float) area.getWidth())
    {
        // Example: width 200, area 150 and minimum 0.7 give 0.75; with a minimum of 0.8, the scale
        // stays 0.8 and drawText's ellipsis cuts the rest.
        const auto squeeze = juce::jmax (minimumHorizontalScale, (float) area.getWidth() / width);
        fitted = font.withHorizontalScale (font.getHorizontalScale() * squeeze);
    }

    drawText (g, trimmed, area.toFloat(), justification, fitted, true);
}

void appendText (juce::AttributedString& attributed, const juce::String& text, const juce::Font& font,
                 juce::Colour colour)
{
    // Every run gets the same colour, each in its own font.
    forEachRun (font, text, [&] (const juce::String& run, const juce::Font& runFont)
    {
        attributed.append (run, runFont, colour);
    });
}
} // namespace olvo

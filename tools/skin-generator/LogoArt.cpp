/*
 * Builds the logo artwork as SVG text. JUCE paths are built from arcs, strokes and font glyph
 * outlines. pathData turns them into SVG path data with one-decimal numbers, and each is wrapped
 * as a filled path element inside an SVG document. makeLogos is the only function outside the
 * anonymous namespace; it returns each file name with its text and leaves writing to the caller.
 * Text outlines come from textPath, which lays glyphs out at size 1000 and then scales them so a
 * capital H reaches the requested cap height.
 */
#include "Art.h"

#include "kit/FontRegistry.h"

namespace skin
{
namespace
{
    // Formats with one decimal and drops a trailing ".0", so 84.0 becomes "84", 12.5 stays "12.5"
    // and -3.0 becomes "-3".
    juce::String number (float v)
    {
        auto s = juce::String (v, 1);
        return s.endsWith (".0") ? s.dropLastCharacters (2) : s;
    }

    /** SVG path data of a JUCE path. */
    juce::String pathData (const juce::Path& path)
    {
        juce::String d;
        juce::Path::Iterator it (path);

        // Each element becomes one SVG command with absolute coordinates: M, L, Q and C with
        // control points before the end point, and Z for a closed subpath; any other element type
        // adds nothing.
        while (it.next())
        {
            switch (it.elementType)
            {
                case juce::Path::Iterator::startNewSubPath: d << "M" << number (it.x1) << " " << number (it.y1); break;
                case juce::Path::Iterator::lineTo: d << "L" << number (it.x1) << " " << number (it.y1); break;
                case juce::Path::Iterator::quadraticTo:
                    d << "Q" << number (it.x1) << " " << number (it.y1) << " " << number (it.x2) << " " << number (it.y2);
                    break;
                case juce::Path::Iterator::cubicTo:
                    d << "C" << number (it.x1) << " " << number (it.y1) << " " << number (it.x2) << " " << number (it.y2) << " "
                      << number (it.x3) << " " << number (it.y3);
                    break;
                case juce::Path::Iterator::closePath: d << "Z"; break;
                default: break;
            }
        }

        return d;
    }

    /** The outlines of a line of text, its cap height scaled to capHeight, its left edge at x and
        its baseline at y; tracking is extra spacing as a fraction of the cap height. */
    juce::Path textPath (const juce::String& text, olvo::FontFace face, float capHeight, float x, float baseline, float tracking)
    {
        // All layout and measurement below is done at size 1000; the final transform scales the
        // outline down to the requested cap height.
        const auto font = olvo::uiFont (face, 1000.0f, 0.0f);
        juce::GlyphArrangement glyphs;
        auto cursor = 0.0f;

        // Each character is added on its own at a running cursor so spacing can be inserted
        // between characters; the cursor advances by the character's width plus tracking times
        // 1000 times 0.7, e.g. 14 units per character for tracking 0.02.
        for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
        {
            const auto c = juce::String::charToString (*t);
            glyphs.addLineOfText (font, c, cursor, 0.0f);
            cursor += font.getStringWidthFloat (c) + tracking * 1000.0f * 0.7f;
        }

        juce::Path path;
        glyphs.createPath (path);

        // The scale factor comes from the bounding height of a capital H set in the same font; for
        // capHeight 150 and an H 700 units tall, k is about 0.214.
        juce::Path capital;
        juce::GlyphArrangement h;
        h.addLineOfText (font, "H", 0.0f, 0.0f);
        h.createPath (capital);
        const auto k = capHeight / capital.getBounds().getHeight();

        // The leftmost ink is first moved to x = 0, then everything is scaled, then moved to x and
        // baseline; y is not shifted before scaling, so the glyph baseline at y = 0 ends up
        // exactly on baseline.
        path.applyTransform (juce::AffineTransform::translation (-path.getBounds().getX(), 0.0f).scaled (k).translated (x, baseline));
        return path;
    }

    // body is inserted verbatim, so each element it holds must already end with its own newline,
    // as filled's output does.
    juce::String svg (const juce::String& viewBox, const juce::String& body)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + viewBox
             + "\">\n" + body + "</svg>\n";
    }

    // One filled path element on its own indented line; the fill string is inserted as given.
    juce::String filled (const juce::Path& path, const juce::String& fill)
    {
        return "  <path fill=\"" + fill + "\" d=\"" + pathData (path) + "\"/>\n";
    }

    /** The maker's symbol in a 256 square: an open ring with a satellite dot in its gap. */
    juce::Path makerSymbol (float x, float y)
    {
        juce::Path arc;
        // A 260-degree arc of radius 84 about the centre of the 256 square, from 95 to 355 degrees
        // clockwise from twelve o'clock; the 100-degree gap between 355 and 95 is where the dot
        // goes.
        arc.addCentredArc (128, 128, 84, 84, 0.0f, juce::degreesToRadians (95.0f), juce::degreesToRadians (355.0f), true);

        juce::Path ring;
        // Stroking 40 wide with rounded ends turns the arc into a filled ring reaching from radius
        // 64 to 104.
        juce::PathStrokeType (40.0f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded).createStrokedPath (ring, arc);

        juce::Path symbol (ring);
        // The dot's centre lies on the ring's centre line at 45 degrees, at about (187.4, 68.6);
        // the top-left corner is that centre minus 21, and the 42 by 42 size makes a circle of
        // radius 21 there.
        symbol.addEllipse (128 + 84 * std::sin (juce::degreesToRadians (45.0f)) - 21, 128 - 84 * std::cos (juce::degreesToRadians (45.0f)) - 21, 42, 42);
        symbol.applyTransform (juce::AffineTransform::translation (x, y));
        return symbol;
    }

    /** The product's mark: a T whose left arm is a compressor's gain curve rising into its knee. */
    juce::String monogram (bool small)
    {
        // The small variant uses thicker strokes (34 instead of 26), a slightly lower curve start,
        // a larger knee dot and a flat fill in place of the gradient and inner outline.
        const auto stroke = small ? 34.0f : 26.0f;
        juce::Path curve;
        curve.startNewSubPath (52, small ? 150.0f : 146.0f);
        curve.lineTo (104, 98);
        curve.quadraticTo (118, 84, 140, 84);
        // The curve ends and the stem starts at (140, 84), the junction of the T; both are stroked
        // with the same type, so their round ends overlap there.
        curve.lineTo (206, 84);

        juce::Path stem;
        stem.startNewSubPath (140, 84);
        stem.lineTo (140, 206);

        juce::Path strokes;
        const juce::PathStrokeType type (stroke, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);
        type.createStrokedPath (strokes, curve);
        juce::Path stemOutline;
        type.createStrokedPath (stemOutline, stem);
        // Merging the stem outline into the curve's path lets both go out as one filled element.
        strokes.addPath (stemOutline);

        juce::String body;

        // Both variants share the same 240-wide rounded square with corner radius 52; the full
        // variant adds a vertical gradient and a faint inset outline 4 units inside it.
        if (small)
            body << "  <rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"52\" fill=\"#5A614A\"/>\n";
        else
            body << "  <defs>\n    <linearGradient id=\"zeytin\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"256\" gradientUnits=\"userSpaceOnUse\">\n"
                    "      <stop offset=\"0\" stop-color=\"#6C7458\"/>\n      <stop offset=\"1\" stop-color=\"#4A503C\"/>\n"
                    "    </linearGradient>\n  </defs>\n"
                    "  <rect x=\"8\" y=\"8\" width=\"240\" height=\"240\" rx=\"52\" fill=\"url(#zeytin)\"/>\n"
                    "  <rect x=\"12\" y=\"12\" width=\"232\" height=\"232\" rx=\"48\" fill=\"none\" stroke=\"#DFE6D1\" stroke-opacity=\"0.22\" stroke-width=\"3\"/>\n";

        body << filled (strokes, "#F2EAD8");

        // The knee, marked in amber.
        const auto dot = small ? 22.0f : 17.0f;
        // The dot sits near the midpoint of the quadratic corner from (104, 98) through control
        // (118, 84) to (140, 84), which is (120, 87.5).
        body << "  <circle cx=\"116\" cy=\"" << (small ? "88" : "88") << "\" r=\"" << number (dot) << "\" fill=\"#E4A43C\"/>\n";
        return svg ("0 0 256 256", body);
    }
} // namespace

// Returns four files in a fixed order, and callers pick particular ones by file name; the
// horizontal lockup puts the symbol in the first 256 units and sets two words on a shared baseline
// at y = 198 in a 1062-wide view box.
juce::Array<SvgFile> makeLogos()
{
    juce::Array<SvgFile> files;

    files.add ({ "olvo-symbol-white.svg", svg ("0 0 256 256", filled (makerSymbol (0, 0), "#FFFFFF")) });

    {
        juce::String body = filled (makerSymbol (0, 0), "#FFFFFF");
        body << filled (textPath ("olvo", olvo::FontFace::semiBold, 150.0f, 300.0f, 198.0f, 0.02f), "#FFFFFF");
        body << filled (textPath ("DSP", olvo::FontFace::condensedSemiBold, 96.0f, 790.0f, 198.0f, 0.18f), "#FFFFFF");
        files.add ({ "olvo-horizontal-reversed.svg", svg ("0 0 1062 256", body) });
    }

    files.add ({ "tarvo-monogram-zeytin.svg", monogram (false) });
    files.add ({ "tarvo-monogram-zeytin-small.svg", monogram (true) });

    {
        // The wordmark has a cap height of 700 with its baseline at 700, so its capitals span y 0
        // to 700; it is squeezed horizontally only if wider than 2567 units and never stretched,
        // because jmin caps the factor at 1.
        auto word = textPath ("TARVO", olvo::FontFace::condensedBlack, 700.0f, 0.0f, 700.0f, 0.06f);
        const auto bounds = word.getBounds();
        word.applyTransform (juce::AffineTransform::scale (juce::jmin (1.0f, 2567.0f / bounds.getWidth()), 1.0f));
        // The view box adds 20 units of margin on every side: 2567 + 40 = 2607 wide and 700 + 40 =
        // 740 tall.
        files.add ({ "tarvo-wordmark-kagit.svg", svg ("-20 -20 2607 740", filled (word, "#EFE6D2")) });
    }

    return files;
}
} // namespace skin

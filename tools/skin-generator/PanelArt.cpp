/*
 * Paints the panel background at scale pixels per layout unit, in layers whose order matters.
 * Per-pixel shading (the brushed base and meter well) is written straight into the image first.
 * Graphics drawing under a scale transform then adds engraved lines, the logo plate and slots.
 * More per-pixel parts follow (screws, knob bodies, unlit LEDs and button caps), and text, scales
 * and readout windows go on top last. The high flag chooses the high-contrast ink set and darker
 * base colours. scaleFor maps each known knob id to ticks and labels on the 0 to 1 range of the
 * -135 to +135 degree sweep.
 */
#include "Art.h"

#include "kit/FontRegistry.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

#include <cmath>

namespace skin
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    struct Scale
    {
        // Ticks and labels use the same 0 to 1 positions; a tick is drawn as major when a label
        // sits at its position.
        juce::Array<float> ticks;                       // normalised positions
        juce::Array<std::pair<float, juce::String>> labels;
    };

    juce::String minus (const juce::String& s)
    {
        // Replaces each ASCII hyphen with U+2212, the minus sign.
        return s.replace ("-", juce::String::charToString (0x2212));
    }

    float thresholdNorm (float db)
    {
        // Piecewise linear: -38 to -20 dB covers 0 to 0.25, -20 to +4 covers 0.25 to 0.85, and +4
        // to +10 covers 0.85 to 1; e.g. -10 dB gives 10 * 0.6 / 24 + 0.25 = 0.5.
        if (db <= -20.0f) return (db + 38.0f) * 0.25f / 18.0f;
        if (db <= 4.0f)   return (db + 20.0f) * 0.6f / 24.0f + 0.25f;
        return (db - 4.0f) * 0.15f / 6.0f + 0.85f;
    }

    float makeupNorm (float db)
    {
        // 0 to 6 dB fills the first half and 32 dB spans the second half, so 14 dB gives 0.75 and
        // 22 dB gives 1.0.
        return db <= 6.0f ? db / 12.0f : 0.5f + (db - 6.0f) / 32.0f;
    }

    Scale scaleFor (const juce::String& id)
    {
        Scale s;
        auto steps = [&s] (std::initializer_list<const char*> names)
        {
            // Spreads the names evenly from 0 to 1, each one both a tick and a label; six names
            // give 0, 0.2, 0.4, 0.6, 0.8 and 1.
            const auto n = (int) names.size();
            int i = 0;

            for (auto* name : names)
            {
                const auto t = (float) i++ / (float) (n - 1);
                s.ticks.add (t);
                s.labels.add ({ t, name });
            }
        };

        // An id that matches no branch gives an empty scale, so that knob gets no ticks or labels.
        if (id == "ratio")     steps ({ "SOFT", "2", "4", "8", "10", "BRICK" });
        if (id == "attack")    steps ({ ".1", ".3", "1", "3", "10", "30" });
        if (id == "release")   steps ({ ".1", ".3", ".6", ".9", "1.2", "AUTO" });

        // Eleven ticks every 0.1, labelled at both ends and the middle: 0, 50 and 100 for mix, 0,
        // 5 and 10 for drive.
        if (id == "mix" || id == "drive")
        {
            for (int i = 0; i <= 10; ++i)
                s.ticks.add ((float) i / 10.0f);

            const auto top = id == "mix" ? 100 : 10;
            s.labels.add ({ 0.0f, "0" });
            s.labels.add ({ 0.5f, juce::String (top / 2) });
            s.labels.add ({ 1.0f, juce::String (top) });
        }

        if (id == "makeup")
        {
            for (float db : { 0.0f, 2.0f, 4.0f, 6.0f, 10.0f, 14.0f, 18.0f, 22.0f })
                s.ticks.add (makeupNorm (db));

            // Labels go through makeupNorm with the same dB values as their ticks, so they match
            // the ticks within the 1e-4 test that marks major ticks.
            for (float db : { 0.0f, 6.0f, 14.0f, 22.0f })
                s.labels.add ({ makeupNorm (db), (db > 0 ? "+" : "") + juce::String ((int) db) });
        }

        if (id == "threshold")
        {
            for (float db : { -38.0f, -32.0f, -26.0f, -20.0f, -15.0f, -10.0f, -5.0f, 0.0f, 4.0f, 7.0f, 10.0f })
                s.ticks.add (thresholdNorm (db));

            for (float db : { -38.0f, -20.0f, -10.0f, 0.0f, 4.0f, 10.0f })
                s.labels.add ({ thresholdNorm (db), minus ((db > 0 ? "+" : "") + juce::String ((int) db)) });
        }

        return s;
    }

    juce::Point<float> onCircle (juce::Point<float> c, float r, float degrees)
    {
        // Degrees run clockwise from straight up in screen coordinates, where y grows downwards: 0
        // is above the centre and 90 to its right.
        const auto a = juce::degreesToRadians (degrees);
        return { c.x + r * std::sin (a), c.y - r * std::cos (a) };
    }

    struct Ink
    {
        // Colours for knob names, scale labels, minor and major ticks, and the dark and light
        // halves of engraving.
        juce::Colour name, scale, tick, tickMajor, engraveDark, engraveLight;

        static Ink forContrast (bool high)
        {
            const auto hair = palette::hairline();
            const auto cream = palette::cream();

            // The high-contrast set uses brighter, more opaque ink throughout; the normal set dims
            // the cream towards the hairline colour and keeps ticks faint.
            if (high)
                return { juce::Colour (0xFFFFF8EAu), cream.withAlpha (0.95f), hair.withAlpha (0.85f), cream,
                         juce::Colours::black.withAlpha (0.8f), hair.withAlpha (0.22f) };

            return { cream.interpolatedWith (hair, 0.55f).withAlpha (0.80f), hair.withAlpha (0.50f), hair.withAlpha (0.30f),
                     hair.withAlpha (0.55f), juce::Colours::black.withAlpha (0.55f), hair.withAlpha (0.07f) };
        }
    };

    void text (juce::Graphics& g, const juce::String& s, juce::Rectangle<float> box, juce::Font font, juce::Colour colour,
               juce::Justification j = juce::Justification::centred)
    {
        g.setColour (colour);
        olvo::drawText (g, s, box, j, font, false);
    }

    /** Engraved text: a dark cut above a faint light edge. */
    void engraved (juce::Graphics& g, const juce::String& s, juce::Point<float> centre, juce::Font font, const Ink& ink,
                   juce::Colour colour)
    {
        // A 160 by 20 box centred on the point; the dark copy is drawn half a unit lower, then the
        // coloured copy on top at the centre.
        const auto box = juce::Rectangle<float> (centre.x - 80, centre.y - 10, 160, 20);
        text (g, s, box.translated (0, 0.5f), font, ink.engraveDark);
        text (g, s, box, font, colour);
    }

    //==============================================================================
    void drawPanelBase (juce::Image& image, bool high)
    {
        const auto top = Rgba::of (juce::Colour (high ? 0xFF1F221Bu : 0xFF272B23u));
        const auto bottom = Rgba::of (juce::Colour (high ? 0xFF151713u : 0xFF181A15u));
        const auto w = (float) image.getWidth(), h = (float) image.getHeight();

        shadeOver (image, image.getBounds(), [=] (float x, float y)
        {
            auto c = top.mixedWith (bottom, y / h);

            // Fine horizontal brushing: each row a little lighter or darker, drifting along it.
            const auto row = (int) y;
            // The brush term is at most a 0.010 offset per channel; it uses the integer row, so
            // each pixel row gets its own shift, varied slowly along x.
            const auto brush = 0.010f * hashNoise (row, 1, 3) * (0.6f + 0.4f * smoothNoise1D (x / 140.0f + (float) row * 0.37f, 9));

            // A wide, soft sheen across the upper left.
            const auto sheen = 0.035f * std::exp (-juce::square ((x / w - 0.28f) / 0.35f) - juce::square ((y / h - 0.1f) / 0.6f));
            const auto v = brush + (high ? 0.0f : sheen);
            // The same amount is added to red, green and blue, and alpha is forced to 1, so every
            // base pixel is opaque.
            return c.plus ({ v, v, v, 0 }).withAlpha (1.0f);
        }, 1);
    }

    void drawMeterWell (juce::Image& image, juce::Point<float> c, float radius, bool high)
    {
        const auto floor = Rgba::of (juce::Colour (high ? 0xFF0E0F0Cu : 0xFF131511u));

        // Shading is limited to the circle's bounding box plus 4 units; pixels beyond radius + 0.5
        // return an empty Rgba.
        shadeOver (image, juce::Rectangle<float> (c.x - radius - 4, c.y - radius - 4, radius * 2 + 8, radius * 2 + 8).getSmallestIntegerContainer(),
                   [=] (float x, float y)
        {
            const auto dx = x - c.x, dy = y - c.y;
            const auto d = std::sqrt (dx * dx + dy * dy);

            if (d > radius + 0.5f)
                return Rgba {};

            // Coverage falls from 1 to 0 across the last pixel to anti-alias the rim: at d =
            // radius it is 0.5.
            const auto coverage = clamp01 (radius + 0.5f - d);
            // The wall is 3.5% of the radius wide, e.g. 7 pixels for a radius of 200.
            const auto wall = radius * 0.035f;

            if (d > radius - wall)
            {
                // The recess wall: facing the light at the lower right, in shadow at the upper left.
                const auto phi = std::atan2 (dy, dx);
                // atan2 (0.68, 0.42) is the direction of the light vector (0.42, 0.68), pointing
                // right and down; the wall is brightest where its angle from the centre matches
                // it.
                const auto facing = std::cos (phi - std::atan2 (0.68f, 0.42f));
                const auto v = 0.10f + 0.22f * juce::jmax (0.0f, facing);
                return Rgba { v * 0.95f, v, v * 0.85f, coverage };
            }

            // The floor, shaded by the rim near the upper left.
            const auto toLight = -(dx * 0.42f + dy * 0.68f) / (d + 1e-3f);
            // toLight is the cosine between the pixel's direction from the centre and the up-left
            // direction; the darkening fades in from six wall widths inside the rim out to the
            // wall edge, at most 45%.
            const auto shade = 1.0f - 0.45f * smoothStep (radius - wall * 6.0f, radius - wall, d) * clamp01 (0.3f + toLight);
            return floor.scaled (shade).withAlpha (coverage);
        });
    }

    void drawScrew (juce::Image& image, juce::Point<float> c, float radius)
    {
        const auto head = Rgba::of (juce::Colour (0xFF5C6055u));

        // The box reaches 1.8 radii below the centre but only 1.6 above, leaving room for the
        // shadow, which is offset downwards.
        shadeOver (image, juce::Rectangle<float> (c.x - radius * 1.6f, c.y - radius * 1.6f, radius * 3.2f, radius * 3.4f).getSmallestIntegerContainer(),
                   [=] (float x, float y)
        {
            const auto dx = x - c.x, dy = y - c.y;
            const auto d = std::sqrt (dx * dx + dy * dy) / radius;

            if (d > 1.0f)
            {
                // Outside the head, a shadow centred 0.15 radius lower fades from 0.5 opacity
                // between 0.95 and 1.35 radii.
                const auto s = juce::Point<float> (dx, dy - radius * 0.15f).getDistanceFromOrigin() / radius;
                return Rgba { 0, 0, 0, 0.5f * (1.0f - smoothStep (0.95f, 1.35f, s)) };
            }

            // A hexagonal socket in a shallow dome.
            const auto phi = std::atan2 (dy, dx);
            // sector folds the angle into a 60-degree wedge centred on zero; hex is 1 on a hexagon
            // of circumradius 1 whose corners lie at multiples of 60 degrees from the x axis.
            const auto sector = std::fmod (phi + pi * 2.0f, pi / 3.0f) - pi / 6.0f;
            const auto hex = d * std::cos (sector) / std::cos (pi / 6.0f);

            if (hex < 0.42f)
            {
                const auto wallLit = clamp01 (0.5f + 0.5f * std::cos (phi - 1.0f));
                // Inside the socket, the red channel brightens only near the socket's edge, more
                // on the side facing angle 1 radian; alpha anti-aliases the head's outer edge over
                // one pixel.
                return Rgba { 0.04f + 0.08f * wallLit * smoothStep (0.3f, 0.42f, hex), 0.045f, 0.04f, clamp01 ((1.0f - d) * radius) };
            }

            const auto nx = dx / radius * 0.6f, ny = dy / radius * 0.6f;
            // The dome normal uses 0.6 of the offset, so the head stays fairly flat; it is lit
            // from up-left and in front, and shade never falls below 0.55.
            const auto shade = 0.55f + 0.5f * juce::jmax (0.0f, -0.42f * nx - 0.68f * ny + 0.6f * std::sqrt (1.0f - nx * nx - ny * ny));
            return head.scaled (shade).withAlpha (clamp01 ((1.0f - d) * radius));
        });
    }

    void drawEngravedLine (juce::Graphics& g, juce::Line<float> line, const Ink& ink)
    {
        g.setColour (ink.engraveDark);
        g.drawLine (line, 1.0f);
        g.setColour (ink.engraveLight);
        // The light line is drawn half a unit right and down and half as thick as the dark one.
        g.drawLine (line.getStart().x + 0.5f, line.getStart().y + 0.5f, line.getEnd().x + 0.5f, line.getEnd().y + 0.5f, 0.5f);
    }

    void drawSlot (juce::Graphics& g, juce::Rectangle<float> r)
    {
        g.setColour (juce::Colour (0xFF0C0D0Au));
        // Fully rounded ends: the corner radius is half the height.
        g.fillRoundedRectangle (r, r.getHeight() / 2);
        g.setColour (palette::hairline().withAlpha (0.07f));
        // A faint highlight along the bottom edge, inset by the end radius at both ends.
        g.drawLine (r.getX() + r.getHeight() / 2, r.getBottom() + 0.25f, r.getRight() - r.getHeight() / 2, r.getBottom() + 0.25f, 0.5f);
    }

    //==============================================================================
    void drawKnobScale (juce::Graphics& g, const Layout::Knob& k, const Ink& ink)
    {
        const auto scale = scaleFor (k.id);
        // Knobs with a radius over 40 units count as big and get 8.5-size labels; ticks start 3
        // units outside the knob's edge.
        const auto big = k.radius > 40.0f;
        const auto r0 = k.radius + 3.0f;
        const auto font = olvo::uiFont (olvo::FontFace::condensedSemiBold, big ? 8.5f : 8.0f, 0.04f);

        for (auto t : scale.ticks)
        {
            const auto angle = -135.0f + 270.0f * t;
            // A tick is major when the scale has no labels or a label lies within 1e-4 of it;
            // major ticks are 4.5 long and 1.1 thick, minor ones 3 and 0.8.
            const auto major = scale.labels.isEmpty() || std::any_of (scale.labels.begin(), scale.labels.end(),
                                                                      [t] (auto& l) { return std::abs (l.first - t) < 1e-4f; });
            g.setColour (major ? ink.tickMajor : ink.tick);
            g.drawLine ({ onCircle (k.centre, r0, angle), onCircle (k.centre, r0 + (major ? 4.5f : 3.0f), angle) }, major ? 1.1f : 0.8f);
        }

        for (auto& [t, label] : scale.labels)
        {
            const auto angle = -135.0f + 270.0f * t;
            const auto width = olvo::textWidth (font, label);
            // Labels sit further out where they are wide and lie to the side.
            const auto side = std::abs (std::sin (juce::degreesToRadians (angle)));
            // side is 1 at 90 degrees, where a 20-wide label moves 7.6 units further out, and 0 at
            // the top, where it does not move.
            const auto p = onCircle (k.centre, r0 + 10.0f + side * width * 0.38f, angle);
            text (g, label, { p.x - 20, p.y - 6, 40, 12 }, font, ink.scale);
        }
    }

    void drawCharacterSteps (juce::Graphics& g, const Layout::Knob& k, const Ink& ink)
    {
        const auto font = olvo::uiFont (olvo::FontFace::condensedBold, 10.5f, 0.0f);
        const char* letters[] = { "C", "G", "I", "H" };

        // Only the first four angles get a tick and a letter; letters sit at a fixed radius of 33
        // units whatever the knob's size.
        for (int i = 0; i < k.angles.size() && i < 4; ++i)
        {
            const auto angle = k.angles[i];
            g.setColour (ink.tickMajor);
            g.drawLine ({ onCircle (k.centre, k.radius + 2.5f, angle), onCircle (k.centre, k.radius + 6.0f, angle) }, 1.1f);
            const auto p = onCircle (k.centre, 33.0f, angle);
            engraved (g, letters[i], p, font, ink, ink.name);
        }
    }

    void drawReadoutWindow (juce::Graphics& g, juce::Rectangle<float> r, float corner)
    {
        // Drawn in order: a dark halo 1.5 larger, a faint line under the bottom edge, the vertical
        // gradient face, then the reflection.
        g.setColour (juce::Colours::black.withAlpha (0.55f));
        g.fillRoundedRectangle (r.expanded (1.5f), corner + 1.5f);
        g.setColour (palette::hairline().withAlpha (0.09f));
        g.drawLine (r.getX() + corner, r.getBottom() + 1.2f, r.getRight() - corner, r.getBottom() + 1.2f, 0.6f);

        g.setGradientFill (juce::ColourGradient (juce::Colour (0xFF090A08u), 0, r.getY(), juce::Colour (0xFF10110Du), 0, r.getBottom(), false));
        g.fillRoundedRectangle (r, corner);

        // The glass front: a faint reflection across its upper half.
        g.setGradientFill (juce::ColourGradient (juce::Colours::white.withAlpha (0.05f), 0, r.getY(),
                                                 juce::Colours::white.withAlpha (0.0f), 0, r.getCentreY(), false));
        // The reflection fills the top half, inset by half a unit.
        g.fillRoundedRectangle (r.withHeight (r.getHeight() / 2).reduced (0.5f, 0.5f), corner);
    }

    void drawLogoPlate (juce::Graphics& g, const Layout& layout, const Logos& logos, const Ink& ink, bool high)
    {
        // The plate extends 4 units beyond the logo hotspot sideways and 2 vertically.
        const auto plate = layout.logo.expanded (4.0f, 2.0f);

        // A raised name plate.
        g.setColour (juce::Colours::black.withAlpha (0.5f));
        // A drop shadow 1.5 units lower and half a unit larger sits under the plate face.
        g.fillRoundedRectangle (plate.translated (0, 1.5f).expanded (0.5f), 6.0f);
        g.setGradientFill (juce::ColourGradient (juce::Colour (high ? 0xFF23261Fu : 0xFF2B2F27u), 0, plate.getY(),
                                                 juce::Colour (high ? 0xFF1A1C17u : 0xFF1F221Cu), 0, plate.getBottom(), false));
        g.fillRoundedRectangle (plate, 6.0f);
        g.setColour (palette::hairline().withAlpha (high ? 0.28f : 0.12f));
        g.drawRoundedRectangle (plate.reduced (0.5f), 5.5f, 0.8f);
        g.setColour (palette::hairline().withAlpha (0.16f));
        g.drawLine (plate.getX() + 6, plate.getY() + 1.0f, plate.getRight() - 6, plate.getY() + 1.0f, 0.6f);

        const auto inner = layout.logo.reduced (8.0f, 7.0f);
        // The mark is a 44-unit square at the inner top-left; the wordmark, the name line, the
        // rule and the subtitle are all placed from the mark's edges.
        const auto mark = inner.withWidth (44.0f).withHeight (44.0f);

        if (logos.monogram != nullptr)
            logos.monogram->drawWithin (g, mark, juce::RectanglePlacement::centred, 1.0f);

        if (logos.wordmark != nullptr)
            logos.wordmark->drawWithin (g, { mark.getRight() + 10.0f, mark.getY() + 1.0f, inner.getRight() - mark.getRight() - 10.0f, 25.0f },
                                        juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);

        text (g, "QUELM", { mark.getRight() + 11.0f, mark.getY() + 29.0f, 120.0f, 15.0f },
              olvo::uiFont (olvo::FontFace::condensedSemiBold, 13.5f, 0.42f), palette::accent(), juce::Justification::centredLeft);

        g.setColour (palette::hairline().withAlpha (high ? 0.35f : 0.14f));
        g.drawLine (inner.getX(), mark.getBottom() + 9.0f, inner.getRight(), mark.getBottom() + 9.0f, 0.6f);

        text (g, "VCA BUS COMPRESSOR", { inner.getX(), mark.getBottom() + 13.0f, inner.getWidth(), 14.0f },
              olvo::uiFont (olvo::FontFace::condensedSemiBold, 9.0f, 0.30f), ink.scale, juce::Justification::centredLeft);
    }
} // namespace

//==============================================================================
juce::Image renderBackground (const Layout& layout, const Logos& logos, bool high)
{
    // The picture is 1040 by 320 logical units times scale and starts transparent; drawPanelBase
    // then paints every pixel opaque.
    juce::Image image (juce::Image::ARGB, (int) (1040 * scale), (int) (320 * scale), true, juce::SoftwareImageType());
    const auto ink = Ink::forContrast (high);
    const auto px = [] (juce::Point<float> p) { return p * scale; };

    drawPanelBase (image, high);

    // Layout::knob ends the run if there is no threshold knob; its centre anchors the meter well,
    // the heading and the dB figures.
    const auto& threshold = layout.knob ("threshold");
    drawMeterWell (image, px (threshold.centre), 104.0f * scale, high);

    {
        juce::Graphics g (image);
        // Drawing in this block uses logical units; the per-pixel helpers after it take pixel
        // positions through px instead.
        g.addTransform (juce::AffineTransform::scale (scale));

        // Edges of the panel: a lit top edge under the bar, a dark bottom edge.
        g.setColour (palette::hairline().withAlpha (0.10f));
        g.fillRect (0.0f, 0.0f, 1040.0f, 0.5f);
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (0.0f, 319.0f, 1040.0f, 1.0f);

        // Four vertical engraved dividers at fixed x positions, each running from y 28 to 292.
        for (float x : { 252.0f, 392.0f, 648.0f, 906.0f })
            drawEngravedLine (g, { x, 28.0f, x, 292.0f }, ink);

        drawLogoPlate (g, layout, logos, ink, high);

        for (int i = 0; i < 5; ++i)
            drawSlot (g, { 62.0f, 206.0f + 9.0f * (float) i, 146.0f, 3.5f });

        if (logos.maker != nullptr)
        {
            juce::Graphics::ScopedSaveState state (g);
            g.setOpacity (high ? 0.9f : 0.55f);
            logos.maker->drawWithin (g, { 62.0f, 268.0f, 74.0f, 18.0f }, juce::RectanglePlacement::xLeft | juce::RectanglePlacement::yMid, 1.0f);
        }

        text (g, juce::String (juce::CharPointer_UTF8 ("GAIN REDUCTION  \xc2\xb7  dB")), { threshold.centre.x - 80, 38.0f, 160, 12 },
              olvo::uiFont (olvo::FontFace::condensedSemiBold, 8.0f, 0.26f), ink.scale);
    }

    // Screws sit 12 units in from each corner of the 1040 by 320 panel.
    for (auto p : { juce::Point<float> (12, 12), { 1028, 12 }, { 12, 308 }, { 1028, 308 } })
        drawScrew (image, px (p), 4.6f * scale);

    for (auto& k : layout.knobs)
        drawKnobBody (image, px (k.centre), k.radius * scale, high);

    for (int i = 0; i < layout.leds.size(); ++i)
        drawLed (image, px (layout.leds[i].getCentre()), layout.leds[i].getWidth() * scale, LedState::unlit, 0.0f);

    for (auto& b : layout.buttons)
        drawButtonCap (image, px (b.dest.getCentre()), b.dest.getWidth() * scale, false, high);

    // This second Graphics is opened only after the per-pixel layers, so scales, labels and
    // windows are painted over knob bodies and caps.
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));

    const auto nameFont = olvo::uiFont (olvo::FontFace::condensedSemiBold, 10.5f, 0.16f);

    for (auto& k : layout.knobs)
    {
        // Knobs with explicit angles get lettered steps in place of a scale.
        if (k.angles.isEmpty())
            drawKnobScale (g, k, ink);
        else
            drawCharacterSteps (g, k, ink);

        const auto font = k.id == "threshold" ? olvo::uiFont (olvo::FontFace::condensedSemiBold, 12.0f, 0.24f) : nameFont;
        engraved (g, k.label, k.labelCentre, font, ink, ink.name);
    }

    // Gain-reduction figures outside the LED arc.
    const auto figureFont = olvo::uiFont (olvo::FontFace::condensedSemiBold, 7.5f, 0.0f);

    for (int i = 0; i < layout.leds.size(); ++i)
    {
        const auto db = layout.ledDb[i];

        // Only LEDs whose grDb equals one of these values exactly get a figure, so the layout must
        // hold them as those whole numbers.
        if (! (db == 1.0f || db == 2.0f || db == 3.0f || db == 4.0f || db == 6.0f || db == 10.0f || db == 15.0f || db == 20.0f))
            continue;

        const auto led = layout.leds[i].getCentre();
        // The unit vector from the threshold centre to the LED places the figure 94 units from
        // that centre, on the same ray as the LED.
        const auto dir = (led - threshold.centre) / led.getDistanceFrom (threshold.centre);
        const auto p = threshold.centre + dir * 94.0f;
        text (g, juce::String ((int) db), { p.x - 10, p.y - 5, 20, 10 }, figureFont, ink.scale);
    }

    drawReadoutWindow (g, layout.readout, 3.0f);

    for (auto& b : layout.buttons)
    {
        engraved (g, b.label, { b.dest.getCentreX(), b.dest.getY() - 6.0f }, olvo::uiFont (olvo::FontFace::condensedSemiBold, 9.5f, 0.16f), ink, ink.name);

        // A button whose hzReadoutCentre was absent reads as the origin and gets no window;
        // otherwise a 58 by 14 window is centred on that point.
        if (b.hzReadoutCentre != juce::Point<float>())
            drawReadoutWindow (g, juce::Rectangle<float> (58.0f, 14.0f).withCentre (b.hzReadoutCentre), 3.0f);
    }

    return image;
}
} // namespace skin

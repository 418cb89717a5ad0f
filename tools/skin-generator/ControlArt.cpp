/*
 * Draws the skin's knobs, LEDs and push buttons pixel by pixel in picture pixels: each drawing
 * function passes shadeOver a pixel rectangle and a lambda that returns the colour and coverage
 * for one point. The lambdas share one lighting model, in which tilted builds a surface normal,
 * lit shades a base colour with it under the single fixed light, and capsule or a signed distance
 * gives anti-aliased edges. A knob is split into a body drawn on the background and a pointer
 * drawn alone on a transparent film-strip frame. An LED or button is drawn unlit for the
 * background or lit as a picture laid over it.
 */
#include "Art.h"

#include "kit/Palette.h"

#include <cmath>

namespace skin
{
namespace
{
    constexpr float pi = juce::MathConstants<float>::pi;

    // A 3D direction with z pointing at the viewer, so {0, 0, 1} is a surface facing straight out
    // of the screen.
    struct Vec3
    {
        float x, y, z;

        Vec3 normalised() const
        {
            const auto l = std::sqrt (x * x + y * y + z * z);
            return { x / l, y / l, z / l };
        }

        float dot (const Vec3& o) const { return x * o.x + y * o.y + z * o.z; }
    };

    // One light for the whole panel: high, from the upper left.
    const Vec3 light = Vec3 { -0.42f, -0.68f, 0.9f }.normalised();
    // The vector halfway between the light and the view direction {0, 0, 1}: both are unit length,
    // so adding 1 to z and normalising gives it, and specular highlights peak where a normal
    // matches it.
    const Vec3 halfway = Vec3 { light.x, light.y, light.z + 1.0f }.normalised();

    /** A surface normal tilted `tilt` radians away from the viewer towards direction phi. */
    Vec3 tilted (float phi, float tilt)
    {
        // With tilt 0 this is {0, 0, 1} whatever phi is; phi is measured in screen axes with y
        // growing downwards, so a normal tilted towards the light's direction on screen gets more
        // diffuse light.
        return { std::cos (phi) * std::sin (tilt), std::sin (phi) * std::sin (tilt), std::cos (tilt) };
    }

    // Faces turned away from the light get no diffuse light rather than a negative amount.
    float diffuse (const Vec3& n) { return juce::jmax (0.0f, n.dot (light)); }
    float specular (const Vec3& n, float shininess) { return std::pow (juce::jmax (0.0f, n.dot (halfway)), shininess); }

    // Ambient plus diffuse scales the base colour, while the specular term is added on top,
    // slightly less in green and blue so highlights come out warm; the result is always opaque.
    Rgba lit (const Rgba& base, const Vec3& n, float ambient, float diffuseGain, float specGain, float shininess)
    {
        const auto shade = ambient + diffuseGain * diffuse (n);
        const auto spec = specGain * specular (n, shininess);
        return { base.r * shade + spec, base.g * shade + spec * 0.98f, base.b * shade + spec * 0.92f, 1.0f };
    }

    /** Coverage of a capsule (segment a-b, half width w) at p, anti-aliased over one pixel. */
    float capsule (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b, float w)
    {
        const auto ab = b - a;
        // Projecting p onto the segment and clamping t to 0..1 makes the ends round, so the shape
        // is a capsule rather than an endless band.
        const auto t = clamp01 ((p - a).getDotProduct (ab) / ab.getDotProduct (ab));
        const auto d = p.getDistanceFrom (a + ab * t);
        // Coverage is full where the distance is at most w - 0.5 and zero from w + 0.5; with w =
        // 2.2, a point 2.2 pixels from the segment gets 0.5.
        return clamp01 (w - d + 0.5f);
    }
} // namespace

//==============================================================================
void drawKnobBody (juce::Image& canvas, juce::Point<float> c, float radius, bool highContrast)
{
    // The box reaches 1.35 radii above the centre but 1.65 below it, which holds the soft shadow
    // whose centre is moved 0.12 radii down and which fades out by 1.32 radii from there.
    const auto box = juce::Rectangle<float> (c.x - radius * 1.45f, c.y - radius * 1.35f, radius * 2.9f, radius * 3.0f)
                         .getSmallestIntegerContainer();

    // Shadow on the panel: a soft fall-off below and a tight contact shadow.
    shadeOver (canvas, box, [=] (float x, float y)
    {
        const auto d = juce::Point<float> (x, y).getDistanceFrom ({ c.x, c.y + radius * 0.12f });
        const auto contact = juce::Point<float> (x, y).getDistanceFrom (c);
        // The soft shadow fades between 0.85 and 1.32 radii from its lowered centre, the tight one
        // between 0.98 and 1.06 radii from the knob's own centre; each pixel takes the darker of
        // the two.
        const auto soft = 0.62f * (1.0f - smoothStep (radius * 0.85f, radius * 1.32f, d));
        const auto tight = 0.55f * (1.0f - smoothStep (radius * 0.98f, radius * 1.06f, contact));
        return Rgba { 0.0f, 0.0f, 0.0f, juce::jmax (soft, tight) };
    }, 1);

    const auto skirt = Rgba::of (juce::Colour (highContrast ? 0xFF20231Eu : 0xFF1C1F1Au));
    const auto lip = Rgba::of (juce::Colour (0xFF8A8F82u));
    const auto cap = Rgba::of (juce::Colour (highContrast ? 0xFF3C4037u : 0xFF32362Fu));
    const auto sheen = Rgba::of (juce::Colour (0xFFE4E6DAu));
    // The light's direction within the screen plane, used to aim the cap's streaks.
    const auto lightAngle = std::atan2 (light.y, light.x);

    shadeOver (canvas, juce::Rectangle<float> (c.x - radius - 2, c.y - radius - 2, radius * 2 + 4, radius * 2 + 4).getSmallestIntegerContainer(),
               [=] (float x, float y)
    {
        const auto dx = x - c.x, dy = y - c.y;
        // Normalised radius: the tests below go from the outside in, so each band is chamfer
        // (above 0.955), skirt (0.80 to 0.955), lip (0.765 to 0.80), then cap.
        const auto r = std::sqrt (dx * dx + dy * dy) / radius;

        if (r > 1.0f)
            return Rgba {};

        const auto phi = std::atan2 (dy, dx);

        if (r > 0.955f) // outer chamfer, turned away from the viewer
            return lit (skirt, tilted (phi, 1.0f), 0.55f, 0.9f, 0.55f, 24.0f);

        if (r > 0.80f) // skirt top: satin black anodising
        {
            auto colour = lit (skirt, tilted (phi, 0.22f), 0.7f, 0.55f, 0.10f, 10.0f);
            const auto grain = 0.012f * smoothNoise1D (r * radius * 0.9f, 11);
            return colour.plus ({ grain, grain, grain, 0 });
        }

        if (r > 0.765f) // polished lip of the cap
            return lit (lip, tilted (phi, 0.75f), 0.22f, 0.55f, 1.1f, 40.0f);

        // Cap: spun metal, faintly dished; the spinning marks catch the light in two streaks
        // that point at the light and away from it.
        const auto rc = r / 0.765f;
        // Adding pi tilts the normal towards the centre, which reads as a shallow dish; the tilt
        // grows from 0 at the centre to 0.10 radians at the cap's edge.
        const auto n = tilted (phi + pi, 0.10f * rc);
        auto colour = lit (cap, n, 0.62f, 0.42f, 0.06f, 8.0f);
        const auto along = std::cos (phi - lightAngle);
        // The 14th power of the cosine keeps only narrow streaks pointing at and away from the
        // light; the second factor makes the one towards the light 1.0 strong and the opposite one
        // 0.1, and the last factor fades both towards the centre.
        const auto streak = std::pow (along * along, 7.0f) * (0.55f + 0.45f * along) * (0.25f + 0.75f * rc);
        // Both terms depend on the radius only, so their marks form rings around the centre.
        const auto rings = 0.018f * smoothNoise1D (r * radius * 1.7f, 7) + 0.010f * hashNoise ((int) (r * radius * 4.0f), 3, 5);
        colour = colour.mixedWith (sheen, 0.30f * streak).plus ({ rings, rings, rings, 0 });

        // A soft shade where the cap meets its lip.
        return colour.scaled (1.0f - 0.18f * smoothStep (0.86f, 1.0f, rc));
    });
}

void drawKnobPointer (juce::Image& frame, juce::Point<float> c, float radius, float angleDegrees, bool accent)
{
    const auto a = juce::degreesToRadians (angleDegrees);
    // Angle 0 gives (0, -1), straight up on screen, and 90 gives (1, 0), to the right, which makes
    // positive angles turn clockwise.
    const auto dir = juce::Point<float> (std::sin (a), -std::cos (a));
    const auto inner = c + dir * (radius * 0.24f);
    const auto outer = c + dir * (radius * 0.70f);
    const auto dot = c + dir * (radius * 0.875f);
    // A floor of 2.2 pixels keeps the line visible on small knobs.
    const auto width = juce::jmax (2.2f, radius * 0.05f);

    const auto paint = Rgba::of (accent ? palette::accent() : juce::Colour (0xFFF3ECDCu));
    const auto hot = Rgba::of (accent ? juce::Colour (0xFFFFD089u) : juce::Colour (0xFFFFFFFFu));

    shadeOver (frame, frame.getBounds(), [=] (float x, float y)
    {
        const juce::Point<float> p (x, y);

        // The engraved groove: a dark rim around the filled line, deeper on the lit side.
        const auto groove = capsule (p, inner, outer, width + 1.6f);
        const auto fill = capsule (p, inner, outer, width);
        const auto core = capsule (p, inner, outer, width * 0.35f);
        const auto marker = clamp01 (radius * 0.045f - p.getDistanceFrom (dot) + 0.5f);
        // The rim of the end dot reaches 1.4 pixels beyond the dot itself, as the groove reaches
        // 1.6 pixels beyond the line.
        const auto markerRim = clamp01 (radius * 0.045f + 1.4f - p.getDistanceFrom (dot) + 0.5f);

        const auto rim = juce::jmax (groove, markerRim);
        const auto body = juce::jmax (fill, marker);

        // Pixels outside both the groove and the dot's rim are left fully transparent, so the
        // frame carries only the pointer.
        if (rim <= 0.0f)
            return Rgba {};

        auto colour = Rgba { 0.02f, 0.02f, 0.02f, 0.75f * rim };

        if (body > 0.0f)
        {
            const auto shaded = paint.mixedWith (hot, 0.55f * core);
            // Paint and dark rim are blended as opaque colours and alpha is set apart from that,
            // so a half-covered edge turns dark rather than see-through: with body 0.5 and rim 1,
            // the colour is half paint, half rim, and alpha is 0.75.
            colour = Rgba { shaded.r, shaded.g, shaded.b, 1.0f }.mixedWith (colour.withAlpha (1.0f), 1.0f - body);
            colour.a = juce::jmax (0.75f * rim, body);
        }

        return colour;
    });
}

//==============================================================================
void drawLed (juce::Image& canvas, juce::Point<float> c, float size, LedState state, float heat)
{
    const auto lens = size * 0.30f;
    const auto bezel = size * 0.43f;
    // heat moves the LED's colour from the accent towards orange; a peak LED ignores it and uses
    // red.
    const auto amber = Rgba::of (palette::accent()).mixedWith (Rgba::of (juce::Colour (0xFFFF7A22u)), heat);
    const auto core = state == LedState::peak ? Rgba::of (juce::Colour (0xFFFF5A44u)) : amber;
    const auto white = Rgba::of (juce::Colour (state == LedState::peak ? 0xFFFFD8CCu : 0xFFFFF1CCu));

    shadeOver (canvas, juce::Rectangle<float> (c.x - size / 2, c.y - size / 2, size, size).getSmallestIntegerContainer(),
               [=] (float x, float y)
    {
        const auto dx = x - c.x, dy = y - c.y;
        const auto d = std::sqrt (dx * dx + dy * dy);
        const auto phi = std::atan2 (dy, dx);

        // The unlit look goes into the background: a dark glass lens in a recessed bezel hole,
        // with nothing drawn beyond the bezel.
        if (state == LedState::unlit)
        {
            if (d > bezel + 0.5f)
                return Rgba {};

            if (d > lens) // the bezel hole: a dark recess, its far wall catching light
            {
                const auto wall = lit (Rgba::of (juce::Colour (0xFF0C0D0Bu)), tilted (phi + pi, 0.8f), 0.8f, 0.6f, 0.25f, 6.0f);
                return wall.withAlpha (clamp01 (bezel - d + 0.5f));
            }

            // Dark amber glass with a glint.
            const auto glass = Rgba::of (juce::Colour (0xFF2B1F10u)).mixedWith (Rgba::of (juce::Colour (0xFF4A3214u)), 1.0f - d / lens);
            // A small highlight placed up and to the left of the centre, towards the light,
            // falling off as a Gaussian.
            const auto glint = std::exp (-juce::square (juce::Point<float> (dx, dy).getDistanceFrom ({ -lens * 0.35f, -lens * 0.4f }) / (lens * 0.22f)));
            return glass.plus ({ 0.5f, 0.45f, 0.35f, 0 }, 0.35f * glint).withAlpha (1.0f);
        }

        if (d > lens) // the glow, fading out well inside the frame
        {
            // The glow decays over 0.11 of the size and is forced to zero by half the size, the
            // frame's edge, so the lit picture has no cut-off border.
            const auto glow = std::exp (-(d - lens) / (size * 0.11f)) * (1.0f - smoothStep (size * 0.36f, size * 0.5f, d));
            return core.withAlpha (0.65f * glow);
        }

        const auto t = d / lens;
        // The lens is white-hot at its centre and reaches the core colour near its rim, at 0.95 of
        // the lens radius.
        auto colour = white.mixedWith (core, smoothStep (0.0f, 0.95f, t));
        const auto glint = std::exp (-juce::square (juce::Point<float> (dx, dy).getDistanceFrom ({ -lens * 0.35f, -lens * 0.4f }) / (lens * 0.25f)));
        colour = colour.plus ({ 0.4f, 0.4f, 0.4f, 0 }, 0.5f * glint);
        return colour.withAlpha (1.0f);
    });
}

//==============================================================================
void drawButtonCap (juce::Image& canvas, juce::Point<float> c, float size, bool litUp, bool highContrast)
{
    const auto half = size * 0.31f;   // the cap's half width
    const auto corner = size * 0.10f;
    const auto bevel = size * 0.055f;
    const auto barHalfW = size * 0.15f, barHalfH = size * 0.032f, barY = c.y - size * 0.135f;

    // Signed distance to a rounded square centred on c.
    auto sdf = [=] (float x, float y)
    {
        // A rounded-square signed distance: negative inside, 0 on the edge, positive outside; at
        // the centre it is -(half - corner) - corner, which is -half, -0.31 of the size.
        const auto qx = std::abs (x - c.x) - (half - corner);
        const auto qy = std::abs (y - c.y) - (half - corner);
        return std::sqrt (juce::square (juce::jmax (qx, 0.0f)) + juce::square (juce::jmax (qy, 0.0f)))
             + juce::jmin (juce::jmax (qx, qy), 0.0f) - corner;
    };

    const auto body = Rgba::of (juce::Colour (highContrast ? 0xFF2C3029u : 0xFF262A23u));
    const auto amber = Rgba::of (palette::accent());
    const auto bounds = juce::Rectangle<float> (c.x - size / 2, c.y - size / 2, size, size).getSmallestIntegerContainer();

    // The background carries the shadow; the lit picture is laid over it and adds none.
    if (! litUp)
        shadeOver (canvas, bounds, [=] (float x, float y)
        {
            // Sampling the shape 0.05 of the size higher moves the shadow downwards, below the
            // cap.
            const auto d = sdf (x, y - size * 0.05f);
            return Rgba { 0, 0, 0, 0.6f * (1.0f - smoothStep (-size * 0.02f, size * 0.12f, d)) };
        }, 1);

    if (litUp)
        shadeOver (canvas, bounds, [=] (float x, float y)
        {
            const auto d = juce::Point<float> (x, y).getDistanceFrom ({ c.x, barY });
            const auto glow = 0.42f * std::exp (-d / (size * 0.15f)) * (1.0f - smoothStep (size * 0.35f, size * 0.5f, d));
            return amber.withAlpha (glow);
        }, 1);

    shadeOver (canvas, bounds, [=] (float x, float y)
    {
        const auto d = sdf (x, y);

        if (d > 0.5f)
            return Rgba {};

        const auto coverage = clamp01 (0.5f - d);
        const auto e = -d; // depth inside the edge
        // Central differences of the distance give the direction outwards from the nearest edge,
        // which the bevel tilts its normal towards.
        const auto gx = sdf (x + 0.5f, y) - sdf (x - 0.5f, y);
        const auto gy = sdf (x, y + 0.5f) - sdf (x, y - 0.5f);
        const auto phi = std::atan2 (gy, gx);

        Rgba colour;

        // The bevel's tilt runs from 1.0 radian at the outer edge down to 0.1 at its inner side.
        if (e < bevel)
            colour = lit (body, tilted (phi, 0.9f * (1.0f - e / bevel) + 0.1f), 0.55f, 0.7f, 0.5f, 20.0f);
        else
        {
            // Satin top, faintly dished, brighter towards the light.
            const auto u = (x - c.x) / half, v = (y - c.y) / half;
            colour = lit (body, Vec3 { 0.08f * u, 0.08f * v, 1.0f }.normalised(), 0.7f, 0.45f, 0.05f, 6.0f);
        }

        // The indicator bar, set into the cap.
        const auto bx = std::abs (x - c.x) - barHalfW, by = std::abs (y - barY) - barHalfH;
        // The same rounded-box distance for the bar, made larger by 0.4 of the bar's half height,
        // which also rounds its corners.
        const auto barD = std::sqrt (juce::square (juce::jmax (bx, 0.0f)) + juce::square (juce::jmax (by, 0.0f)))
                        + juce::jmin (juce::jmax (bx, by), 0.0f) - barHalfH * 0.4f;

        if (barD < 0.5f)
        {
            const auto inBar = clamp01 (0.5f - barD);
            Rgba bar;

            if (litUp)
            {
                // 1 on the bar's middle line and 0 at its top and bottom, so the lit bar is palest
                // along its middle.
                const auto centre = 1.0f - clamp01 (std::abs (y - barY) / barHalfH);
                bar = amber.mixedWith (Rgba::of (juce::Colour (0xFFFFF4D6u)), 0.35f + 0.55f * centre);
            }
            else
            {
                // The unlit bar is darkest above its middle line and warms below it, as a recess
                // shaded from above.
                bar = Rgba::of (juce::Colour (0xFF171209u)).plus ({ 0.12f, 0.08f, 0.03f, 0 }, clamp01 ((y - barY) / barHalfH));
            }

            colour = colour.mixedWith (bar.withAlpha (1.0f), inBar);
        }

        if (litUp) // the bar lights the cap around it
        {
            const auto d2 = juce::Point<float> (x, y).getDistanceFrom ({ c.x, barY });
            colour = colour.plus (amber, 0.30f * std::exp (-d2 / (size * 0.08f)));
        }

        // Only the outer half-pixel band of the cap is partly covered; the inside is opaque.
        return colour.withAlpha (coverage);
    });
}
} // namespace skin

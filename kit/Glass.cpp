/*
 * Holds the process-wide accent colour and paints glass keys from translucent hairline fills,
 * rounded borders and condensed labels. accentColour keeps the colour in a function-local static,
 * created on its first call. paintGlass hands accent keys to paintAccentGlass and draws the others
 * itself. Both build their alpha bytes through alphaByte and scaledAlpha.
 */
#include "kit/Glass.h"

#include "kit/FontRegistry.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

#include <cmath>

namespace olvo
{
juce::Colour& accentColour()
{
    static juce::Colour colour = palette::accent();
    return colour;
}

juce::Colour currentAccentColour()
{
    return accentColour();
}

void setAccentColour (juce::Colour c)
{
    accentColour() = c;
}

float perceivedLightness (juce::Colour c) noexcept
{
    const auto r = c.getFloatRed();
    const auto g = c.getFloatGreen();
    const auto b = c.getFloatBlue();
    return std::sqrt (0.241f * r * r + 0.691f * g * g + 0.068f * b * b);
}

namespace
{
    juce::Colour textOnAccent (juce::Colour accent)
    {
        // The three weights sum to 1, so white scores 1.0. Pure red scores about 0.49 and takes
        // white text; pure green scores about 0.83 and takes ink.
        return perceivedLightness (accent) > 0.55f ? palette::ink() : juce::Colour (0xFFFFFFFFu);
    }

    /** Scales a colour's alpha byte by f, rounded and at most 255. */
    juce::Colour scaledAlpha (juce::Colour c, float f)
    {
        // Example: alpha 224 scaled by 0.4 is 89.6, which rounds to 90.
        return c.withAlpha ((juce::uint8) juce::jmin (255L, std::lrint ((float) c.getAlpha() * f)));
    }

    juce::Rectangle<float> glassBorder (juce::Rectangle<float> area)
    {
        // The half-pixel inset puts a 1 px stroke on whole pixels inside area; the size is clamped
        // at zero for tiny areas.
        return { area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                 juce::jmax (0.0f, area.getHeight() - 1.0f) };
    }

    void drawGlassLabel (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool down,
                         juce::Colour colour, float fontHeight)
    {
        g.setColour (colour);
        drawText (g, label, down ? area.translated (0.0f, 1.0f) : area, juce::Justification::centred,
                  uiFont (FontFace::condensedBold, fontHeight, 0.08f), false);
    }

    constexpr float glassCorner = 6.0f;
} // namespace

juce::Colour accentTextColour()
{
    return textOnAccent (accentColour());
}

juce::uint8 alphaByte (float a) noexcept
{
    // Written as a negated comparison so that NaN also gives 0.
    if (! (a > 0.0f))
        return 0;

    if (a >= 1.0f)
        return 255;

    // lrint follows the default rounding mode, which sends halves to even.
    return (juce::uint8) std::lrint (a * 255.0f);
}

juce::Colour blackAlpha (float a)
{
    return juce::Colour (0xFF000000u).withAlpha (alphaByte (a));
}

juce::Colour hairlineAlpha (float a)
{
    return palette::hairline().withAlpha (alphaByte (a));
}

//==============================================================================
void drawCentredText (juce::Graphics& g, const juce::String& text, float centreX, float top, float height,
                      const juce::Font& font, juce::Colour colour)
{
    const auto width = textWidth (font, text);

    // Four spare pixels keep the last glyph from being clipped.
    g.setColour (colour);
    drawText (g, text, { centreX - width / 2.0f, top, width + 4.0f, height }, juce::Justification::centredLeft, font,
              false);
}

void paintAccentGlass (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool highlighted,
                       bool down, bool enabled, juce::Colour fillColour, float fontHeight)
{
    const auto f = enabled ? 1.0f : 0.4f;
    auto fill = fillColour;

    if (highlighted)
        fill = fill.brighter (0.12f);

    if (down)
        fill = fill.darker (0.15f);

    // The fill's alpha is reset to fillColour's, so the hover and press steps change only its
    // colour before the disabled scaling.
    g.setColour (scaledAlpha (fill.withAlpha (fillColour.getAlpha()), f));
    g.fillRoundedRectangle (area, glassCorner);

    g.setColour (hairlineAlpha (0.18f * f));
    g.drawRoundedRectangle (glassBorder (area), glassCorner, 1.0f);

    // The label colour comes from the unmodified fill, so it does not flip between ink and white
    // on hover or press.
    drawGlassLabel (g, area, label, down, scaledAlpha (textOnAccent (fillColour), f), fontHeight);
}

void paintGlass (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool highlighted,
                 bool down, bool enabled, bool accent, bool on, float fontHeight)
{
    if (accent)
    {
        paintAccentGlass (g, area, label, highlighted, down, enabled, accentColour(), fontHeight);
        return;
    }

    const auto f = enabled ? 1.0f : 0.4f;

    // on wins over highlighted. A disabled idle key gets 0.06 x 0.4 = 0.024, which alphaByte turns
    // into 6.
    g.setColour (hairlineAlpha ((on ? 0.16f : highlighted ? 0.10f : 0.06f) * f));
    g.fillRoundedRectangle (area, glassCorner);

    g.setColour (hairlineAlpha ((on ? 0.32f : 0.18f) * f));
    g.drawRoundedRectangle (glassBorder (area), glassCorner, 1.0f);

    const auto text = on ? palette::glassText() : palette::glassText().withAlpha ((juce::uint8) 0xE0);
    drawGlassLabel (g, area, label, down, scaledAlpha (text, f), fontHeight);
}
} // namespace olvo

#include "kit/ToolKey.h"

#include "kit/FontRegistry.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

#include <cmath>

namespace olvo::parts
{
namespace
{
bool drawsEveryCharacter (juce::Typeface& typeface, const juce::String& text)
{
    for (auto t = text.getCharPointer(); ! t.isEmpty(); ++t)
        if (! hasGlyph (typeface, *t))
            return false;

    return true;
}
} // namespace

juce::Font toolGlyphFont (const juce::String& glyph, float height)
{
    // The glyphs were chosen for Windows' symbol font. Where the system lacks it, JUCE hands out
    // an empty face that borrows glyphs from whatever default font exists and has no metrics of
    // its own (the glyphs sit too low), so the embedded symbol face stands in.
    const juce::String family ("Segoe UI Symbol");
    juce::Font windowsSymbols (family, height, juce::Font::plain);

    if (auto face = windowsSymbols.getTypefacePtr();
        face != nullptr && face->getName() == family && drawsEveryCharacter (*face, glyph))
        return windowsSymbols;

    return juce::Font (symbolTypeface()).withHeight (height);
}

void drawToolGlyph (juce::Graphics& g, const juce::String& glyph, float height, juce::Colour colour,
                    juce::Rectangle<float> area)
{
    g.setColour (colour);
    drawText (g, glyph, area, juce::Justification::centred, toolGlyphFont (glyph, height), false);
}

ToolKey::ToolKey (const juce::String& name, bool isSlotKey) : juce::Button (name), slotKey (isSlotKey)
{
    setButtonText (name);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

ToolKey::~ToolKey() = default;

void ToolKey::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto w = (float) getWidth();
    const auto h = (float) getHeight();
    const auto enabled = isEnabled();
    const auto on = slotKey && getToggleState();

    if (on)
    {
        g.setColour (palette::brightText());
        g.fillRoundedRectangle (0.0f, 0.0f, w, h, 3.0f);
    }
    else if (highlighted && enabled)
    {
        g.setColour (palette::edgeLit());
        g.drawRoundedRectangle (0.5f, 0.5f, w - 1.0f, h - 1.0f, 3.0f, 1.0f);
    }

    auto ink = on ? palette::ink() : palette::keyGlyph();

    if (! enabled)
        ink = ink.withAlpha ((juce::uint8) juce::jmin (255L, std::lrint ((float) ink.getAlpha() * 0.35f)));

    // A pressed key's content drops a pixel; a disabled key stays put.
    const auto dy = down && enabled ? 1.0f : 0.0f;

    if (glyph != nullptr)
        drawToolGlyph (g, juce::String::fromUTF8 (glyph), glyphSize, ink, { 0.0f, dy, w, h });
    else
        drawCentredText (g, getButtonText(), w / 2.0f, dy, h, uiFont (FontFace::condensedSemiBold, 11.0f, 0.08f), ink);
}
} // namespace olvo::parts

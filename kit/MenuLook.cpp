/*
 * Draws JUCE pop-up menus. drawMenuPanel layers a clipped gradient, faint scan lines, a diagonal
 * sheen and a top highlight under two rounded borders. Every item, shortcut and header label goes
 * through drawMenuText. The item size and font overrides use the same condensed face and tracking
 * as the drawn labels and measure the upper-cased text that is actually drawn, so computed widths
 * match what appears.
 */
#include "kit/MenuLook.h"

#include "kit/FontRegistry.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"

namespace olvo
{
namespace
{
    constexpr float menuTracking = 0.12f;

    juce::Colour withAlphaByte (juce::Colour c, int alpha)
    {
        return c.withAlpha ((juce::uint8) alpha);
    }

    /** Upper-cased condensed text over a faint dark shadow one pixel above it. */
    void drawMenuText (juce::Graphics& g, const juce::String& text, juce::Rectangle<float> area,
                       juce::Justification justification, juce::Colour colour, float height)
    {
        const auto font = uiFont (FontFace::condensedBold, height, menuTracking);
        const auto upper = text.toUpperCase();

        // The shadow's alpha follows the text's. A dimmed disabled label at alpha 0x66 gives 102 /
        // 255 x 0.55 = 0.22, which is a shadow alpha of 56.
        g.setColour (blackAlpha ((float) colour.getAlpha() / 255.0f * 0.55f));
        drawText (g, upper, area.translated (0.0f, -1.0f), justification, font, true);

        g.setColour (colour);
        drawText (g, upper, area, justification, font, true);
    }

    void drawMenuPanel (juce::Graphics& g, juce::Rectangle<float> r)
    {
        const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();
        const auto hairline = palette::hairline();

        {
            // The saved state drops the rounded clip on leaving the block, so the clip does not
            // cut off the two border strokes below.
            const juce::Graphics::ScopedSaveState saved (g);

            juce::Path clip;
            clip.addRoundedRectangle (x + 1.0f, y + 1.0f, juce::jmax (w - 2.0f, 0.0f), juce::jmax (h - 2.0f, 0.0f), 6.0f);
            g.reduceClipRegion (clip);

            g.setGradientFill (juce::ColourGradient (withAlphaByte (palette::menuGlassTop(), 0xD9), 0.0f, y,
                                                     withAlphaByte (palette::menuGlassBottom(), 0xE6), 0.0f, y + h,
                                                     false));
            g.fillRect (r);

            g.setColour (withAlphaByte (hairline, 0x06));

            // One-pixel lines on every other row, starting one pixel down, at alpha 6.
            for (auto yy = y + 1.0f; yy < y + h; yy += 2.0f)
                g.fillRect (juce::Rectangle<float> (x, yy, w, 1.0f));

            // The sheen fades from the top-left corner towards a point 0.4 of the width across and
            // 0.28 of the width down.
            juce::ColourGradient sheen (withAlphaByte (hairline, 0x14), x, y, withAlphaByte (hairline, 0x00),
                                        x + 0.4f * w, y + 0.4f * w * 0.7f, false);
            sheen.addColour (0.55, withAlphaByte (hairline, 0x05));
            g.setGradientFill (sheen);
            g.fillRect (r);

            g.setColour (withAlphaByte (hairline, 0x54));
            // A highlight line along the top, inset 4 px at each end.
            g.fillRect (juce::Rectangle<float> (x + 4.0f, y + 1.0f, w - 8.0f, 1.0f));
        }

        g.setColour (palette::menuBorder());
        // The outer border sits on the half pixel at the panel's edge. The inner one lies one
        // pixel further in, with a 1 px smaller corner, and adds a faint light edge.
        g.drawRoundedRectangle (x + 0.5f, y + 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), 6.5f, 1.0f);

        g.setColour (withAlphaByte (hairline, 0x21));
        g.drawRoundedRectangle (x + 1.5f, y + 1.5f, juce::jmax (w - 3.0f, 0.0f), juce::jmax (h - 3.0f, 0.0f), 5.5f, 1.0f);
    }
} // namespace

MenuLook::MenuLook()
{
    setColour (juce::PopupMenu::backgroundColourId, withAlphaByte (palette::menuGlass(), 0xE6));
    setColour (juce::PopupMenu::textColourId, palette::menuText());
    setColour (juce::PopupMenu::highlightedTextColourId, palette::cream());
    // Matches the 0x0D hairline fill that drawPopupMenuItemWithOptions paints behind a highlighted
    // item.
    setColour (juce::PopupMenu::highlightedBackgroundColourId, withAlphaByte (palette::hairline(), 0x0D));
}

void MenuLook::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                   const juce::PopupMenu::Options&)
{
    drawMenuPanel (g, { 0.0f, 0.0f, (float) width, (float) height });
}

void MenuLook::drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                             const juce::PopupMenu::Item& item, const juce::PopupMenu::Options&)
{
    const auto r = area.toFloat();
    const auto x = r.getX(), y = r.getY(), w = r.getWidth(), h = r.getHeight();

    if (item.isSeparator)
    {
        // Flooring keeps the separator's dark line and the light line under it on whole pixels.
        const auto y0 = std::floor (y + h / 2.0f);
        g.setColour (juce::Colour (0x87000000u));
        g.fillRect (juce::Rectangle<float> (x + 6.0f, y0, w - 12.0f, 1.0f));
        g.setColour (withAlphaByte (palette::hairline(), 0x12));
        g.fillRect (juce::Rectangle<float> (x + 6.0f, y0 + 1.0f, w - 12.0f, 1.0f));
        return;
    }

    // A ticked item always gets the dark fill and accent bar, whether or not it is highlighted. A
    // disabled item never gets the hover fill.
    if (item.isTicked)
    {
        g.setColour (juce::Colour (0x38000000u));
        g.fillRect (r);
        g.setColour (palette::accent());
        g.fillRect (juce::Rectangle<float> (x, y, 2.0f, h));
    }
    else if (isHighlighted && item.isEnabled)
    {
        g.setColour (withAlphaByte (palette::hairline(), 0x0D));
        g.fillRect (r);
    }

    // Disabled beats ticked, so a disabled ticked item still draws dim text.
    const auto textColour = ! item.isEnabled ? withAlphaByte (palette::menuTextDim(), 0x66)
                                             : item.isTicked ? palette::cream() : palette::menuText();
    const auto textArea = juce::Rectangle<float> (x + 9.0f, y, juce::jmax (w - 18.0f, 0.0f), h);
    drawMenuText (g, item.text, textArea, juce::Justification::centredLeft, textColour, 11.5f);

    auto rightText = item.shortcutKeyDescription;

    // A sub-menu adds its marker on the right, after a space when there is already shortcut text.
    if (item.subMenu != nullptr)
        rightText = rightText.isEmpty() ? juce::String (juce::CharPointer_UTF8 ("\xe2\x96\xb8"))
                                        : rightText + juce::String (juce::CharPointer_UTF8 (" \xe2\x96\xb8"));

    if (rightText.isNotEmpty())
        drawMenuText (g, rightText, textArea, juce::Justification::centredRight,
                      rightText == "ON" ? palette::cream() : withAlphaByte (palette::menuTextDim(), 0x8C), 10.0f);
}

void MenuLook::drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                      const juce::String& sectionName, const juce::PopupMenu::Options&)
{
    const auto r = area.toFloat();
    drawMenuText (g, sectionName, { r.getX() + 9.0f, r.getY(), juce::jmax (r.getWidth() - 18.0f, 0.0f), r.getHeight() },
                  juce::Justification::centredLeft, palette::menuTextDim(), 9.0f);
}

juce::Font MenuLook::getPopupMenuFont()
{
    return uiFont (FontFace::condensedBold, 11.5f, menuTracking);
}

void MenuLook::getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int,
                                                     int& idealWidth, int& idealHeight, const juce::PopupMenu::Options&)
{
    if (isSeparator)
    {
        idealWidth = 50;
        idealHeight = 9;
        return;
    }

    idealHeight = 21;
    // The width is the upper-cased label's measured width plus a fixed 90 px. For example, a label
    // measuring 60.4 px asks for 150.
    idealWidth = juce::roundToInt (textWidth (getPopupMenuFont(), text.toUpperCase())) + 90;
}

int MenuLook::getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options&)
{
    return 10;
}
} // namespace olvo

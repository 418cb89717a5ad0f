/*
 * Checks MenuLook by drawing single popup-menu items onto a grey 200-pixel strip and reading
 * pixels back. The tests cover ideal item sizes, the accent bar of ticked items, the highlight of
 * enabled rows, the two-line separator and the submenu arrow. They also check that the
 * look-and-feels take their colours from the palette.
 */
#include "kit/Glass.h"
#include "kit/MenuLook.h"
#include "kit/OlvoLookAndFeel.h"
#include "kit/Palette.h"
#include "kit/TooltipLook.h"

#include <gtest/gtest.h>

namespace
{
const auto grey = juce::Colour (0xFF808080u);

// The strip is 21 pixels high, which matches the ideal height of a text item.
juce::Image drawItem (olvo::MenuLook& look, const juce::PopupMenu::Item& item, bool highlighted)
{
    juce::Image image (juce::Image::ARGB, 200, 21, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), grey);
    juce::Graphics g (image);
    look.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 21 }, highlighted, item, juce::PopupMenu::Options());
    return image;
}

juce::PopupMenu::Item item (const char* text, bool enabled = true, bool ticked = false)
{
    juce::PopupMenu::Item i (text);
    i.isEnabled = enabled;
    i.isTicked = ticked;
    return i;
}

// Looks for any pixel that differs from the grey background in columns fromX up to, but not
// including, toX.
bool hasInkIn (const juce::Image& image, int fromX, int toX)
{
    for (int x = fromX; x < toX; ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (image.getPixelAt (x, y) != grey)
                return true;

    return false;
}

// Sums the absolute channel differences and ignores alpha. The tests allow up to 3 for blending
// rounding.
int near (juce::Colour a, juce::Colour b)
{
    return std::abs (a.getRed() - b.getRed()) + std::abs (a.getGreen() - b.getGreen()) + std::abs (a.getBlue() - b.getBlue());
}
} // namespace

TEST (MenuLook, IdealItemSizes)
{
    olvo::MenuLook look;
    int w = 0, h = 0;
    // A separator's ideal size is 50 x 9.
    look.getIdealPopupMenuItemSizeWithOptions ({}, true, 25, w, h, juce::PopupMenu::Options());
    EXPECT_EQ (w, 50);
    EXPECT_EQ (h, 9);

    look.getIdealPopupMenuItemSizeWithOptions ("Undo", false, 25, w, h, juce::PopupMenu::Options());
    EXPECT_EQ (h, 21);
    // The width is measured on the upper-case text plus 90, so "Undo" is sized as "UNDO".
    EXPECT_EQ (w, juce::roundToInt (look.getPopupMenuFont().getStringWidthFloat ("UNDO")) + 90);
    // Both values are read from the look itself.
    EXPECT_EQ (look.getPopupMenuBorderSizeWithOptions (juce::PopupMenu::Options()), 10);
    EXPECT_FLOAT_EQ (look.getPopupMenuFont().getExtraKerningFactor(), 0.12f);
}

TEST (MenuLook, TickedItemsShowTheAccentBarEnabledOrNot)
{
    olvo::MenuLook look;
    // The expected row colour is grey darkened by a translucent black.
    const auto darkened = grey.overlaidWith (juce::Colour (0x38000000u));

    for (bool enabled : { true, false })
        for (bool highlighted : { true, false })
        {
            // Ticked, disabled and highlighted rows all show the same bar and darkening, so the
            // highlight shows at neither sampled point.
            const auto image = drawItem (look, item ("Ticked", enabled, true), highlighted);
            // Columns 0 and 1 form the accent bar exactly.
            EXPECT_EQ (image.getPixelAt (0, 10), palette::accent());
            EXPECT_EQ (image.getPixelAt (1, 10), palette::accent());
            EXPECT_LE (near (image.getPixelAt (2, 1), darkened), 3);
            EXPECT_LE (near (image.getPixelAt (190, 1), darkened), 3);
        }
}

TEST (MenuLook, HighlightFillOnlyForEnabledItems)
{
    olvo::MenuLook look;
    // The lit colour is the hairline colour at alpha 0x0D, blended over the grey.
    const auto lit = grey.overlaidWith (palette::hairline().withAlpha ((juce::uint8) 0x0D));

    EXPECT_LE (near (drawItem (look, item ("Row"), true).getPixelAt (190, 1), lit), 3);
    // A disabled row stays exactly grey even when highlighted.
    EXPECT_EQ (drawItem (look, item ("Row", false), true).getPixelAt (190, 1), grey);
    EXPECT_EQ (drawItem (look, item ("Row"), false).getPixelAt (190, 1), grey);
}

TEST (MenuLook, SeparatorDrawsTwoLinesOnly)
{
    olvo::MenuLook look;
    juce::PopupMenu::Item separator;
    separator.isSeparator = true;
    // The text must not be drawn.
    separator.text = "ignored";

    juce::Image image (juce::Image::ARGB, 200, 9, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), grey);
    {
        juce::Graphics g (image);
        look.drawPopupMenuItemWithOptions (g, { 0, 0, 200, 9 }, true, separator, juce::PopupMenu::Options());
    }

    // With a height of 9, y0 = 9 / 2 rounds down to 4.
    const auto y0 = 4; // floor(9 / 2)
    // The dark line lies at y0 and the light hairline directly below it.
    EXPECT_LE (near (image.getPixelAt (100, y0), grey.overlaidWith (juce::Colour (0x87000000u))), 3);
    EXPECT_LE (near (image.getPixelAt (100, y0 + 1), grey.overlaidWith (palette::hairline().withAlpha ((juce::uint8) 0x12))), 3);
    // Column 3 stays grey, so the lines start further in.
    EXPECT_EQ (image.getPixelAt (3, y0), grey);
    EXPECT_EQ (image.getPixelAt (100, 1), grey);
}

TEST (MenuLook, SubMenuItemsShowTheArrowAtTheRight)
{
    olvo::MenuLook look;
    auto plain = item ("Size");
    auto withSub = item ("Size");
    withSub.subMenu = std::make_unique<juce::PopupMenu>();

    // The plain item leaves the right quarter empty, so any ink there in the next check comes from
    // the submenu arrow.
    EXPECT_FALSE (hasInkIn (drawItem (look, plain, false), 150, 200));
    EXPECT_TRUE (hasInkIn (drawItem (look, withSub, false), 150, 200));

    withSub.shortcutKeyDescription = "ON";
    // A shortcut text does not displace the arrow.
    EXPECT_TRUE (hasInkIn (drawItem (look, withSub, false), 150, 200));
}

TEST (LookAndFeels, ColoursComeFromThePalette)
{
    olvo::OlvoLookAndFeel look;
    EXPECT_EQ (look.findColour (juce::Slider::thumbColourId), palette::accent());
    // The track uses the accent's colour channels at alpha 0x99.
    EXPECT_EQ (look.findColour (juce::Slider::trackColourId).getARGB(), 0x99E4A43Cu);
    // A value of zero means the tooltip outline is fully transparent.
    EXPECT_EQ (look.findColour (juce::TooltipWindow::outlineColourId).getARGB(), 0u);
    EXPECT_EQ (look.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::highlightedFill),
               palette::accent());

    olvo::MenuLook menu;
    // The background uses the same channels as palette::menuGlass, checked in the palette test, at
    // alpha 0xE6.
    EXPECT_EQ (menu.findColour (juce::PopupMenu::backgroundColourId).getARGB(), 0xE63E484Au);
    EXPECT_EQ (menu.findColour (juce::PopupMenu::highlightedTextColourId), palette::cream());

    olvo::TooltipLook tooltip;
    EXPECT_EQ (tooltip.findColour (juce::TooltipWindow::backgroundColourId), palette::tooltipBackground());
    EXPECT_EQ (tooltip.findColour (juce::TooltipWindow::textColourId), palette::tooltipText());
}

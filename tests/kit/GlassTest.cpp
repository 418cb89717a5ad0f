/*
 * Checks the glass drawing helpers by painting onto opaque black and reading pixels back. It
 * covers how alpha fractions become bytes and how the accent text colour follows the accent's
 * perceived lightness. It also covers the fill of plain and accent keys in each state, the
 * one-pixel drop of a pressed label and the fading of a disabled one. The last tests cover
 * GlassButton's inset and the centring of drawCentredText. AccentScope swaps the global accent and
 * puts the default back, so later tests see the palette accent again.
 */
#include "kit/Glass.h"
#include "kit/GlassButton.h"
#include "kit/Palette.h"

#include <gtest/gtest.h>

namespace
{
// An opaque background makes the painted result opaque too, so a translucent fill can be predicted
// with overBlack and compared by its channels alone.
const auto opaqueBlack = juce::Colour (0xFF000000u);

juce::Image blackImage (int w, int h)
{
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    image.clear (image.getBounds(), opaqueBlack);
    return image;
}

// Alpha is not compared. The tolerance of one per channel absorbs rounding in the compositing.
void expectPixelNear (juce::Colour actual, juce::Colour expected, int tolerance = 1)
{
    EXPECT_NEAR (actual.getRed(), expected.getRed(), tolerance) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getGreen(), expected.getGreen(), tolerance) << actual.toString() << " vs " << expected.toString();
    EXPECT_NEAR (actual.getBlue(), expected.getBlue(), tolerance) << actual.toString() << " vs " << expected.toString();
}

juce::Colour overBlack (juce::Colour c)
{
    return opaqueBlack.overlaidWith (c);
}

/** The fill of a label-less glass key, read in the middle of a 200 x 40 key. */
juce::Colour glassFill (bool highlighted, bool down, bool enabled, bool accent, bool on)
{
    // The centre of the key lies away from its edges, so the sample shows only the fill.
    auto image = blackImage (200, 40);
    juce::Graphics g (image);
    olvo::paintGlass (g, { 0.0f, 0.0f, 200.0f, 40.0f }, {}, highlighted, down, enabled, accent, on, 14.0f);
    return image.getPixelAt (100, 20);
}

/** Topmost row and brightest channel of a key's label drawn in white-ish text. */
std::pair<int, int> labelInk (bool down, bool enabled)
{
    auto image = blackImage (200, 40);
    {
        juce::Graphics g (image);
        // The key is on and not accent, with a label that fills rows in the middle of the key.
        olvo::paintGlass (g, { 0.0f, 0.0f, 200.0f, 40.0f }, "MMMM", false, down, enabled, false, true, 14.0f);
    }
    // Column 10 lies left of the label, so it gives the fill without ink.
    const auto background = image.getPixelAt (10, 20).getGreen();
    int top = -1, brightest = 0;

    // Ink means green more than 40 above the background. The break leaves only the inner loop; the
    // outer one stops because top is no longer negative.
    for (int y = 2; y < 38 && top < 0; ++y)
        for (int x = 60; x < 140; ++x)
            if (image.getPixelAt (x, y).getGreen() > background + 40)
            {
                top = y;
                break;
            }

    // Measures the brightest ink as its rise above the background, so a faded label gives a
    // smaller number.
    for (int y = 2; y < 38; ++y)
        for (int x = 60; x < 140; ++x)
            brightest = juce::jmax (brightest, image.getPixelAt (x, y).getGreen() - background);

    return { top, brightest };
}

// Sets a global accent for one scope and restores palette::accent when destroyed.
struct AccentScope
{
    explicit AccentScope (juce::Colour c) { olvo::setAccentColour (c); }
    ~AccentScope() { olvo::setAccentColour (palette::accent()); }
};
} // namespace

TEST (Glass, AlphaFractionsBecomeBytesWithHalvesToEven)
{
    // Out-of-range fractions clamp: -0.5 gives 0 and 7 gives 255.
    EXPECT_EQ (olvo::alphaByte (-0.5f), 0);
    EXPECT_EQ (olvo::alphaByte (0.0f), 0);
    EXPECT_EQ (olvo::alphaByte (0.1f), 26);   // 25.5 -> 26
    EXPECT_EQ (olvo::alphaByte (0.5f), 128);  // 127.5 -> 128
    EXPECT_EQ (olvo::alphaByte (0.06f), 15);  // 15.3
    EXPECT_EQ (olvo::alphaByte (1.0f), 255);
    EXPECT_EQ (olvo::alphaByte (7.0f), 255);
    // 0.5 gives alpha 0x80 on black.
    EXPECT_EQ (olvo::blackAlpha (0.5f).getARGB(), 0x80000000u);
    EXPECT_EQ (olvo::hairlineAlpha (0.1f).getARGB(), 0x1ADFE6D1u);
}

TEST (Glass, AccentTextFollowsTheAccentsPerceivedLightness)
{
    // With the default accent the text is palette::ink.
    EXPECT_EQ (olvo::accentTextColour(), palette::ink()); // amber, about 0.694

    const std::pair<juce::uint32, bool> cases[] = {
        { 0xFFE4A43C, true },  // amber
        { 0xFF5A614A, false }, // olive, about 0.368
        { 0xFF8D8D8D, true },  // grey 141: 0.553
        { 0xFF8C8C8C, false }, // grey 140: 0.549
    };

    for (auto [argb, dark] : cases)
    {
        // The extra parentheses keep this a variable rather than a declaration of a function named
        // scope.
        AccentScope scope ((juce::Colour (argb)));
        EXPECT_EQ (olvo::accentTextColour(), dark ? palette::ink() : juce::Colour (0xFFFFFFFFu)) << std::hex << argb;
    }

    EXPECT_NEAR (olvo::perceivedLightness (juce::Colour (0xFFE4A43Cu)), 0.694f, 0.001f);
    EXPECT_NEAR (olvo::perceivedLightness (juce::Colour (0xFF5A614Au)), 0.368f, 0.001f);
}

TEST (Glass, GlassKeyFillAlphaByState)
{
    struct Case { bool highlighted, down, enabled, on; float alpha; };
    // A disabled key scales its fill alpha by 0.4, so 0.06 becomes 0.024.
    const Case cases[] = {
        { false, false, true, false, 0.06f },
        { true, false, true, false, 0.10f },
        { true, false, true, true, 0.16f },  // lit wins over hover
        { false, true, true, false, 0.06f }, // pressing changes no glass fill
        { false, false, false, false, 0.06f * 0.4f },
        { false, false, false, true, 0.16f * 0.4f },
    };

    for (auto c : cases)
    {
        SCOPED_TRACE (c.alpha);
        expectPixelNear (glassFill (c.highlighted, c.down, c.enabled, false, c.on),
                         overBlack (olvo::hairlineAlpha (c.alpha)));
    }
}

TEST (Glass, AccentKeyFillBrightensOnHoverDarkensWhenPressedAndFadesWhenDisabled)
{
    const auto accent = palette::accent();
    expectPixelNear (glassFill (false, false, true, true, false), accent);
    expectPixelNear (glassFill (true, false, true, true, false), accent.brighter (0.12f));
    expectPixelNear (glassFill (false, true, true, true, false), accent.darker (0.15f));
    expectPixelNear (glassFill (true, true, true, true, false), accent.brighter (0.12f).darker (0.15f));
    // A disabled accent key is the accent at alpha 102, which is 0.4 of 255.
    expectPixelNear (glassFill (false, false, false, true, false), overBlack (accent.withAlpha ((juce::uint8) 102)));
}

TEST (Glass, PressedLabelDropsOnePixelAndDisabledLabelFades)
{
    const auto released = labelInk (false, true);
    const auto pressed = labelInk (true, true);
    const auto disabled = labelInk (false, false);

    ASSERT_GT (released.first, 0);
    // Pressing moves the first inked row down by exactly one.
    EXPECT_EQ (pressed.first, released.first + 1);
    // A disabled label's brightest ink should be about 0.4 of the released one, within 0.06.
    EXPECT_NEAR ((float) disabled.second / (float) released.second, 0.4f, 0.06f);
}

TEST (Glass, GlassButtonPaintsItsStateInsetByOnePixel)
{
    juce::Component parent;
    olvo::GlassButton button ("LOAD");
    parent.addAndMakeVisible (button);
    parent.setBounds (0, 0, 100, 30);
    button.setBounds (0, 0, 100, 30);

    auto paint = [&button]
    {
        auto image = blackImage (100, 30);
        juce::Graphics g (image);
        button.paintEntireComponent (g, true);
        return image;
    };

    button.accent = true;
    auto image = paint();
    expectPixelNear (image.getPixelAt (6, 15), palette::accent());
    // Column 0 is in the one-pixel inset and stays exactly the background, while column 6 already
    // shows the fill.
    EXPECT_EQ (image.getPixelAt (0, 15).getARGB(), opaqueBlack.getARGB()); // the 1 px inset stays clear

    // A component with a disabled parent reports itself disabled.
    parent.setEnabled (false); // a disabled parent disables the key
    image = paint();
    expectPixelNear (image.getPixelAt (6, 15), overBlack (palette::accent().withAlpha ((juce::uint8) 102)));

    parent.setEnabled (true);
    button.accent = false;
    button.on = true;
    image = paint();
    expectPixelNear (image.getPixelAt (6, 15), overBlack (olvo::hairlineAlpha (0.16f)));
}

TEST (Glass, CentredTextIsCentredOnItsPoint)
{
    const auto font = juce::Font (juce::Font::getDefaultSansSerifFontName(), 14.0f, juce::Font::plain);
    auto image = blackImage (200, 30);
    {
        juce::Graphics g (image);
        // The second call draws empty text at x = 150, far right of the first.
        olvo::drawCentredText (g, "HHHHHH", 80.0f, 0.0f, 30.0f, font, juce::Colours::white);
        olvo::drawCentredText (g, {}, 150.0f, 0.0f, 30.0f, font, juce::Colours::white);
    }

    int left = 1000, right = -1;
    for (int x = 0; x < 200; ++x)
        for (int y = 0; y < 30; ++y)
            if (image.getPixelAt (x, y).getGreen() > 100)
            {
                left = juce::jmin (left, x);
                right = juce::jmax (right, x);
            }

    ASSERT_GE (right, left);
    // left and right are the edge pixels, so the ink's centre is (left + right + 1) / 2. For
    // example, ink from 60 to 99 centres on 80.
    EXPECT_NEAR ((float) (left + right + 1) / 2.0f, 80.0f, 1.5f);
    // Ink stays left of 140, so the empty text at 150 added nothing.
    EXPECT_LT (right, 140); // the empty text drew nothing
}

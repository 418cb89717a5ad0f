/*
 * Checks the palette's derived colours: each accessor must return its rule applied to a fixed base
 * colour. Both the accessor and the rule must give the expected ARGB. Each rule must keep the
 * alpha it is given. Further checks cover liftedTint on a near-white input and the fixed alpha of
 * the translucent base colours.
 */
#include "kit/Palette.h"

#include <gtest/gtest.h>

namespace
{
// One row per derived colour. name labels failures, colour is the accessor, rule is liftedTint or
// glazedTint, and input is the base fed to the rule.
struct Derived
{
    const char* name;
    juce::Colour (*colour)();
    juce::Colour (*rule) (juce::Colour);
    juce::uint32 input;
    juce::uint32 expected;
};

// The first seven rows use liftedTint and the rest use glazedTint. Every input is opaque, so each
// expected value is opaque too.
const Derived derivedColours[] = {
    { "barTop", palette::barTop, palette::liftedTint, 0xFF172036, 0xFF30372A },
    { "ink", palette::ink, palette::liftedTint, 0xFF0E1424, 0xFF1F231C },
    { "keyGlyph", palette::keyGlyph, palette::liftedTint, 0xFFB3B9C6, 0xFFE8EAE9 },
    { "brightText", palette::brightText, palette::liftedTint, 0xFFF4F1EA, 0xFFFCFCFA },
    { "edgeLit", palette::edgeLit, palette::liftedTint, 0xFF323E5C, 0xFF5A654C },
    { "edge", palette::edge, palette::liftedTint, 0xFF222D48, 0xFF434B39 },
    { "tagText", palette::tagText, palette::liftedTint, 0xFF68728A, 0xFF9AA589 },
    { "glassTint", palette::glassTint, palette::glazedTint, 0xFF172036, 0xFF1B2330 },
    { "glassText", palette::glassText, palette::glazedTint, 0xFFF4F1EA, 0xFFF2F1EA },
    { "glassTextSecondary", palette::glassTextSecondary, palette::glazedTint, 0xFFB3B9C6, 0xFFB6BCC1 },
    { "glassTextDim", palette::glassTextDim, palette::glazedTint, 0xFF8C95A8, 0xFF919AA0 },
    { "glassTextBody", palette::glassTextBody, palette::glazedTint, 0xFFD5D8DF, 0xFFD6D9DC },
    { "glassDark", palette::glassDark, palette::glazedTint, 0xFF0E1424, 0xFF111620 },
    { "cardTop", palette::cardTop, palette::glazedTint, 0xFF222D48, 0xFF283140 },
    { "menuGlass", palette::menuGlass, palette::glazedTint, 0xFF3A4650, 0xFF3E484A },
    { "menuGlassTop", palette::menuGlassTop, palette::glazedTint, 0xFF4A5660, 0xFF4E5859 },
    { "menuGlassBottom", palette::menuGlassBottom, palette::glazedTint, 0xFF333D45, 0xFF363E40 },
    { "menuText", palette::menuText, palette::glazedTint, 0xFFE6E0CC, 0xFFE2DFCE },
    { "menuTextDim", palette::menuTextDim, palette::glazedTint, 0xFFC9C3B0, 0xFFC6C3B1 },
};
} // namespace

TEST (Palette, EveryDerivedColourFollowsItsRuleAndKeepsTheInputAlpha)
{
    for (const auto& d : derivedColours)
    {
        SCOPED_TRACE (d.name);
        // Checking the accessor and the rule against one value ties the accessor to that rule and
        // base.
        EXPECT_EQ (d.colour().getARGB(), d.expected);
        EXPECT_EQ (d.rule (juce::Colour (d.input)).getARGB(), d.expected);

        // The rules keep whatever alpha they are given; only the colour channels move.
        for (juce::uint8 alpha : { (juce::uint8) 0x00, (juce::uint8) 0x8C, (juce::uint8) 0xF2 })
            EXPECT_EQ (d.rule (juce::Colour (d.input).withAlpha (alpha)).getAlpha(), alpha);
    }
}

TEST (Palette, LiftedTintOfAVeryLightColourGoesMostOfTheWayToWhite)
{
    // 1.3 x the lightness of near-white exceeds 1: the target is white, and 80 % of the way there
    // each channel c becomes c + 0.8 (255 - c).
    const auto lifted = palette::liftedTint (juce::Colour (0xFFF4F1EAu));
    // A tolerance of 1 covers rounding. For red, 0xF4 is 244, and 244 + 0.8 x 11 gives 252.8.
    EXPECT_NEAR (lifted.getRed(), 0xF4 + 0.8 * (255 - 0xF4), 1.0);
    EXPECT_NEAR (lifted.getGreen(), 0xF1 + 0.8 * (255 - 0xF1), 1.0);
    EXPECT_NEAR (lifted.getBlue(), 0xEA + 0.8 * (255 - 0xEA), 1.0);
}

TEST (Palette, TranslucentBaseColoursCarryTheirOwnAlpha)
{
    // selectionEdge shares the accent's colour channels at alpha 0x8C.
    EXPECT_EQ (palette::selectionEdge().getARGB(), 0x8CE4A43Cu);
    EXPECT_EQ (palette::selectionFill().getARGB(), 0x8C5A614Au);
    EXPECT_EQ (palette::tooltipBackground().getARGB(), 0xF2283141u);
    EXPECT_EQ (palette::accent().getARGB(), 0xFFE4A43Cu);
}

/*
 * Supplies the interface's named colours as free functions in the palette namespace. Base colours
 * rebuild a juce::Colour from a fixed ARGB word on every call. Derived colours pass a base colour,
 * or a literal ARGB colour, through one of two tint rules, liftedTint or glazedTint, which pull it
 * towards the hue and saturation of oliveDeep or olive. Each derived result is cached in its own
 * function-local static, so the base colours it reads must already give their final values when it
 * is first called.
 */
#include "kit/Palette.h"

namespace palette
{
// Expands to a function named after the colour that returns a fresh juce::Colour from the ARGB
// word, including its alpha byte.
#define OLVO_BASE_COLOUR(name, argb) \
    juce::Colour name() { return juce::Colour ((juce::uint32) argb); }

OLVO_BASE_COLOUR (ironChipText,      0xFFEAF1FA)
OLVO_BASE_COLOUR (heatChipFill,      0xFF7C1E1A)
OLVO_BASE_COLOUR (heatChipText,      0xFFF3E8D4)
OLVO_BASE_COLOUR (ironChipFill,      0xFF1A5BA8)
OLVO_BASE_COLOUR (menuBorder,        0xFF0A0C0D)
OLVO_BASE_COLOUR (selectionEdge,     0x8CE4A43C)
OLVO_BASE_COLOUR (hairline,          0xFFDFE6D1)
OLVO_BASE_COLOUR (selectionFill,     0x8C5A614A)
OLVO_BASE_COLOUR (oliveDeep,         0xFF4E5638)
OLVO_BASE_COLOUR (tooltipBackground, 0xF2283141)
OLVO_BASE_COLOUR (cream,             0xFFF5DEAE)
OLVO_BASE_COLOUR (accent,            0xFFE4A43C)
OLVO_BASE_COLOUR (outline,           0xFF323E5C)
OLVO_BASE_COLOUR (menuBackground,    0xFF0E1424)
OLVO_BASE_COLOUR (slate,             0xFF68728A)
OLVO_BASE_COLOUR (mist,              0xFFD5D8DF)
OLVO_BASE_COLOUR (silver,            0xFFB3B9C6)
OLVO_BASE_COLOUR (defaultText,       0xFFF4F1EA)
OLVO_BASE_COLOUR (steel,             0xFF8C95A8)
OLVO_BASE_COLOUR (windowBackground,  0xFF172036)
OLVO_BASE_COLOUR (olive,             0xFF5A614A)
OLVO_BASE_COLOUR (glossChipFill,     0xFFC7AE80)
OLVO_BASE_COLOUR (tooltipText,       0xFFF3F1EB)
OLVO_BASE_COLOUR (widgetBackground,  0xFF222D48)
OLVO_BASE_COLOUR (cleanChipFill,     0xFFD2D9E6)
OLVO_BASE_COLOUR (warning,           0xFFE8806E)
OLVO_BASE_COLOUR (glossChipText,     0xFF2B2116)

#undef OLVO_BASE_COLOUR

//==============================================================================
juce::Colour liftedTint (juce::Colour c)
{
    const auto source = oliveDeep();
    // The lightness is raised by 30 % and capped at 1, so 0.5 becomes 0.65, and any input above
    // about 0.77 reaches full lightness.
    const auto lightness = juce::jlimit (0.0f, 1.0f, c.getLightness() * 1.3f);
    const auto tinted = juce::Colour::fromHSL (source.getHue(), source.getSaturationHSL(), lightness, c.getFloatAlpha());
    // Keeps 20 % of the input and takes 80 % from the olive-hued colour, so the result is mostly
    // the tint at the input's raised lightness.
    return c.interpolatedWith (tinted, 0.8f);
}

juce::Colour glazedTint (juce::Colour c)
{
    const auto source = olive();
    // Unlike liftedTint the lightness is kept as it is, and the input keeps 72 % of its own
    // colour, so the tint is light.
    const auto tinted = juce::Colour::fromHSL (source.getHue(), source.getSaturationHSL(), c.getLightness(), c.getFloatAlpha());
    return c.interpolatedWith (tinted, 0.28f);
}

//==============================================================================
// Each derived colour is computed once, the first time anyone asks for it.
#define OLVO_DERIVED_COLOUR(name, rule, input) \
    juce::Colour name() { static const juce::Colour value = rule (input); return value; }

OLVO_DERIVED_COLOUR (barTop,             liftedTint, windowBackground())
OLVO_DERIVED_COLOUR (ink,                liftedTint, menuBackground())
OLVO_DERIVED_COLOUR (keyGlyph,           liftedTint, silver())
OLVO_DERIVED_COLOUR (brightText,         liftedTint, defaultText())
OLVO_DERIVED_COLOUR (edgeLit,            liftedTint, outline())
OLVO_DERIVED_COLOUR (edge,               liftedTint, widgetBackground())
OLVO_DERIVED_COLOUR (tagText,            liftedTint, slate())
OLVO_DERIVED_COLOUR (glassTint,          glazedTint, windowBackground())
OLVO_DERIVED_COLOUR (glassText,          glazedTint, defaultText())
OLVO_DERIVED_COLOUR (glassTextSecondary, glazedTint, silver())
OLVO_DERIVED_COLOUR (glassTextDim,       glazedTint, steel())
OLVO_DERIVED_COLOUR (glassTextBody,      glazedTint, mist())
OLVO_DERIVED_COLOUR (glassDark,          glazedTint, menuBackground())
OLVO_DERIVED_COLOUR (cardTop,            glazedTint, widgetBackground())
OLVO_DERIVED_COLOUR (menuGlass,          glazedTint, juce::Colour (0xFF3A4650u))
OLVO_DERIVED_COLOUR (menuGlassTop,       glazedTint, juce::Colour (0xFF4A5660u))
OLVO_DERIVED_COLOUR (menuGlassBottom,    glazedTint, juce::Colour (0xFF333D45u))
OLVO_DERIVED_COLOUR (menuText,           glazedTint, juce::Colour (0xFFE6E0CCu))
OLVO_DERIVED_COLOUR (menuTextDim,        glazedTint, juce::Colour (0xFFC9C3B0u))

#undef OLVO_DERIVED_COLOUR
} // namespace palette

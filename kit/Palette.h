#pragma once

#include <juce_graphics/juce_graphics.h>

/** The interface's named colours.

    Every name is a function returning a juce::Colour, so nothing here depends on the order in
    which translation units are initialised: base colours are built from their ARGB value on each
    call, derived colours are computed once, on first use, from function-local statics.
    Any thread may call any of them; nothing here ever changes after it is first computed.
*/
namespace palette
{
//==============================================================================
// Base colours (fixed ARGB values)
juce::Colour ironChipText();
juce::Colour heatChipFill();
juce::Colour heatChipText();
juce::Colour ironChipFill();
juce::Colour menuBorder();
juce::Colour selectionEdge();
juce::Colour hairline();
juce::Colour selectionFill();
juce::Colour oliveDeep();
juce::Colour tooltipBackground();
juce::Colour cream();
juce::Colour accent();
juce::Colour outline();
juce::Colour menuBackground();
juce::Colour slate();
juce::Colour mist();
juce::Colour silver();
juce::Colour defaultText();
juce::Colour steel();
juce::Colour windowBackground();
juce::Colour olive();
juce::Colour glossChipFill();
juce::Colour tooltipText();
juce::Colour widgetBackground();
juce::Colour cleanChipFill();
juce::Colour warning();
juce::Colour glossChipText();

//==============================================================================
/** Lightens c and pulls it 80 % of the way to an olive of 1.3 times its lightness; keeps its alpha. */
juce::Colour liftedTint (juce::Colour c);

/** Moves c 28 % of the way to an olive of the same lightness; keeps its alpha. */
juce::Colour glazedTint (juce::Colour c);

//==============================================================================
// Derived colours (computed once, on first use)
juce::Colour barTop();
juce::Colour ink();
juce::Colour keyGlyph();
juce::Colour brightText();
juce::Colour edgeLit();
juce::Colour edge();
juce::Colour tagText();
juce::Colour glassTint();
juce::Colour glassText();
juce::Colour glassTextSecondary();
juce::Colour glassTextDim();
juce::Colour glassTextBody();
juce::Colour glassDark();
juce::Colour cardTop();
juce::Colour menuGlass();
juce::Colour menuGlassTop();
juce::Colour menuGlassBottom();
juce::Colour menuText();
juce::Colour menuTextDim();
} // namespace palette

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The frosted-glass drawing vocabulary shared by the kit's pop-up surfaces and keys.
    Message thread only, unless stated otherwise.
*/
namespace olvo
{
//==============================================================================
/** The process-wide accent colour, amber (palette::accent) until setAccentColour changes it.
    Created on first use (thread-safe); later reads and writes belong to the message thread. */
juce::Colour& accentColour();

/** A copy of the process-wide accent colour. */
juce::Colour currentAccentColour();

/** Replaces the accent colour for the whole process. */
void setAccentColour (juce::Colour c);

/** Perceived lightness sqrt(0.241 r² + 0.691 g² + 0.068 b²) of c's channels in 0..1. Any thread. */
float perceivedLightness (juce::Colour c) noexcept;

/** The text colour on an accent fill: palette::ink when the accent's perceived lightness is
    above 0.55, else opaque white. */
juce::Colour accentTextColour();

/** A fractional alpha as a byte: 0 at or below 0, 255 at or above 1, else round(a x 255) with
    halves going to even. Any thread. */
juce::uint8 alphaByte (float a) noexcept;

/** Black with the alpha byte made from a. Any thread. */
juce::Colour blackAlpha (float a);

/** palette::hairline with the alpha byte made from a. Any thread. */
juce::Colour hairlineAlpha (float a);

//==============================================================================
/** Draws one line whose centre lies on centreX, vertically centred in [top, top + height]. */
void drawCentredText (juce::Graphics& g, const juce::String& text, float centreX, float top, float height,
                      const juce::Font& font, juce::Colour colour);

/** Paints a glass key into area (logical pixels): a translucent hairline fill and border with a
    light label, or with `accent` a solid fill in the accent colour; `on` draws the lit look.
    A disabled key draws everything at 40 % of its alpha; a pressed key's label drops 1 px. */
void paintGlass (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool highlighted,
                 bool down, bool enabled, bool accent, bool on, float fontHeight);

/** paintGlass's accent look with `fillColour` in place of the process-wide accent colour: for
    keys that carry a colour of their own. The label is ink or white by the fill's lightness. */
void paintAccentGlass (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& label, bool highlighted,
                       bool down, bool enabled, juce::Colour fillColour, float fontHeight);
} // namespace olvo

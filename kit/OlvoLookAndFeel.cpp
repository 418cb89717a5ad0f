/*
 * Sets the base look's colours from the palette: first a nine-entry colour scheme, then accent
 * colours for sliders and toggle ticks and palette colours for tooltips.
 */
#include "kit/OlvoLookAndFeel.h"

#include "kit/Palette.h"

namespace olvo
{
OlvoLookAndFeel::OlvoLookAndFeel()
{
    setColourScheme ({ palette::windowBackground(), palette::widgetBackground(), palette::menuBackground(),
                       palette::outline(), palette::defaultText(), palette::outline(), palette::menuBackground(),
                       palette::accent(), palette::defaultText() });

    setColour (juce::Slider::thumbColourId, palette::accent());
    // The slider track is the accent at alpha 0x99, which is 60 % opacity.
    setColour (juce::Slider::trackColourId, palette::accent().withAlpha ((juce::uint8) 0x99));
    setColour (juce::Slider::rotarySliderFillColourId, palette::accent());
    setColour (juce::ToggleButton::tickColourId, palette::accent());
    setColour (juce::TooltipWindow::backgroundColourId, palette::tooltipBackground());
    setColour (juce::TooltipWindow::textColourId, palette::tooltipText());
    // A fully transparent outline, so tooltip outlines draw nothing visible.
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x00000000u));
}
} // namespace olvo

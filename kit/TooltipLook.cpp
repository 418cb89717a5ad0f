/*
 * Sets the default V4 look's tooltip background and text to the palette's colours and makes the
 * tooltip outline fully transparent.
 */
#include "kit/TooltipLook.h"

#include "kit/Palette.h"

namespace olvo
{
TooltipLook::TooltipLook()
{
    setColour (juce::TooltipWindow::backgroundColourId, palette::tooltipBackground());
    setColour (juce::TooltipWindow::textColourId, palette::tooltipText());
    setColour (juce::TooltipWindow::outlineColourId, juce::Colour (0x00000000u));
}
} // namespace olvo

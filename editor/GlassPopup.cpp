#include "editor/GlassPopup.h"

#include "editor/Overlay.h"
#include "kit/Glass.h"
#include "kit/Palette.h"

namespace tarvo::ui
{
GlassPopup::GlassPopup (Overlay& ownerToUse) : owner (ownerToUse), assets (ownerToUse.assets) {}

GlassPopup::~GlassPopup() = default;

void GlassPopup::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (palette::glassDark());
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (olvo::hairlineAlpha (0.16f));
    g.drawRoundedRectangle (bounds.reduced (0.5f), 8.0f, 1.0f);
}
} // namespace tarvo::ui

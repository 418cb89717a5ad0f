/*
 * Paints a Button as a glass key through paintGlass, passing its accent and on flags.
 */
#include "kit/GlassButton.h"

#include "kit/Glass.h"

namespace olvo
{
GlassButton::GlassButton (const juce::String& buttonText) : juce::Button (buttonText)
{
    setButtonText (buttonText);
}

GlassButton::~GlassButton() = default;

void GlassButton::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    // A 1 px margin on every side, clamped at zero for tiny buttons.
    const auto area = juce::Rectangle<float> (1.0f, 1.0f, (float) juce::jmax (0, getWidth() - 2),
                                              (float) juce::jmax (0, getHeight() - 2));
    paintGlass (g, area, getButtonText(), highlighted, down, isEnabled(), accent, on, 14.0f);
}
} // namespace olvo

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace olvo::parts
{
/** A flat key of the top bar: a symbol glyph or a short text that lights up when hovered,
    pressed or, for a slot key, selected. A click never toggles it: the owner sets the toggle
    state of a slot key (without notification) to show which slot is active.
    Message thread only.
*/
class ToolKey : public juce::Button
{
public:
    /** `name` is both the component name and the initial button text. */
    ToolKey (const juce::String& name, bool slotKey);
    ~ToolKey() override;

    /** UTF-8 text drawn in the symbol font instead of the button text; null draws the text. */
    const char* glyph = nullptr;

    /** Height of the glyph font in logical pixels. */
    float glyphSize = 15.0f;

    /** Shows the filled selected look while the toggle state is on. */
    const bool slotKey;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ToolKey)
};

/** Draws `glyph` centred in `area` without ellipsis, in the Windows symbol font "Segoe UI Symbol"
    where the system has it and has every character of the glyph, else in the kit's embedded
    symbol face at the same height. Message thread. */
void drawToolGlyph (juce::Graphics& g, const juce::String& glyph, float height, juce::Colour colour,
                    juce::Rectangle<float> area);

/** The font drawToolGlyph uses for `glyph` at `height` logical pixels. Message thread. */
juce::Font toolGlyphFont (const juce::String& glyph, float height);
} // namespace olvo::parts

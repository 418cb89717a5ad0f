#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace olvo
{
/** A key drawn as glass (see paintGlass). The owner sets `accent` and `on` directly and
    repaints. Message thread. */
class GlassButton : public juce::Button
{
public:
    explicit GlassButton (const juce::String& buttonText = {});
    ~GlassButton() override;

    /** Draws the solid accent-coloured look (the primary key of a dialog). */
    bool accent = false;

    /** Draws the lit look: a brighter glass fill and border with full-strength text. */
    bool on = false;

protected:
    void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassButton)
};
} // namespace olvo

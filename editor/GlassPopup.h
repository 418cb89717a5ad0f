#pragma once

#include "editor/SharedAssets.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvo::ui
{
class Overlay;

/** The base of the overlay's pop-ups: knows its overlay (through which it closes itself) and the
    skin, and paints the card that every pop-up sits on. Subclasses size themselves; the overlay
    places them. Message thread only. */
class GlassPopup : public juce::Component
{
public:
    explicit GlassPopup (Overlay& owner);
    ~GlassPopup() override;

    /** The card: a dark rounded panel with a hairline edge over the whole component. */
    void paint (juce::Graphics& g) override;

    Overlay& owner;
    SharedAssets& assets;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassPopup)
};
} // namespace tarvo::ui

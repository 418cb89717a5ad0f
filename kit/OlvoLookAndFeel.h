#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace olvo
{
/** JUCE's V4 look in the product's colours: the palette's colour scheme plus the slider, toggle
    and tooltip colour ids. Colours are fixed at construction. Message thread. */
class OlvoLookAndFeel : public juce::LookAndFeel_V4
{
public:
    OlvoLookAndFeel();
};
} // namespace olvo

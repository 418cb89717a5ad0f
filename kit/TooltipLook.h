#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace olvo
{
/** JUCE's default V4 look with the product's tooltip colours and no tooltip outline.
    Message thread. */
class TooltipLook : public juce::LookAndFeel_V4
{
public:
    TooltipLook();
};
} // namespace olvo

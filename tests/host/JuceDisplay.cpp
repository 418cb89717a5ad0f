/*
 * Hands out JUCE's own X connection, only when its window system already exists and without
 * creating one, and null elsewhere.
 */
#include "JuceDisplay.h"

#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvo::test
{
_XDisplay* juceDisplay()
{
   #if JUCE_LINUX || JUCE_BSD
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    return windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
   #else
    return nullptr;
   #endif
}
} // namespace tarvo::test

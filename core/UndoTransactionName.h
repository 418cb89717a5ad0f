#pragma once

#include <juce_core/juce_core.h>

namespace tarvo
{
/** The name of an undo transaction: what the user did, a TAB, and the local time "%H:%M" of
    the change (the undo history shows the time in its own column). when defaults to now.
    Any thread. */
juce::String undoTransactionName (const juce::String& text, juce::Time when = juce::Time::getCurrentTime());
} // namespace tarvo

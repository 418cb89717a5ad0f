/*
 * Joins text, a TAB and when's hour:minute into an undo name.
 */
#include "core/UndoTransactionName.h"

namespace tarvo
{
juce::String undoTransactionName (const juce::String& text, juce::Time when)
{
    return text + "\t" + when.formatted ("%H:%M");
}
} // namespace tarvo

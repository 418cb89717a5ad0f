/*
 * Answers, by build target alone, whether the message thread can be lent.
 */
#include "platform/MessageThreadLoan.h"

#include <juce_core/juce_core.h>

namespace olvo::platform
{
bool canLendMessageThread() noexcept
{
   #if JUCE_LINUX || JUCE_BSD
    return true;
   #else
    return false;
   #endif
}
} // namespace olvo::platform

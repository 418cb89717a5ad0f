#pragma once

#include <juce_core/juce_core.h>

namespace olvo::online
{
/** Compares dotted version texts part by part as numbers: -1 when a is older than b, 0 when they
    are equal, 1 when a is newer.

    Each part counts as its leading decimal integer (after optional white space and sign), read as
    a 64-bit number that saturates instead of wrapping; a part without digits, an empty part and a
    missing part count as 0, so "1.0" equals "1.0.0" and "1.0.4b" equals "1.0.4". Any thread. */
int compareVersions (const juce::String& a, const juce::String& b);
} // namespace olvo::online

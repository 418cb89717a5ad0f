#pragma once

#include <juce_core/juce_core.h>

namespace olvo::online
{
/** What the update feed says about a newer version. A default one (empty texts, no notes, not
    critical) stands for "no update". Copied by value; any thread. */
struct UpdateInfo
{
    juce::String latest;     ///< newest published version, dotted numbers
    juce::String released;   ///< release date as free text
    juce::String download;   ///< download address for Windows
    juce::StringArray notes; ///< release notes, one entry each
    bool critical = false;   ///< announced without being asked
};
} // namespace olvo::online

#pragma once

#include <juce_core/juce_core.h>

namespace olvo::platform
{
/** The path of `folder` with every symbolic link, junction and "." or ".." resolved, so that all
    the paths that reach one folder give the same text; empty when the folder cannot be opened.
    Any thread (it blocks on file I/O). */
juce::String resolvedFolderPath (const juce::File& folder);
} // namespace olvo::platform

#pragma once

#include <juce_core/juce_core.h>

namespace olvo::platform
{
/** Reads the whole of `file` into `data` when it is a regular file once symbolic links are
    followed, with one open and no look at it by its path first.

    Files shared between users may be anything a folder can hold: a named pipe, whose opening
    for reading would wait for a writer that never comes, or a device, which may never end.
    The file is opened so that the opening never waits, and anything that is not a regular file
    on disk is refused before a byte is read.

    False, data empty, when the file is missing, unreadable, not a regular file, or holds more
    than maximumBytes (the reading stops once it passes them). Any thread (it blocks on disk I/O
    only). */
bool readRegularFile (const juce::File& file, size_t maximumBytes, juce::MemoryBlock& data);
} // namespace olvo::platform

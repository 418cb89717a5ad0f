#pragma once

#include <juce_core/juce_core.h>

namespace olvo::platform
{
/** Moves a file to the desktop's recycle bin so the user can restore it.

    On Linux this is the freedesktop trash of the user ($XDG_DATA_HOME/Trash, by default
    ~/.local/share/Trash): the file goes to its files/ folder and a matching .trashinfo file in info/
    records where it came from and when; both folders are created when missing. Elsewhere the
    system's own recycle bin through juce::File::moveToTrash.

    Returns true when the file is in the trash afterwards; false (and the file untouched) when
    it could not be moved. A file that does not exist is refused too: callers decide what a
    missing file means. Message thread (any thread is safe, it blocks on file I/O). */
bool moveToTrash (const juce::File& file);

/** The trash folder used on Linux (the one holding files/ and info/). */
juce::File trashFolder();
} // namespace olvo::platform

#pragma once

#include <juce_core/juce_core.h>

/** Where the user's own files live on this system. Any thread. */
namespace olvo::platform
{
/** The user's Documents folder as the system names it (on Windows the shell's "Personal" folder,
    on Linux the XDG documents folder, ~/Documents by default). Not created. */
juce::File documentsFolder();

/** The per-user application-data folder: the roaming AppData folder on Windows, the XDG config
    folder on Linux (~/.config by default), ~/Library/Application Support on macOS. Not created. */
juce::File applicationDataFolder();

/** The system's folder for installed programs ("Program Files" on Windows). */
juce::File programFolder();
} // namespace olvo::platform

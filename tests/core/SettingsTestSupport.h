#pragma once

#include "core/SettingsStore.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tarvo::test
{
/** A private folder for one test: the settings store and the trash point into it while the
    object lives, so no test reads or writes the user's real files. */
class ScopedTestFolders
{
public:
    ScopedTestFolders()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getNonexistentChildFile ("tarvo-memory-test", {}, false))
    {
        root.createDirectory();
        olvo::settings::setOverridePath (settingsFile().getFullPathName());
        ::setenv ("XDG_DATA_HOME", root.getChildFile ("share").getFullPathName().toRawUTF8(), 1);
    }

    ~ScopedTestFolders()
    {
        olvo::settings::setOverridePath ({});
        ::unsetenv ("XDG_DATA_HOME");
        root.deleteRecursively();
    }

    juce::File settingsFile() const { return root.getChildFile ("config").getChildFile ("settings.xml"); }

    const juce::File root;

    JUCE_DECLARE_NON_COPYABLE (ScopedTestFolders)
};

/** Reads one key straight from a settings file on disk, as another process would see it. */
inline juce::String valueOnDisk (const juce::File& file, const juce::String& key)
{
    auto options = olvo::settings::settingsOptions();
    options.doNotSave = true;
    juce::PropertiesFile reader (file, options);
    return reader.getValue (key, "<absent>");
}
} // namespace tarvo::test

#pragma once

#include "support/Environment.h"
#include "support/ShellFolders.h"
#include "core/PresetLibrary.h"
#include "core/SettingsStore.h"

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tarvo::test
{
/** A private folder for one test: the settings store, the user preset folder and the trash
    point into it while the object lives, so no test reads or writes the user's real files.
    On Windows the shell's Documents and AppData folders point into it too (see ShellFolders);
    the recycle bin there is the system's own. */
class ScopedTestFolders
{
public:
    ScopedTestFolders()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("tarvo-memory-" + juce::String::toHexString (juce::Random().nextInt64())))
    {
        root.createDirectory();
        olvo::settings::setOverridePath (settingsFile().getFullPathName());
        PresetLibrary::setUserPresetFolderOverride (presetFolder());
        tarvo::test::setEnvironment ("XDG_DATA_HOME", root.getChildFile ("share").getFullPathName().toRawUTF8());
    }

    ~ScopedTestFolders()
    {
        olvo::settings::setOverridePath ({});
        PresetLibrary::setUserPresetFolderOverride ({});
        tarvo::test::unsetEnvironment ("XDG_DATA_HOME");
        root.deleteRecursively();
    }

    juce::File settingsFile() const { return root.getChildFile ("config").getChildFile ("settings.xml"); }
    juce::File presetFolder() const { return root.getChildFile ("Presets"); }
    juce::File trashFolder() const { return root.getChildFile ("share").getChildFile ("Trash"); }

    const juce::File root;
    const ShellFolders shellFolders { root.getChildFile ("windows") };

    JUCE_DECLARE_NON_COPYABLE (ScopedTestFolders)
};

/** Counts what the host hears from a processor: value changes and change gestures. */
struct HostNotifications : public juce::AudioProcessorListener
{
    int changes = 0;
    int gestures = 0;
    int programChanges = 0;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override { ++changes; }
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override { ++gestures; }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (details.programChanged)
            ++programChanges;
    }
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

#pragma once

#include "support/Environment.h"
#include "support/ShellFolders.h"
#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tarvo::test
{
/** A plug-in loaded as a host loads it reads its settings and presets below the home folder:
    this points HOME and the XDG folders at a private one while the object lives. On Windows the
    shell's Documents and AppData folders of this process, which the plug-in's DLL asks for,
    point below it instead (see ShellFolders). */
class PrivateHome
{
public:
    PrivateHome()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvo-vst-home-" + juce::String::toHexString (juce::Random().nextInt64()))),
          previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        root.createDirectory();
        tarvo::test::setEnvironment ("HOME", root.getFullPathName().toRawUTF8());
        tarvo::test::setEnvironment ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName().toRawUTF8());
        tarvo::test::setEnvironment ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8());
    }

    ~PrivateHome()
    {
        if (previous.isNotEmpty())
            tarvo::test::setEnvironment ("HOME", previous.toRawUTF8());
        tarvo::test::unsetEnvironment ("XDG_DATA_HOME");
        tarvo::test::unsetEnvironment ("XDG_CONFIG_HOME");
        root.deleteRecursively();
    }

    const juce::File root;

private:
    const juce::String previous;
    const ShellFolders shellFolders { root };

    JUCE_DECLARE_NON_COPYABLE (PrivateHome)
};
} // namespace tarvo::test

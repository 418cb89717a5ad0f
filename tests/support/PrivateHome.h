#pragma once

#include <juce_core/juce_core.h>

#include <cstdlib>

namespace tarvo::test
{
/** A plug-in loaded as a host loads it reads its settings and presets below the home folder:
    this points HOME and the XDG folders at a private one while the object lives. */
class PrivateHome
{
public:
    PrivateHome()
        : root (juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("tarvo-vst-home-" + juce::String::toHexString (juce::Random().nextInt64()))),
          previous (juce::SystemStats::getEnvironmentVariable ("HOME", {}))
    {
        root.createDirectory();
        ::setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_DATA_HOME", root.getChildFile (".local/share").getFullPathName().toRawUTF8(), 1);
        ::setenv ("XDG_CONFIG_HOME", root.getChildFile (".config").getFullPathName().toRawUTF8(), 1);
    }

    ~PrivateHome()
    {
        if (previous.isNotEmpty())
            ::setenv ("HOME", previous.toRawUTF8(), 1);
        ::unsetenv ("XDG_DATA_HOME");
        ::unsetenv ("XDG_CONFIG_HOME");
        root.deleteRecursively();
    }

    const juce::File root;

private:
    const juce::String previous;

    JUCE_DECLARE_NON_COPYABLE (PrivateHome)
};
} // namespace tarvo::test

#include "platform/UserFolders.h"

#if JUCE_WINDOWS
 #include <windows.h>
 #include <shlobj.h>
#endif

namespace olvo::platform
{
#if JUCE_WINDOWS
namespace
{
// Asked of the shell each time, never cached: the user may move the folder while a host runs.
// The folder is not created when it is missing (that yields no folder at all).
juce::File shellFolder (int csidl)
{
    WCHAR path[MAX_PATH + 1] = {};

    if (! SHGetSpecialFolderPathW (nullptr, path, csidl, FALSE))
        return {};

    return juce::File (juce::String (path));
}
} // namespace

juce::File documentsFolder() { return shellFolder (CSIDL_PERSONAL); }
juce::File applicationDataFolder() { return shellFolder (CSIDL_APPDATA); }
juce::File programFolder() { return shellFolder (CSIDL_PROGRAM_FILES); }
#else
juce::File documentsFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory);
}

juce::File applicationDataFolder()
{
   #if JUCE_MAC || JUCE_IOS
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Application Support");
   #else
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
   #endif
}

juce::File programFolder()
{
    return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory);
}
#endif
} // namespace olvo::platform

#include "platform/UserFolders.h"

namespace olvo::platform
{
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
} // namespace olvo::platform

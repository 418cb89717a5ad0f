#pragma once

#include "core/SettingsStore.h"
#include "support/PrivateHome.h"

namespace tarvo::test
{
/** A private home whose settings hold nothing but the update check switched off: no window scale
    (100 %), and a hosted plug-in never reaches for the network. */
struct QuietHome : PrivateHome
{
    QuietHome()
    {
        juce::PropertiesFile settings (olvo::settings::defaultSettingsFile(), olvo::settings::settingsOptions());
        settings.setValue ("checkForUpdates", false);
        settings.saveIfNeeded();
    }
};
} // namespace tarvo::test

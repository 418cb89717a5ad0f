#include "platform/UserFolders.h"

#include "core/PresetLibrary.h"
#include "core/SettingsStore.h"
#include "support/ShellFolders.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
// The folders come from the shell of the user running the host, asked each time.
TEST (UserFolders, FollowTheShellFoldersOfTheUser)
{
    const auto root = juce::File::createTempFile ("folders");
    {
        const tarvo::test::ShellFolders shell (root);
        ASSERT_TRUE (shell.isActive());

        EXPECT_EQ (olvo::platform::documentsFolder(), shell.documents());
        EXPECT_EQ (olvo::platform::applicationDataFolder(), shell.roamingAppData());
        EXPECT_TRUE (olvo::platform::programFolder().isDirectory());

        EXPECT_EQ (olvo::settings::defaultSettingsFile(),
                   shell.roamingAppData().getChildFile ("Olvo DSP").getChildFile ("TARVO Quelm").getChildFile ("settings.xml"));
        EXPECT_EQ (PresetLibrary::userPresetFolder(),
                   shell.documents().getChildFile ("Olvo DSP").getChildFile ("TARVO Quelm").getChildFile ("Presets"));

        // A Documents folder that is gone is not made again behind the user's back.
        ASSERT_TRUE (shell.documents().deleteRecursively());
        EXPECT_EQ (olvo::platform::documentsFolder(), juce::File());
        EXPECT_FALSE (shell.documents().exists());
    }

    EXPECT_NE (olvo::platform::documentsFolder(), juce::File());
    EXPECT_FALSE (olvo::platform::documentsFolder().isAChildOf (root));
    root.deleteRecursively();
}
#endif

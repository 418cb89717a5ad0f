// A log folder that cannot be created, because a file lies where the folder belongs: lines are
// dropped without a word, the file in the way is left as it was, and the menu's "Log folder"
// item opens nothing.

#include "core/SettingsTestSupport.h"
#include "editor/MainMenu.h"
#include "services/LogFile.h"

#include <gtest/gtest.h>

TEST (LogFault, AFileInThePlaceOfTheLogFolderDropsLinesAndIsLeftAlone)
{
    tarvo::test::ScopedTestFolders folders;
    const auto blocker = olvo::logFolder();
    ASSERT_TRUE (blocker.getParentDirectory().createDirectory());
    ASSERT_TRUE (blocker.replaceWithText ("not a folder"));

    for (int i = 0; i < 3; ++i)
        olvo::writeLogLine ("line " + juce::String (i));

    EXPECT_TRUE (blocker.existsAsFile());
    EXPECT_EQ (blocker.loadFileAsString(), "not a folder");
    EXPECT_EQ (blocker.getParentDirectory().getNumberOfChildFiles (juce::File::findFilesAndDirectories, "*log*"), 1);

    int opened = 0;
    tarvo::ui::mainMenu::openLogFolder ([&opened] (const juce::File&) { return ++opened > 0; });
    EXPECT_EQ (opened, 0);
}

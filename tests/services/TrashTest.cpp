/*
 * Checks, on Linux only, that moveToTrash handles names beginning with a tilde. Each preset is
 * written, trashed and then looked for under the trash folder's files and info subfolders, under
 * its own name, with its content kept and a .trashinfo record beside it.
 */
#include "platform/Trash.h"

#include "core/SettingsTestSupport.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
TEST (Trash, NamesBeginningWithATildeStayInTheTrash)
{
    tarvo::test::ScopedTestFolders folders;
    const auto work = folders.root.getChildFile ("work");
    work.createDirectory();
    const juce::File previousWorkingFolder = juce::File::getCurrentWorkingDirectory();
    // Working from an empty folder lets the final count show that nothing was made relative to the
    // working directory.
    work.setAsCurrentWorkingDirectory();

    const auto folder = folders.root.getChildFile ("Presets");
    folder.createDirectory();

    for (const char* name : { "~Lead.tqpreset", "~.tqpreset", "Plain.tqpreset" })
    {
        // The path is joined as text because JUCE path helpers can take a leading tilde as the
        // home folder.
        const auto file = juce::File (folder.getFullPathName() + "/" + name);
        ASSERT_TRUE (file.replaceWithText ("preset"));
        ASSERT_TRUE (olvo::platform::moveToTrash (file)) << name;
        EXPECT_FALSE (file.exists()) << name;

        const auto trashed = juce::File (folders.trashFolder().getFullPathName() + "/files/" + name);
        const auto info = juce::File (folders.trashFolder().getFullPathName() + "/info/" + name + ".trashinfo");
        EXPECT_EQ (trashed.loadFileAsString(), "preset") << name;
        EXPECT_TRUE (info.existsAsFile()) << name;
    }

    // Nothing landed beside the host.
    EXPECT_EQ (work.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    // This restores the working folder so later tests in the process are unaffected.
    previousWorkingFolder.setAsCurrentWorkingDirectory();
}
#endif

// A user preset folder as a shared preset pack may leave it (an archive holds special files and
// links): a named pipe under a preset's name and a link to one, whose opening for reading waits
// for a writer that never comes.

#include "core/PresetFile.h"
#include "support/ChildTestRun.h"
#include "support/Environment.h"
#include "support/PipeHome.h"
#include "tests/core/PresetTestFixture.h"

namespace
{
constexpr const char* childFolderVariable = "TARVO_TEST_PIPE_FOLDER";
constexpr const char* childResultVariable = "TARVO_TEST_PIPE_RESULT";

class PresetFolderHazardTest : public tarvo::test::ProcessorTest
{
};
} // namespace

TEST_F (PresetFolderHazardTest, ChildScansAndSavesBesideNamedPipes)
{
    const juce::File folder (juce::SystemStats::getEnvironmentVariable (childFolderVariable, {}));
    const juce::File result (juce::SystemStats::getEnvironmentVariable (childResultVariable, {}));
    if (folder == juce::File() || result == juce::File())
        GTEST_SKIP() << "runs only as the child of PresetFolderHazardTest.NamedPipesAndLinksToThemAreSkippedWithoutWaiting";
    tarvo::test::ChildTestRun::endWithParent();
    PresetLibrary::setUserPresetFolderOverride (folder);

    // As the plug-in is created: the library scans the folder and reads what it finds.
    PresetLibrary library;
    ASSERT_EQ (library.items.size(), 38 + 1);
    EXPECT_EQ (library.items.getLast().key(), "U:Mix Bus/Real");

    // Saving a preset under the pipe's name reads the file of that name first: it is taken for
    // another preset's file and left alone.
    auto entry = library.entry (0);
    entry.name = "Pipe";
    entry.category = "Mix Bus";
    entry.factory = false;
    entry.file = juce::File();
    juce::String error;
    ASSERT_TRUE (library.saveUserPreset (entry, error)) << error;
    EXPECT_EQ (library.items.size(), 38 + 2);
    ASSERT_GE (library.currentIndex(), 38);
    EXPECT_EQ (library.entry (library.currentIndex()).file, folder.getChildFile ("Mix Bus/Pipe (2).tqpreset"));

    if (! ::testing::Test::HasFailure())
        result.replaceWithText ("listed");
}

TEST_F (PresetFolderHazardTest, NamedPipesAndLinksToThemAreSkippedWithoutWaiting)
{
    const auto home = tarvo::test::homeWithPipes (folders.root, "core");
    ASSERT_TRUE (home.isDirectory()) << "no named pipe could be made";
    const auto folder = tarvo::test::presetFolderBelow (home);

    // The scan runs in a child process: a scan that waits on a pipe again fails this test at
    // the deadline and leaves nothing waiting.
    const auto result = folders.root.getChildFile ("child-result");
    tarvo::test::setEnvironment (childFolderVariable, folder.getFullPathName().toRawUTF8());
    tarvo::test::setEnvironment (childResultVariable, result.getFullPathName().toRawUTF8());
    tarvo::test::ChildTestRun child ("PresetFolderHazardTest.ChildScansAndSavesBesideNamedPipes");
    tarvo::test::unsetEnvironment (childFolderVariable);
    tarvo::test::unsetEnvironment (childResultVariable);

    ASSERT_TRUE (child.hasStarted());
    EXPECT_EQ (child.exitCodeWithin (60000), 0) << "the scan did not end";
    EXPECT_EQ (result.loadFileAsString(), "listed");

    EXPECT_TRUE (tarvo::test::pipesAreIntact (home));
    folder.getChildFile ("Mix Bus/Pipe (2).tqpreset").deleteFile();
}

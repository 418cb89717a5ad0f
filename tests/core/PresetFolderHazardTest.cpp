// A user preset folder as a shared preset pack may leave it (an archive holds special files and
// links): a named pipe under a preset's name and a link to one, whose opening for reading waits
// for a writer that never comes, and links into trees far deeper or larger than any library.

#include "core/PresetFile.h"
#include "support/ChildTestRun.h"
#include "support/Environment.h"
#include "support/PipeHome.h"
#include "tests/core/PresetTestFixture.h"

#include <fstream>

namespace
{
constexpr const char* childFolderVariable = "TARVO_TEST_PIPE_FOLDER";
constexpr const char* childResultVariable = "TARVO_TEST_PIPE_RESULT";

class PresetFolderHazardTest : public tarvo::test::ProcessorTest
{
protected:
    juce::File linked (const juce::String& name) const { return folders.presetFolder().getChildFile (name); }

    /** Puts tree into the preset folder as name: a symbolic link to it where one can be made,
        else (Windows without the privilege) the tree itself, moved there. */
    juce::File linkIntoPresetFolder (const juce::File& tree, const juce::String& name) const
    {
        folders.presetFolder().createDirectory();
        const auto link = linked (name);
        if (! tree.createSymbolicLink (link, true))
        {
            EXPECT_TRUE (tree.moveFileTo (link)) << link.getFullPathName();
        }
        return link;
    }

    static juce::StringArray namesOf (const juce::Array<juce::File>& files)
    {
        juce::StringArray names;
        for (const auto& f : files)
            names.add (f.getFileNameWithoutExtension());
        names.sort (true);
        return names;
    }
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
    // another preset's file, never waited for and never replaced.
    auto entry = library.entry (0);
    entry.name = "Pipe";
    entry.category = "Mix Bus";
    entry.factory = false;
    entry.file = juce::File();
    juce::String error;
    const bool saved = library.saveUserPreset (entry, error);
   #if JUCE_WINDOWS
    // Wine shows a Unix pipe as a name not taken, and the write over it fails there.
    juce::ignoreUnused (saved);
   #else
    ASSERT_TRUE (saved) << error;
    EXPECT_EQ (library.items.size(), 38 + 2);
    ASSERT_GE (library.currentIndex(), 38);
    EXPECT_EQ (library.entry (library.currentIndex()).file, folder.getChildFile ("Mix Bus/Pipe (2).tqpreset"));
   #endif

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
    EXPECT_EQ (child.exitCodeWithin(), 0) << "the scan did not end";
    EXPECT_EQ (result.loadFileAsString(), "listed");

    EXPECT_TRUE (tarvo::test::pipesAreIntact (home));
    folder.getChildFile ("Mix Bus/Pipe (2).tqpreset").deleteFile();
}

TEST_F (PresetFolderHazardTest, ALinkedTreeIsSearchedNoDeeperThanTheBound)
{
    // One preset on every level of a chain of folders past the bound; the link is a category
    // folder, one deep.
    constexpr int levels = tarvo::PresetFile::maximumScanDepth + 4;
    const auto tree = folders.root.getChildFile ("Deep");
    auto level = tree;
    for (int i = 1; i <= levels; ++i)
    {
        level.createDirectory();
        level.getChildFile ("Level " + juce::String (i) + ".tqpreset").replaceWithText ("<TARVOPreset/>");
        level = level.getChildFile ("next");
    }
    linkIntoPresetFolder (tree, "Deep");

    juce::StringArray expected;
    for (int i = 1; i <= tarvo::PresetFile::maximumScanDepth; ++i)
        expected.add ("Level " + juce::String (i));
    expected.sort (true);
    EXPECT_EQ (namesOf (tarvo::PresetFile::findAll (folders.presetFolder())), expected);

    // The library lists what the search found, as always.
    presets.rescan();
    EXPECT_EQ (presets.items.size(), 38 + tarvo::PresetFile::maximumScanDepth);
}

TEST_F (PresetFolderHazardTest, ALinkedTreeOfMoreEntriesThanTheBoundKeepsWhatTheSearchReached)
{
    // More files in one folder than the search looks at: it keeps every preset up to the bound,
    // which the link's own entry in the preset folder counts towards.
    const auto tree = folders.root.getChildFile ("Wide");
    tree.createDirectory();
    for (int i = 0; i < tarvo::PresetFile::maximumScanEntries + 1000; ++i)
        std::ofstream (tree.getChildFile ("P" + juce::String (i) + ".tqpreset").getFullPathName().toStdString());
    const auto link = linkIntoPresetFolder (tree, "Wide");

    const auto found = tarvo::PresetFile::findAll (folders.presetFolder());
    EXPECT_EQ (found.size(), tarvo::PresetFile::maximumScanEntries - 1);
    for (const auto& file : found)
        ASSERT_EQ (file.getParentDirectory(), link) << file.getFullPathName();
}

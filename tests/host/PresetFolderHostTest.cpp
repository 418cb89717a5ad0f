// The built plug-ins created by a host while the user preset folder holds what a shared preset
// pack may leave there: a named pipe under a preset's name and a link to one, names with control
// characters, files built to be slow to read. The host gets its instances as usual and lists the
// presets' names as plain text.

#include "ClapTestHost.h"

#include "core/PresetLibrary.h"
#include "support/ChildTestRun.h"
#include "support/Environment.h"
#include "support/HostedVst3.h"
#include "support/PipeHome.h"
#include "support/PrivateHome.h"
#include "support/ShellFolders.h"
#include "support/SlowPresets.h"

#include <gtest/gtest.h>

using namespace tarvo::test;

namespace
{
constexpr const char* childHomeVariable = "TARVO_TEST_PIPE_HOME";
constexpr const char* childResultVariable = "TARVO_TEST_PIPE_RESULT";
} // namespace

TEST (PresetFolderHostChild, CreatesBothFormatsBesideNamedPipes)
{
    const juce::File home (juce::SystemStats::getEnvironmentVariable (childHomeVariable, {}));
    const juce::File result (juce::SystemStats::getEnvironmentVariable (childResultVariable, {}));
    if (home == juce::File() || result == juce::File())
        GTEST_SKIP() << "runs only as the child of PresetFolderHost.BothFormatsLoadBesideNamedPipes";
    ChildTestRun::endWithParent();

    // The home comes from the environment outside Windows; there the shell's folders of this
    // process, which the plug-in asks for, point into it.
    const ShellFolders shellFolders { home };

    // The VST3 host sees the user presets after the factory presets in the program list.
    auto vst3 = loadBuiltVst3();
    ASSERT_NE (vst3, nullptr);
    ASSERT_EQ (vst3->getNumPrograms(), 38 + 1);
    EXPECT_EQ (vst3->getProgramName (38), "Real");
    vst3.reset();

    ClapTestHost clap;
    ASSERT_TRUE (clap.createPlugin());
    EXPECT_FALSE (clap.saveState().isEmpty());
    clap.destroyPlugin();

    if (! ::testing::Test::HasFailure())
        result.replaceWithText ("created");
}

TEST (PresetFolderHost, BothFormatsLoadBesideNamedPipes)
{
    PrivateHome privateHome;
    const auto home = homeWithPipes (privateHome.root, "host");
    ASSERT_TRUE (home.isDirectory()) << "no named pipe could be made";
    EXPECT_EQ (PresetLibrary::userPresetFolder(), presetFolderBelow (privateHome.root));

    // The plug-ins are created in a child process: one that waits on a pipe again fails this
    // test at the deadline and leaves nothing waiting.
    const auto result = privateHome.root.getChildFile ("child-result");
    setEnvironment (childHomeVariable, home.getFullPathName().toRawUTF8());
    setEnvironment (childResultVariable, result.getFullPathName().toRawUTF8());
    ChildTestRun child ("PresetFolderHostChild.*");
    unsetEnvironment (childHomeVariable);
    unsetEnvironment (childResultVariable);

    ASSERT_TRUE (child.hasStarted());
    EXPECT_EQ (child.exitCodeWithin(), 0) << "creating the plug-ins did not end";
    EXPECT_EQ (result.loadFileAsString(), "created");
    EXPECT_TRUE (pipesAreIntact (home));
}

TEST (PresetFolderHost, TheVst3ListsUserPresetNamesAsPlainText)
{
    // Names written with references to control characters and a lone surrogate, and one longer
    // than a VST3 host takes, beside files built to be slow to read, as a shared preset pack may
    // bring them.
    PrivateHome privateHome;
    const auto category = presetFolderBelow (privateHome.root).getChildFile ("Mix Bus");
    ASSERT_TRUE (category.createDirectory());
    category.getChildFile ("Escape.tqpreset").replaceWithText ("<TARVOPreset name=\"Ctl&#1;x&#10;y&#27;[31mred\"/>");
    category.getChildFile ("Surrogate.tqpreset").replaceWithText ("<TARVOPreset name=\"Sur&#xD800;x\"/>");
    // The host gets 127 UTF-16 units of a name: here the 127th is the first half of a pair.
    const auto longName = juce::String::repeatedString ("a", 126);
    category.getChildFile ("Long.tqpreset").replaceWithText ("<TARVOPreset name=\"" + longName + "&#x1F600;b\"/>");
    const auto slow = tarvo::test::slowPresets();
    for (const auto& preset : slow)
        category.getChildFile (preset.shape + ".tqpreset").replaceWithText (preset.text);

    auto vst3 = loadBuiltVst3();
    ASSERT_NE (vst3, nullptr);
    ASSERT_EQ (vst3->getNumPrograms(), 38 + 3 + (int) slow.size());

    juce::StringArray names;
    for (int i = 0; i < vst3->getNumPrograms(); ++i)
    {
        const auto name = vst3->getProgramName (i);
        names.add (name);
        for (auto p = name.getCharPointer(); ! p.isEmpty();)
        {
            const auto c = p.getAndAdvance();
            EXPECT_FALSE (c < 0x20 || (c >= 0x7F && c <= 0x9F) || (c >= 0xD800 && c <= 0xDFFF))
                << "program " << i << " holds U+" << juce::String::toHexString ((int) c).toStdString();
        }
    }

    EXPECT_TRUE (names.contains ("Ctlx y[31mred"));
    EXPECT_TRUE (names.contains (juce::String ("Sur") + juce::String::charToString (0xFFFD) + "x"));
    EXPECT_TRUE (names.contains (longName));
    for (const auto& preset : slow)
        EXPECT_TRUE (names.contains ("Slow " + preset.shape)) << preset.shape;
}

// Eight real processes changing one settings file at once: this executable started eight times
// with the child test below selected, each setting, overwriting, extending and removing values of
// its own many times. No change of any of them may be lost.

#include "support/Environment.h"
#include "core/SettingsStore.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/ChildTestRun.h"

#include <gtest/gtest.h>

#include <functional>

using namespace olvo::settings;
using tarvo::test::valueOnDisk;

namespace
{
constexpr const char* fileVariable = "TARVO_SETTINGS_WRITER_FILE";
constexpr const char* nameVariable = "TARVO_SETTINGS_WRITER_NAME";
constexpr int processCount = 8;
constexpr int roundsPerProcess = 20;
constexpr const char* sharedList = "journal";

juce::String writerName (int process)
{
    return "writer" + juce::String (process);
}

juce::String ownKey (const juce::String& writer, int round)
{
    return writer + "_" + juce::String (round);
}
} // namespace

TEST (SettingsStoreWriter, ChangesItsOwnValuesManyTimes)
{
    const auto path = juce::SystemStats::getEnvironmentVariable (fileVariable, {});
    const auto name = juce::SystemStats::getEnvironmentVariable (nameVariable, {});
    if (path.isEmpty() || name.isEmpty())
        GTEST_SKIP() << "runs only as a child of SettingsStoreProcesses";
    tarvo::test::ChildTestRun::endWithParent();

    setOverridePath (path);
    auto* s = settingsFile();

    // Each change is followed by a moment's pause, as changes from a hand or a host come: a
    // process that changed values in a tight loop would take the file's lock back the moment it
    // let it go, and on a busy machine the others, which look for it every few milliseconds,
    // could wait past the lock's timeout until after their own last chance to write.
    const auto change = [] (const std::function<void()>& makeChange)
    {
        makeChange();
        juce::Thread::sleep (2);
    };

    for (int round = 0; round < roundsPerProcess; ++round)
    {
        const auto key = ownKey (name, round);
        change ([&] { s->setValue (key, round); });               // a new key
        change ([&] { s->setValue (name + "_last", round); });    // one key overwritten every round
        change ([&] { s->setValue (name + "_scratch", round); }); // set, then removed
        change ([&] { s->removeValue (name + "_scratch"); });
        change ([&] { modifyValue (sharedList, [key] (const juce::String& current)
                                   { return current.isEmpty() ? key : current + "\n" + key; }); });
    }
    setOverridePath ({});
}

TEST (SettingsStoreProcesses, EightProcessesChangingTheFileAtOnceLoseNothing)
{
    tarvo::test::ScopedTestFolders folders;
    const auto file = folders.settingsFile();
    tarvo::test::setEnvironment (fileVariable, file.getFullPathName().toRawUTF8());

    std::vector<std::unique_ptr<tarvo::test::ChildTestRun>> children;
    for (int p = 0; p < processCount; ++p)
    {
        tarvo::test::setEnvironment (nameVariable, writerName (p).toRawUTF8());
        children.push_back (std::make_unique<tarvo::test::ChildTestRun> ("SettingsStoreWriter.*"));
    }
    tarvo::test::unsetEnvironment (fileVariable);
    tarvo::test::unsetEnvironment (nameVariable);

    for (auto& child : children)
    {
        ASSERT_TRUE (child->hasStarted());
        EXPECT_EQ (child->exitCodeWithin (240000), 0);
    }

    ASSERT_NE (juce::parseXMLIfTagMatches (file, "PROPERTIES"), nullptr) << file.loadFileAsString();

    juce::StringArray journal;
    journal.addTokens (valueOnDisk (file, sharedList), "\n", {});
    EXPECT_EQ (journal.size(), processCount * roundsPerProcess);

    for (int p = 0; p < processCount; ++p)
    {
        const auto writer = writerName (p);
        EXPECT_EQ (valueOnDisk (file, writer + "_last"), juce::String (roundsPerProcess - 1)) << writer;
        EXPECT_EQ (valueOnDisk (file, writer + "_scratch"), "<absent>") << writer;
        for (int round = 0; round < roundsPerProcess; ++round)
        {
            const auto key = ownKey (writer, round);
            EXPECT_EQ (valueOnDisk (file, key), juce::String (round)) << key;
            const auto at = journal.indexOf (key);
            EXPECT_GE (at, 0) << key << " is missing from the list";
            EXPECT_EQ (journal.indexOf (key, false, at + 1), -1) << key << " is in the list twice";
        }
    }
}

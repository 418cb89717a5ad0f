/*
 * Tests the settings store that settingsFile() returns, pointed by ScopedTestFolders at a settings
 * file inside a private folder through setOverridePath. Another process is played either by a
 * second juce::PropertiesFile on the same file, built with the same settingsOptions(), or by this
 * executable started again with only SettingsStoreChild selected. The tests check that a write
 * merges what others wrote, that modifyValue works on the value on disk, and that missing,
 * unwritable, unreadable or damaged files never cost the values the process holds.
 */
#include "support/Environment.h"
#include "core/SettingsStore.h"
#include "platform/UserFolders.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/ChildTestRun.h"

#include <gtest/gtest.h>

#if JUCE_LINUX
 #include <sys/stat.h>
 #include <unistd.h>
#endif

using namespace olvo::settings;
using tarvo::test::valueOnDisk;

namespace
{
// folders is declared before file, so it is built first and file is read from a constructed object
// whose override already points the store at that same path.
class SettingsStoreTest : public ::testing::Test
{
protected:
    tarvo::test::ScopedTestFolders folders;
    juce::File file = folders.settingsFile();

    // What another process does: its own store object on the same file.
    void writeAsOtherProcess (const juce::String& key, const juce::String& value)
    {
        // With the millisecondsBeforeSaving of 0 checked below, other.setValue writes the file
        // before it returns, as a separate process's store would.
        auto options = settingsOptions();
        juce::PropertiesFile other (file, options);
        other.setValue (key, value);
    }
};
} // namespace

TEST_F (SettingsStoreTest, StartsEmptyAndCreatesTheFileOnFirstWrite)
{
    // Only getting the store must not create the file; the second call returns the same object.
    auto* s = settingsFile();
    ASSERT_NE (s, nullptr);
    EXPECT_EQ (settingsFile(), s);
    EXPECT_EQ (settingsFilePath(), file);
    EXPECT_FALSE (file.exists());

    // Nothing stored yet, so every read gives back the default passed in.
    EXPECT_EQ (s->getIntValue ("scale", 100), 100);
    EXPECT_TRUE (s->getBoolValue ("tooltips", true));
    EXPECT_FALSE (s->getBoolValue ("highContrast", false));
    EXPECT_EQ (s->getValue ("favourites"), juce::String());

    s->setValue ("scale", 150);
    s->setValue ("tooltips", false);
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (valueOnDisk (file, "scale"), "150");
    EXPECT_EQ (valueOnDisk (file, "tooltips"), "0");

    // Only non-zero integers are true; the store itself always writes 1 or 0.
    s->setValue ("circularDrag", "true");
    EXPECT_FALSE (s->getBoolValue ("circularDrag", false));

    // The file is XML with a PROPERTIES root whose children carry each key in a name attribute.
    auto root = juce::parseXML (file);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "PROPERTIES");
    EXPECT_NE (root->getChildByAttribute ("name", "scale"), nullptr);
}

TEST_F (SettingsStoreTest, ReadsTheFileAgainAfterShutdownCleanUp)
{
    // The live store keeps its own value while the file on disk holds the other process's.
    settingsFile()->setValue ("author", "Mia");
    writeAsOtherProcess ("author", "Noor");
    EXPECT_EQ (settingsFile()->getValue ("author"), "Mia"); // the live store does not poll

    // Deleting everything registered for shutdown destroys the store, so the next settingsFile()
    // builds a new one that reads the file afresh.
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_EQ (settingsFile()->getValue ("author"), "Noor");

    // A new releaser was registered: a second clean-up releases the new store too.
    writeAsOtherProcess ("author", "Ola");
    juce::DeletedAtShutdown::deleteAll();
    EXPECT_EQ (settingsFile()->getValue ("author"), "Ola");
}

TEST_F (SettingsStoreTest, AWriteKeepsWhatOtherProcessesWrote)
{
    auto* s = settingsFile();
    s->setValue ("scale", 125);
    s->setValue ("author", "Mia");

    writeAsOtherProcess ("lastUpdateCheck", "1234");
    writeAsOtherProcess ("author", "Noor");

    s->setValue ("tooltips", false);
    EXPECT_EQ (valueOnDisk (file, "lastUpdateCheck"), "1234");
    EXPECT_EQ (valueOnDisk (file, "author"), "Noor"); // not this process's change: left alone
    EXPECT_EQ (valueOnDisk (file, "scale"), "125");
    EXPECT_EQ (valueOnDisk (file, "tooltips"), "0");
    // The write also brought the live store up to date.
    EXPECT_EQ (s->getValue ("lastUpdateCheck"), "1234");

    // A removal is written too, and still keeps the key another process added.
    s->removeValue ("scale");
    EXPECT_EQ (valueOnDisk (file, "scale"), "<absent>");
    EXPECT_EQ (valueOnDisk (file, "lastUpdateCheck"), "1234");
}

TEST_F (SettingsStoreTest, ModifyValueWorksOnTheValueOnDisk)
{
    settingsFile()->setValue ("favourites", "F:Mix Bus/Two dB Tuck");
    writeAsOtherProcess ("favourites", "F:Mix Bus/Two dB Tuck\nU:User/Mine");

    // The lambda is handed the value on disk, which already has the other process's line, not the
    // live store's older copy; its result lands both on disk and in memory.
    modifyValue ("favourites", [] (const juce::String& current) { return current + "\nF:Guitars/Heat Lead"; });

    const juce::String expected = "F:Mix Bus/Two dB Tuck\nU:User/Mine\nF:Guitars/Heat Lead";
    EXPECT_EQ (valueOnDisk (file, "favourites"), expected);
    EXPECT_EQ (settingsFile()->getValue ("favourites"), expected);
}

TEST_F (SettingsStoreTest, AnUnwritableFileKeepsValuesInMemory)
{
    // A plain file where a folder is needed means the settings file can never be created, so the
    // value stays only in memory.
    const auto blocker = folders.root.getChildFile ("not-a-folder");
    ASSERT_TRUE (blocker.replaceWithText ("x"));
    setOverridePath (blocker.getChildFile ("settings.xml").getFullPathName());

    settingsFile()->setValue ("scale", 200);
    EXPECT_EQ (settingsFile()->getIntValue ("scale", 100), 200);
    EXPECT_FALSE (blocker.getChildFile ("settings.xml").exists());
}

#if JUCE_LINUX
namespace
{
/** Links path to a file that cannot be read. Root passes over ordinary file permissions, so the
    targets are kernel files that refuse every user: a write-only sysctl file (opening it for
    reading is refused even for root) and this process's memory file (it opens, but reading at
    offset 0 fails). */
bool linkTo (const char* target, const juce::File& path)
{
    // symlink returns 0 on success, so false means the link could not be placed.
    return ::symlink (target, path.getFullPathName().toRawUTF8()) == 0;
}

bool placeLinkToWriteOnlyFile (const juce::File& path) { return linkTo ("/proc/sys/vm/drop_caches", path); }
bool placeLinkToUnreadableMemory (const juce::File& path) { return linkTo ("/proc/self/mem", path); }

/** Kind and identity of whatever lies at path, without following a link. */
std::pair<mode_t, ino_t> whatLiesAt (const juce::File& path)
{
    struct stat info {};
    if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        return {};
    return { info.st_mode, info.st_ino };
}
} // namespace

TEST_F (SettingsStoreTest, AFileThatCannotBeReadIsNeitherOverwrittenNorForgotten)
{
    // Each case names itself and places its own kind of unreadable file.
    struct Case { const char* what; bool (*place) (const juce::File&); };
    const Case cases[] = {
        { "opening fails", placeLinkToWriteOnlyFile },
        { "reading fails", placeLinkToUnreadableMemory },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // Spaces are removed from the case name, so each case writes into its own folder.
        const auto path = folders.root.getChildFile (juce::String (c.what).removeCharacters (" ")).getChildFile ("settings.xml");
        setOverridePath (path.getFullPathName());
        auto* s = settingsFile();
        s->setValue ("favourites", "F:Mix Bus/Two dB Tuck");
        s->setValue ("scale", 150);

        // The good content is kept so the file can be put back after the unreadable one.
        const auto saved = path.loadFileAsString();
        ASSERT_TRUE (path.deleteFile());
        ASSERT_TRUE (c.place (path));
        // The link looks like an existing file that reads as empty, which the store must not take
        // for an empty settings file.
        ASSERT_TRUE (path.existsAsFile());
        ASSERT_TRUE (path.loadFileAsString().isEmpty());
        const auto placed = whatLiesAt (path);

        // Both a plain set and a read-modify-write are made while the file cannot be read.
        s->setValue ("tooltips", false);
        modifyValue ("recent", [] (const juce::String&) { return juce::String ("F:Guitars/Heat Lead"); });

        EXPECT_EQ (s->getValue ("favourites"), "F:Mix Bus/Two dB Tuck");
        EXPECT_EQ (s->getIntValue ("scale", 100), 150);
        EXPECT_FALSE (s->getBoolValue ("tooltips", true));
        EXPECT_EQ (s->getValue ("recent"), "F:Guitars/Heat Lead");
        // Comparing mode and inode shows the same link still lies at the path, not a new file
        // written over it.
        EXPECT_TRUE (whatLiesAt (path) == placed) << "the unreadable file was replaced";

        // Once the file reads again, the next change writes everything this process holds.
        ASSERT_TRUE (path.deleteFile());
        // The link is removed first, so the text goes to a real file and not to the link's kernel
        // target.
        ASSERT_TRUE (path.replaceWithText (saved));
        s->setValue ("highContrast", true);

        EXPECT_EQ (valueOnDisk (path, "favourites"), "F:Mix Bus/Two dB Tuck");
        EXPECT_EQ (valueOnDisk (path, "scale"), "150");
        EXPECT_EQ (valueOnDisk (path, "tooltips"), "0");
        EXPECT_EQ (valueOnDisk (path, "recent"), "F:Guitars/Heat Lead");
        EXPECT_EQ (valueOnDisk (path, "highContrast"), "1");
    }
}
#endif

TEST_F (SettingsStoreTest, AFileThatDoesNotParseIsKeptAsideAndReplacedByTheValuesHeld)
{
    auto* s = settingsFile();
    s->setValue ("favourites", "F:Mix Bus/Two dB Tuck");
    s->setValue ("scale", 150);
    const auto good = file.loadFileAsString();

    // The third entry is well-formed XML but has another root tag, so it must count as damaged
    // too.
    const juce::String damage[] = {
        good.substring (0, good.length() / 2), // torn
        "not XML at all",
        "<OTHER><VALUE name=\"scale\" val=\"75\"/></OTHER>", // someone else's document
    };
    // Each damaged file is kept under a name not yet taken: the first under the plain name, later
    // ones numbered from 2.
    const juce::File keptAside[] = {
        file.getSiblingFile ("settings damaged.xml"),
        file.getSiblingFile ("settings damaged 2.xml"),
        file.getSiblingFile ("settings damaged 3.xml"),
    };

    for (int i = 0; i < (int) std::size (damage); ++i)
    {
        SCOPED_TRACE (i);
        ASSERT_TRUE (file.replaceWithText (damage[i]));
        const auto damaged = file.loadFileAsString();

        // A write is what finds the damage: the file is moved aside and replaced by all the values
        // held plus the new one.
        s->setValue ("author", "Mia " + juce::String (i));

        EXPECT_EQ (s->getValue ("favourites"), "F:Mix Bus/Two dB Tuck");
        EXPECT_EQ (s->getIntValue ("scale", 100), 150);
        EXPECT_EQ (valueOnDisk (file, "favourites"), "F:Mix Bus/Two dB Tuck");
        EXPECT_EQ (valueOnDisk (file, "scale"), "150");
        EXPECT_EQ (valueOnDisk (file, "author"), "Mia " + juce::String (i));
        EXPECT_EQ (keptAside[i].loadFileAsString(), damaged);
    }

    // Earlier copies are never overwritten.
    EXPECT_EQ (keptAside[0].loadFileAsString(), damage[0]);
    // Four files: the rewritten settings.xml plus the three copies kept aside.
    EXPECT_EQ (file.getParentDirectory().getNumberOfChildFiles (juce::File::findFiles, "settings*.xml"), 4);
}

TEST_F (SettingsStoreTest, AFileRemovedWhileTheStoreLivesIsWrittenAgainWhole)
{
    auto* s = settingsFile();
    s->setValue ("favourites", "F:Mix Bus/Two dB Tuck");
    s->setValue ("scale", 150);

    // Removing the file behind the store's back must not make the next write save only the changed
    // key.
    ASSERT_TRUE (file.deleteFile());
    s->setValue ("tooltips", false);

    EXPECT_EQ (s->getValue ("favourites"), "F:Mix Bus/Two dB Tuck");
    EXPECT_EQ (valueOnDisk (file, "favourites"), "F:Mix Bus/Two dB Tuck");
    EXPECT_EQ (valueOnDisk (file, "scale"), "150");
    EXPECT_EQ (valueOnDisk (file, "tooltips"), "0");
}

TEST_F (SettingsStoreTest, DefaultFileIsInTheApplicationDataFolder)
{
    // The default path is the application data folder joined with the company and product folders.
    const auto expected = olvo::platform::applicationDataFolder().getChildFile ("Olvo DSP/TARVO Quelm/settings.xml");
    EXPECT_EQ (defaultSettingsFile(), expected);
   #if JUCE_LINUX
    EXPECT_EQ (olvo::platform::applicationDataFolder(), juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory));
   #endif
    const auto options = settingsOptions();
    // A zero delay means each change is saved at once, in XML, for the current user only.
    EXPECT_EQ (options.millisecondsBeforeSaving, 0);
    EXPECT_EQ (options.storageFormat, juce::PropertiesFile::storeAsXML);
    EXPECT_FALSE (options.commonToAllUsers);
}

// ---------------------------------------------------------------------------------------------
// Two real processes: this executable started twice with the child test below selected.

namespace
{
// The parent passes the file path and a name to each child through these variables.
constexpr const char* childPathVariable = "TARVO_SETTINGS_CHILD_FILE";
constexpr const char* childNameVariable = "TARVO_SETTINGS_CHILD_NAME";
constexpr int writesPerChild = 40;
} // namespace

TEST (SettingsStoreChild, WritesItsOwnKeys)
{
    const auto path = juce::SystemStats::getEnvironmentVariable (childPathVariable, {});
    const auto name = juce::SystemStats::getEnvironmentVariable (childNameVariable, {});
    // Without both variables this is an ordinary run of the suite, so the test does nothing.
    if (path.isEmpty() || name.isEmpty())
        GTEST_SKIP() << "runs only as the child of SettingsStoreProcesses";
    tarvo::test::ChildTestRun::endWithParent();

    // The override is cleared before returning, so the child's store no longer points at the
    // shared file.
    setOverridePath (path);
    for (int i = 0; i < writesPerChild; ++i)
    {
        const auto key = name + "_" + juce::String (i);
        settingsFile()->setValue (key, i);
        // An empty list takes the key alone, so the list never starts with an empty line.
        modifyValue ("favourites", [key] (const juce::String& current)
                     { return current.isEmpty() ? key : current + "\n" + key; });
    }
    setOverridePath ({});
}

TEST_F (SettingsStoreTest, TwoProcessesWritingAtOnceKeepBothChanges)
{
    // Each child inherits the environment as it is when started, so the name is changed between
    // the two starts and both variables are removed afterwards.
    tarvo::test::setEnvironment (childPathVariable, file.getFullPathName().toRawUTF8());

    // A child that fails or hangs is killed when the test ends, never left running.
    std::vector<std::unique_ptr<tarvo::test::ChildTestRun>> children;
    for (auto name : { "left", "right" })
    {
        tarvo::test::setEnvironment (childNameVariable, name);
        children.push_back (std::make_unique<tarvo::test::ChildTestRun> ("SettingsStoreChild.*"));
    }
    tarvo::test::unsetEnvironment (childPathVariable);
    tarvo::test::unsetEnvironment (childNameVariable);

    for (auto& child : children)
    {
        ASSERT_TRUE (child->hasStarted());
        EXPECT_EQ (child->exitCodeWithin(), 0);
    }

    juce::StringArray favourites;
    favourites.addTokens (valueOnDisk (file, "favourites"), "\n", {});
    // Each child appends one line per write, so 2 × 40 = 80 lines means no append was lost to the
    // other process.
    EXPECT_EQ (favourites.size(), 2 * writesPerChild);

    for (auto name : { "left", "right" })
        for (int i = 0; i < writesPerChild; ++i)
        {
            const auto key = juce::String (name) + "_" + juce::String (i);
            // Every child's own key holds the last value it set, here its loop index.
            EXPECT_EQ (valueOnDisk (file, key), juce::String (i)) << key;
            EXPECT_TRUE (favourites.contains (key)) << key;
        }
}

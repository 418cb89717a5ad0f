// The plug-in against a settings file it cannot use: something that is not a settings file in
// its place, or a file whose lock another process holds for a long time. The plug-in starts and
// works with what it can read, never waits on the lock for long again and again, and never
// destroys a file it could not read.

#include "core/SettingsStore.h"
#include "tests/core/PresetTestFixture.h"
#include "tests/support/ChildTestRun.h"

using tarvo::test::valueOnDisk;

namespace
{
juce::MemoryBlock bytesOf (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    return bytes;
}

/** A processor made once the settings file is in the state a test gives it. */
class SettingsFaultTest : public ::testing::Test
{
protected:
    SettingsFaultTest()
    {
        // The user's own settings, written before the fault.
        juce::PropertiesFile before (file, olvo::settings::settingsOptions());
        before.setValue ("favourites", "F:Mix Bus/Two dB Tuck");
        before.setValue ("scale", 150);
    }

    std::unique_ptr<TarvoProcessor> startPlugin()
    {
        olvo::settings::setOverridePath (file.getFullPathName()); // a fresh store reads the file
        return std::make_unique<TarvoProcessor>();
    }

    /** What a user does that writes settings: loads a preset (the recent list), marks a
        favourite, picks a window size. */
    static void use (TarvoProcessor& p)
    {
        p.presets.loadByIndex (4, p.parameters, p.undoManager, false);
        p.presets.pushRecent();
        p.presets.setFavourite ("F:Guitars/Heat Lead", true);
        olvo::settings::settingsFile()->setValue ("scale", 125);
    }

    tarvo::test::ScopedTestFolders folders;
    const juce::File file = folders.settingsFile();
};
} // namespace

TEST_F (SettingsFaultTest, AFileThatDoesNotReadStartsWithDefaultsAndIsKeptAside)
{
    const auto good = file.loadFileAsString();
    const juce::String damage[] = { "{ not XML at all", good.substring (0, good.length() / 2) };

    for (const auto& bad : damage)
    {
        ASSERT_TRUE (file.replaceWithText (bad));
        const auto badBytes = bytesOf (file);
        const auto plugin = startPlugin();

        auto* store = olvo::settings::settingsFile();
        EXPECT_EQ (store->getIntValue ("scale", 100), 100) << "defaults where nothing could be read";
        use (*plugin);
        EXPECT_TRUE (plugin->presets.isFavourite ("F:Guitars/Heat Lead"));

        const auto aside = file.getSiblingFile ("settings damaged.xml");
        EXPECT_TRUE (bytesOf (aside) == badBytes) << "the unreadable file is kept as it was";
        EXPECT_EQ (valueOnDisk (file, "favourites"), "F:Guitars/Heat Lead");
        EXPECT_EQ (valueOnDisk (file, "recent"), plugin->presets.current.key);
        EXPECT_EQ (valueOnDisk (file, "scale"), "125");
        ASSERT_TRUE (aside.deleteFile());
    }
}

TEST_F (SettingsFaultTest, AFolderInThePlaceOfTheFileIsLeftAloneAndTheValuesLiveInMemory)
{
    ASSERT_TRUE (file.deleteFile());
    ASSERT_TRUE (file.createDirectory());
    ASSERT_TRUE (file.getChildFile ("inside.txt").replaceWithText ("someone's"));
    const auto plugin = startPlugin();

    use (*plugin);
    EXPECT_TRUE (plugin->presets.isFavourite ("F:Guitars/Heat Lead"));
    EXPECT_EQ (plugin->presets.getRecents(), juce::StringArray (plugin->presets.current.key));
    EXPECT_EQ (olvo::settings::settingsFile()->getIntValue ("scale", 100), 125);

    EXPECT_TRUE (file.isDirectory());
    EXPECT_EQ (file.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    EXPECT_EQ (file.getChildFile ("inside.txt").loadFileAsString(), "someone's");
}

//==============================================================================
// Another process holding the store's lock: this executable again, with the child test below.

namespace
{
constexpr const char* lockFolderVariable = "TARVO_SETTINGS_LOCK_FOLDER";
constexpr int longestHoldMs = 60000;

juce::File lockFolder() { return juce::File (juce::SystemStats::getEnvironmentVariable (lockFolderVariable, {})); }
} // namespace

TEST (SettingsFaultChild, HoldsTheLockUntilReleased)
{
    if (lockFolder() == juce::File())
        GTEST_SKIP() << "runs only as the child of SettingsFaultTest.ALockHeldForLong...";
    tarvo::test::ChildTestRun::endWithParent();

    const auto folder = lockFolder();
    olvo::settings::setOverridePath (folder.getChildFile ("settings.xml").getFullPathName());

    // The change of a read-modify-write runs with the lock held.
    olvo::settings::modifyValue ("holder", [folder] (const juce::String&)
    {
        folder.getChildFile ("holding").create();
        for (int waited = 0; waited < longestHoldMs && ! folder.getChildFile ("release").exists(); waited += 10)
            juce::Thread::sleep (10);
        return juce::String ("done");
    });
    // Then it adds to a list that the other process changed while it could not write.
    olvo::settings::modifyValue ("favourites", [] (const juce::String& list)
    {
        return list + "\nF:Vocals/Air Lift";
    });
    olvo::settings::setOverridePath ({});
}

TEST_F (SettingsFaultTest, ALockHeldForLongDelaysOneChangeOnlyAndLosesNothing)
{
    const auto folder = file.getParentDirectory();
    tarvo::test::setEnvironment (lockFolderVariable, folder.getFullPathName().toRawUTF8());
    tarvo::test::ChildTestRun child ("SettingsFaultChild.*");
    tarvo::test::unsetEnvironment (lockFolderVariable);
    ASSERT_TRUE (child.hasStarted());

    const auto holding = folder.getChildFile ("holding");
    for (int waited = 0; waited < 60000 && ! holding.exists(); waited += 10)
        juce::Thread::sleep (10);
    ASSERT_TRUE (holding.exists()) << "the child never took the lock";
    const auto heldFile = bytesOf (file);

    const auto plugin = startPlugin();
    EXPECT_EQ (olvo::settings::settingsFile()->getIntValue ("scale", 100), 150) << "reading needs no lock";

    // The first change waits for the lock and gives up; the ones after it do not wait for
    // long again (three changes each turn; waiting the whole time for each would take seconds).
    plugin->presets.setFavourite ("F:Drum Bus/Snare Crack", true);
    for (int i = 0; i < 4; ++i)
    {
        const auto start = juce::Time::getMillisecondCounterHiRes();
        use (*plugin);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 2000.0) << "turn " << i;
    }
    EXPECT_TRUE (bytesOf (file) == heldFile) << "nothing is written past the lock";
    EXPECT_TRUE (plugin->presets.isFavourite ("F:Drum Bus/Snare Crack"));

    // Once the lock is free, the next change writes everything held, beside the other
    // process's own changes: the list changes held here are made again on the list it wrote.
    ASSERT_TRUE (folder.getChildFile ("release").create());
    EXPECT_EQ (child.exitCodeWithin(), 0);
    olvo::settings::settingsFile()->setValue ("tooltips", false);

    EXPECT_EQ (valueOnDisk (file, "holder"), "done");
    EXPECT_EQ (valueOnDisk (file, "favourites"), "F:Mix Bus/Two dB Tuck\nF:Vocals/Air Lift\nF:Drum Bus/Snare Crack\nF:Guitars/Heat Lead");
    EXPECT_EQ (valueOnDisk (file, "scale"), "125");
    EXPECT_EQ (valueOnDisk (file, "tooltips"), "0");
}

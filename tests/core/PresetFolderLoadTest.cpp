// A user preset folder of 5,000 presets, as a long-time user's folder grows.

#include "core/PresetFile.h"
#include "core/PresetLibrary.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/PresetFolderFixture.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
constexpr int userPresets = 5000;
constexpr int factoryPresets = 38;
} // namespace

TEST (PresetFolderLoad, EveryPresetIsListedOnceAfterTheFactoryPresetsInScanOrder)
{
    tarvo::test::ScopedTestFolders folders;
    const auto written = tarvo::test::writeUserPresets (folders.presetFolder(), userPresets);
    ASSERT_EQ (written.size(), userPresets);

    PresetLibrary library;
    ASSERT_EQ (library.items.size(), factoryPresets + userPresets);
    for (int i = 0; i < factoryPresets; ++i)
        ASSERT_TRUE (library.items[i].factory) << i;

    // The library keeps the order in which the folder search yields the files.
    const auto scanOrder = tarvo::PresetFile::findAll (folders.presetFolder());
    ASSERT_EQ (scanOrder.size(), userPresets);

    std::set<juce::String> names;
    for (int i = 0; i < userPresets; ++i)
    {
        const auto& entry = library.items.getReference (factoryPresets + i);
        ASSERT_FALSE (entry.factory) << i;
        EXPECT_EQ (entry.file, scanOrder[i]) << i;
        EXPECT_TRUE (names.insert (entry.name).second) << entry.name << " is listed twice";

        // Its file lies in the folder of its category, and says what was written.
        const auto number = entry.name.fromFirstOccurrenceOf ("Bulk ", false, false).getIntValue() - 1;
        ASSERT_GE (number, 0) << entry.name;
        EXPECT_EQ (entry.file, written[number]);
        EXPECT_EQ (entry.category, tarvo::presetCategories()[number % tarvo::presetCategories().size()]);
        EXPECT_EQ (entry.tags, tarvo::test::generatedTags (number));
        EXPECT_EQ ((int) entry.values["ratio"], number % 6);
    }
    EXPECT_EQ ((int) names.size(), userPresets);

    // A second scan replaces the user entries; nothing is listed twice.
    library.rescan();
    EXPECT_EQ (library.items.size(), factoryPresets + userPresets);
    EXPECT_EQ (library.items.getLast().file, scanOrder.getLast());
}

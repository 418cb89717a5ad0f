/*
 * Checks the preset library that a processor owns: its table of factory presets, how the host's
 * program calls map onto it, how each load becomes one undo step, and the favourites and recent
 * lists it keeps in the settings file. Every test gets a new processor from the ProcessorTest
 * fixture, whose settings live in a private folder. The helpers below pass the processor's
 * parameters, undo manager and mix lock to each library call, because the library reaches the
 * processor's state only through these arguments.
 */
#include "tests/core/PresetTestFixture.h"

namespace
{
// Adds value checks and short load calls to the processor fixture, so each test reads as a
// sequence of loads and expectations.
class PresetLibraryTest : public tarvo::test::ProcessorTest
{
protected:
    // The parameters hold normalised values, so each one is converted back through its range by
    // plain() before the comparison. The stored var is read as a double and then narrowed to
    // float, so that EXPECT_FLOAT_EQ allows for the rounding of that conversion.
    void expectValues (const juce::NamedValueSet& expected)
    {
        for (const auto& item : expected)
            EXPECT_FLOAT_EQ (plain (item.name.toString().toRawUTF8()), (float) (double) item.value) << item.name.toString();
    }

    // Each helper forwards the same three pieces of processor state. With mixLock set, a load
    // keeps the current mix, as MixLockKeepsTheMixThroughLoadsAndTheirUndo shows.
    void load (int index) { presets.loadByIndex (index, processor.parameters, processor.undoManager, processor.mixLock); }
    void step (int delta) { presets.step (delta, processor.parameters, processor.undoManager, processor.mixLock); }
    void loadInit() { presets.loadInit (processor.parameters, processor.undoManager, processor.mixLock); }
};
} // namespace

// Pins the order of the stored ids and categories. The factory rows below are indexed by position
// in storedParamIds, and the category names are part of every factory key.
TEST_F (PresetLibraryTest, TablesOfIdsAndCategories)
{
    EXPECT_EQ (tarvo::storedParamIds().joinIntoString (","),
               "threshold,ratio,attack,release,mix,makeup,drive,character,sc_hpf,sc_freq,auto_gain");
    EXPECT_EQ (tarvo::presetCategories().joinIntoString ("|"),
               "Mix Bus|Drum Bus|Mastering|Parallel|Keys & Synths|Vocal Bus|Guitars|User");
}

// Every factory entry has no file, exactly 11 values and the key "F:" + category + "/" + name.
TEST_F (PresetLibraryTest, FactoryPresetsInProgramOrder)
{
    ASSERT_EQ (presets.items.size(), 38);

    std::map<juce::String, int> perCategory;
    for (int i = 0; i < presets.items.size(); ++i)
    {
        const auto& e = presets.items.getReference (i);
        EXPECT_TRUE (e.factory);
        EXPECT_EQ (e.author, "Olvo");
        EXPECT_EQ (e.file, juce::File());
        EXPECT_EQ (e.values.size(), 11);
        EXPECT_EQ (e.key(), "F:" + e.category + "/" + e.name);
        ++perCategory[e.category];
    }
    // The counts add up to 38 (8+6+4+6+5+5+4). The User category has no factory presets.
    const std::map<juce::String, int> expectedCounts { { "Mix Bus", 8 }, { "Drum Bus", 6 }, { "Mastering", 4 },
                                                       { "Parallel", 6 }, { "Keys & Synths", 5 }, { "Vocal Bus", 5 },
                                                       { "Guitars", 4 } };
    EXPECT_EQ (perCategory, expectedCounts);

    // The values follow the order of storedParamIds. For example, Iron Room Smash has threshold
    // -30, ratio 5 and mix 35.
    struct Row { int index; const char* name; const char* category; const char* tags; std::array<double, 11> values; };
    const Row rows[] = {
        { 0, "Gentle Quelm 2:1", "Mix Bus", "mix bus|transparent|2:1", { -14, 1, 5, 5, 100, 4, 3, 1, 0, 2, 0 } },
        { 6, "Auto Gain Quelm", "Mix Bus", "mix bus|auto gain", { -16, 1, 5, 5, 100, 0, 3, 1, 0, 2, 1 } },
        { 8, "Punch Keeper", "Drum Bus", "drums|punch|SC HPF", { -18, 2, 5, 1, 100, 5, 3, 1, 1, 3, 0 } },
        { 14, "Master Polish", "Mastering", "mastering|transparent", { -8, 1, 5, 5, 100, 1, 1, 0, 1, 2, 0 } },
        { 18, "Iron Room Smash", "Parallel", "parallel|IRON|aggressive", { -30, 5, 1, 0, 35, 12, 7, 2, 0, 2, 0 } },
        { 24, "Keys Bed", "Keys & Synths", "keys|pads|smooth", { -18, 1, 4, 5, 100, 4, 3, 1, 0, 2, 0 } },
        { 33, "Podcast Leveler", "Vocal Bus", "speech|podcast|auto gain", { -24, 3, 3, 5, 100, 0, 1, 0, 1, 5, 1 } },
        { 37, "Heat Lead", "Guitars", "guitars|lead|HEAT", { -18, 0, 4, 2, 100, 5, 6, 3, 0, 2, 0 } },
    };

    for (const auto& row : rows)
    {
        const auto e = presets.entry (row.index);
        EXPECT_EQ (e.name, row.name);
        EXPECT_EQ (e.category, row.category);
        EXPECT_EQ (e.tags.joinIntoString ("|"), row.tags);
        for (int i = 0; i < 11; ++i)
            EXPECT_DOUBLE_EQ ((double) e.values[juce::Identifier (tarvo::storedParamIds()[i])], row.values[(size_t) i])
                << row.name << " " << tarvo::storedParamIds()[i];
    }

    EXPECT_EQ (presets.entry (1).notes, "Barely there: 1-2 dB of GR on peaks, CLEAN character.");
    // An index outside 0..37 does not fail. entry(99) still reports factory, and entry(-1) has no
    // values.
    EXPECT_TRUE (presets.entry (99).factory);
    EXPECT_TRUE (presets.entry (-1).values.isEmpty());
}

// A new processor already shows preset 0 as current and unmodified, and it has no undo step, so
// nothing was recorded while it started.
TEST_F (PresetLibraryTest, AFreshProcessorStartsOnTheFirstPreset)
{
    EXPECT_EQ (presets.current.key, "F:Mix Bus/Gentle Quelm 2:1");
    EXPECT_EQ (presets.current.name, "Gentle Quelm 2:1");
    EXPECT_EQ (presets.current.category, "Mix Bus");
    EXPECT_FALSE (presets.current.modified);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getNumPrograms(), 38);
    EXPECT_EQ (processor.getProgramName (37), "Heat Lead");
    // One past the last preset, the host sees the name Init.
    EXPECT_EQ (processor.getProgramName (38), "Init");
    EXPECT_FALSE (processor.undoManager.canUndo());
    expectValues (presets.entry (0).values);
}

// A host program change goes through the library. It fires onChange once, and its undo description
// is the preset name followed by a tab and further text.
TEST_F (PresetLibraryTest, HostProgramChangesLoadPresetsAsUndoSteps)
{
    int changes = 0;
    presets.onChange = [&changes] { ++changes; };

    processor.setCurrentProgram (5);
    EXPECT_EQ (processor.getCurrentProgram(), 5);
    EXPECT_EQ (presets.current.key, "F:Mix Bus/Hip-Hop Low End Hold");
    expectValues (presets.entry (5).values);
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (processor.undoManager.getUndoDescription().startsWith ("Load preset: Hip-Hop Low End Hold\t"));

    // Asking again for the current program, or for an index outside 0..37, loads nothing. No
    // onChange fires and no undo step is added.
    processor.setCurrentProgram (5);  // already current
    processor.setCurrentProgram (38); // out of range
    processor.setCurrentProgram (-1);
    EXPECT_EQ (changes, 1);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), 1);

    // Undoing the load restores both the values and the program number that the host reads.
    processor.undoManager.undo();
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    expectValues (presets.entry (0).values);
}

// After Init, no preset is current, yet getCurrentProgram reports 0. A request for program 0 is
// then treated as already current and loads nothing, while program 1 does load.
TEST_F (PresetLibraryTest, WithNoCurrentPresetProgramZeroLoadsNothing)
{
    loadInit();
    EXPECT_EQ (presets.currentIndex(), -1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);

    const auto undoSteps = processor.undoManager.getUndoDescriptions().size();
    processor.setCurrentProgram (0);
    EXPECT_EQ (presets.currentIndex(), -1);
    EXPECT_EQ (processor.undoManager.getUndoDescriptions().size(), undoSteps);

    processor.setCurrentProgram (1);
    EXPECT_EQ (presets.currentIndex(), 1);
}

// With no items, the host still sees a single program named Init at any index. Stepping has
// nothing to move to, so no undo step appears.
TEST_F (PresetLibraryTest, AnEmptyLibraryOffersOneInitProgram)
{
    presets.items.clear();
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Init");
    EXPECT_EQ (processor.getProgramName (5), "Init");
    processor.setCurrentProgram (0);
    step (1);
    EXPECT_FALSE (processor.undoManager.canUndo());
}

// Loading preset 18 first moves every value away from the defaults. The defaults listed here are
// the same values as factory preset 0 in the table above.
TEST_F (PresetLibraryTest, InitLoadsEveryStoredDefault)
{
    load (18);
    loadInit();

    EXPECT_EQ (presets.current.name, "Init");
    EXPECT_TRUE (presets.current.key.isEmpty());
    EXPECT_TRUE (presets.current.category.isEmpty());
    EXPECT_EQ (presets.currentIndex(), -1);

    const std::pair<const char*, float> defaults[] = {
        { "threshold", -14.0f }, { "ratio", 1.0f }, { "attack", 5.0f }, { "release", 5.0f }, { "mix", 100.0f },
        { "makeup", 4.0f }, { "drive", 3.0f }, { "character", 1.0f }, { "sc_hpf", 0.0f }, { "sc_freq", 2.0f },
        { "auto_gain", 0.0f }
    };
    for (const auto& [id, value] : defaults)
        EXPECT_FLOAT_EQ (plain (id), value) << id;
}

// The mix is kept at 42 through the load and through its undo, while threshold moves from -30 back
// to -14. Once the lock is off, the same load sets the preset's mix of 35.
TEST_F (PresetLibraryTest, MixLockKeepsTheMixThroughLoadsAndTheirUndo)
{
    setPlain ("mix", 42.0f);
    processor.mixLock = true;

    load (18); // Iron Room Smash, mixed at 35 %
    EXPECT_FLOAT_EQ (plain ("mix"), 42.0f);
    EXPECT_FLOAT_EQ (plain ("threshold"), -30.0f);

    processor.undoManager.undo();
    EXPECT_FLOAT_EQ (plain ("mix"), 42.0f);
    EXPECT_FLOAT_EQ (plain ("threshold"), -14.0f);

    processor.mixLock = false;
    load (18);
    EXPECT_FLOAT_EQ (plain ("mix"), 35.0f);
}

// Only the 11 stored parameters belong to a preset. Oversampling and delta_listen survive both a
// preset load and Init, and captureValues gathers exactly 11 values.
TEST_F (PresetLibraryTest, PresetsLeaveTheOtherParametersAlone)
{
    setPlain ("oversampling", 2.0f);
    setPlain ("delta_listen", 1.0f);
    load (12);
    loadInit();
    EXPECT_FLOAT_EQ (plain ("oversampling"), 2.0f);
    EXPECT_FLOAT_EQ (plain ("delta_listen"), 1.0f);
    EXPECT_EQ (PresetLibrary::captureValues (processor.parameters).size(), 11);
}

// Stepping wraps around the 38 presets. From Init (-1), +1 lands on 0 and -1 lands on 37. From 37,
// +1 goes to 0, and from 0, -1 goes to 37.
TEST_F (PresetLibraryTest, SteppingWrapsAround)
{
    struct Case { int start; int delta; int expected; };
    const Case cases[] = { { -1, 1, 0 }, { -1, -1, 37 }, { 37, 1, 0 }, { 0, -1, 37 }, { 5, 1, 6 }, { 5, -1, 4 } };

    for (const auto& c : cases)
    {
        if (c.start < 0)
            loadInit();
        else
            load (c.start);

        step (c.delta);
        EXPECT_EQ (presets.currentIndex(), c.expected) << "from " << c.start << " by " << c.delta;
    }
}

// Reloading the same preset still adds an undo step, so two loads give two named transactions. The
// text after the tab is 5 characters long in both.
TEST_F (PresetLibraryTest, EachLoadIsOneNamedTransaction)
{
    load (3);
    load (3);
    const auto names = processor.undoManager.getUndoDescriptions();
    ASSERT_EQ (names.size(), 2);
    for (const auto& name : names)
    {
        EXPECT_EQ (name.upToFirstOccurrenceOf ("\t", false, false), "Load preset: Soft Knee Warmth");
        // Only the length of the text after the tab is checked, not its content.
        EXPECT_EQ (name.fromFirstOccurrenceOf ("\t", false, false).length(), 5);
    }
}

// Marking a key twice lists it once. The list is stored joined by line feeds, and isFavourite
// matches whole keys only, not prefixes.
TEST_F (PresetLibraryTest, FavouritesHaveNoDuplicatesAndKeepTheirOrder)
{
    presets.setFavourite ("F:Guitars/Heat Lead", true);
    presets.setFavourite ("F:Mix Bus/Two dB Tuck", true);
    presets.setFavourite ("F:Guitars/Heat Lead", true);
    EXPECT_EQ (olvo::settings::settingsFile()->getValue ("favourites"), "F:Guitars/Heat Lead\nF:Mix Bus/Two dB Tuck");
    EXPECT_TRUE (presets.isFavourite ("F:Guitars/Heat Lead"));
    EXPECT_FALSE (presets.isFavourite ("F:Guitars/Heat"));

    // A hand-edited list with a gap and two copies of A. Unmarking A removes every copy and drops
    // the empty line, and the result also reaches the file on disk.
    olvo::settings::settingsFile()->setValue ("favourites", "A\n\nB\nA\n");
    presets.setFavourite ("A", false);
    EXPECT_EQ (olvo::settings::settingsFile()->getValue ("favourites"), "B");
    EXPECT_EQ (tarvo::test::valueOnDisk (folders.settingsFile(), "favourites"), "B");
}

TEST_F (PresetLibraryTest, ManyFavouritesChangeInOneGoAsOneByOneWould)
{
    // Unmarked keys go first, every copy; then marked keys not yet listed are appended in order.
    const struct
    {
        const char* stored;
        juce::StringArray marked, unmarked;
        const char* expected;
    } cases[] = {
        { "", { "X" }, {}, "X" },
        { "A\nB\nA\nC", { "D", "B", "D", "E" }, { "A" }, "B\nC\nD\nE" },
        { "K\n\nK\nA\n", {}, { "A", "Z" }, "K\nK" },
        { "A\nB", { "A" }, { "A" }, "B\nA" },
        { "A\nB", {}, {}, "A\nB" },
    };

    // Trace of the second case. Unmarking A drops both copies and leaves B,C. D is appended, B is
    // already listed, the second D is skipped and E is appended, giving B,C,D,E. In the third case
    // gaps vanish but both copies of K stay, since only unmarked keys are removed.
    for (const auto& c : cases)
    {
        olvo::settings::settingsFile()->setValue ("favourites", c.stored);
        presets.setFavourites (c.marked, c.unmarked);
        EXPECT_EQ (tarvo::test::valueOnDisk (folders.settingsFile(), "favourites"), c.expected) << c.stored;
        EXPECT_EQ (presets.getFavourites().joinIntoString ("\n"), c.expected) << c.stored;
    }
}

// Lists that another process or a hand edit made long, with copies and gaps between the keys.
// (Not much longer, and not timed: the framework's XML reader copies the stored list again for
// every line feed in it, each time the settings file is read, which is slow under the sanitizers.)
TEST_F (PresetLibraryTest, LongStoredListsWithGapsAndCopiesChangeAsShortOnesDo)
{
    // The stored favourites alternate a key that is never marked (Gone) with the odd Bulk keys,
    // each followed by an empty line. The recent list alternates the current key with the odd Bulk
    // keys.
    constexpr int count = 5000;
    juce::StringArray favourites, marked, unmarked, recent;
    for (int i = 0; i < count; ++i)
    {
        const auto key = "U:User/Bulk " + juce::String (i);
        favourites.add (i % 2 == 0 ? juce::String ("U:User/Gone") : key);
        favourites.add ({});
        (i % 2 == 0 ? marked : unmarked).add (key);
        recent.add (i % 2 == 0 ? presets.current.key : key);
    }
    unmarked.add ("U:User/Gone");
    auto* settings = olvo::settings::settingsFile();
    settings->setValue ("favourites", favourites.joinIntoString ("\n"));
    settings->setValue ("recent", recent.joinIntoString ("\n"));

    EXPECT_TRUE (presets.isFavourite ("U:User/Bulk 1"));
    EXPECT_FALSE (presets.isFavourite ("U:User/Bulk 0"));
    // All odd keys and Gone are unmarked and all even keys are marked, so the result is exactly
    // the marked list in its order.
    presets.setFavourites (marked, unmarked);
    presets.pushRecent();

    EXPECT_EQ (presets.getFavourites(), marked);
    const auto recents = presets.getRecents();
    // pushRecent puts the current key first and drops its other copies. The next nine are Bulk 1,
    // 3, …, 17, which caps the list at ten.
    ASSERT_EQ (recents.size(), 10);
    EXPECT_EQ (recents[0], presets.current.key);
    EXPECT_EQ (recents[9], "U:User/Bulk 17");
}

// An empty current key is not pushed.
TEST_F (PresetLibraryTest, RecentListHoldsTenNewestFirst)
{
    presets.current.key = {};
    presets.pushRecent();
    EXPECT_TRUE (presets.getRecents().isEmpty());

    for (int i = 0; i < 12; ++i)
    {
        load (i);
        presets.pushRecent();
    }
    // Twelve loads leave the ten newest. Presets 0 and 1 fall off, so 11 is first and 2 is last.
    auto recents = presets.getRecents();
    ASSERT_EQ (recents.size(), 10);
    EXPECT_EQ (recents[0], presets.entry (11).key());
    EXPECT_EQ (recents[9], presets.entry (2).key());

    // Loading 5 again moves it to the front without leaving a second copy, and 11 moves down to
    // second place.
    load (5);
    presets.pushRecent();
    recents = presets.getRecents();
    EXPECT_EQ (recents.size(), 10);
    EXPECT_EQ (recents[0], presets.entry (5).key());
    EXPECT_EQ (recents.indexOf (presets.entry (5).key(), false, 1), -1);
    EXPECT_EQ (recents[1], presets.entry (11).key());
}

// The copy at index 38 has the same key as entry 3, so currentIndex reports the first match, 3.
TEST_F (PresetLibraryTest, CurrentIndexFindsTheFirstOfEqualKeys)
{
    auto copy = presets.entry (3);
    presets.items.add (copy);
    load (38);
    EXPECT_EQ (presets.currentIndex(), 3);
}

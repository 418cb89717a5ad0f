// Saving, renaming and deleting presets on a disk that refuses: a full disk (the bytes stop
// half-way), a read-only folder (nothing can be created), a category folder that cannot be made,
// a trash that cannot take the file. Root passes over file permissions, so the disk's refusals
// are brought about through the preset writer's byte writer, which every platform runs.
// Afterwards every existing preset file is byte for byte as it was and nothing else lies in the
// folder: no temporary, no half-written file under a preset's name.

#include "core/PresetFile.h"
#include "tests/core/PresetTestFixture.h"

#include <map>
#include <string>

namespace
{
using Snapshot = std::map<juce::String, std::string>;

/** A full disk: the first half of the bytes reach the file, then writing fails. */
bool diskFull (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    if (out.openedOk())
        out.write (bytes.getData(), bytes.getSize() / 2);
    return false;
}

/** A read-only folder: no file can be created in it. */
bool readOnly (const juce::File&, const juce::MemoryBlock&) { return false; }

class PresetDiskFaultTest : public tarvo::test::ProcessorTest
{
protected:
    void SetUp() override
    {
        for (const auto* name : { "Warm", "Glue" })
        {
            auto entry = presets.entry (0);
            entry.name = name;
            entry.category = juce::String (name) == "Warm" ? "Mix Bus" : "Drum Bus";
            entry.factory = false;
            entry.file = juce::File();
            juce::String error;
            ASSERT_TRUE (presets.saveUserPreset (entry, error)) << error;
        }
        presets.setFavourite (keyOf ("Warm"), true);
        before = snapshot();
        keysBefore = keys();
        currentBefore = presets.current.key;
    }

    void TearDown() override { tarvo::PresetFile::setByteWriter ({}); }

    /** Every file below the preset folder, by path, with its bytes. */
    Snapshot snapshot() const
    {
        Snapshot files;
        for (const auto& f : folders.presetFolder().findChildFiles (juce::File::findFiles, true, "*"))
        {
            juce::MemoryBlock bytes;
            f.loadFileAsData (bytes);
            files[f.getRelativePathFrom (folders.presetFolder())] =
                bytes.isEmpty() ? std::string() : std::string (static_cast<const char*> (bytes.getData()), bytes.getSize());
        }
        return files;
    }

    juce::StringArray keys() const
    {
        juce::StringArray result;
        for (const auto& e : presets.items)
            result.add (e.key());
        return result;
    }

    int indexOf (const juce::String& name) const
    {
        for (int i = 0; i < presets.items.size(); ++i)
            if (! presets.items.getReference (i).factory && presets.items.getReference (i).name == name)
                return i;
        return -1;
    }

    juce::String keyOf (const juce::String& name) const { return presets.entry (indexOf (name)).key(); }

    /** Nothing changed: the files, the list, the current preset and the favourites. */
    void expectNothingChanged()
    {
        const auto after = snapshot();
        EXPECT_EQ (after.size(), before.size()) << "a file was added or removed";
        for (const auto& [path, bytes] : before)
        {
            const auto found = after.find (path);
            ASSERT_NE (found, after.end()) << path << " is gone";
            EXPECT_TRUE (found->second == bytes) << path << " changed";
        }

        presets.rescan();
        EXPECT_EQ (keys(), keysBefore);
        EXPECT_EQ (presets.current.key, currentBefore);
        EXPECT_TRUE (presets.isFavourite (keyOf ("Warm")));
    }

    Snapshot before;
    juce::StringArray keysBefore;
    juce::String currentBefore;
};
} // namespace

TEST_F (PresetDiskFaultTest, ASaveThatCannotWriteReportsTheFileAndChangesNothing)
{
    struct Fault { const char* what; tarvo::PresetFile::ByteWriter writer; };
    const Fault faults[] = { { "disk full", diskFull }, { "read-only folder", readOnly } };

    for (const auto& fault : faults)
    {
        SCOPED_TRACE (fault.what);
        tarvo::PresetFile::setByteWriter (fault.writer);

        // A new preset, and the current user preset saved over with other values.
        auto fresh = presets.entry (indexOf ("Glue"));
        fresh.name = "Fresh";
        fresh.file = juce::File();
        juce::String error;
        EXPECT_FALSE (presets.saveUserPreset (fresh, error));
        EXPECT_EQ (error, "Cannot write " + folders.presetFolder().getChildFile ("Drum Bus/Fresh.tqpreset").getFullPathName());

        setPlain ("threshold", -31.0f);
        error.clear();
        EXPECT_FALSE (presets.saveOverCurrent (processor.parameters, error));
        EXPECT_EQ (error, "Cannot write " + presets.entry (indexOf ("Glue")).file.getFullPathName());

        expectNothingChanged();
    }
}

TEST_F (PresetDiskFaultTest, ACategoryFolderThatCannotBeMadeIsNamed)
{
    const auto blocker = folders.presetFolder().getChildFile ("Guitars");
    ASSERT_TRUE (blocker.replaceWithText ("")); // a file where the folder belongs
    before = snapshot();

    auto entry = presets.entry (indexOf ("Warm"));
    entry.name = "Crunch";
    entry.category = "Guitars";
    juce::String error;
    EXPECT_FALSE (presets.saveUserPreset (entry, error));
    EXPECT_EQ (error, "Cannot create " + blocker.getFullPathName());
    expectNothingChanged();
}

TEST_F (PresetDiskFaultTest, ARenameThatCannotWriteKeepsTheOldFileAndItsFavouriteMark)
{
    for (auto writer : { diskFull, readOnly })
    {
        tarvo::PresetFile::setByteWriter (writer);
        EXPECT_EQ (presets.renameUserPreset (indexOf ("Warm"), "Warmer"), "");
        EXPECT_EQ (presets.renameUserPreset (indexOf ("Glue"), "Glue:"), "") << "a rewrite of the same file";
        expectNothingChanged();
    }
}

#if JUCE_LINUX
// Elsewhere the system's own recycle bin takes the file.
TEST_F (PresetDiskFaultTest, ADeleteTheTrashCannotTakeLeavesThePresetInPlace)
{
    ASSERT_TRUE (folders.trashFolder().getParentDirectory().createDirectory());
    ASSERT_TRUE (folders.trashFolder().replaceWithText ("")); // a file where the trash belongs

    EXPECT_FALSE (presets.deleteUserPreset (indexOf ("Glue")));
    EXPECT_FALSE (presets.deleteUserPreset (indexOf ("Warm")));
    EXPECT_FALSE (presets.current.modified);
    expectNothingChanged();
}
#endif

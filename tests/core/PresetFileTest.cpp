/*
 * Exercises user preset files through the processor fixture. It covers the file names chosen for
 * preset names, keeping every name inside its category folder, the XML layout written, replacing
 * versus adding on save, saving over the current preset, renaming, deleting to the trash,
 * scanning, refusing hostile or oversized files, cleaning texts, reading values and read time.
 * Presets are found by key: "U:" or "F:", then category, a slash and the name. The library holds
 * 38 entries before any user preset exists, and the counts below add to that.
 */
#include "core/PresetFile.h"
#include "tests/core/PresetTestFixture.h"
#include "support/SlowPresets.h"

namespace
{
class PresetFileTest : public tarvo::test::ProcessorTest
{
protected:

    // Builds a user entry from the processor's current values. The notes hold quotes, an ampersand
    // and angle brackets, so every save also exercises escaping, and one tag contains a space.
    PresetLibrary::Entry makeEntry (const juce::String& name, const juce::String& category = "Mix Bus")
    {
        PresetLibrary::Entry e;
        e.name = name;
        e.category = category;
        e.author = "Mia";
        e.notes = "Notes with \"quotes\" & <brackets>";
        e.tags = { "one", "two words" };
        e.values = PresetLibrary::captureValues (processor.parameters);
        e.factory = false;
        return e;
    }

    // Saves through the library and reports the library's error text as the failure message. It
    // returns the result so callers can assert on it.
    bool save (const PresetLibrary::Entry& e)
    {
        juce::String error;
        const bool ok = presets.saveUserPreset (e, error);
        EXPECT_TRUE (ok) << error;
        return ok;
    }

    // Searches linearly by key and returns -1 when absent, which the tests also use to prove a
    // preset is gone.
    int indexOf (const juce::String& key) const
    {
        for (int i = 0; i < presets.items.size(); ++i)
            if (presets.items.getReference (i).key() == key)
                return i;
        return -1;
    }

    // Counts entries sharing a key, since two files can carry the same key, as SaveOverCurrent
    // shows.
    int countOf (const juce::String& key) const
    {
        int n = 0;
        for (const auto& e : presets.items)
            n += e.key() == key ? 1 : 0;
        return n;
    }

    juce::File categoryFolder (const juce::String& category = "Mix Bus") const
    {
        return folders.presetFolder().getChildFile (category);
    }

    // Writes text anywhere below the preset folder, creating the parent folders first, so scan
    // tests can place files at any depth.
    juce::File writeFile (const juce::String& relativePath, const juce::String& text) const
    {
        auto file = folders.presetFolder().getChildFile (relativePath);
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text);
        return file;
    }
};
} // namespace

TEST_F (PresetFileTest, UserPresetFolderIsInDocuments)
{
    // Clearing the override must fall back to the documents folder. The override is then put back,
    // so saves keep going into the fixture's folder.
    PresetLibrary::setUserPresetFolderOverride ({});
    EXPECT_EQ (PresetLibrary::userPresetFolder(),
               juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("Olvo DSP/TARVO Quelm/Presets"));
    PresetLibrary::setUserPresetFolderOverride (folders.presetFolder());
    EXPECT_EQ (PresetLibrary::userPresetFolder(), folders.presetFolder());
}

TEST_F (PresetFileTest, NamesRoundTripWhateverTheFileNameLoses)
{
    // longAscii is 200 characters, and its file name must be cut to 128 of them. longWide repeats
    // a multi-byte sequence 100 times; for it only the 255-byte limit below is checked.
    const juce::String longAscii = juce::String::repeatedString ("Quelm ", 34).substring (0, 200);
    const juce::String longWide = juce::String::repeatedString (juce::CharPointer_UTF8 ("\xe6\x97\xa5\xe6\x9c\xac"), 100);
    struct Case { juce::String name; juce::String expectedFile; };
    // Characters that file names cannot hold are dropped from the file name, so the colon of "2:1"
    // goes. Non-ASCII text is kept. A name made only of dropped characters leaves just the
    // extension, and an empty expectedFile skips the file name check.
    const Case cases[] = {
        { "Gentle Quelm 2:1", "Gentle Quelm 21.tqpreset" },
        { juce::CharPointer_UTF8 ("W\xc3\xb6rter & Kl\xc3\xa4nge \xe2\x9c\x93"), juce::CharPointer_UTF8 ("W\xc3\xb6rter & Kl\xc3\xa4nge \xe2\x9c\x93.tqpreset") },
        { "a/b\\c:d*e?f\"g<h>i|j#k@l,m;n^o", "abcdefghijklmno.tqpreset" },
        { "?:*", ".tqpreset" },
        { longAscii, longAscii.substring (0, 128) + ".tqpreset" },
        { longWide, {} },
    };

    for (const auto& c : cases)
    {
        ASSERT_TRUE (save (makeEntry (c.name)));
        // The key keeps the full preset name, whatever the file name became.
        const auto key = "U:Mix Bus/" + c.name;
        EXPECT_EQ (presets.current.key, key);
        EXPECT_FALSE (presets.current.modified);

        const int index = indexOf (key);
        ASSERT_GE (index, 0) << c.name;
        const auto e = presets.entry (index);
        EXPECT_EQ (e.name, c.name);
        EXPECT_FALSE (e.factory);
        EXPECT_EQ (e.author, "Mia");
        EXPECT_EQ (e.notes, "Notes with \"quotes\" & <brackets>");
        EXPECT_EQ (e.tags, juce::StringArray ({ "one", "two words" }));
        // A saved preset holds 11 values, the stored ids checked in TheDocumentLayout, out of the
        // 14 parameters.
        EXPECT_EQ (e.values.size(), 11);
        EXPECT_DOUBLE_EQ ((double) e.values["threshold"], -14.0);
        EXPECT_EQ (e.file.getParentDirectory(), categoryFolder());
        // The file name must stay within 255 UTF-8 bytes, the usual per-name limit of file
        // systems, even for longWide.
        EXPECT_LE (e.file.getFileName().getNumBytesAsUTF8(), 255u);
        if (c.expectedFile.isNotEmpty())
        {
            EXPECT_EQ (e.file.getFileName(), c.expectedFile);
        }
    }
    // Each case added an entry of its own; none replaced another.
    EXPECT_EQ (presets.items.size(), 38 + (int) std::size (cases));
}

TEST_F (PresetFileTest, EveryNameStaysInsideItsCategoryFolder)
{
    // Anything written outside the preset folder would land in the working folder.
    struct RestoreWorkingFolder
    {
        // Moves the working folder into the fixture's root for the test and restores it on exit.
        // That way a file written relative to the working folder is caught by the last check.
        juce::File previous = juce::File::getCurrentWorkingDirectory();
        ~RestoreWorkingFolder() { previous.setAsCurrentWorkingDirectory(); }
    } restoreWorkingFolder;
    const auto workingFolder = folders.root.getChildFile ("working");
    ASSERT_TRUE (workingFolder.createDirectory());
    ASSERT_TRUE (workingFolder.setAsCurrentWorkingDirectory());

   #if JUCE_WINDOWS
    const juce::String tilde = "~"; // no home folder is read into a name there: it stays
   #else
    // On other systems every "~" is dropped from the file name, so "~~Keys" becomes
    // "Keys.tqpreset".
    const juce::String tilde;
   #endif
    struct Case { juce::String name; juce::String expectedFile; };
    // Slashes and backslashes vanish but dots stay, so "../../Escape" flattens to
    // "....Escape.tqpreset" inside the category folder. A lone "." or ".." only gains the
    // extension, which gives a plain file name. For the name with an embedded NUL, nothing after
    // the NUL reaches the file name.
    const Case cases[] = {
        { "~Lead", tilde + "Lead.tqpreset" },
        { "~/Bass", tilde + "Bass.tqpreset" },
        { "~~Keys", tilde + tilde + "Keys.tqpreset" },
        { "~", tilde + ".tqpreset" },
        { ".Hidden", ".Hidden.tqpreset" },
        { "..Up", "..Up.tqpreset" },
        { "../../Escape", "....Escape.tqpreset" },
        { "/etc/Abs", "etcAbs.tqpreset" },
        { "\\Back\\Slash", "BackSlash.tqpreset" },
       #if JUCE_WINDOWS
        // NUL is a device there, so "Nul.tqpreset" counts as taken: the next free name is used.
        { juce::String (std::string ("Nul\0/../../x", 12)), "Nul (2).tqpreset" },
       #else
        { juce::String (std::string ("Nul\0/../../x", 12)), "Nul.tqpreset" },
       #endif
        { ".", "..tqpreset" },
        { "..", "...tqpreset" },
        { "....", ".....tqpreset" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ASSERT_TRUE (save (makeEntry (c.name)));
        // The key holds the name exactly as given, with its dots, slashes and tildes.
        const int saved = indexOf ("U:Mix Bus/" + c.name);
        ASSERT_GE (saved, 0) << "the saved preset is not in the library";
        EXPECT_EQ (presets.entry (saved).name, c.name);
        EXPECT_EQ (presets.entry (saved).file.getParentDirectory(), categoryFolder());
        EXPECT_EQ (presets.entry (saved).file.getFileName(), c.expectedFile);

        // Renaming onto such a name keeps the preset in the library, in its folder.
        ASSERT_TRUE (save (makeEntry ("Source", "Guitars")));
        // renameUserPreset returns the name it applied. The renamed file must get the same file
        // name as a save would, and "Source.tqpreset" must be gone.
        EXPECT_EQ (presets.renameUserPreset (indexOf ("U:Guitars/Source"), c.name), c.name);
        const int renamed = indexOf ("U:Guitars/" + c.name);
        ASSERT_GE (renamed, 0) << "the renamed preset is not in the library";
        EXPECT_EQ (presets.entry (renamed).file.getParentDirectory(), categoryFolder ("Guitars"));
        EXPECT_EQ (presets.entry (renamed).file.getFileName(), c.expectedFile);
        EXPECT_FALSE (categoryFolder ("Guitars").getChildFile ("Source.tqpreset").exists());
    }

    // Every case left one file in each folder. Guitars holds one per case because each "Source"
    // was renamed rather than copied. The working folder stayed empty, so no name escaped.
    EXPECT_EQ (categoryFolder().getNumberOfChildFiles (juce::File::findFiles), (int) std::size (cases));
    EXPECT_EQ (categoryFolder ("Guitars").getNumberOfChildFiles (juce::File::findFiles), (int) std::size (cases));
    EXPECT_EQ (workingFolder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
}

TEST_F (PresetFileTest, TheDocumentLayout)
{
    // Sets threshold to -14.3 through the normalised value, so the check below needs the written
    // text to read back as exactly that float, not as the decimal -14.3.
    processor.parameters.getParameter ("threshold")->setValueNotifyingHost (
        processor.parameters.getParameter ("threshold")->convertTo0to1 (-14.3f));
    // A category outside the known list is saved as "User", in both the folder and the attribute.
    ASSERT_TRUE (save (makeEntry ("Layout", "Not A Category")));

    const auto file = folders.presetFolder().getChildFile ("User/Layout.tqpreset");
    ASSERT_TRUE (file.existsAsFile());
    const auto text = file.loadFileAsString();
    // The XML declaration line ends in CR LF.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"));

    const auto root = juce::parseXML (text);
    ASSERT_NE (root, nullptr);
    EXPECT_EQ (root->getTagName(), "TARVOPreset");
    // The attribute set and its order are both fixed: exactly these six, in this order.
    const juce::StringArray rootAttributes { "version", "name", "category", "author", "notes", "tags" };
    ASSERT_EQ (root->getNumAttributes(), rootAttributes.size());
    for (int i = 0; i < rootAttributes.size(); ++i)
        EXPECT_EQ (root->getAttributeName (i), rootAttributes[i]);
    EXPECT_EQ (root->getStringAttribute ("version"), "1");
    EXPECT_EQ (root->getStringAttribute ("category"), "User");
    EXPECT_EQ (root->getStringAttribute ("tags"), "one, two words");

    auto* values = root->getChildByName ("Values");
    ASSERT_NE (values, nullptr);
    ASSERT_EQ (values->getNumAttributes(), 11);
    // Values are written in storedParamIds order, and mix 100 is written with one decimal.
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ (values->getAttributeName (i), tarvo::storedParamIds()[i]);
    EXPECT_EQ (values->getStringAttribute ("mix"), "100.0");
    EXPECT_DOUBLE_EQ (values->getDoubleAttribute ("threshold"), (double) -14.3f);

    EXPECT_EQ (presets.current.key, "U:User/Layout");
}

TEST_F (PresetFileTest, SavingTheSameNameReplacesButADifferentNameNever)
{
    // The colon is dropped from the file name, so "Bus: Glue" lives in "Bus Glue.tqpreset", and
    // saving it again replaces that entry.
    ASSERT_TRUE (save (makeEntry ("Bus: Glue")));
    auto again = makeEntry ("Bus: Glue");
    again.notes = "second";
    ASSERT_TRUE (save (again));
    EXPECT_EQ (countOf ("U:Mix Bus/Bus: Glue"), 1);
    EXPECT_EQ (presets.entry (indexOf ("U:Mix Bus/Bus: Glue")).notes, "second");

    // "Bus Glue" has the same file name as "Bus: Glue" but is another preset.
    ASSERT_TRUE (save (makeEntry ("Bus Glue")));
    EXPECT_EQ (countOf ("U:Mix Bus/Bus: Glue"), 1);
    EXPECT_EQ (countOf ("U:Mix Bus/Bus Glue"), 1);
    // The later preset whose file name collides gets " (2)" before the extension instead of
    // overwriting the earlier file.
    EXPECT_EQ (presets.entry (indexOf ("U:Mix Bus/Bus Glue")).file.getFileName(), "Bus Glue (2).tqpreset");
    EXPECT_EQ (presets.entry (indexOf ("U:Mix Bus/Bus: Glue")).file.getFileName(), "Bus Glue.tqpreset");

    // The same name in another category is another file too.
    ASSERT_TRUE (save (makeEntry ("Bus Glue", "Guitars")));
    EXPECT_EQ (countOf ("U:Mix Bus/Bus Glue"), 1);
    EXPECT_EQ (countOf ("U:Guitars/Bus Glue"), 1);
}

TEST_F (PresetFileTest, SaveOverCurrent)
{
    juce::String error;
    // Right after setup the current preset is a factory one, so saving over it is refused with the
    // text "factory". The Init state loaded next is refused in the same way.
    EXPECT_FALSE (presets.saveOverCurrent (processor.parameters, error));
    EXPECT_EQ (error, "factory");

    presets.loadInit (processor.parameters, processor.undoManager, false);
    error = {};
    EXPECT_FALSE (presets.saveOverCurrent (processor.parameters, error));
    EXPECT_EQ (error, "factory");

    ASSERT_TRUE (save (makeEntry ("Mine")));
    // Even with mixLock on, the saved mix is the parameter's current 25, from normalised 0.25.
    // Drive 0.9 is saved as 9.
    processor.mixLock = true;
    processor.parameters.getParameter ("mix")->setValueNotifyingHost (0.25f);
    processor.parameters.getParameter ("drive")->setValueNotifyingHost (0.9f);
    presets.current.modified = true;
    EXPECT_TRUE (presets.saveOverCurrent (processor.parameters, error)) << error;
    EXPECT_FALSE (presets.current.modified);

    const auto e = presets.entry (indexOf ("U:Mix Bus/Mine"));
    EXPECT_DOUBLE_EQ ((double) e.values["mix"], 25.0);
    EXPECT_DOUBLE_EQ ((double) e.values["drive"], 9.0);
    // The author of the saved entry survives; only the values were rewritten.
    EXPECT_EQ (e.author, "Mia");

    // Moved by hand: a new file goes where it belongs, the moved one stays.
    const auto moved = categoryFolder ("Elsewhere").getChildFile ("Mine.tqpreset");
    categoryFolder ("Elsewhere").createDirectory();
    ASSERT_TRUE (e.file.moveFileTo (moved));
    presets.rescan();
    EXPECT_TRUE (presets.saveOverCurrent (processor.parameters, error));
    EXPECT_TRUE (moved.existsAsFile());
    EXPECT_TRUE (categoryFolder().getChildFile ("Mine.tqpreset").existsAsFile());
    // Both files carry the key "U:Mix Bus/Mine". The moved file keeps that key in another folder,
    // so the key follows what is inside the file.
    EXPECT_EQ (countOf ("U:Mix Bus/Mine"), 2);
}

TEST_F (PresetFileTest, RenamingMovesTheFileTheFavouriteAndMaybeTheIdentity)
{
    ASSERT_TRUE (save (makeEntry ("Old")));
    ASSERT_TRUE (save (makeEntry ("Other")));
    presets.setFavourite ("U:Mix Bus/Old", true);
    presets.setFavourite ("F:Guitars/Heat Lead", true);
    presets.current.modified = true; // "Other" is current

    int changes = 0;
    presets.onChange = [&changes] { ++changes; };

    // Spaces around the name are trimmed, and the trimmed name is returned. onChange fires once
    // per rename.
    EXPECT_EQ (presets.renameUserPreset (indexOf ("U:Mix Bus/Old"), "  New  "), "New");
    EXPECT_EQ (changes, 1);
    EXPECT_FALSE (categoryFolder().getChildFile ("Old.tqpreset").exists());
    EXPECT_TRUE (categoryFolder().getChildFile ("New.tqpreset").existsAsFile());
    EXPECT_EQ (indexOf ("U:Mix Bus/Old"), -1);
    EXPECT_GE (indexOf ("U:Mix Bus/New"), 0);
    // The favourites setting now lists the new key in place of the old one, beside the untouched
    // factory favourite.
    EXPECT_EQ (olvo::settings::settingsFile()->getValue ("favourites"), "F:Guitars/Heat Lead\nU:Mix Bus/New");
    EXPECT_EQ (presets.current.key, "U:Mix Bus/Other"); // not the renamed one: untouched
    // Renaming a preset that is not current leaves the current key and its modified flag alone.
    EXPECT_TRUE (presets.current.modified);

    // The current preset stays current under its new name.
    EXPECT_EQ (presets.renameUserPreset (indexOf ("U:Mix Bus/Other"), "Renamed"), "Renamed");
    EXPECT_EQ (presets.current.key, "U:Mix Bus/Renamed");
    EXPECT_EQ (presets.current.name, "Renamed");
    // Renaming the current preset moves current to the new key and name, and clears modified.
    EXPECT_FALSE (presets.current.modified);
}

TEST_F (PresetFileTest, RenameKeepsTheFileWhenOnlyTheNameInsideChanges)
{
    ASSERT_TRUE (save (makeEntry ("Glue")));
    const auto file = categoryFolder().getChildFile ("Glue.tqpreset");

    // "Glue:" maps to the same file name as "Glue", so only the name inside the file changes and
    // the same file is kept.
    EXPECT_EQ (presets.renameUserPreset (indexOf ("U:Mix Bus/Glue"), "Glue:"), "Glue:");
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (categoryFolder().findChildFiles (juce::File::findFiles, false).size(), 1);
    EXPECT_EQ (presets.entry (indexOf ("U:Mix Bus/Glue:")).file, file);

    // Letter case makes another file here: the old one goes, nothing is left twice.
    EXPECT_EQ (presets.renameUserPreset (indexOf ("U:Mix Bus/Glue:"), "GLUE"), "GLUE");
    const auto files = categoryFolder().findChildFiles (juce::File::findFiles, false);
    ASSERT_EQ (files.size(), 1);
    // Where file names ignore case, the two names are one file, so only the count and the key are
    // checked.
    if (juce::File::areFileNamesCaseSensitive())
    {
        EXPECT_EQ (files[0].getFileName(), "GLUE.tqpreset");
    }
    EXPECT_EQ (countOf ("U:Mix Bus/GLUE"), 1);
}

TEST_F (PresetFileTest, RenameRefusesWhatWouldLoseAPreset)
{
    ASSERT_TRUE (save (makeEntry ("First")));
    ASSERT_TRUE (save (makeEntry ("Second")));
    const auto before = presets.items.size();
    const auto identity = presets.current.key;

    const int second = indexOf ("U:Mix Bus/Second");
    // Each refusal returns an empty string: a name another preset in the category already has, a
    // blank name, factory entry 0, and an index past the list.
    EXPECT_EQ (presets.renameUserPreset (second, "First"), juce::String());
    EXPECT_EQ (presets.renameUserPreset (second, "   "), juce::String());
    EXPECT_EQ (presets.renameUserPreset (0, "Factory"), juce::String());
    EXPECT_EQ (presets.renameUserPreset (999, "Nothing"), juce::String());

    EXPECT_TRUE (categoryFolder().getChildFile ("First.tqpreset").existsAsFile());
    EXPECT_TRUE (categoryFolder().getChildFile ("Second.tqpreset").existsAsFile());
    EXPECT_EQ (presets.items.size(), before);
    EXPECT_EQ (presets.current.key, identity);
    // Entry 0 is the first factory preset and keeps its name.
    EXPECT_EQ (presets.entry (0).name, "Gentle Quelm 2:1");

    // A name whose file name another preset already uses gets a file of its own.
    EXPECT_EQ (presets.renameUserPreset (second, "First?"), "First?");
    EXPECT_EQ (presets.entry (indexOf ("U:Mix Bus/First")).notes, makeEntry ("x").notes);
    EXPECT_EQ (countOf ("U:Mix Bus/First"), 1);
    EXPECT_EQ (countOf ("U:Mix Bus/First?"), 1);
    EXPECT_FALSE (categoryFolder().getChildFile ("Second.tqpreset").exists());
}

TEST_F (PresetFileTest, DeleteMovesTheFileToTheTrash)
{
    // The file name drops the colon, hence "Doomed one.tqpreset".
    ASSERT_TRUE (save (makeEntry ("Doomed: one")));
    presets.setFavourite ("U:Mix Bus/Doomed: one", true);
    const auto file = categoryFolder().getChildFile ("Doomed one.tqpreset");

    int changes = 0;
    presets.onChange = [&changes] { ++changes; };
    ASSERT_TRUE (presets.deleteUserPreset (indexOf ("U:Mix Bus/Doomed: one")));
    EXPECT_EQ (changes, 1);

    EXPECT_FALSE (file.exists());
    EXPECT_EQ (indexOf ("U:Mix Bus/Doomed: one"), -1);
    EXPECT_FALSE (presets.isFavourite ("U:Mix Bus/Doomed: one"));
    EXPECT_EQ (presets.current.key, "U:Mix Bus/Doomed: one"); // the sound stays, shown as changed
    EXPECT_TRUE (presets.current.modified);
    // currentIndex is -1 because no entry has the current key any more.
    EXPECT_EQ (presets.currentIndex(), -1);

   #if JUCE_WINDOWS
    // The system's recycle bin (Wine has none of its own and deletes the file instead); a second
    // file of the same name is taken too.
    EXPECT_EQ (categoryFolder().getNumberOfChildFiles (juce::File::findFiles), 0);
    ASSERT_TRUE (save (makeEntry ("Doomed one")));
    ASSERT_TRUE (presets.deleteUserPreset (indexOf ("U:Mix Bus/Doomed one")));
    EXPECT_FALSE (file.exists());
   #else
    // In this branch the fixture's trash folder takes the file under files/. A .trashinfo record
    // under info/ holds the percent-encoded original path and a deletion date.
    const auto trashed = folders.trashFolder().getChildFile ("files/Doomed one.tqpreset");
    EXPECT_TRUE (trashed.existsAsFile());
    const auto info = folders.trashFolder().getChildFile ("info/Doomed one.tqpreset.trashinfo").loadFileAsString();
    EXPECT_TRUE (info.startsWith ("[Trash Info]\nPath="));
    EXPECT_TRUE (info.contains ("/Doomed%20one.tqpreset\n"));
    EXPECT_TRUE (info.contains ("\nDeletionDate="));

    // A second file of the same name gets its own place in the trash.
    ASSERT_TRUE (save (makeEntry ("Doomed one")));
    ASSERT_TRUE (presets.deleteUserPreset (indexOf ("U:Mix Bus/Doomed one")));
    // Both deletions of a file named "Doomed one.tqpreset" are kept, each under its own name, so
    // files/ and info/ hold two entries each.
    EXPECT_EQ (folders.trashFolder().getChildFile ("files").getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_EQ (folders.trashFolder().getChildFile ("info").getNumberOfChildFiles (juce::File::findFiles), 2);
   #endif

    // Already gone from disk: counts as moved.
    ASSERT_TRUE (save (makeEntry ("Vanished")));
    // A file removed behind the library's back still counts as deleted and its entry is dropped.
    categoryFolder().getChildFile ("Vanished.tqpreset").deleteFile();
    EXPECT_TRUE (presets.deleteUserPreset (indexOf ("U:Mix Bus/Vanished")));
    EXPECT_EQ (indexOf ("U:Mix Bus/Vanished"), -1);

    // The factory entry at index 0 and index -1 are both refused.
    EXPECT_FALSE (presets.deleteUserPreset (0));
    EXPECT_FALSE (presets.deleteUserPreset (-1));
}

TEST_F (PresetFileTest, ScanReadsEveryDepthAndSkipsWhatIsNotAPreset)
{
    const juce::String body = "<Values threshold=\"-20.0\" ratio=\"3\"/>";
    writeFile ("Deep/er/down/Found.tqpreset", "<TARVOPreset name=\"Found\" category=\"Drum Bus\">" + body + "</TARVOPreset>");
    // The root and Values tags are matched regardless of case, since this file reads with one
    // value.
    writeFile ("Case.tqpreset", "<tarvopreset name=\"Case\" category=\"drum bus\"><VALUES drive=\"2\"/></tarvopreset>");
    writeFile ("Nameless.tqpreset", "<TARVOPreset/>");
    writeFile ("Foreign.tqpreset", "<SomethingElse name=\"Foreign\"/>");
    writeFile ("Broken.tqpreset", "<TARVOPreset name=\"Broken\" <Values/>");
    writeFile ("Other.xml", "<TARVOPreset name=\"Other\"/>");
    writeFile ("Tags.tqpreset", "<TARVOPreset name=\"Tags\" tags=\" a , ,b,,  \"/>");

    presets.rescan();
    // Four of the seven files count: Found, Case, Nameless and Tags. Foreign has another root tag,
    // Broken is not well-formed, and Other.xml lacks the extension.
    EXPECT_EQ (presets.items.size(), 38 + 4);

    const auto found = presets.entry (indexOf ("U:Drum Bus/Found"));
    EXPECT_DOUBLE_EQ ((double) found.values["threshold"], -20.0);
    EXPECT_EQ (found.values.size(), 2);
    EXPECT_EQ (presets.entry (indexOf ("U:User/Case")).values.size(), 1); // category not exactly one of the list
    // A root with no name takes the file's name, and one with no category goes to User.
    EXPECT_GE (indexOf ("U:User/Nameless"), 0);
    // Tags are split on commas, each is trimmed, and empty ones are dropped.
    EXPECT_EQ (presets.entry (indexOf ("U:User/Tags")).tags, juce::StringArray ({ "a", "b" }));

    // A preset lacking values loads them as defaults.
    processor.parameters.getParameter ("makeup")->setValueNotifyingHost (1.0f);
    presets.loadByIndex (indexOf ("U:Drum Bus/Found"), processor.parameters, processor.undoManager, false);
    EXPECT_FLOAT_EQ (plain ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (plain ("ratio"), 3.0f);
    // Make-up was pushed to its top before loading; the missing value brings back its default 4,
    // not the earlier value.
    EXPECT_FLOAT_EQ (plain ("makeup"), 4.0f);
    presets.loadByIndex (indexOf ("U:User/Nameless"), processor.parameters, processor.undoManager, false);
    // Nameless has no values at all, so threshold returns to its default of -14.
    EXPECT_FLOAT_EQ (plain ("threshold"), -14.0f);
}

TEST_F (PresetFileTest, HostileFilesAreRefusedOrDefused)
{
    const auto secret = folders.root.getChildFile ("secret.txt");
    secret.replaceWithText ("TOP SECRET");

    // An external entity naming a local file must neither pull the file's text into a name nor let
    // the file load.
    writeFile ("External.tqpreset",
               "<?xml version=\"1.0\"?><!DOCTYPE TARVOPreset [<!ENTITY x SYSTEM \"" + secret.getFullPathName()
                   + "\">]><TARVOPreset name=\"&x;\"/>");
    // Entities that expand into each other, one of them into itself, make the file refused rather
    // than expanded.
    writeFile ("Laughs.tqpreset",
               "<!DOCTYPE TARVOPreset [<!ENTITY a \"&a;&a;\"><!ENTITY b \"&a;&a;&a;\">]><TARVOPreset name=\"&b;\"/>");
    writeFile ("NoDtd.tqpreset", "<TARVOPreset name=\"Ref &undefined; end\"/>");
    writeFile ("Numbers.tqpreset",
               "<TARVOPreset name=\"Numbers\"><Values threshold=\"nan\" drive=\"inf\" makeup=\"1e300\" mix=\"-inf\" ratio=\"2\"/></TARVOPreset>");
    // Nesting deep enough to overflow the reader's stack is refused, also where quoted values
    // and comments hide the tags that would seem to close it; modest nesting still reads.
    writeFile ("Deep.tqpreset", "<TARVOPreset name=\"Deep\">" + juce::String::repeatedString ("<a>", 100000));
    writeFile ("Hidden.tqpreset", "<TARVOPreset name=\"Hidden\">" + juce::String::repeatedString ("<a b='/>'><!-- </a> -->", 100));
    // A processing instruction followed by text inside an element sends the XML reader round
    // in circles.
    writeFile ("Instruction.tqpreset", "<?xml version=\"1.0\"?><TARVOPreset name=\"Instruction\"><?x?>text</TARVOPreset>");
    writeFile ("TagInstruction.tqpreset", "<?xml version=\"1.0\"?><TARVOPreset name=\"TagInstruction\"><Values ra<?x?x v=\"9\"?>"
                                          "<?xml version=\"1.0\"?>1</TARVOPreset>");
    // Hidden nests 100 levels and is refused, while Shallow nests 60 and reads.
    writeFile ("Shallow.tqpreset", "<TARVOPreset name=\"Shallow\"><Values ratio=\"3\"/>" + juce::String::repeatedString ("<a>", 60)
                                       + juce::String::repeatedString ("</a>", 60) + "</TARVOPreset>");

    // Notes of 1100 blocks of 1000 bytes put Huge over maximumFileSize, so the scan must skip it.
    const auto huge = folders.presetFolder().getChildFile ("Huge.tqpreset");
    {
        juce::FileOutputStream out (huge);
        out << "<TARVOPreset name=\"Huge\" notes=\"";
        for (int i = 0; i < 1100; ++i)
            out << juce::String::repeatedString ("x", 1000);
        out << "\"/>";
    }
    ASSERT_GT (huge.getSize(), tarvo::PresetFile::maximumFileSize);

    presets.rescan();
    for (const auto& e : presets.items)
    {
        EXPECT_FALSE (e.name.contains ("SECRET"));
        EXPECT_NE (e.name, "Huge");
    }
    EXPECT_EQ (indexOf ("U:User/Laughs"), -1);
    EXPECT_EQ (indexOf ("U:User/External"), -1);
    EXPECT_EQ (indexOf ("U:User/Deep"), -1);
    EXPECT_EQ (indexOf ("U:User/Hidden"), -1);
    EXPECT_EQ (indexOf ("U:User/Instruction"), -1);
    EXPECT_EQ (indexOf ("U:User/TagInstruction"), -1);
    EXPECT_GE (indexOf ("U:User/Shallow"), 0);

    const auto numbers = presets.entry (indexOf ("U:User/Numbers"));
    // Of nan, both infinities and 1e300, none survives; only ratio 2 is kept. Loading then leaves
    // the other parameters at their defaults.
    EXPECT_EQ (numbers.values.size(), 1);
    for (const auto& item : numbers.values)
        EXPECT_TRUE (std::isfinite ((double) item.value)) << item.name.toString();

    presets.loadByIndex (indexOf ("U:User/Numbers"), processor.parameters, processor.undoManager, false);
    EXPECT_FLOAT_EQ (plain ("threshold"), -14.0f);
    EXPECT_FLOAT_EQ (plain ("drive"), 3.0f);
    EXPECT_FLOAT_EQ (plain ("makeup"), 4.0f);
    EXPECT_FLOAT_EQ (plain ("ratio"), 2.0f);
}

TEST_F (PresetFileTest, ScanDoesNotLoopThroughSymbolicLinks)
{
    writeFile ("Mix Bus/Real.tqpreset", "<TARVOPreset name=\"Real\" category=\"Mix Bus\"/>");
    // A link inside Mix Bus points back to the preset folder itself. A scan that followed it would
    // reach Real.tqpreset again and again.
    bool linked = folders.presetFolder().createSymbolicLink (categoryFolder().getChildFile ("loop"), true);
   #if JUCE_WINDOWS
    // Making a link needs a privilege on Windows, and Wine cannot make one at all: the Windows
    // test run (tools/run-windows-tests.sh) prepares the same folder with a Unix link, which Wine
    // shows as a Windows one.
    if (! linked)
    {
        const juce::File prepared (juce::SystemStats::getEnvironmentVariable ("TARVO_TEST_SYMLINK_LOOP", {}));
        linked = prepared.getChildFile ("Mix Bus/loop").isSymbolicLink();
        PresetLibrary::setUserPresetFolderOverride (prepared);
    }
   #endif
    ASSERT_TRUE (linked) << "no symbolic link could be made";

    presets.rescan();
    EXPECT_EQ (countOf ("U:Mix Bus/Real"), 1);
    // Exactly one user preset: the file seen through the link is not listed again.
    EXPECT_EQ (presets.items.size(), 38 + 1);
}

TEST_F (PresetFileTest, AFolderThatCannotBeCreatedIsReported)
{
    const auto blocker = folders.root.getChildFile ("blocker");
    // A plain file stands where the preset folder should be, so creating any category folder below
    // it fails.
    blocker.replaceWithText ("x");
    PresetLibrary::setUserPresetFolderOverride (blocker);

    const auto identity = presets.current.key;
    juce::String error;
    EXPECT_FALSE (presets.saveUserPreset (makeEntry ("Nowhere"), error));
    EXPECT_EQ (error, "Cannot create " + blocker.getChildFile ("Mix Bus").getFullPathName());
    // A failed save leaves the current preset as it was.
    EXPECT_EQ (presets.current.key, identity);

    // Rescanning that blocked folder leaves the 38 factory entries only.
    presets.rescan(); // a folder that is no folder: factory presets only
    EXPECT_EQ (presets.items.size(), 38);
}

TEST_F (PresetFileTest, TextsHoldNoControlCharactersNorLoneSurrogates)
{
    const juce::String replacement = juce::CharPointer_UTF8 ("\xef\xbf\xbd");
    struct Case
    {
        const char* written;
        juce::String line;
        juce::String notes;
    };
    // Each case gives raw attribute bytes, the one-line form expected for name, author and tags,
    // and the notes form. One-line texts turn tabs, line feeds and carriage returns into spaces, a
    // CR LF pair into one space. Notes keep line breaks but still turn tabs into spaces. Other C0
    // and C1 controls, DEL and NUL vanish. A lone surrogate and an invalid byte become the
    // replacement character.
    const Case cases[] = {
        { "Ctl&#1;x&#10;y&#27;[31mred", "Ctlx y[31mred", "Ctlx\ny[31mred" },
        { "Sur&#xD800;x", "Sur" + replacement + "x", "Sur" + replacement + "x" },
        { "Tab&#9;CR&#13;&#10;LF&#13;end", "Tab CR LF end", "Tab CR\r\nLF\rend" },
        { "C1&#x85;&#x9B;31m&#127;&#0;!", "C131m!", "C131m!" },
        { "Bad\xff bytes", "Bad" + replacement + " bytes", "Bad" + replacement + " bytes" },
        { "Keeps &#xE9;&#x1F600; &amp; \xe2\x9c\x93", juce::CharPointer_UTF8 ("Keeps \xc3\xa9\xf0\x9f\x98\x80 & \xe2\x9c\x93"),
          juce::CharPointer_UTF8 ("Keeps \xc3\xa9\xf0\x9f\x98\x80 & \xe2\x9c\x93") },
    };

    for (const auto& c : cases)
    {
        // Written as bytes: some are no UTF-8.
        const std::string attribute = c.written;
        // The tags attribute appends ", b&#10;c", so the second tag checks that a line feed inside
        // a tag becomes a space.
        const auto text = "<TARVOPreset name=\"" + attribute + "\" author=\"" + attribute + "\" notes=\"" + attribute
                          + "\" tags=\"" + attribute + ", b&#10;c\"/>";
        const auto file = folders.presetFolder().getChildFile ("Texts.tqpreset");
        file.getParentDirectory().createDirectory();
        ASSERT_TRUE (file.replaceWithData (text.data(), text.size()));
        PresetLibrary::Entry e;
        ASSERT_TRUE (tarvo::PresetFile::read (file, e)) << c.written;
        EXPECT_EQ (e.name, c.line) << c.written;
        EXPECT_EQ (e.author, c.line) << c.written;
        EXPECT_EQ (e.notes, c.notes) << c.written;
        // The first tag is the one-line form of the written text, trimmed.
        EXPECT_EQ (e.tags, juce::StringArray (c.line.trim(), "b c")) << c.written;
    }

   #if ! JUCE_WINDOWS
    // A name taken from the file's name: file names may hold control characters too.
    const auto named = writeFile ("Esc\x1b[1m\tTab.tqpreset", "<TARVOPreset/>");
    PresetLibrary::Entry fromName;
    ASSERT_TRUE (tarvo::PresetFile::read (named, fromName));
    // A name taken from the file name is cleaned like an attribute: the escape character is
    // dropped and the tab becomes a space.
    EXPECT_EQ (fromName.name, "Esc[1m Tab");
   #endif

    // A category that holds a control character is none of the list.
    const auto file = writeFile ("Category.tqpreset", "<TARVOPreset name=\"C\" category=\"Drum&#27;Bus\"/>");
    PresetLibrary::Entry e;
    ASSERT_TRUE (tarvo::PresetFile::read (file, e));
    EXPECT_EQ (e.category, "User");
}

TEST_F (PresetFileTest, ValuesAreTheStoredParametersInTheFilesOrder)
{
    // The last finite number of a parameter counts, at the place of its first; names are
    // compared exactly, and names that are no stored parameter are passed over.
    const auto file = writeFile ("Values.tqpreset",
                                 "<TARVOPreset name=\"Values\" name=\"Second\"><Values Threshold=\"1\" mix=\"50\" threshold=\"-3\" other=\"7\""
                                 " threshold=\"nan\" ratio=\"2\" threshold=\"-5.5\" bypass=\"1\" drive=\"&#x35;\"/></TARVOPreset>");
    PresetLibrary::Entry e;
    ASSERT_TRUE (tarvo::PresetFile::read (file, e));
    EXPECT_EQ (e.name, "Values"); // of the root's texts too, the first counts
    // Four values survive. "Threshold" differs in case, and threshold's nan is skipped. Its last
    // finite value, -5.5, sits where "threshold" first appeared, after mix, and drive's character
    // reference reads as 5.
    ASSERT_EQ (e.values.size(), 4);
    const char* expectedNames[] = { "mix", "threshold", "ratio", "drive" };
    const double expectedValues[] = { 50.0, -5.5, 2.0, 5.0 };
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_EQ (e.values.getName (i).toString(), expectedNames[i]);
        EXPECT_DOUBLE_EQ ((double) *e.values.getVarPointerAt (i), expectedValues[i]);
    }

    // A file in UTF-16, as some editors save one, reads the same.
    const auto wide = folders.presetFolder().getChildFile ("Wide.tqpreset");
    wide.getParentDirectory().createDirectory();
    {
        juce::FileOutputStream out (wide);
        // The two true arguments write the text as UTF-16 with a byte order mark.
        out.writeText ("<TARVOPreset name=\"Wide\"><Values mix=\"25\"/></TARVOPreset>", true, true, nullptr);
    }
    ASSERT_TRUE (tarvo::PresetFile::read (wide, e));
    EXPECT_EQ (e.name, "Wide");
    EXPECT_DOUBLE_EQ ((double) e.values["mix"], 25.0);
}

TEST_F (PresetFileTest, FilesBuiltToBeSlowReadInTimeProportionalToTheirSize)
{
    // Each of these took the reader from seconds to minutes, growing with the square of what they
    // hold. The bound is far above what a linear read takes under the sanitizers.
    constexpr double boundSeconds = 5.0;

    for (const auto& preset : tarvo::test::slowPresets())
    {
        const auto file = writeFile ("Slow/" + preset.shape + ".tqpreset", preset.text);
        // Each file lies within 1024 bytes of maximumFileSize, about as large as the reader
        // accepts.
        ASSERT_LE (file.getSize(), tarvo::PresetFile::maximumFileSize);
        ASSERT_GT (file.getSize(), tarvo::PresetFile::maximumFileSize - 1024);

        PresetLibrary::Entry e;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        ASSERT_TRUE (tarvo::PresetFile::read (file, e)) << preset.shape;
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        EXPECT_LT (seconds, boundSeconds) << preset.shape;

        EXPECT_EQ (e.name, "Slow " + preset.shape);
        EXPECT_EQ (e.category, "Mix Bus");
        ASSERT_EQ (e.values.size(), 1) << preset.shape;
        EXPECT_DOUBLE_EQ ((double) e.values["threshold"], -20.0) << preset.shape;
        // Only the tags-shaped file yields tags, and it yields exactly maximumTags of them.
        EXPECT_EQ (e.tags.size(), preset.shape == "tags" ? tarvo::PresetFile::maximumTags : 0);
    }
}

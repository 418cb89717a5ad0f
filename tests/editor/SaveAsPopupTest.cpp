/*
 * Tests the save-as dialog directly on an overlay fixture: what it proposes when it opens, what it
 * writes and records on save, how it reports a failure, and how clicks and keys on the card
 * behave. Each test opens the dialog through the overlay and drives it by calling mouseDown at
 * points taken from the dialog's own area getters, so clicks land wherever the dialog says its
 * parts are. Saves go to the fixture's preset folder. The results are read back from files on
 * disk, from the processor's preset library and from the settings file.
 */
#include "OverlayFixture.h"
#include "PopupTestSupport.h"

#include "core/PresetFile.h"
#include "editor/SaveAsPopup.h"
#include "kit/Palette.h"
#include "platform/SystemInfo.h"
#include "support/ProcessorHarness.h"

using tarvo::test::OverlayFixture;
using tarvo::ui::SaveAsPopup;

namespace
{
struct SaveAsPopupTest : public OverlayFixture
{
    SaveAsPopup& open()
    {
        overlay.showSaveAs();
        auto* dialog = dynamic_cast<SaveAsPopup*> (overlay.popup.get());
        // Uses EXPECT because gtest's ASSERT macros can only be used in functions that return
        // void.
        EXPECT_NE (dialog, nullptr);
        return *dialog;
    }

    static void click (SaveAsPopup& dialog, juce::Point<float> at)
    {
        // Sends a mouse-down in dialog coordinates straight to the dialog, with no hit-testing and
        // no mouse-up, so the dialog must act on the press itself.
        dialog.mouseDown (OverlayFixture::mouseAt (dialog, at));
    }

    // True only while the overlay's popup is a save-as dialog; false once it has closed or been
    // replaced.
    bool isOpen() const { return dynamic_cast<SaveAsPopup*> (overlay.popup.get()) != nullptr; }

    juce::File presetFile (const juce::String& category, const juce::String& stem) const
    {
        // The path a save should produce: the category subfolder of the preset folder, holding the
        // name stem plus the preset extension.
        return folders.presetFolder().getChildFile (category).getChildFile (stem + tarvo::PresetFile::extension);
    }

    /** Saves the live sound under a name in a category through the dialog. */
    void saveAs (const juce::String& name, const juce::String& category)
    {
        auto& dialog = open();
        dialog.nameEditor.setText (name);
        // Picks the chip at the category's position in presetCategories.
        click (dialog, dialog.chipArea (tarvo::presetCategories().indexOf (category)).getCentre());
        click (dialog, dialog.saveArea().getCentre());
        // A failed write keeps the dialog open, so a closed dialog means the save went through.
        EXPECT_FALSE (isOpen()) << name;
    }

    juce::PropertiesFile& settings() { return *olvo::settings::settingsFile(); }
};
} // namespace

TEST_F (SaveAsPopupTest, ProposesANameACategoryAndTheLastAuthor)
{
    auto& factory = open();
    // The default card is 420×300 at (290, 46) in overlay coordinates; the failure test measures
    // its growth from these numbers.
    EXPECT_EQ (factory.getBounds(), juce::Rectangle<int> (290, 46, 420, 300));
    // The proposal is the loaded factory preset's name with " (copy)" appended.
    EXPECT_EQ (factory.nameEditor.getText(), "Gentle Quelm 2:1 (copy)");
    EXPECT_EQ (tarvo::presetCategories()[factory.categoryIndex], "Mix Bus");
    // The whole proposed name is selected, so the first key typed replaces it.
    EXPECT_EQ (factory.nameEditor.getHighlightedRegion(), juce::Range<int> (0, factory.nameEditor.getTotalNumChars()));
    // With no author stored in the settings, the system user's logon name is proposed.
    EXPECT_EQ (factory.authorEditor.getText(), olvo::SystemInfo::userLogonName()) << "no author stored yet";
    EXPECT_TRUE (factory.tagsEditor.isEmpty());
    EXPECT_TRUE (factory.notesEditor.isEmpty());
    EXPECT_FALSE (factory.favourite);
    EXPECT_TRUE (factory.message.isEmpty());

    // After Init the proposal falls back to "My Preset" in User, and a stored author takes
    // precedence over the logon name.
    processor.presets.loadInit (processor.parameters, processor.undoManager, false);
    settings().setValue ("author", "Ana Lind");
    auto& init = open();
    EXPECT_EQ (init.nameEditor.getText(), "My Preset");
    EXPECT_EQ (tarvo::presetCategories()[init.categoryIndex], "User");
    EXPECT_EQ (init.authorEditor.getText(), "Ana Lind");

    settings().setValue ("author", "");
    EXPECT_EQ (open().authorEditor.getText(), "") << "an empty author stored is kept empty";
}

TEST_F (SaveAsPopupTest, SavesEverythingEnteredAsTheCurrentPreset)
{
    // Sets a parameter to a plain value so the preset's saved values can be checked.
    tarvo::test::setPlain (processor, "threshold", -27.0f);
    auto& dialog = open();
    dialog.nameEditor.setText ("  Glue Bus  ");
    // Chip 1 is "Drum Bus", the second category.
    click (dialog, dialog.chipArea (1).getCentre());
    ASSERT_EQ (tarvo::presetCategories()[dialog.categoryIndex], "Drum Bus");
    // Tags are split on commas, trimmed, and empty pieces dropped: " warm,  , glue bus ,punch,,"
    // becomes warm, glue bus, punch.
    dialog.tagsEditor.setText (" warm,  , glue bus ,punch,,");
    dialog.authorEditor.setText (" Ana ");
    dialog.notesEditor.setText ("  for the drum bus ");
    click (dialog, dialog.favouriteArea().getCentre());
    ASSERT_TRUE (dialog.favourite);
    click (dialog, dialog.saveArea().getCentre());

    EXPECT_FALSE (isOpen());
    EXPECT_TRUE (presetFile ("Drum Bus", "Glue Bus").existsAsFile());
    auto& presets = processor.presets;
    // User preset keys are "U:" + category + "/" + name, using the trimmed name.
    EXPECT_EQ (presets.current.key, "U:Drum Bus/Glue Bus");
    const auto saved = presets.entry (presets.currentIndex());
    EXPECT_FALSE (saved.factory);
    EXPECT_EQ (saved.name, "Glue Bus");
    EXPECT_EQ (saved.category, "Drum Bus");
    EXPECT_EQ (saved.tags, juce::StringArray ("warm", "glue bus", "punch"));
    EXPECT_EQ (saved.author, "Ana");
    EXPECT_EQ (saved.notes, "for the drum bus");
    EXPECT_FLOAT_EQ ((float) saved.values["threshold"], -27.0f);
    EXPECT_TRUE (presets.isFavourite ("U:Drum Bus/Glue Bus"));
    // The author is written through to the settings file on disk, not just kept in memory.
    EXPECT_EQ (tarvo::test::valueOnDisk (folders.settingsFile(), "author"), "Ana");
}

TEST_F (SaveAsPopupTest, ANameOfSpacesSavesNothing)
{
    auto& dialog = open();
    dialog.nameEditor.setText ("   ");
    dialog.authorEditor.setText ("Someone");
    click (dialog, dialog.saveArea().getCentre());

    ASSERT_TRUE (isOpen());
    // A name of only spaces counts as empty after trimming, so the dialog stops here.
    EXPECT_EQ (dialog.message, "Enter a name");
    EXPECT_FALSE (folders.presetFolder().exists());
    // Unlike a failed write, an empty name stops before the author is remembered.
    EXPECT_FALSE (settings().containsKey ("author"));
}

TEST_F (SaveAsPopupTest, SameNameInACategoryReplacesAndASharedFileNameKeepsBoth)
{
    tarvo::test::setPlain (processor, "threshold", -10.0f);
    saveAs ("Glue", "User");
    tarvo::test::setPlain (processor, "threshold", -20.0f);
    saveAs ("Glue", "User");        // replaces
    // "Glue?" maps to the same file name as "Glue".
    saveAs ("Glue?", "User");       // the same file name, another preset
    saveAs ("Glue", "Drum Bus");    // another category

    const auto userFolder = folders.presetFolder().getChildFile ("User");
    // The second "Glue" save replaced the first file instead of adding one, so User holds just two
    // files.
    EXPECT_EQ (userFolder.getNumberOfChildFiles (juce::File::findFiles), 2);
    EXPECT_TRUE (presetFile ("User", "Glue").existsAsFile());
    // The second preset gets " (2)" on its file stem, while its key keeps the name "Glue?".
    EXPECT_TRUE (presetFile ("User", "Glue (2)").existsAsFile());
    EXPECT_TRUE (presetFile ("Drum Bus", "Glue").existsAsFile());

    juce::StringArray keys;
    auto& presets = processor.presets;

    for (auto& e : presets.items)
        if (! e.factory)
        {
            keys.add (e.key());

            if (e.key() == "U:User/Glue")
            {
                EXPECT_FLOAT_EQ ((float) e.values["threshold"], -20.0f);
            }
        }

    // Sorted case-sensitively so the comparison order is fixed.
    keys.sort (false);
    EXPECT_EQ (keys, juce::StringArray ("U:Drum Bus/Glue", "U:User/Glue", "U:User/Glue?"));
}

TEST_F (SaveAsPopupTest, AFailedWriteShowsTheReasonAndKeepsEverything)
{
    // A plain file where the category folder should be: nothing can be written there.
    ASSERT_TRUE (folders.presetFolder().createDirectory());
    const auto blocker = folders.presetFolder().getChildFile ("User");
    ASSERT_TRUE (blocker.replaceWithText ("in the way"));

    // Init has no key, which the check below relies on to see that the current preset did not
    // change.
    processor.presets.loadInit (processor.parameters, processor.undoManager, false);
    auto& dialog = open();
    // The Save button's position in overlay coordinates before the failure, used to show it stays
    // put when the card grows.
    const auto saveOnScreen = dialog.saveArea() + dialog.getPosition().toFloat();
    dialog.nameEditor.setText ("Mine");
    dialog.tagsEditor.setText ("a, b");
    dialog.authorEditor.setText ("Ana");
    click (dialog, dialog.favouriteArea().getCentre());
    click (dialog, dialog.saveArea().getCentre());

    ASSERT_TRUE (isOpen());
    EXPECT_EQ (dialog.message, "Could not save");
    EXPECT_TRUE (dialog.reason.startsWith ("Cannot create ")) << dialog.reason;
    EXPECT_TRUE (dialog.reason.contains (blocker.getFullPathName())) << dialog.reason;
    EXPECT_EQ (dialog.nameEditor.getText(), "Mine");
    EXPECT_EQ (dialog.tagsEditor.getText(), "a, b");
    EXPECT_TRUE (dialog.favourite);
    // No recents and no favourite: a failed save leaves the library untouched.
    EXPECT_EQ (processor.presets.getRecents().size(), 0);
    EXPECT_FALSE (processor.presets.isFavourite ("U:User/Mine"));
    EXPECT_TRUE (processor.presets.current.key.isEmpty()) << "Init stays current";
    EXPECT_EQ (settings().getValue ("author"), "Ana") << "remembered whatever the outcome";

    // The card grew upward: the fields and buttons stay where they were on screen.
    EXPECT_EQ (dialog.getBounds(), juce::Rectangle<int> (290, 46 - dialog.reasonSpace, 420, 300 + dialog.reasonSpace));
    // The Save area moves down within the card by the same reasonSpace the card moves up, so on
    // screen it does not move.
    EXPECT_EQ (dialog.saveArea() + dialog.getPosition().toFloat(), saveOnScreen);
    EXPECT_EQ (dialog.nameEditor.getBounds() + dialog.getPosition(), juce::Rectangle<int> (308, 96, 384, 28));
    // Growing upward must not push the card above the top of the overlay.
    EXPECT_GE (dialog.getY(), 0);
    // The reason wraps to at most two lines.
    EXPECT_LE (dialog.reasonLayout.getNumLines(), 2);

    const auto picture = tarvo::test::paintAlone (dialog);
    tarvo::test::keepPicture (picture, "save-as-failed-alone.png");
    // The rectangle starts at (18, 32) in card coordinates over the reason strip; more than 40
    // pixels near the warning colour show the reason is painted there.
    EXPECT_GT (tarvo::test::pixelsLike (picture, { 18, 32, 384, dialog.reasonSpace - 4 }, palette::warning(), 30), 40);

    // A second failure does not grow the card again; once writable, the save goes through.
    click (dialog, dialog.saveArea().getCentre());
    // The height stays at 300 + reasonSpace after a second failure.
    EXPECT_EQ (dialog.getHeight(), 300 + dialog.reasonSpace);
    ASSERT_TRUE (blocker.deleteFile());
    click (dialog, dialog.saveArea().getCentre());
    EXPECT_FALSE (isOpen());
    EXPECT_TRUE (presetFile ("User", "Mine").existsAsFile());
    // The favourite choice survived both failed attempts and is applied on the successful save.
    EXPECT_TRUE (processor.presets.isFavourite ("U:User/Mine"));
}

TEST_F (SaveAsPopupTest, AVeryLongReasonIsShortenedInTheMiddle)
{
    auto deep = folders.root;

    // Eight nested long folder names push the failing path beyond 300 characters.
    for (int i = 0; i < 8; ++i)
        deep = deep.getChildFile ("a rather long folder name number " + juce::String (i));

    ASSERT_TRUE (deep.createDirectory());
    ASSERT_TRUE (deep.getChildFile ("User").replaceWithText ("in the way"));
    // Points user presets at the deep folder; it is set back right after the save so the rest of
    // the test uses the fixture's folder.
    PresetLibrary::setUserPresetFolderOverride (deep);

    processor.presets.loadInit (processor.parameters, processor.undoManager, false);
    auto& dialog = open();
    click (dialog, dialog.saveArea().getCentre());
    PresetLibrary::setUserPresetFolderOverride (folders.presetFolder());

    // The end of the path survives the shortening: it still ends with the separator and "User".
    ASSERT_TRUE (dialog.reason.endsWith (juce::File::getSeparatorString() + juce::String ("User"))) << dialog.reason;
    EXPECT_GT (dialog.reason.length(), 300);
    EXPECT_EQ (dialog.reasonLayout.getNumLines(), 2);

    for (int i = 0; i < dialog.reasonLayout.getNumLines(); ++i)
        EXPECT_LE (dialog.reasonLayout.getLine (i).getLineBoundsX().getEnd(), 368.0f);

    tarvo::test::keepPicture (tarvo::test::paintAlone (dialog), "save-as-long-reason-alone.png");
}

TEST_F (SaveAsPopupTest, ReturnSavesAndEscapeClosesFromTheNameField)
{
    struct Case
    {
        const char* name;
        int key;
        bool saved;
    };

    const Case cases[] = { { "By Return", juce::KeyPress::returnKey, true },
                           { "By Escape", juce::KeyPress::escapeKey, false } };

    for (auto& c : cases)
    {
        auto& dialog = open();
        dialog.nameEditor.setText (c.name);
        // The key goes straight to the name editor's keyPressed rather than through a peer; the
        // pump then lets any queued close or save run.
        dialog.nameEditor.keyPressed (juce::KeyPress (c.key));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
        EXPECT_FALSE (isOpen()) << c.name;
        // The files land in "Mix Bus", the proposed category, because no chip was clicked.
        EXPECT_EQ (presetFile ("Mix Bus", c.name).existsAsFile(), c.saved) << c.name;
    }

    // The other fields leave both keys to the overlay, whose Escape closes the dialog.
    auto& dialog = open();
    // false means the field did not consume the key; nothing passes it on to the overlay here, so
    // the dialog stays open.
    EXPECT_FALSE (dialog.tagsEditor.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_FALSE (dialog.notesEditor.keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (30);
    EXPECT_TRUE (isOpen());
}

TEST_F (SaveAsPopupTest, ClicksOnTheCard)
{
    struct Case
    {
        const char* where;
        std::function<juce::Point<float> (const SaveAsPopup&)> at;
        bool closes;
    };

    const Case cases[] = {
        { "close box", [] (const SaveAsPopup& d) { return juce::Point<float> ((float) d.getWidth() - 18.0f, 16.0f); }, true },
        { "cancel", [] (const SaveAsPopup& d) { return d.cancelArea().getCentre(); }, true },
        { "title", [] (const SaveAsPopup&) { return juce::Point<float> (60.0f, 18.0f); }, false },
        { "between chips", [] (const SaveAsPopup& d) { return d.chipArea (0).getTopRight().translated (3.0f, 5.0f); }, false },
        { "message slot", [] (const SaveAsPopup&) { return juce::Point<float> (200.0f, 275.0f); }, false },
    };

    for (auto& c : cases)
    {
        auto& dialog = open();
        const auto category = dialog.categoryIndex;
        click (dialog, c.at (dialog));
        EXPECT_EQ (isOpen(), ! c.closes) << c.where;

        if (isOpen())
        {
            // Clicks that miss every control must not change the category.
            EXPECT_EQ (dialog.categoryIndex, category) << c.where;
        }
    }

    // Every chip selects its category; they lie in two rows, 6 px apart, as wide as their names.
    auto& dialog = open();
    // The first row holds five chips from x 18 and the second three, 28 px lower; each chip starts
    // 6 px after the last ends, e.g. 18 + 66 + 6 = 90.
    const juce::Rectangle<float> chips[] = { { 18, 104, 66, 22 }, { 90, 104, 72, 22 }, { 168, 104, 76, 22 },
                                             { 250, 104, 62, 22 }, { 318, 104, 92, 22 }, { 18, 132, 72, 22 },
                                             { 96, 132, 62, 22 },  { 164, 132, 46, 22 } };
    ASSERT_EQ (tarvo::presetCategories().size(), (int) std::size (chips));

    // Going from the last chip down, each click moves the selection off the chip clicked before.
    for (int i = (int) std::size (chips); --i >= 0;)
    {
        EXPECT_EQ (dialog.chipArea (i), chips[i]) << i;
        click (dialog, dialog.chipArea (i).getCentre());
        EXPECT_EQ (dialog.categoryIndex, i);
    }

    click (dialog, dialog.favouriteArea().getCentre());
    // A second click toggles favourite back off.
    click (dialog, dialog.favouriteArea().getCentre());
    EXPECT_FALSE (dialog.favourite);
    EXPECT_FALSE (folders.presetFolder().exists()) << "nothing is written before Save";
}

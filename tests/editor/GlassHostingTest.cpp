#include "PopupTestSupport.h"

#include "editor/Editor.h"
#include "editor/NoticePopup.h"
#include "editor/SaveAsPopup.h"
#include "kit/Palette.h"

#include "core/SettingsTestSupport.h"
#include "services/CheckerTestSupport.h"
#include "services/OnlineJobs.h"
#include "support/FakeOpener.h"
#include "support/PresetFolderFixture.h"
#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

using tarvo::test::pumpUntil;
using tarvo::test::ScopedTestFolders;
using tarvo::test::waitLimitMs;

namespace
{
void pump (int ms)
{
    juce::MessageManager::getInstance()->runDispatchLoopUntil (ms);
}

/** Writes a picture into the build folder for a look. */
void keepPicture (const juce::Image& picture, const char* fileName)
{
    juce::FileOutputStream out (juce::File (TARVO_TEST_BUILD_DIR).getChildFile (fileName));

    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
}

juce::MouseEvent pressAt (juce::Component& c, juce::Point<float> at)
{
    const auto time = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(), at, juce::ModifierKeys::leftButtonModifier,
             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, time, at, time, 1, false };
}

/** The process-wide update checker answering from a test feed signed with the test key, for as
    long as the object lives. */
struct CheckerSeam
{
    CheckerSeam()
    {
        checker.fetch = feed.function();
        checker.publicKey = tarvo::test::FeedKeys::signer().publicKey;
    }

    ~CheckerSeam()
    {
        feed.release();
        olvo::online::stopOnlineJobs();
        pump (20);
        checker.fetch = oldFetch;
        checker.publicKey = oldKey;
    }

    olvo::online::UpdateChecker& checker = olvo::online::UpdateChecker::instance();
    const olvo::online::FetchFunction oldFetch = checker.fetch;
    const juce::RSAKey oldKey = checker.publicKey;
    tarvo::test::FakeFeed feed;
};

/** A processor and its window with private settings, no automatic update check, and a checker
    that answers from a test feed. */
struct GlassHosting : public ::testing::Test
{
    GlassHosting() { olvo::settings::settingsFile()->setValue ("checkForUpdates", false); }

    void TearDown() override { editor.reset(); }

    TarvoEditor& open()
    {
        editor = std::make_unique<TarvoEditor> (processor);
        return *editor;
    }

    olvo::AboutCard& openAbout()
    {
        editor->showAbout (true);
        auto* card = editor->getAboutCard();
        EXPECT_NE (card, nullptr);
        return *card;
    }

    olvo::PresetBrowser& openBrowser()
    {
        editor->getTopBar().onPresetClick(); // a click on the preset name
        auto* browser = editor->getPresetBrowser();
        EXPECT_NE (browser, nullptr);
        return *browser;
    }

    /** Writes a user preset file; the library lists it and makes it current. */
    void saveUserPreset (const juce::String& name, const juce::String& category, float threshold,
                         const juce::StringArray& tags = {}, int character = 0)
    {
        PresetLibrary::Entry entry;
        entry.name = name;
        entry.category = category;
        entry.factory = false;
        entry.tags = tags;
        entry.values.set ("threshold", threshold);
        entry.values.set ("character", character);
        juce::String error;
        EXPECT_TRUE (processor.presets.saveUserPreset (entry, error)) << error;
    }

    /** Presses on the visible row of the user preset of `category`, on its star or on its name. */
    static void pressUserRow (olvo::PresetBrowser& browser, const juce::String& category, bool star)
    {
        browser.setShowFactory (false);
        const auto rows = browser.visibleItems();
        const auto row = std::find_if (rows.begin(), rows.end(), [&] (auto& r) { return r.category == category; });
        ASSERT_NE (row, rows.end()) << category;
        const auto bounds = browser.rowBounds ((int) (row - rows.begin()) - browser.getFirstRow());
        const auto at = star ? browser.starBounds ((int) (row - rows.begin()) - browser.getFirstRow()).getCentre()
                             : juce::Point<float> (browser.columns().nameX + 10.0f, bounds.getCentreY());
        browser.mouseDown (pressAt (browser, at));
    }

    /** Runs the action of a row menu's entry; false when the menu has no such entry. */
    static bool choose (olvo::PresetBrowser& browser, const olvo::PresetBrowser::Item& row, const juce::String& text)
    {
        const auto menu = browser.rowMenu (row);

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == text && it.getItem().action)
                return it.getItem().action(), true;

        return false;
    }

    static juce::String updatesRow (const olvo::AboutCard& card) { return card.getRows().at (1).value; }

    static void click (juce::Button& key)
    {
        key.triggerClick();
        pump (20);
    }

    const tarvo::ui::NoticePopup* notice() const
    {
        return dynamic_cast<const tarvo::ui::NoticePopup*> (editor->getOverlay().popup.get());
    }

    ScopedTestFolders folders;
    CheckerSeam seam;
    TarvoProcessor processor;
    std::unique_ptr<TarvoEditor> editor;
};
} // namespace

TEST_F (GlassHosting, AboutOpensOnGlassCoveringTheWindowAtEveryScale)
{
    auto& window = open();

    for (float s : { 0.75f, 1.0f, 2.0f })
    {
        window.setScale (s);
        window.showAbout (true);
        auto* glass = window.getGlass();
        ASSERT_NE (glass, nullptr);
        ASSERT_NE (window.getAboutCard(), nullptr);
        EXPECT_EQ (glass->getContent(), window.getAboutCard());

        // Topmost in the content, zoomed by 316 / 420 and enlarged by as much, centring the card.
        auto& content = window.getContent();
        EXPECT_EQ (content.getChildComponent (content.getNumChildComponents() - 1), glass);
        EXPECT_EQ (glass->getBounds(), juce::Rectangle<int> (0, 0, 1382, 478)) << s;
        EXPECT_EQ (glass->getPanelArea(), juce::Rectangle<int> (211, 29, 960, 420));
        EXPECT_EQ (glass->getBackdrop().getWidth(), 260);

        // On screen it covers exactly the window, whatever the window's scale.
        const auto covered = window.getLocalArea (glass, glass->getLocalBounds());
        EXPECT_NEAR (covered.getX(), 0, 1) << s;
        EXPECT_NEAR (covered.getY(), 0, 1) << s;
        EXPECT_NEAR (covered.getRight(), window.getWidth(), 1) << s;
        EXPECT_NEAR (covered.getBottom(), window.getHeight(), 1) << s;

        // Asking again keeps the card that is open.
        window.showAbout (true);
        EXPECT_EQ (window.getGlass(), glass);
        window.showAbout (false);
        EXPECT_EQ (window.getGlass(), glass);

        EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
        EXPECT_EQ (window.getGlass(), nullptr);
        EXPECT_EQ (window.getAboutCard(), nullptr);
    }
}

TEST_F (GlassHosting, TheCardShowsTheProductsFacts)
{
    auto& window = open();
    window.getOverlay().onShowAbout(); // the main menu's about entry
    auto* card = window.getAboutCard();
    ASSERT_NE (card, nullptr);

    const auto& info = card->getInfo();
    EXPECT_EQ (info.productName, "TARVO Quelm");
    EXPECT_EQ (info.subtitle, "VCA BUS COMPRESSOR");
    EXPECT_EQ (card->getRows()[0].value, juce::String::fromUTF8 ("1.0.4 \xc2\xb7 64-bit"));
    EXPECT_EQ (info.webUrl, "https://olvodsp.com");
    EXPECT_EQ (info.manualUrl, "https://olvodsp.com/tarvo-quelm/manual");
    EXPECT_EQ (info.accent, palette::olive());
    EXPECT_NE (info.monogram, nullptr);
    EXPECT_NE (info.makerLogo, nullptr);
    EXPECT_TRUE (info.trademark.contains ("TARVO") && info.trademark.contains ("Olvo DSP"));

    // The artwork: the wordmark with "QUELM" beside it, 200 high.
    ASSERT_NE (info.wordmark, nullptr);
    const auto bounds = info.wordmark->getDrawableBounds();
    EXPECT_EQ (bounds.getHeight(), 200.0f);
    EXPECT_GT (bounds.getWidth(), 745.0f + 150.0f);

    // Render it over the real window and keep the picture for a look.
    const auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    keepPicture (picture, "editor-about-100.png");

    // Under the card the window is dimmed: the panel's bright parts are darker than without it.
    window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    const auto bare = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    EXPECT_LT (picture.getPixelAt (5, 200).getBrightness(), bare.getPixelAt (5, 200).getBrightness());
}

TEST_F (GlassHosting, F1EscapeAndPopUpsCloseTheGlassFirst)
{
    auto& window = open();
    auto& overlay = window.getOverlay();
    using K = juce::KeyPress;

    openAbout();
    EXPECT_FALSE (window.keyPressed (K (K::escapeKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_NE (window.getGlass(), nullptr);

    EXPECT_TRUE (window.keyPressed (K (K::F1Key)));
    EXPECT_EQ (window.getGlass(), nullptr);
    EXPECT_TRUE (overlay.helpVisible);

    // Opening the card puts the help away; the next Escape closes the card, not anything else.
    openAbout();
    EXPECT_FALSE (overlay.isShowingSomething());
    EXPECT_TRUE (window.keyPressed (K (K::escapeKey)));
    EXPECT_EQ (window.getGlass(), nullptr);

    // Any pop-up of the overlay closes the card first.
    openAbout();
    overlay.showMainMenu();
    EXPECT_EQ (window.getGlass(), nullptr);
    EXPECT_TRUE (overlay.isShowingSomething());
}

TEST_F (GlassHosting, WaysOutCloseOnALaterTurnAndOnlyTheirOwnOverlay)
{
    auto& window = open();

    const struct
    {
        const char* name;
        std::function<void (olvo::GlassOverlay&)> ask;
    } ways[] = {
        { "outside press", [] (olvo::GlassOverlay& g) { g.mouseDown (pressAt (g, { 5.0f, 5.0f })); } },
        { "Escape", [] (olvo::GlassOverlay& g) { g.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "close key", [] (olvo::GlassOverlay& g) { g.getCloseButton().triggerClick(); } },
    };

    for (auto& way : ways)
    {
        openAbout();
        way.ask (*window.getGlass());
        EXPECT_NE (window.getGlass(), nullptr) << way.name; // never inside its own handler
        EXPECT_TRUE (pumpUntil ([&] { return window.getGlass() == nullptr; })) << way.name;
    }

    // A request still in flight when its overlay is closed by other means and another opens
    // must leave the new one alone.
    openAbout();
    window.getGlass()->mouseDown (pressAt (*window.getGlass(), { 5.0f, 5.0f }));
    window.keyPressed (juce::KeyPress (juce::KeyPress::F1Key)); // closes it at once
    auto& second = openAbout();
    pump (50);
    EXPECT_EQ (window.getAboutCard(), &second);
}

TEST_F (GlassHosting, TheCheckKeyAsksTheCheckerAndTheAnswerGoesToTheCard)
{
    auto& window = open();
    auto& card = openAbout();

    seam.feed.setAnswer (tarvo::test::signedFeed ("1.1.0"));
    click (card.getCheckKey());
    ASSERT_TRUE (pumpUntil ([&] { return ! card.isChecking(); }));
    EXPECT_EQ (seam.feed.callCount(), 1);
    EXPECT_EQ (updatesRow (card), "Version 1.1.0 available");
    EXPECT_TRUE (card.getRows()[1].highlight);
    EXPECT_FALSE (window.getOverlay().isShowingSomething()); // no notice besides the card
    EXPECT_EQ (window.getTopBar().getBadge(), "UPDATE 1.1.0");

    // The same check from the main menu, with no card waiting, shows the update notice.
    window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    window.getOverlay().onCheckForUpdates();
    ASSERT_TRUE (pumpUntil ([&] { return notice() != nullptr; }));
    EXPECT_EQ (seam.feed.callCount(), 2);
    EXPECT_EQ (notice()->title, "Update available");
}

TEST_F (GlassHosting, AnAnswerAfterTheCardClosedBecomesANotice)
{
    auto& window = open();
    auto& card = openAbout();

    seam.feed.setAnswer ({}); // nothing usable: could not check
    seam.feed.hold();
    click (card.getCheckKey());
    ASSERT_TRUE (pumpUntil ([&] { return seam.feed.callCount() == 1; }));
    EXPECT_EQ (updatesRow (card), "Checking...");

    window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    seam.feed.release();
    ASSERT_TRUE (pumpUntil ([&] { return notice() != nullptr; }));
    EXPECT_EQ (notice()->title, "Updates");

    // A failed check answered while the card waits stays on the card. (The row's text depends
    // on what the process-wide checker found before, so only the routing is checked here.)
    window.getOverlay().dismiss();
    auto& again = openAbout();
    click (again.getCheckKey());
    ASSERT_TRUE (pumpUntil ([&] { return ! again.isChecking(); }));
    EXPECT_EQ (seam.feed.callCount(), 2);
    EXPECT_EQ (notice(), nullptr);
}

TEST_F (GlassHosting, ManualAndWebKeysGoThroughThePlatformLauncher)
{
    auto& window = open();
    tarvo::test::FakeOpener opener;
    auto& card = openAbout();

    click (card.getManualKey());
    EXPECT_EQ (opener.opened (1), juce::StringArray (tarvo::ui::Overlay::manualAddress()));
    click (card.getWebKey());
    EXPECT_EQ (opener.opened (2), juce::StringArray (tarvo::ui::Overlay::manualAddress(), "https://olvodsp.com"));
    EXPECT_EQ (window.getAboutCard(), &card); // the card stays open

    // A manual that could not be opened is reported; the notice takes the card's place.
    window.openManual = [] { return false; };
    click (card.getManualKey());
    ASSERT_TRUE (pumpUntil ([&] { return notice() != nullptr; }));
    EXPECT_EQ (notice()->title, "User manual");
    EXPECT_EQ (window.getGlass(), nullptr);
}

//==============================================================================
TEST_F (GlassHosting, OnARealWindowEveryWayOutHandsTheFocusBackToTheEditor)
{
    if (std::getenv ("DISPLAY") == nullptr)
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    auto& window = open();
    window.setVisible (true);
    window.addToDesktop (juce::ComponentPeer::windowAppearsOnTaskbar);
    window.toFront (true);
    auto* peer = window.getPeer();
    ASSERT_NE (peer, nullptr);
    ASSERT_TRUE (pumpUntil ([&] { return peer->isFocused(); }, waitLimitMs)) << "the window never got the focus";

    enum class Way { closeKey, outside, escape };

    const auto press = [peer] (juce::Point<float> at)
    {
        const auto time = juce::Time::currentTimeMillis();
        const auto mouse = juce::MouseInputSource::InputSourceType::mouse;
        peer->handleMouseEvent (mouse, at, {}, 0.0f, 0.0f, time);
        peer->handleMouseEvent (mouse, at, juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, time + 1);
        peer->handleMouseEvent (mouse, at, {}, 0.0f, 0.0f, time + 2);
    };

    for (float s : { 0.75f, 2.0f })
    {
        window.setScale (s);

        for (auto way : { Way::closeKey, Way::outside, Way::escape })
        {
            SCOPED_TRACE (juce::String (s) + " way " + juce::String ((int) way));
            window.showAbout (true);
            auto* glass = window.getGlass();
            ASSERT_NE (glass, nullptr);
            ASSERT_TRUE (pumpUntil ([&] { return glass->hasKeyboardFocus (true); }, waitLimitMs));

            // The glass covers all that the editor shows. A window manager may give the window
            // more room than the editor asks for (under Wine the test's window fills the
            // screen), which the editor leaves empty.
            const auto covered = glass->getScreenBounds();
            const auto screen = window.getContent().getScreenBounds();
            EXPECT_EQ (screen.getWidth(), juce::roundToInt (1040.0f * s));
            EXPECT_NEAR (covered.getX(), screen.getX(), 1);
            EXPECT_NEAR (covered.getY(), screen.getY(), 1);
            EXPECT_NEAR (covered.getRight(), screen.getRight(), 1);
            EXPECT_NEAR (covered.getBottom(), screen.getBottom(), 1);

            if (way == Way::closeKey)
            {
                auto& key = glass->getCloseButton();
                press (window.getLocalPoint (&key, key.getLocalBounds().getCentre().toFloat()));
            }
            else if (way == Way::outside)
            {
                press ({ 4.0f, 4.0f }); // the dimmed corner
            }
            else
            {
                peer->handleKeyPress (juce::KeyPress (juce::KeyPress::escapeKey));
            }

            ASSERT_TRUE (pumpUntil ([&] { return window.getGlass() == nullptr; }, waitLimitMs));
            EXPECT_TRUE (pumpUntil ([&] { return window.hasKeyboardFocus (false); }, waitLimitMs));
        }
    }

    // A press inside the card closes nothing.
    window.showAbout (true);
    auto* card = window.getAboutCard();
    press (window.getLocalPoint (card, juce::Point<float> (600.0f, 60.0f)));
    pump (50);
    EXPECT_EQ (window.getAboutCard(), card);
}

TEST_F (GlassHosting, PresetLabelTogglesTheBrowserOnGlass)
{
    auto& window = open();
    auto& library = processor.presets;
    library.loadByIndex (2, processor.parameters, processor.undoManager, processor.mixLock);

    auto& browser = openBrowser();
    auto* glass = window.getGlass();
    ASSERT_NE (glass, nullptr);
    EXPECT_EQ (glass->getContent(), &browser);
    EXPECT_EQ (browser.getWidth(), 1526);
    EXPECT_EQ (browser.getHeight(), 528);
    EXPECT_EQ (glass->getBounds(), juce::Rectangle<int> (0, 0, 1654, 573)); // zoomed by 332 / 528
    EXPECT_EQ (browser.getAllItems().size(), (size_t) library.items.size());
    EXPECT_EQ (browser.selectedKey(), "F:" + library.items[2].name); // the current preset
    EXPECT_FALSE (browser.getFilters().contains ("Quick Start"));
    EXPECT_EQ (browser.getFilters()[3], "Mix Bus"); // the categories follow the three fixed filters

    const auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    keepPicture (picture, "editor-preset-browser.png");

    window.getTopBar().onPresetClick(); // the label again closes it
    EXPECT_EQ (window.getGlass(), nullptr);
    EXPECT_EQ (window.getPresetBrowser(), nullptr);

    // The browser and the card replace each other.
    openBrowser();
    openAbout();
    EXPECT_EQ (window.getPresetBrowser(), nullptr);
    window.showPresetBrowser (false); // leaves the card alone
    EXPECT_NE (window.getAboutCard(), nullptr);
    openBrowser();
    EXPECT_EQ (window.getAboutCard(), nullptr);

    // Escape and F1 of the window close it at once; Escape inside it on a later turn.
    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_EQ (window.getGlass(), nullptr);

    openBrowser();
    EXPECT_TRUE (window.keyPressed (juce::KeyPress (juce::KeyPress::F1Key)));
    EXPECT_EQ (window.getPresetBrowser(), nullptr);
    EXPECT_TRUE (window.getOverlay().helpVisible);

    auto& again = openBrowser();
    EXPECT_FALSE (window.getOverlay().helpVisible);
    EXPECT_TRUE (again.keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
    EXPECT_NE (window.getPresetBrowser(), nullptr);
    EXPECT_TRUE (pumpUntil ([&] { return window.getPresetBrowser() == nullptr; }));
    EXPECT_EQ (window.getGlass(), nullptr);
}

TEST_F (GlassHosting, EachRowLoadsItsOwnPresetAndMarksItRecent)
{
    auto& window = open();
    auto& library = processor.presets;
    saveUserPreset ("Punch", "Drum Bus", -10.0f, { " snappy ", "kick" });
    saveUserPreset ("Punch", "Guitars", -20.0f);
    library.loadByIndex (0, processor.parameters, processor.undoManager, processor.mixLock);

    // The rows: one per entry, user presets flagged, tags trimmed.
    {
        const auto& rows = openBrowser().getAllItems();
        ASSERT_EQ (rows.size(), (size_t) library.items.size());
        const auto& punch = rows[rows.size() - 2];
        EXPECT_TRUE (punch.user);
        EXPECT_EQ (punch.index, library.items.size() - 2);
        EXPECT_EQ (punch.tags, juce::StringArray ({ "snappy", "kick" }));
        EXPECT_EQ (punch.character, "CLEAN");
        EXPECT_EQ (punch.summary, TarvoEditor::presetSummary (library.items.getReference (punch.index)));
        EXPECT_FALSE (rows.front().user);
        window.showPresetBrowser (false);
    }

    for (auto [category, threshold] : { std::pair { "Drum Bus", -10.0f }, std::pair { "Guitars", -20.0f } })
    {
        pressUserRow (openBrowser(), category, false);

        const auto key = "U:" + juce::String (category) + "/Punch";
        EXPECT_EQ (library.items[library.currentIndex()].key(), key);
        EXPECT_EQ (library.current.key, key);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("threshold")->load(), threshold);
        EXPECT_EQ (library.getRecents()[0], key);
        EXPECT_EQ (window.getTopBar().getPresetName(), "Punch");

        // Unless kept open, the browser goes after the load, on a later turn.
        EXPECT_TRUE (pumpUntil ([&] { return window.getPresetBrowser() == nullptr; })) << category;
    }

    // Reopened, it selects the current preset by its browser key.
    EXPECT_EQ (openBrowser().selectedKey(), "U:Punch");
}

TEST_F (GlassHosting, FavouritesTravelBetweenLibraryAndBrowserKeys)
{
    auto& window = open();
    auto& library = processor.presets;
    saveUserPreset ("Punch", "Drum Bus", -10.0f);
    saveUserPreset ("Punch", "Guitars", -20.0f);

    const auto factoryKey = library.items[0].key();
    library.setFavourite (factoryKey, true);
    library.setFavourite ("U:Drum Bus/Punch", true);

    auto& browser = openBrowser();
    EXPECT_EQ (browser.getFavourites(), juce::StringArray ("F:" + library.items[0].name, "U:Punch"));

    // Unstarring the row takes the Drum Bus preset out of the stored list, and nothing else.
    pressUserRow (browser, "Drum Bus", true);
    EXPECT_FALSE (library.isFavourite ("U:Drum Bus/Punch"));
    EXPECT_TRUE (library.isFavourite (factoryKey));

    // One browser key names both presets called Punch: a star stars both.
    pressUserRow (browser, "Guitars", true);
    EXPECT_TRUE (library.isFavourite ("U:Drum Bus/Punch"));
    EXPECT_TRUE (library.isFavourite ("U:Guitars/Punch"));
    EXPECT_NE (window.getPresetBrowser(), nullptr); // a star loads nothing and keeps it open
}

// A library of 5,000 user presets, every one a favourite, and a recent list as long (a hand edit).
// Opening the browser reads each stored list once, and a star stores the favourites of the whole
// library in one change of the settings file: a read of the list for each preset, and a write and
// flush to the disk for each, took many minutes.
TEST_F (GlassHosting, AWholeLibraryOfFavouritesIsReadAndStoredInOneGo)
{
    open();
    auto& library = processor.presets;
    ASSERT_EQ (tarvo::test::writeUserPresets (folders.presetFolder(), 5000).size(), 5000);
    library.rescan();
    juce::StringArray keys;
    for (const auto& entry : library.items)
        keys.add (entry.key());
    olvo::settings::settingsFile()->setValue ("favourites", keys.joinIntoString ("\n"));
    olvo::settings::settingsFile()->setValue ("recent", keys.joinIntoString ("\n"));

    // How long the opening and a star take is the preset benchmark's target; this is what they do.
    auto& browser = openBrowser();
    ASSERT_EQ ((int) browser.getAllItems().size(), keys.size());
    EXPECT_EQ (browser.getFavourites().size(), keys.size());
    EXPECT_EQ (browser.countFor ("Recent"), keys.size());

    // The first row is the first factory preset: unstarred, it leaves the list; starred again,
    // it goes to the end, and every other key keeps its place.
    const auto star = browser.starBounds (0).getCentre();
    browser.mouseDown (pressAt (browser, star));
    auto expected = keys;
    expected.remove (0);
    EXPECT_EQ (library.getFavourites(), expected);

    browser.mouseDown (pressAt (browser, star));
    expected.add (keys[0]);
    EXPECT_EQ (library.getFavourites(), expected);
}

TEST (PresetDescriptions, CharacterAndSummaryFromStoredValues)
{
    const struct
    {
        std::map<juce::String, double> values;
        const char* character;
        const char* summary;
    } cases[] = {
        { {}, "CLEAN", "SOFT \xc2\xb7 0.1 ms \xc2\xb7 0.1 s \xc2\xb7 0 dB" },
        { { { "threshold", -20.5 } }, "CLEAN", "SOFT \xc2\xb7 0.1 ms \xc2\xb7 0.1 s \xc2\xb7 -20.5 dB" },
        { { { "ratio", 1 }, { "attack", 5 }, { "release", 5 }, { "threshold", -14 }, { "character", 7 } },
          "HEAT", "2:1 \xc2\xb7 30 ms \xc2\xb7 AUTO \xc2\xb7 -14 dB" },
        { { { "ratio", 9 }, { "attack", -3 }, { "release", 2.6 }, { "threshold", -12.3456789 }, { "character", 1.6 } },
          "IRON", "BRICK \xc2\xb7 0.1 ms \xc2\xb7 0.9 s \xc2\xb7 -12.3457 dB" },
        { { { "character", 1.4 }, { "threshold", std::nan ("") } }, "GLOSS", "SOFT \xc2\xb7 0.1 ms \xc2\xb7 0.1 s \xc2\xb7 0 dB" },
    };

    for (auto& c : cases)
    {
        PresetLibrary::Entry entry;

        for (auto& [id, value] : c.values)
            entry.values.set (id, value);

        EXPECT_EQ (TarvoEditor::characterName (entry), c.character) << c.summary;
        EXPECT_EQ (TarvoEditor::presetSummary (entry), juce::String::fromUTF8 (c.summary));
    }
}

TEST_F (GlassHosting, ShowInFolderAndDeleteActOnTheRowsOwnFile)
{
    tarvo::test::FakeOpener opener;
    open();
    auto& library = processor.presets;
    saveUserPreset ("Punch", "Drum Bus", -10.0f);
    saveUserPreset ("Punch", "Guitars", -20.0f);
    const auto drums = library.items[library.items.size() - 2].file;
    const auto guitars = library.items[library.items.size() - 1].file;
    ASSERT_NE (drums.getParentDirectory(), guitars.getParentDirectory());

    auto& browser = openBrowser();
    browser.askQuestion = [] (const olvo::PresetBrowser::Question& q, olvo::PresetBrowser::Answer answer) { answer (1, q.name); };
    const auto rows = browser.getAllItems();

    // The Guitars row's folder goes to the system's opener as one argument.
    ASSERT_TRUE (choose (browser, rows.back(), "Show in folder"));
    EXPECT_EQ (opener.opened (1), juce::StringArray (guitars.getParentDirectory().getFullPathName()));

    // Deleting the Drum Bus row moves its file alone to the recycle bin.
    ASSERT_TRUE (choose (browser, rows[rows.size() - 2], "Delete..."));
    pump (20);
    EXPECT_FALSE (drums.exists());
    EXPECT_TRUE (guitars.exists());
    EXPECT_EQ (library.items[library.items.size() - 1].category, "Guitars");
}

TEST_F (GlassHosting, EachCharacterGetsItsOwnChipColours)
{
    open();
    const struct
    {
        const char* preset;
        int character;
        const char* chip;
        juce::Colour fill, text;
    } looks[] = {
        { "Clean one", 0, "CLEAN", palette::cleanChipFill(), palette::windowBackground() },
        { "Gloss one", 1, "GLOSS", palette::glossChipFill(), palette::glossChipText() },
        { "Iron one", 2, "IRON", palette::ironChipFill(), palette::ironChipText() },
        { "Heat one", 3, "HEAT", palette::heatChipFill(), palette::heatChipText() },
    };

    for (auto& look : looks)
        saveUserPreset (look.preset, "Guitars", -10.0f, {}, look.character);

    auto& browser = openBrowser();
    browser.setFilter ("User");
    const auto picture = browser.createComponentSnapshot (browser.getLocalBounds(), true, 1.0f);
    const auto rows = browser.visibleItems();

    const auto closeTo = [] (juce::Colour a, juce::Colour b, int tolerance)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance && std::abs (a.getGreen() - b.getGreen()) <= tolerance
               && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    };

    for (auto& look : looks)
    {
        const auto row = std::find_if (rows.begin(), rows.end(), [&] (auto& r) { return r.name == look.preset; });
        ASSERT_NE (row, rows.end()) << look.preset;
        EXPECT_EQ (row->character, look.chip);

        // The chip's left end is its fill; somewhere in its text the text colour shows.
        const auto x = (int) std::ceil (browser.columns().characterX);
        const auto y = (int) browser.rowBounds ((int) (row - rows.begin()) - browser.getFirstRow()).getY() + 9;
        EXPECT_TRUE (closeTo (picture.getPixelAt (x + 2, y + 10), look.fill, 2)) << look.chip;

        bool textShows = false;
        for (int px = x + 5; px < x + 40; ++px)
            for (int py = y + 3; py < y + 17; ++py)
                textShows = textShows || closeTo (picture.getPixelAt (px, py), look.text, 40);
        EXPECT_TRUE (textShows) << look.chip;
    }
}

TEST_F (GlassHosting, SaveAsClosesTheBrowserThenOpensTheSaveAsPopUp)
{
    auto& window = open();
    auto& browser = openBrowser();

    browser.button (olvo::PresetBrowser::ButtonId::saveAs).onClick();
    EXPECT_EQ (window.getPresetBrowser(), &browser); // never inside the browser's own handler
    EXPECT_FALSE (window.getOverlay().isShowingSomething());

    ASSERT_TRUE (pumpUntil ([&] { return window.getGlass() == nullptr; }));
    EXPECT_EQ (window.getPresetBrowser(), nullptr);
    EXPECT_NE (dynamic_cast<tarvo::ui::SaveAsPopup*> (window.getOverlay().popup.get()), nullptr);
}

TEST_F (GlassHosting, KeepOpenDecidesWhetherALoadClosesTheBrowser)
{
    auto& window = open();
    saveUserPreset ("Punch", "Drum Bus", -10.0f);
    auto& settings = *olvo::settings::settingsFile();

    const struct
    {
        const char* setting; // empty: not stored
        bool staysOpen;
    } cases[] = { { "", false }, { "0", false }, { "1", true } };

    for (auto& c : cases)
    {
        if (juce::String (c.setting).isEmpty())
            settings.removeValue ("presetsKeepOpen");
        else
            settings.setValue ("presetsKeepOpen", juce::String (c.setting) == "1");

        processor.presets.loadByIndex (0, processor.parameters, processor.undoManager, processor.mixLock);
        auto& browser = openBrowser();
        EXPECT_EQ (browser.button (olvo::PresetBrowser::ButtonId::keepOpen).on, c.staysOpen) << c.setting;
        pressUserRow (browser, "Drum Bus", false);
        EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("threshold")->load(), -10.0f) << c.setting;
        pump (50);
        EXPECT_EQ (window.getPresetBrowser() != nullptr, c.staysOpen) << c.setting;
        window.showPresetBrowser (false);
    }

    // The KEEP OPEN key switches the setting.
    auto& key = openBrowser().button (olvo::PresetBrowser::ButtonId::keepOpen);
    key.onClick();
    EXPECT_FALSE (settings.getBoolValue ("presetsKeepOpen", true));
    key.onClick();
    EXPECT_TRUE (settings.getBoolValue ("presetsKeepOpen", false));
}

TEST_F (GlassHosting, TheOpenBrowserFollowsLibraryChanges)
{
    auto& window = open();
    saveUserPreset ("Punch", "Drum Bus", -10.0f);
    saveUserPreset ("Snap", "Guitars", -20.0f);
    olvo::settings::settingsFile()->setValue ("presetsKeepOpen", true);
    processor.presets.loadByIndex (0, processor.parameters, processor.undoManager, processor.mixLock);

    auto& browser = openBrowser();
    pressUserRow (browser, "Drum Bus", false);
    EXPECT_EQ (window.getTopBar().getPresetName(), "Punch");
    pump (50);

    // Undoing the load changes the current preset behind the browser: it is drawn again.
    auto* recorder = new tarvo::test::RepaintRecorder();
    browser.setCachedComponentImage (recorder);
    recorder->areas.clear();
    pump (50);
    EXPECT_TRUE (recorder->areas.empty());
    EXPECT_TRUE (window.keyPressed (juce::KeyPress ('z', juce::ModifierKeys::commandModifier, 0)));
    EXPECT_TRUE (pumpUntil ([&] { return ! recorder->areas.empty(); }));
    EXPECT_EQ (window.getTopBar().getPresetName(), processor.presets.items[0].name);
    browser.setCachedComponentImage (nullptr);

    // A rename and a delete made in the browser show in its rows at once.
    browser.askQuestion = [] (const olvo::PresetBrowser::Question&, olvo::PresetBrowser::Answer answer) { answer (1, "Snappier"); };
    const auto userRow = [&] (const juce::String& name)
    {
        const auto& rows = browser.getAllItems();
        return std::find_if (rows.begin(), rows.end(), [&] (auto& r) { return r.user && r.name == name; });
    };

    ASSERT_TRUE (choose (browser, *userRow ("Snap"), "Rename..."));
    EXPECT_EQ (userRow ("Snap"), browser.getAllItems().end());
    EXPECT_NE (userRow ("Snappier"), browser.getAllItems().end());

    ASSERT_TRUE (choose (browser, *userRow ("Punch"), "Delete..."));
    EXPECT_EQ (userRow ("Punch"), browser.getAllItems().end());
    EXPECT_EQ (browser.countFor ("User"), 1);
    EXPECT_EQ (browser.getAllItems().size(), (size_t) processor.presets.items.size());
}

TEST_F (GlassHosting, ARowWhosePresetLeftTheLibraryDoesNothing)
{
    tarvo::test::FakeOpener opener;
    open();
    auto& library = processor.presets;
    saveUserPreset ("Punch", "Drum Bus", -10.0f);
    saveUserPreset ("Snap", "Guitars", -20.0f);
    library.loadByIndex (0, processor.parameters, processor.undoManager, processor.mixLock);

    auto& browser = openBrowser();
    browser.askQuestion = [] (const olvo::PresetBrowser::Question& q, olvo::PresetBrowser::Answer answer) { answer (1, q.name + " 2"); };
    const auto stale = browser.getAllItems().back();
    const auto file = library.items[stale.index].file;

    // The last preset's file goes while the browser is open: its row's index is past the end.
    ASSERT_TRUE (file.deleteFile());
    library.rescan();
    ASSERT_EQ (library.items.size(), stale.index);
    const auto current = library.current.key;
    const auto recents = library.getRecents();

    pressUserRow (browser, "Guitars", false);
    EXPECT_EQ (library.current.key, current);
    EXPECT_EQ (library.getRecents(), recents);
    EXPECT_FLOAT_EQ (processor.parameters.getRawParameterValue ("threshold")->load(),
                     (float) library.items[0].values.getWithDefault ("threshold", 0.0));

    for (auto entry : { "Show in folder", "Rename...", "Delete..." })
        EXPECT_TRUE (choose (browser, stale, entry)) << entry;
    pump (200);
    EXPECT_FALSE (opener.record().exists());
    EXPECT_EQ (library.items.getLast().name, "Punch");
    EXPECT_TRUE (library.items.getLast().file.existsAsFile());
}

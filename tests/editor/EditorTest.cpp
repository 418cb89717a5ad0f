#include "editor/Editor.h"

#include "MenuTestSupport.h"

#include "core/SettingsTestSupport.h"
#include "support/ProcessorHarness.h"

#include "support/RepaintRecorder.h"

#include <gtest/gtest.h>

using tarvo::test::HostNotifications;
using tarvo::test::ScopedTestFolders;

namespace
{
/** A processor and its window with private settings and preset folders. */
struct EditorFixture : public ::testing::Test
{
    void TearDown() override
    {
        editor.reset();
        processor.removeListener (&host);
    }

    TarvoEditor& open()
    {
        processor.addListener (&host);
        editor = std::make_unique<TarvoEditor> (processor);
        return *editor;
    }

    float raw (const char* id) { return processor.parameters.getRawParameterValue (id)->load(); }

    void setRaw (const char* id, float plain) { tarvo::test::setPlain (processor, id, plain); }

    static void pump (int ms) { juce::MessageManager::getInstance()->runDispatchLoopUntil (ms); }

    juce::MouseEvent pressOn (juce::Component& c, juce::Point<float> at, juce::ModifierKeys mods)
    {
        return { juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                 &c, &c, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1, false };
    }

    ScopedTestFolders folders;
    TarvoProcessor processor;
    HostNotifications host;
    std::unique_ptr<TarvoEditor> editor;
};

using tarvo::test::RepaintRecorder;

/** The tooltip windows anywhere in a component tree. */
int tooltipWindowsIn (juce::Component& root)
{
    auto count = dynamic_cast<juce::TooltipWindow*> (&root) != nullptr ? 1 : 0;

    for (auto* child : root.getChildren())
        count += tooltipWindowsIn (*child);

    return count;
}

const auto leftButton = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
const auto rightButton = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
} // namespace

TEST_F (EditorFixture, ScaleSettingSetsTheWindowSize)
{
    const struct
    {
        const char* setting; // nullptr: no setting stored
        int width, height;
    } cases[] = {
        { nullptr, 1040, 360 }, { "125", 1300, 450 }, { "50", 780, 270 },
        { "300", 2080, 720 },  { "text", 780, 270 }, { "150", 1560, 540 },
    };

    for (auto& c : cases)
    {
        if (c.setting != nullptr)
            olvo::settings::settingsFile()->setValue ("scale", c.setting);
        else
            olvo::settings::settingsFile()->removeValue ("scale");

        TarvoEditor window (processor);
        EXPECT_EQ (window.getWidth(), c.width) << (c.setting ? c.setting : "none");
        EXPECT_EQ (window.getHeight(), c.height) << (c.setting ? c.setting : "none");
        EXPECT_FALSE (window.isResizable());
        // Children keep their logical bounds: only the content's transform changes.
        EXPECT_EQ (window.getPanel().getBounds(), juce::Rectangle<int> (0, 40, 1040, 320));
    }
}

TEST_F (EditorFixture, LogoClickTogglesBypassInOneGesture)
{
    auto& window = open();
    auto& bar = window.getTopBar();
    const struct
    {
        float x;
        juce::ModifierKeys mods;
        bool toggles;
    } cases[] = { { 100.0f, leftButton, true }, { 112.0f, leftButton, false }, { 100.0f, rightButton, false } };

    for (auto& c : cases)
    {
        const auto before = raw ("bypass");
        const auto gesturesBefore = host.gestures;
        bar.mouseDown (pressOn (bar, { c.x, 20.0f }, c.mods)); // the component's own handler first,
        window.mouseDown (pressOn (bar, { c.x, 20.0f }, c.mods)); // then its listener, the editor
        EXPECT_EQ (raw ("bypass") != before, c.toggles) << c.x;
        EXPECT_EQ (host.gestures - gesturesBefore, c.toggles ? 1 : 0) << c.x;
    }

    EXPECT_FALSE (processor.undoManager.canUndo()); // the logo's bypass is no undo step
}

TEST_F (EditorFixture, KeysUndoRedoHelpAndEscape)
{
    auto& window = open();
    processor.undoManager.clearUndoHistory();
    auto& overlay = window.getOverlay();

    // One undoable change to walk back and forth.
    setRaw ("threshold", -30.0f);
    window.getPanel().applyTypedValue ("threshold", "-10");
    ASSERT_TRUE (processor.undoManager.canUndo());

    using K = juce::KeyPress;
    const auto ctrl = juce::ModifierKeys::commandModifier;
    const auto shift = juce::ModifierKeys::shiftModifier;

    EXPECT_FALSE (window.keyPressed (K ('z', 0, 0)));          // Z alone: nothing
    EXPECT_FLOAT_EQ (raw ("threshold"), -10.0f);
    EXPECT_TRUE (window.keyPressed (K ('z', ctrl, 0)));        // Ctrl+Z undoes
    EXPECT_FLOAT_EQ (raw ("threshold"), -30.0f);
    EXPECT_TRUE (window.keyPressed (K ('Z', ctrl | shift, 0))); // Ctrl+Shift+Z redoes
    EXPECT_FLOAT_EQ (raw ("threshold"), -10.0f);
    EXPECT_TRUE (window.keyPressed (K ('z', ctrl, 0)));
    EXPECT_TRUE (window.keyPressed (K ('y', ctrl, 0)));        // Ctrl+Y redoes
    EXPECT_FLOAT_EQ (raw ("threshold"), -10.0f);

    // Escape with nothing showing is left to the host; F1 shows help whatever is held.
    EXPECT_FALSE (window.keyPressed (K (K::escapeKey)));
    EXPECT_TRUE (window.keyPressed (K (K::F1Key, shift, 0)));
    EXPECT_TRUE (overlay.isShowingSomething());
    EXPECT_FALSE (window.keyPressed (K (K::escapeKey, shift, 0))); // Shift+Escape is not Escape
    EXPECT_TRUE (overlay.isShowingSomething());
    EXPECT_TRUE (window.keyPressed (K (K::escapeKey)));
    EXPECT_FALSE (overlay.isShowingSomething());
}

TEST_F (EditorFixture, TopBarShowsPresetTagAndModifiedMark)
{
    auto& window = open();
    auto& bar = window.getTopBar();
    EXPECT_EQ (bar.getPresetName(), processor.presets.current.name);
    EXPECT_EQ (bar.getPresetTag(), "FACTORY");

    setRaw ("threshold", -31.0f);
    window.getPanel().applyTypedValue ("threshold", "-12");
    window.refreshTopBar();
    EXPECT_EQ (bar.getPresetName(), processor.presets.current.name + " *");

    processor.presets.loadInit (processor.parameters, processor.undoManager, processor.mixLock);
    window.refreshTopBar();
    EXPECT_EQ (bar.getPresetName(), "Init");
    EXPECT_EQ (bar.getPresetTag(), "FACTORY");

    processor.presets.setCurrent ({ "U:User/Mine", "Mine", "User", false });
    window.refreshTopBar();
    EXPECT_EQ (bar.getPresetTag(), "USER");
}

TEST_F (EditorFixture, ChipsFollowBypassAndDeltaAndRepaintOnlyOnChange)
{
    auto& window = open();
    auto& chips = window.getChips();
    const auto chipAreaLit = [&chips]
    {
        // The chips area is transparent where there is no chip.
        auto image = chips.createComponentSnapshot (chips.getLocalBounds(), false, 1.0f);
        int lit = 0;

        for (int x = 0; x < image.getWidth(); ++x)
            lit += image.getPixelAt (x, 17).getAlpha() > 0 ? 1 : 0;

        return lit;
    };

    const struct
    {
        float bypass, delta;
        bool expectBypassChip, expectDeltaChip;
    } cases[] = { { 0, 0, false, false }, { 1, 0, true, false }, { 0, 1, false, true }, { 1, 1, true, true } };

    int widthBypass = 0, widthDelta = 0;

    for (auto& c : cases)
    {
        setRaw ("bypass", c.bypass);
        setRaw ("delta_listen", c.delta);
        const auto lit = chipAreaLit();

        if (! c.expectBypassChip && ! c.expectDeltaChip)
            EXPECT_EQ (lit, 0);
        else if (c.expectBypassChip && ! c.expectDeltaChip)
            widthBypass = lit;
        else if (c.expectDeltaChip && ! c.expectBypassChip)
            widthDelta = lit;
        else
            EXPECT_GT (lit, widthBypass + widthDelta - 4); // both, side by side, 6 px apart
    }

    EXPECT_GT (widthBypass, 30);
    EXPECT_GT (widthDelta, 30);

    // With both on, "BYPASSED" sits at the right edge.
    auto image = chips.createComponentSnapshot (chips.getLocalBounds(), false, 1.0f);
    EXPECT_GT (image.getPixelAt (chips.getWidth() - 3, 17).getAlpha(), 0);

    // Idle refreshes repaint nothing; a change repaints the chips alone, at the next refresh.
    auto* recorder = new RepaintRecorder();
    window.getContent().setCachedComponentImage (recorder);
    window.getPanel().refresh();
    window.refreshTopBar();
    recorder->areas.clear();

    window.getPanel().refresh();
    window.refreshTopBar();
    EXPECT_TRUE (recorder->areas.empty());

    setRaw ("bypass", 0.0f);
    window.refreshTopBar();
    ASSERT_EQ (recorder->areas.size(), 1u);
    EXPECT_EQ (recorder->areas[0], chips.getBounds());
    window.getContent().setCachedComponentImage (nullptr);
}

TEST_F (EditorFixture, TooltipSettingAddsAndRemovesTheTooltipWindow)
{
    auto& window = open();
    EXPECT_NE (window.getTooltipWindow(), nullptr);

    olvo::settings::settingsFile()->setValue ("tooltips", false);
    window.applySettings();
    EXPECT_EQ (window.getTooltipWindow(), nullptr);

    olvo::settings::settingsFile()->setValue ("tooltips", true);
    olvo::settings::settingsFile()->setValue ("highContrast", true);
    window.applySettings();
    EXPECT_NE (window.getTooltipWindow(), nullptr);
    EXPECT_TRUE (window.getPanel().highContrast);
}

TEST_F (EditorFixture, TheMenusTooltipsRowTakesTheTooltipWindowAwayAndBackAtOnce)
{
    auto& window = open();
    auto& overlay = window.getOverlay();
    auto& topBar = window.getTopBar();
    ASSERT_NE (window.getTooltipWindow(), nullptr);
    const auto menuTip = topBar.key (olvo::TopBar::KeyId::menu).getTooltip();
    window.getTooltipWindow()->displayTip (topBar.getScreenPosition() + juce::Point<int> (1000, 20), menuTip);
    EXPECT_TRUE (window.getTooltipWindow()->isVisible());

    const auto toggleTooltips = [&]
    {
        topBar.onMenu(); // the menu key
        tarvo::test::clickRow (overlay, "Tooltips");
    };

    // Off: the window and the tip it showed go with the click, and nothing opened later (the
    // browser, the about card) brings one back.
    toggleTooltips();
    EXPECT_EQ (window.getTooltipWindow(), nullptr);
    EXPECT_EQ (tooltipWindowsIn (window), 0);
    window.showPresetBrowser (true);
    window.showAbout (true);
    EXPECT_EQ (tooltipWindowsIn (window), 0);

    // On: one tooltip window at once, on the editor above the content, so that it serves the top
    // bar and whatever glass panel opens later.
    toggleTooltips();
    auto* tips = window.getTooltipWindow();
    ASSERT_NE (tips, nullptr);
    EXPECT_EQ (tooltipWindowsIn (window), 1);
    EXPECT_EQ (tips->getParentComponent(), &window);
    EXPECT_GT (window.getIndexOfChildComponent (tips), window.getIndexOfChildComponent (&window.getContent()));

    window.showPresetBrowser (true);
    EXPECT_TRUE (window.isParentOf (window.getPresetBrowser()));
    tips->displayTip (window.getGlass()->getScreenBounds().getCentre(), menuTip);
    EXPECT_TRUE (tips->isVisible());
    window.showAbout (true);
    EXPECT_TRUE (window.isParentOf (window.getAboutCard()));
    EXPECT_EQ (window.getTooltipWindow(), tips);
}

TEST_F (EditorFixture, RendersEveryLayerAtEveryScale)
{
    setRaw ("bypass", 1.0f);
    auto& window = open();

    for (float s : { 0.75f, 1.0f, 2.0f })
    {
        window.setScale (s);
        const auto image = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
        ASSERT_EQ (image.getWidth(), (int) std::nearbyint (1040.0f * s));
        const auto at = [&] (float x, float y) { return image.getPixelAt ((int) (x * s), (int) (y * s)); };

        // The top bar's gradient, not the window background, at its top left.
        EXPECT_NE (at (60.0f, 2.0f), juce::Colour (TarvoEditor::backgroundColour)) << s;
        // The panel picture under the bar.
        EXPECT_GT (at (300.0f, 300.0f).getBrightness(), 0.02f) << s;
        // The "BYPASSED" chip's amber tint near the chips' right edge.
        const auto chip = at (656.0f + 214.0f - 4.0f, 20.0f);
        EXPECT_GT (chip.getRed(), chip.getBlue()) << s;
    }

    // The README's picture (docs/editor.png): the window as it looks at work, bypass off and the
    // meter lit by a signal loud enough to compress, fed through the processor as a host would.
    window.setScale (1.0f);

    // Once the skin is decoded, so that no knob is left out as in a window's first paints.
    for (const auto skin = tarvo::ui::SharedAssets::get(); skin->isWarmingUp();)
        juce::Thread::sleep (5);

    window.getPanel().refresh();
    const auto idle = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    setRaw ("bypass", 0.0f);
    processor.prepareToPlay (48000.0, 512);
    using tarvo::test::noise;
    tarvo::test::runBlocks (processor, tarvo::test::stereoOf (noise (48000, 0.9f, 1), noise (48000, 0.9f, 2)), 512);
    EXPECT_GT (processor.gainReductionDb.load(), 3.0f);
    window.getPanel().refresh();
    window.refreshTopBar();

    const auto picture = window.createComponentSnapshot (window.getLocalBounds(), true, 1.0f);
    const auto brightness = [] (const juce::Image& image, juce::Rectangle<int> area)
    {
        auto sum = 0.0f;
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                sum += image.getPixelAt (x, y).getBrightness();
        return sum / (float) area.getWidth() / (float) area.getHeight();
    };
    const juce::Rectangle<int> meter (420, 100, 200, 175), chipsArea (656, 3, 214, 34);
    EXPECT_GT (brightness (picture, meter), brightness (idle, meter) + 0.01f) << "the LEDs are lit";
    EXPECT_LT (brightness (picture, chipsArea), brightness (idle, chipsArea)) << "no BYPASSED chip";

    // The Windows build draws its text through GDI: its picture (docs/editor-windows.png) shows that.
   #if JUCE_WINDOWS
    const auto file = juce::File (TARVO_TEST_BUILD_DIR).getChildFile ("editor-windows.png");
   #else
    const auto file = juce::File (TARVO_TEST_BUILD_DIR).getChildFile ("editor-100.png");
   #endif
    juce::FileOutputStream out (file);
    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (picture, out);
    }
}

TEST_F (EditorFixture, LibraryChangesRefreshTheBarLaterAndNeverAfterClose)
{
    auto& window = open();
    processor.presets.setCurrent ({ "U:User/Later", "Later", "User", false });
    EXPECT_NE (window.getTopBar().getPresetName(), "Later"); // nothing during the library's own call
    pump (50);
    EXPECT_EQ (window.getTopBar().getPresetName(), "Later");

    editor.reset();
    EXPECT_FALSE (processor.presets.onChange); // a closed window hears nothing more
    processor.presets.setCurrent ({ "U:User/After", "After", "User", false });
    pump (20);
}

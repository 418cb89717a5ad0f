/*
 * Drives the full editor window on a processor with private settings and preset folders to check
 * where pop-ups land and how they render. Members are built in declaration order, so the folders
 * exist before the processor and the editor that wraps it. popupInWindow maps the overlay's
 * current pop-up into window pixels, so the editor's scale is included. savePicture writes a
 * snapshot of the whole window as a PNG into the test build folder. The undo test rebuilds a
 * history and shows the undo menu at two scales, and the render test saves pictures and counts
 * coloured pixels in the value field.
 */
#include "MenuTestSupport.h"

#include "core/SettingsTestSupport.h"
#include "editor/Editor.h"

using namespace tarvo::test;

namespace
{
/** The real window on a processor with private settings and preset folders. */
struct MenuWindowTest : public ::testing::Test
{
    // Constructed first and destroyed last, so the private folders outlive the processor and
    // editor that use them.
    ScopedTestFolders folders;
    TarvoProcessor processor;
    TarvoEditor editor { processor };

    /** The shown pop-up's area in window pixels, through the window scale. */
    juce::Rectangle<float> popupInWindow()
    {
        // Dereferences the pop-up directly, so call this only while one is shown; getLocalArea
        // converts from the pop-up's space to the editor's and applies the scale transform on the
        // way.
        auto& popup = *editor.getOverlay().popup;
        return editor.getLocalArea (&popup, popup.getLocalBounds().toFloat());
    }

    void savePicture (const juce::String& name)
    {
        // Snapshot of the whole editor at scale 1.0, with child components included.
        const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
        juce::FileOutputStream out (juce::File (TARVO_TEST_BUILD_DIR).getChildFile (name));

        // A file that cannot be opened skips the picture without failing the test.
        if (out.openedOk())
        {
            // FileOutputStream appends to an existing file, so rewinding and truncating stops an
            // older, longer PNG from leaving bytes behind.
            out.setPosition (0);
            out.truncate();
            juce::PNGImageFormat().writeImageToStream (picture, out);
        }
    }
};
} // namespace

TEST_F (MenuWindowTest, UndoHistoryFitsInsideTheWindowAtEveryScale)
{
    auto& overlay = editor.getOverlay();
    const auto undoKey = editor.getTopBar().key (olvo::TopBar::KeyId::undo).getBounds();

    struct History
    {
        const char* name;
        int steps, undone;
    };

    // Each case is a count of steps taken and how many of them are then undone; 40 of 40 undone
    // leaves no current step.
    const History histories[] = {
        { "short", 3, 0 }, { "short, two undone", 3, 2 }, { "long", 40, 0 }, { "long, mostly undone", 40, 35 },
        { "long, all undone", 40, 40 },
    };

    for (auto& h : histories)
    {
        // Cleared for each case so the previous history's steps don't pile up.
        processor.undoManager.clearUndoHistory();

        // Step i sets the threshold to -38 + i, so step 1 gives -37 and step 40 gives 2.
        for (int i = 1; i <= h.steps; ++i)
            thresholdStep (processor, -38.0f + (float) i, "Threshold step " + juce::String (i) + "\t10:00");

        for (int i = 0; i < h.undone; ++i)
            processor.undoManager.undo();

        // Both a shrunk and a doubled window must fit even the 40-step history.
        for (auto scale : { 0.75f, 2.0f })
        {
            editor.setScale (scale);
            overlay.showUndoHistory();
            auto* menu = shownMenu (overlay);
            ASSERT_NE (menu, nullptr);
            const auto trace = juce::String (h.name) + " at " + juce::String (scale);

            const auto area = popupInWindow();
            EXPECT_TRUE (editor.getLocalBounds().toFloat().contains (area)) << trace << " " << area.toString();
            // The key's bottom is in unscaled top-bar units, so it is multiplied by the scale
            // before being compared with window pixels; a key bottom of 40 at scale 2.0 requires y
            // >= 80.
            EXPECT_GE (area.getY(), (float) undoKey.getBottom() * scale) << trace; // hangs from its key

            // The current step always shows.
            int dots = 0;

            for (auto& item : menu->items)
                dots += item.dot ? 1 : 0;

            // Exactly one row carries the dot unless every step is undone: 3 steps with 2 undone
            // gives 1, and 40 of 40 gives 0.
            EXPECT_EQ (dots, h.undone < h.steps ? 1 : 0) << trace;
        }

        // A jump from the top row lands on that row's step.
        auto* menu = shownMenu (overlay);
        // Uses the menu still showing from the last scale, 2.0; the number at the end of the top
        // row's label is its step, so the threshold must become -38 plus that number.
        const auto top = menu->items[1].label;
        clickRow (overlay, top);
        EXPECT_FLOAT_EQ (plainValue (processor, "threshold"), -38.0f + (float) top.getTrailingIntValue()) << h.name;
    }
}

TEST_F (MenuWindowTest, RendersMenusAndTheValueField)
{
    auto& overlay = editor.getOverlay();
    // At scale 1.0 the snapshots line up one to one with window pixels.
    editor.setScale (1.0f);

    overlay.showMainMenu();
    ASSERT_NE (shownMenu (overlay), nullptr);
    savePicture ("menu-main.png");

    overlay.showControlMenu ("mix", editor.getPanel().controlBounds ("mix").getCentre());
    ASSERT_NE (shownMenu (overlay), nullptr);
    savePicture ("menu-mix.png");

    // A fixed window point is given here rather than a point taken from the panel's control
    // bounds.
    overlay.showControlMenu ("schpf", { 958.0f, 66.0f });
    ASSERT_NE (shownMenu (overlay), nullptr);
    savePicture ("menu-schpf.png");

    overlay.showValueEntry ("threshold");
    ASSERT_NE (overlay.valueEditor, nullptr);
    savePicture ("value-entry.png"); // as it opens: all selected
    editor.setScale (2.0f);
    savePicture ("value-entry-200.png");

    // Once the selection goes, the text is amber on the field's dark glass, where the
    // threshold's pill is.
    editor.setScale (1.0f);
    // Moving the caret to the end drops the select-all state the field opens with.
    overlay.valueEditor->moveCaretToEnd();
    const auto picture = editor.createComponentSnapshot (editor.getLocalBounds(), true, 1.0f);
    // The field's bounds serve directly as pixel coordinates in the scale-1.0 snapshot.
    const auto field = overlay.valueEditor->getBounds();
    int amber = 0;

    for (int x = field.getX(); x < field.getRight(); ++x)
        for (int y = field.getY(); y < field.getBottom(); ++y)
        {
            const auto c = picture.getPixelAt (x, y);
            // A pixel counts as amber when red is above 150 and exceeds blue by more than 80;
            // (220, 150, 40) counts, while a grey (180, 180, 180) does not.
            amber += (c.getRed() > 150 && c.getRed() > c.getBlue() + 80) ? 1 : 0;
        }

    // More than 20 matching pixels shows that some text was drawn in that colour.
    EXPECT_GT (amber, 20);
}

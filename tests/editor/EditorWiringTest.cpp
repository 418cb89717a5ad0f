/*
 * Presses the top bar's keys through the callbacks the editor installed and checks the effect on
 * the processor's preset library, recents, undo history and A/B slots. The fixture builds a real
 * editor over a real processor with private folders. The tests call bar.onNext, onSave, onSlot and
 * the like directly, as a press would.
 */
#include "editor/Editor.h"
#include "editor/SaveAsPopup.h"

#include "core/SettingsTestSupport.h"

#include <gtest/gtest.h>

namespace
{
/** A window whose top-bar keys are pressed through the callbacks the window installed. */
struct EditorWiring : public ::testing::Test
{
    // Index of the current preset in the library; -1 stands for Init in the cases below.
    int current() const { return processor.presets.currentIndex(); }
    juce::String newestRecent() const { return processor.presets.getRecents()[0]; }
    juce::String keyOf (int index) const { return processor.presets.items[index].key(); }

    void load (int index)
    {
        processor.presets.loadByIndex (index, processor.parameters, processor.undoManager, processor.mixLock);
    }

    // Members initialise in declaration order: the folders exist before the processor, and the
    // window exists before bar binds to its top bar.
    tarvo::test::ScopedTestFolders folders;
    TarvoProcessor processor;
    TarvoEditor window { processor };
    olvo::TopBar& bar = window.getTopBar();
};
} // namespace

TEST_F (EditorWiring, PreviousAndNextWrapAndGoToTheRecentList)
{
    // The wrap cases: previous from 0 and from Init goes to last, and next from last and from Init
    // goes to 0.
    const auto last = processor.presets.items.size() - 1;
    const struct
    {
        int from; // -1: "Init", no current preset
        bool next;
        int expected;
    } cases[] = { { 2, false, 1 }, { 2, true, 3 }, { 0, false, last }, { last, true, 0 }, { -1, false, last }, { -1, true, 0 } };

    for (auto& c : cases)
    {
        if (c.from < 0)
            processor.presets.loadInit (processor.parameters, processor.undoManager, processor.mixLock);
        else
            load (c.from);

        (c.next ? bar.onNext : bar.onPrev)();
        EXPECT_EQ (current(), c.expected) << c.from << (c.next ? " next" : " previous");
        // Every step also pushes the reached preset to the front of the recents.
        EXPECT_EQ (newestRecent(), keyOf (c.expected));
    }
}

TEST_F (EditorWiring, LoadDefaultLoadsTheFirstPresetWithoutARecentEntry)
{
    // Moving from 4 to 5 leaves a recent entry; the list is taken after that, so the default load
    // must add none.
    load (4);
    bar.onNext();
    const auto recents = processor.presets.getRecents();
    bar.onLoadDefault();
    EXPECT_EQ (current(), 0);
    EXPECT_EQ (processor.presets.getRecents(), recents);
}

TEST_F (EditorWiring, SaveOfAFactoryPresetAsksForANameAndUndoRedoKeysWalkTheHistory)
{
    // Index 1 is a factory preset, so Save asks for a name instead of writing it.
    load (1);
    bar.onSave();
    EXPECT_NE (dynamic_cast<tarvo::ui::SaveAsPopup*> (window.getOverlay().popup.get()), nullptr);
    window.getOverlay().dismiss();

    load (3);
    EXPECT_EQ (current(), 3);
    // Undo and redo walk preset loads: 3 goes back to 1, then forward to 3.
    bar.onUndo();
    EXPECT_EQ (current(), 1);
    bar.onRedo();
    EXPECT_EQ (current(), 3);
}

TEST_F (EditorWiring, SlotKeysSwitchAndCopy)
{
    load (2);
    window.refreshTopBar();
    ASSERT_TRUE (processor.undoManager.canUndo());

    // Copies the active slot A into slot B, whose slots index is 1.
    bar.onCopySlot();
    EXPECT_EQ (bar.key (olvo::TopBar::KeyId::copy).getButtonText(), "COPIED");
    EXPECT_TRUE (processor.slots[1].isValid());
    EXPECT_TRUE (processor.undoManager.canUndo()); // copying keeps the history

    bar.onSlot (0); // the active slot: nothing changes
    EXPECT_EQ (processor.abSlot, 0);

    // Switching to B clears the undo history, and the bar shows it without a further refresh.
    bar.onSlot (1);
    EXPECT_EQ (processor.abSlot, 1);
    EXPECT_FALSE (processor.undoManager.canUndo());
    // The window refreshed at once: B is lit and the undo key is off.
    EXPECT_TRUE (bar.key (olvo::TopBar::KeyId::slotB).getToggleState());
    EXPECT_FALSE (bar.key (olvo::TopBar::KeyId::undo).isEnabled());

    // The confirmation gives way to the copy text of the slot now active.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (1500);
    EXPECT_EQ (bar.key (olvo::TopBar::KeyId::copy).getButtonText(), juce::String::fromUTF8 ("B \xe2\x86\x92 A"));
}

TEST_F (EditorWiring, ABadgeWithoutAnUpdateShowsNothing)
{
    // An empty badge stands for no update, so a click opens neither a pop-up nor glass.
    bar.setBadge ({});
    bar.onBadgeClick();
    EXPECT_FALSE (window.getOverlay().isShowingSomething());
    EXPECT_EQ (window.getGlass(), nullptr);
}

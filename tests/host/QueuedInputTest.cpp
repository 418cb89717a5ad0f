// The editor in a host's window hears a lone click that Xlib has already read off JUCE's X
// connection, with nothing arriving after it. Inside a VST3 host JUCE serves the connection only
// when the host's run loop finds it readable, and Xlib reads ahead into a queue of its own during
// repaints and round trips; a click read that way leaves nothing to read, and a host whose user
// does nothing more never wakes JUCE for it.
//
// X11 only: Windows hands every message to its window.

#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/Editor.h"
#include "editor/PopupTestSupport.h"
#include "editor/SharedAssets.h"
#include "support/QuietHome.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <gtest/gtest.h>

#include "HostWindow.h"
#include "JuceDisplay.h"
#include "WindowInput.h"

#if ! JUCE_WINDOWS

#include <poll.h>

using namespace tarvo::test;

namespace
{
/** True when the server has sent nothing that Xlib has not read. Reads nothing. */
bool nothingUnread (Display* display)
{
    pollfd connection { ConnectionNumber (display), POLLIN, 0 };
    return poll (&connection, 1, 0) == 0;
}

/** True when Xlib's queue on `display` holds an event of `type` for `window`, after reading what
    the connection has. Takes no event out and dispatches nothing. */
bool xlibHolds (Display* display, Window window, int type)
{
    struct Wanted
    {
        Window window;
        int type;
        bool seen;
    } wanted { window, type, false };

    XEvent event;
    XCheckIfEvent (display, &event, [] (Display*, XEvent* e, XPointer arg) -> Bool
    {
        auto& w = *reinterpret_cast<Wanted*> (arg);
        w.seen = w.seen || (e->xany.window == w.window && e->type == w.type);
        return False;
    }, reinterpret_cast<XPointer> (&wanted));
    return wanted.seen;
}
} // namespace

TEST (QueuedWindowInput, AClickXlibHasReadReachesTheEditorWhenNothingFollows)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    olvo::settings::settingsFile()->setValue ("checkForUpdates", false);
    TarvoProcessor processor;
    TarvoEditor editor (processor);

    HostWindow parent { 1040, 360 };
    ASSERT_TRUE (parent.isOpen());
    editor.addToDesktop (0, (void*) (juce::pointer_sized_uint) parent.window);
    editor.setVisible (true);
    ASSERT_TRUE (pumpUntil ([&] { const auto c = parent.children(); return c.size() == 1 && c[0].viewable; },
                            waitLimitMs)) << "the editor did not show";
    const auto window = parent.children()[0].id;
    auto* own = juceDisplay();
    ASSERT_NE (own, nullptr);

    // Anything the server sent JUCE after the click would make the connection readable and carry
    // the click along: the window first decodes its pictures, draws them and settles in peace.
    // The test runs alone, so only its own window's traffic can stir the connection.
    ASSERT_TRUE (pumpUntil ([] { return ! tarvo::ui::SharedAssets::get()->isWarmingUp(); }, waitLimitMs))
        << "the pictures never finished decoding";
    auto busyAt = juce::Time::getMillisecondCounter();
    ASSERT_TRUE (pumpUntil ([&]
    {
        const auto now = juce::Time::getMillisecondCounter();
        if (! nothingUnread (own))
            busyAt = now;
        return now - busyAt >= 500;
    }, waitLimitMs)) << "the window never came to rest";

    // The click on the preset name goes out and the server hands it on; Xlib reads it off JUCE's
    // connection as it does inside any call that waits for the server, before the loop turns.
    const WindowInput input (parent);
    input.click (window, { 280.0f, 19.0f });
    XSync (parent.display, False);

    const auto readBy = juce::Time::getMillisecondCounter() + (juce::uint32) waitLimitMs;
    while (! xlibHolds (own, window, ButtonRelease) && juce::Time::getMillisecondCounter() < readBy)
        juce::Thread::sleep (1);
    ASSERT_TRUE (xlibHolds (own, window, ButtonRelease)) << "the click never reached JUCE's connection";

    EXPECT_TRUE (pumpUntil ([&] { return editor.getPresetBrowser() != nullptr; }, waitLimitMs))
        << "the click waited in Xlib's queue";

    editor.removeFromDesktop();
}

#endif

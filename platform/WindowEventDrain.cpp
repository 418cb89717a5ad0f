#include "platform/WindowEventDrain.h"

// JUCE's X connection and its Xlib, as JUCE loaded it: the library does not link Xlib.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

namespace olvo::platform
{
#if JUCE_LINUX || JUCE_BSD
namespace
{
// Short enough that a click or key left in the queue is not felt as late.
constexpr int pollPeriodMs = 10;
} // namespace

class WindowEventDrain::Poll : private juce::Timer
{
public:
    Poll() { startTimer (pollPeriodMs); }
    ~Poll() override { stopTimer(); }

private:
    void timerCallback() override { dispatchQueuedEvents(); }
};

void WindowEventDrain::dispatchQueuedEvents()
{
    // Never opens a connection: without windows there is nothing to serve.
    auto* windowSystem = juce::XWindowSystem::getInstanceWithoutCreating();
    auto* display = windowSystem != nullptr ? windowSystem->getDisplay() : nullptr;
    if (display == nullptr)
        return;

    auto& x = *juce::X11Symbols::getInstance();
    {
        // QueuedAlready only counts what Xlib holds: it neither flushes nor reads the connection.
        const juce::XWindowSystemUtilities::ScopedXLock lock;
        if (x.xEventsQueued (display, QueuedAlready) == 0)
            return;
    }

    // JUCE's callback for its connection dispatches until Xlib's queue and the connection are
    // both empty.
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (x.xConnectionNumber (display));
}
#else
// Windows hands every message to its window: nothing waits.
class WindowEventDrain::Poll
{
};

void WindowEventDrain::dispatchQueuedEvents() {}
#endif

WindowEventDrain::WindowEventDrain() : poll (std::make_unique<Poll>()) {}
WindowEventDrain::~WindowEventDrain() = default;
} // namespace olvo::platform

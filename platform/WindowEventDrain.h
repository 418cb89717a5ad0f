#pragma once

#include <juce_core/juce_core.h>

#include <memory>

namespace olvo::platform
{
/** Hands JUCE the window events that Xlib has already read, where nothing else would until more
    input arrives.

    Inside a VST3 host on Linux, JUCE serves its X connection only when the host's run loop finds
    the connection readable. Xlib also reads the connection during other calls (every round trip,
    and JUCE's look for its finished drawings after a repaint) and keeps the events it read in a
    queue of its own; the connection is then no longer readable, and a lone click or key waits
    there until the next event comes, for good when none does. While a drain lives, a timer looks
    at that queue and, when events wait, serves JUCE's X connection as a readable one would be.
    Looking costs no request to the server. Elsewhere a drain does nothing: on Windows the system
    hands every message to the window itself.

    Message thread only. */
class WindowEventDrain
{
public:
    WindowEventDrain();
    ~WindowEventDrain();

private:
    /** Dispatches the events waiting in Xlib's queue for JUCE's X connection, if there is one. */
    static void dispatchQueuedEvents();

    class Poll;
    std::unique_ptr<Poll> poll;

    JUCE_DECLARE_NON_COPYABLE (WindowEventDrain)
};
} // namespace olvo::platform

#pragma once

#include <juce_events/juce_events.h>

/** Holds the message thread between two of its messages while another thread works on what
    belongs to it, and lets it go when destroyed: the host's program, state and preparing calls
    use it off the message thread.

    Where the platform allows it (Linux), the holding thread also stands in as JUCE's message
    thread for as long as the hold lasts, and the held thread takes the name back before the hold
    ends. A host's calls reach a JUCE plug-in there on the host's thread while JUCE's messages run
    on a thread of the plug-in's own, until the host gives a window its run loop. Standing in, what
    JUCE's wrappers tell the host in answer to a call (a new latency, changed values) goes to the
    host at once on the thread the host called on, as it does wherever the host's thread is the
    message thread, instead of later from the plug-in's thread, which hosts do not expect.

    It does what juce::MessageManagerLock does, without its flaw in JUCE 7.0.5: there the message
    thread may still be signalling the waiting thread's lock object when that thread has already
    done its work and destroyed the object. Here what both threads touch is shared and lives until
    both are done with it.

    On the message thread, within a hold the same thread already has, or with no message manager
    it returns at once and holds nothing. Elsewhere it waits until the message thread's loop turns,
    for as long as that takes; if the message can no longer be posted (the message manager is
    going) it holds nothing either. */
class MessageThreadHold
{
public:
    MessageThreadHold();
    ~MessageThreadHold();

private:
    struct Hold;
    class HoldMessage;

    juce::ReferenceCountedObjectPtr<Hold> hold;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};

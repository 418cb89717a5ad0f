#pragma once

#include <juce_events/juce_events.h>

/** Keeps the message thread's work on the plug-in's data away while another thread works on
    that data, and lets it go when destroyed: the host's program, state and preparing calls use
    it, and so do the editor's creation and deletion.

    Off the message thread it holds the message thread between two of its messages. Where the
    platform allows it (Linux), the holding thread also stands in as JUCE's message thread for as
    long as the hold lasts, and the held thread takes the name back before the hold ends. A host's
    calls reach a JUCE plug-in there on the host's thread while JUCE's messages run on a thread of
    the plug-in's own, until the host gives a window its run loop. Standing in, what JUCE's
    wrappers tell the host in answer to a call (a new latency, changed values) goes to the host at
    once on the thread the host called on, as it does wherever the host's thread is the message
    thread, instead of later from the plug-in's thread, which hosts do not expect.

    A message thread that a host's run loop drives may be kept by the host, waiting for the very
    thread that asks for the hold (a host that locks its message thread around the call, or simply
    waits for its worker). When such a message thread is outside the plug-in's work and has not
    turned to the hold within a short grace (or has not turned at all since a host thread last
    found it so), the calling thread enters the MessageThreadGate instead and does its work there,
    as itself: the message thread cannot start any of the plug-in's work until it leaves, and what
    JUCE passes on to the window or the host from a thread that is not the message thread is
    posted, and follows once the message thread turns. So no call waits without end for a host
    that keeps its message thread.

    On the message thread it enters the gate (a host thread may be inside it). Within a hold the
    same thread already has, while the calling thread has locked the message manager, or with no
    message manager it holds nothing. If the message can no longer be posted (the message manager
    is going) it holds nothing either.

    It does what juce::MessageManagerLock does, without its flaw in JUCE 7.0.5: there the message
    thread may still be signalling the waiting thread's lock object when that thread has already
    done its work and destroyed the object. Here what both threads touch is shared and lives until
    both are done with it. */
class MessageThreadHold
{
public:
    MessageThreadHold();
    ~MessageThreadHold();

private:
    struct Hold;
    class HoldMessage;

    void holdOffTheMessageThread (juce::MessageManager& messageManager);

    juce::ReferenceCountedObjectPtr<Hold> hold;
    bool gated = false;

    JUCE_DECLARE_NON_COPYABLE (MessageThreadHold)
};

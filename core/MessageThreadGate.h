#pragma once

#include <juce_events/juce_events.h>

/** Keeps a host thread's work on what belongs to the message thread apart from the message
    thread's own work, where a host's run loop drives JUCE's messages (the VST3 and the CLAP on
    Linux, once the host serves the plug-in's descriptors).

    The message thread is inside the gate while it does the plug-in's work: a turn of JUCE's
    messages and events that the host's run loop hands over (LoopTurn), a host call it makes,
    and the editor's creation and deletion (MessageThreadHold). Everywhere else it is in the
    host's code, where the host may keep it waiting for one of its own threads; a host thread
    that enters the gate there does the work that thread would otherwise have to wait for.

    The gate is one recursive mutex per module. Any thread. */
class MessageThreadGate
{
public:
    /** Held by a host's run-loop callback for as long as it serves JUCE's messages and events on
        the message thread. It marks the calling thread as the one the host's loop drives, and
        waits while a host thread is inside the gate. */
    class LoopTurn
    {
    public:
        LoopTurn();
        ~LoopTurn();

        JUCE_DECLARE_NON_COPYABLE (LoopTurn)
    };

    /** Waits until the gate is free and enters it; a thread may enter again as often as it likes. */
    static void enter();
    /** Enters the gate if it is free or the calling thread is inside already. */
    static bool tryEnter();
    /** Leaves one entry of the calling thread's. */
    static void leave();

    /** Called where a host's thread becomes JUCE's message thread for good, or until
        hostLoopEnded: from then on the plug-in's work runs there only in LoopTurns and in host
        calls. A LoopTurn says so too. */
    static void hostLoopBegan();
    /** Called where JUCE's own plug-in message thread takes the messages back from the host's
        loop (the VST3 wrapper does when its last window goes). */
    static void hostLoopEnded();

    /** Called by a host thread that found the message thread kept by the host (outside the gate,
        not turning) and entered the gate in its stead. */
    static void noteMessageThreadKept();
    /** True when a host thread found the message thread kept by the host and no LoopTurn has begun
        since: it is still in the host's code, and the host's next call need not give it time to
        turn (a host reading a hundred program names would otherwise wait that time a hundred
        times). */
    static bool messageThreadIsStillKept();

    /** True from hostLoopBegan or the first LoopTurn until hostLoopEnded: JUCE's message thread
        is then the host's thread, whose plug-in work runs inside the gate, so whenever it is
        outside the gate it is in the host's code. False while JUCE's own plug-in message thread
        serves the messages, or where no host loop drives them (an application's own loop,
        Windows). */
    static bool messageThreadIsHostDriven();
};

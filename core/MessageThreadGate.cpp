#include "core/MessageThreadGate.h"

#include <atomic>
#include <mutex>

namespace
{
std::recursive_mutex& gate()
{
    static std::recursive_mutex mutex;
    return mutex;
}

std::atomic<bool> hostDrivesMessages { false };

/** How many LoopTurns have begun, and how many had when the message thread was last found kept
    by the host (never: a count no turn reaches). */
std::atomic<juce::uint64> loopTurnsBegun { 0 };
std::atomic<juce::uint64> loopTurnsWhenKept { ~(juce::uint64) 0 };
} // namespace

MessageThreadGate::LoopTurn::LoopTurn()
{
    hostDrivesMessages = true;
    enter();
    // Counted inside: a turn still waiting at the gate has not begun.
    ++loopTurnsBegun;
}

MessageThreadGate::LoopTurn::~LoopTurn()
{
    leave();
}

void MessageThreadGate::enter()
{
    gate().lock();
}

bool MessageThreadGate::tryEnter()
{
    return gate().try_lock();
}

void MessageThreadGate::leave()
{
    gate().unlock();
}

void MessageThreadGate::hostLoopBegan()
{
    hostDrivesMessages = true;
}

void MessageThreadGate::hostLoopEnded()
{
    hostDrivesMessages = false;
}

void MessageThreadGate::noteMessageThreadKept()
{
    loopTurnsWhenKept = loopTurnsBegun.load();
}

bool MessageThreadGate::messageThreadIsStillKept()
{
    return loopTurnsWhenKept.load() == loopTurnsBegun.load();
}

bool MessageThreadGate::messageThreadIsHostDriven()
{
    return hostDrivesMessages;
}

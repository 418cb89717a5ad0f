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
} // namespace

MessageThreadGate::LoopTurn::LoopTurn()
{
    hostDrivesMessages = true;
    enter();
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

void MessageThreadGate::hostLoopEnded()
{
    hostDrivesMessages = false;
}

bool MessageThreadGate::messageThreadIsHostDriven()
{
    return hostDrivesMessages;
}

#include "core/MessageThreadHold.h"

#include "core/MessageThreadGate.h"
#include "platform/MessageThreadLoan.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace
{
/** How many holds the calling thread has: a hold within a hold (a host call that the host's
    answer to an earlier one makes) must not wait for a message thread its own hold keeps. */
thread_local int holdsOfThisThread = 0;

/** How long a host-driven message thread that is outside the plug-in's work may take to turn
    to the hold before a host thread takes it to be kept by the host: a free loop turns within
    milliseconds; a host that keeps it waiting for the calling thread never does. */
constexpr auto hostLoopGrace = std::chrono::milliseconds (250);

/** How often a waiting thread looks whether the message thread has gone back to the host. */
constexpr auto gateLookInterval = std::chrono::milliseconds (2);
} // namespace

struct MessageThreadHold::Hold : public juce::ReferenceCountedObject
{
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
    bool abandoned = false;
    bool released = false;
    bool lent = false;
    bool returned = false;
};

class MessageThreadHold::HoldMessage : public juce::CallbackMessage
{
public:
    explicit HoldMessage (juce::ReferenceCountedObjectPtr<Hold> holdToGive) : hold (std::move (holdToGive)) {}

    void messageCallback() override
    {
        std::unique_lock<std::mutex> lock (hold->mutex);
        if (hold->abandoned)
            return;

        hold->held = true;
        hold->changed.notify_all();
        hold->changed.wait (lock, [this] { return hold->released; });

        // The name goes back before the holding thread carries on, so that no moment has two
        // message threads or none.
        if (hold->lent)
            juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

        hold->returned = true;
        hold->changed.notify_all();
    }

private:
    const juce::ReferenceCountedObjectPtr<Hold> hold;
};

MessageThreadHold::MessageThreadHold()
{
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();
    if (messageManager == nullptr || holdsOfThisThread > 0)
        return;

    if (messageManager->isThisTheMessageThread())
    {
        // A host call or the editor's creation or deletion, outside a turn of the loop: a host
        // thread may be inside the gate for the message thread's work.
        MessageThreadGate::enter();
        gated = true;
    }
    else if (! messageManager->currentThreadHasLockedMessageManager())
    {
        holdOffTheMessageThread (*messageManager);
    }

    if (gated || hold != nullptr)
        ++holdsOfThisThread;
}

void MessageThreadHold::holdOffTheMessageThread (juce::MessageManager& messageManager)
{
    auto newHold = juce::ReferenceCountedObjectPtr<Hold> (new Hold());
    if (! (new HoldMessage (newHold))->post())
        return;

    const auto graceEnds = std::chrono::steady_clock::now() + hostLoopGrace;
    std::unique_lock<std::mutex> lock (newHold->mutex);

    while (! newHold->held)
    {
        // A message thread that the host's loop drives, outside the gate and not turning to the
        // hold, is in the host's code, which may be waiting for this very thread: the work is done
        // here, inside the gate, which keeps the message thread out of the plug-in until it ends.
        const auto mayBeKept = std::chrono::steady_clock::now() >= graceEnds
                               || MessageThreadGate::messageThreadIsStillKept();
        if (mayBeKept && MessageThreadGate::messageThreadIsHostDriven() && MessageThreadGate::tryEnter())
        {
            MessageThreadGate::noteMessageThreadKept();
            newHold->abandoned = true;
            gated = true;
            return;
        }

        newHold->changed.wait_for (lock, gateLookInterval);
    }

    if (olvo::platform::canLendMessageThread())
    {
        messageManager.setCurrentThreadAsMessageThread();
        newHold->lent = true;
    }

    hold = std::move (newHold);
}

MessageThreadHold::~MessageThreadHold()
{
    if (! gated && hold == nullptr)
        return;

    --holdsOfThisThread;

    if (gated)
    {
        MessageThreadGate::leave();
        return;
    }

    std::unique_lock<std::mutex> lock (hold->mutex);
    hold->released = true;
    hold->changed.notify_all();
    hold->changed.wait (lock, [this] { return hold->returned; });
}

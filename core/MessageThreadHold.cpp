#include "core/MessageThreadHold.h"

#include "platform/MessageThreadLoan.h"

#include <condition_variable>
#include <mutex>

namespace
{
/** How many holds the calling thread has: a hold within a hold (a host call that the host's
    answer to an earlier one makes) must not wait for a message thread its own hold is keeping. */
thread_local int holdsOfThisThread = 0;
} // namespace

struct MessageThreadHold::Hold : public juce::ReferenceCountedObject
{
    std::mutex mutex;
    std::condition_variable changed;
    bool held = false;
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
    if (messageManager == nullptr || messageManager->isThisTheMessageThread() || holdsOfThisThread > 0
        || messageManager->currentThreadHasLockedMessageManager())
        return;

    auto newHold = juce::ReferenceCountedObjectPtr<Hold> (new Hold());
    if (! (new HoldMessage (newHold))->post())
        return;

    std::unique_lock<std::mutex> lock (newHold->mutex);
    newHold->changed.wait (lock, [&newHold] { return newHold->held; });

    if (olvo::platform::canLendMessageThread())
    {
        messageManager->setCurrentThreadAsMessageThread();
        newHold->lent = true;
    }

    hold = std::move (newHold);
    ++holdsOfThisThread;
}

MessageThreadHold::~MessageThreadHold()
{
    if (hold == nullptr)
        return;

    --holdsOfThisThread;
    std::unique_lock<std::mutex> lock (hold->mutex);
    hold->released = true;
    hold->changed.notify_all();
    hold->changed.wait (lock, [this] { return hold->returned; });
}

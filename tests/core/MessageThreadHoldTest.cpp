// The hold a host thread takes on the message thread: while it lasts the message loop runs
// nothing, the holding thread stands in as the message thread where the platform allows it, and
// a hold within a hold on the same thread (a host call made from the host's answer to another)
// returns at once instead of waiting for a loop its own hold keeps still. A host that keeps its
// message thread waiting for the holding thread does not make it wait for ever.

#include "core/MessageThreadGate.h"
#include "core/MessageThreadHold.h"
#include "platform/MessageThreadLoan.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

TEST (MessageThreadHold, KeepsTheMessageLoopStillUntilItGoesAndNestsOnItsThread)
{
    std::atomic<bool> released { false }, joined { false }, stoodIn { false };
    std::atomic<int> messagesRunWhileHeld { 0 }, messagesRun { 0 };

    std::thread host ([&]
    {
        {
            const MessageThreadHold hold;
            stoodIn = juce::MessageManager::getInstance()->isThisTheMessageThread();
            {
                const MessageThreadHold nested;
            }

            juce::MessageManager::callAsync ([&]
            {
                if (! released)
                    ++messagesRunWhileHeld;
                ++messagesRun;
            });
            std::this_thread::sleep_for (std::chrono::milliseconds (100));
            released = true;
        }
        joined = true;
    });

    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tarvo::test::waitLimitMs;
         (! joined || messagesRun == 0) && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);

    host.join();
    EXPECT_EQ (messagesRun.load(), 1);
    EXPECT_EQ (messagesRunWhileHeld.load(), 0);
    EXPECT_EQ (stoodIn.load(), olvo::platform::canLendMessageThread());
    // The held thread has its name back: the loop it runs is the message loop again.
    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());

    // On the message thread it holds nothing and returns at once.
    const MessageThreadHold onTheMessageThread;
    juce::MessageManager::callAsync ([&] { ++messagesRun; });
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_EQ (messagesRun.load(), 2);
}

namespace
{
/** Turns the message loop, as JUCE's own loop does with nothing of a host's around it, until
    done holds or the wait limit has passed. */
template <typename Condition>
bool turnLoopUntil (Condition done)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tarvo::test::waitLimitMs;
         ! done() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

/** The test's thread stands for a host's message thread: its loop turns are host turns. */
struct HostDrivenMessageThread
{
    HostDrivenMessageThread() { const MessageThreadGate::LoopTurn turn; }
    ~HostDrivenMessageThread() { MessageThreadGate::hostLoopEnded(); }
};

/** A host thread's hold, kept for holdMs: when it got it, whether it stood in as the message
    thread, and when it let it go. */
class HeldFromAnotherThread
{
public:
    explicit HeldFromAnotherThread (int holdMs)
        : thread ([this, holdMs]
          {
              {
                  const MessageThreadHold hold;
                  stoodIn = juce::MessageManager::getInstance()->isThisTheMessageThread();
                  held = true;
                  std::this_thread::sleep_for (std::chrono::milliseconds (holdMs));
                  released = true;
              }
              done = true;
          })
    {
    }

    ~HeldFromAnotherThread()
    {
        turnLoopUntil ([this] { return done.load(); });
        thread.join();
    }

    std::atomic<bool> held { false }, released { false }, stoodIn { false }, done { false };

private:
    std::thread thread;
};
} // namespace

// A host that keeps its message thread waiting for its own thread (its lock on the message
// thread around the call, or a plain wait) would wait for ever for the hold: once the message
// thread has been outside the plug-in's work for a while, the host thread does the work in the
// gate, as itself, and the message thread's next turn waits until it is done.
TEST (MessageThreadHold, AHostDrivenMessageThreadKeptByTheHostLetsTheHostThreadWorkInTheGate)
{
    const HostDrivenMessageThread hostLoop;
    std::optional<HeldFromAnotherThread> host;
    host.emplace (300);

    // The host waits for its thread without turning the loop.
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) tarvo::test::waitLimitMs;
         ! host->held && juce::Time::getMillisecondCounter() < end;)
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    ASSERT_TRUE (host->held.load());
    EXPECT_FALSE (host->stoodIn.load()) << "the message thread is not there to take the name back";

    {
        const MessageThreadGate::LoopTurn turn;
        EXPECT_TRUE (host->released.load()) << "a turn of the loop ran during the host thread's work";
    }

    host.reset();
    EXPECT_TRUE (juce::MessageManager::getInstance()->isThisTheMessageThread());
}

// While the message thread does the plug-in's work in a turn of the host's loop, however long,
// a host thread's hold waits for it; without a host's loop (JUCE's own message thread, an
// application's loop) the hold always waits for the loop to turn.
TEST (MessageThreadHold, WaitsWhileTheMessageThreadWorksOrNoHostDrivesIt)
{
    for (const bool hostDriven : { true, false })
    {
        SCOPED_TRACE (hostDriven ? "host-driven" : "JUCE's own loop");
        std::optional<HostDrivenMessageThread> hostLoop;
        if (hostDriven)
            hostLoop.emplace();

        HeldFromAnotherThread host (0);
        {
            // A turn of the loop that takes a second; without a host, a second's work outside a turn.
            std::optional<MessageThreadGate::LoopTurn> turn;
            if (hostDriven)
                turn.emplace();
            std::this_thread::sleep_for (std::chrono::milliseconds (1000));
            EXPECT_FALSE (host.held.load());
        }

        EXPECT_TRUE (turnLoopUntil ([&] { return host.done.load(); }));
    }
}

// The hold a host thread takes on the message thread: while it lasts the message loop runs
// nothing, the holding thread stands in as the message thread where the platform allows it, and
// a hold within a hold on the same thread (a host call made from the host's answer to another)
// returns at once instead of waiting for a loop its own hold keeps still.

#include "core/MessageThreadHold.h"
#include "platform/MessageThreadLoan.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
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

    for (auto end = juce::Time::getMillisecondCounter() + 10000;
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

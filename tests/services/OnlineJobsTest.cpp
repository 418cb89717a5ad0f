/*
 * Tests the online job slot. launchOnlineJob runs at most one job per slot on its own thread and
 * refuses, and immediately destroys, a second job while the first one runs. stopOnlineJobs ends a
 * running job within a bounded wait, even one stuck in a long fetch. Destroying the last live
 * processor stops the job as well. TearDown calls stopOnlineJobs, so no job outlives its test.
 */
#include "support/Environment.h"
#include "LoopbackServer.h"
#include "core/Processor.h"
#include "core/SettingsTestSupport.h"
#include "services/Fetch.h"
#include "services/OnlineJobs.h"
#include "support/WaitLimit.h"

#include <gtest/gtest.h>

using namespace olvo::online;

namespace
{
// The bound within which a stop must return.
constexpr int shutdownWaitMs = 6000;

// Polls every 2 ms until the condition holds, and returns false once the limit has passed.
bool waitUntil (const std::function<bool()>& condition, int timeoutMs = tarvo::test::waitLimitMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;

        juce::Thread::sleep (2);
    }

    return true;
}

bool jobEnds() { return waitUntil ([] { return ! isOnlineJobRunning (JobSlot::updateCheck); }); }

/** A job that runs until it is asked to exit. */
std::function<void()> runUntilAskedToExit (std::atomic<bool>& started)
{
    // Spins until the job thread is asked to exit, which only stopOnlineJobs or a processor
    // teardown can do.
    return [&started]
    {
        started = true;

        while (! juce::Thread::currentThreadShouldExit())
            juce::Thread::sleep (5);
    };
}

class OnlineJobs : public ::testing::Test
{
protected:
    void TearDown() override { stopOnlineJobs(); }
};
} // namespace

TEST_F (OnlineJobs, OneJobAtATimeAndADroppedRequestIsDestroyedUnrun)
{
    juce::WaitableEvent release;
    std::atomic<bool> firstStarted { false };
    std::atomic<int> runs { 0 };
    juce::String threadName;

    // This job blocks on release, so it holds the slot while the second launch is attempted.
    ASSERT_TRUE (launchOnlineJob (JobSlot::updateCheck, [&]
    {
        threadName = juce::Thread::getCurrentThread()->getThreadName();
        firstStarted = true;
        release.wait (tarvo::test::waitLimitMs);
        ++runs;
    }));
    ASSERT_TRUE (waitUntil ([&] { return firstStarted.load(); }));

    auto capture = std::make_shared<int> (0);
    std::atomic<bool> droppedRan { false };
    // The lambda holds the only other reference to capture, so a use count of 1 proves the refused
    // job was destroyed without running.
    EXPECT_FALSE (launchOnlineJob (JobSlot::updateCheck, [&droppedRan, capture] { droppedRan = true; }));
    EXPECT_EQ (capture.use_count(), 1) << "the dropped function must be destroyed at once";

    release.signal();
    ASSERT_TRUE (jobEnds());
    EXPECT_EQ (threadName, "TARVO-QUELM online");

    // The slot is free again once the job has ended: a new request starts a new thread.
    ASSERT_TRUE (launchOnlineJob (JobSlot::updateCheck, [&] { ++runs; }));
    ASSERT_TRUE (jobEnds());
    EXPECT_EQ (runs.load(), 2);
    EXPECT_FALSE (droppedRan.load());
}

TEST_F (OnlineJobs, StopEndsARunningJobWithinTheWait)
{
    std::atomic<bool> started { false };
    ASSERT_TRUE (launchOnlineJob (JobSlot::updateCheck, runUntilAskedToExit (started)));
    ASSERT_TRUE (waitUntil ([&] { return started.load(); }));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    stopOnlineJobs();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, shutdownWaitMs);
    EXPECT_FALSE (isOnlineJobRunning (JobSlot::updateCheck));
}

TEST_F (OnlineJobs, StopCancelsAFetchThatWouldRunForAMinute)
{
    // Setting no_proxy keeps the fetch from being sent through a proxy instead of reaching the
    // local server.
    tarvo::test::setEnvironment ("no_proxy", "127.0.0.1,localhost");
    tarvo::test::LoopbackServer server ([] (juce::StreamingSocket& socket, auto&, const std::function<bool()>& shouldStop)
    {
        // The server promises 100,000,000 bytes and then drips them out, so the fetch would run
        // until its 60-second timeout.
        tarvo::test::LoopbackServer::send (socket, "HTTP/1.1 200 OK\r\nContent-Length: 100000000\r\n\r\n");

        while (! shouldStop() && tarvo::test::LoopbackServer::send (socket, "slow body "))
            juce::Thread::sleep (20);
    });

    juce::String result ("unset");
    const juce::URL url (server.url());
    ASSERT_TRUE (launchOnlineJob (JobSlot::updateCheck, [&result, url] { result = fetchText (url, {}, 60000); }));
    ASSERT_TRUE (server.waitForRequests (1));

    const auto start = juce::Time::getMillisecondCounterHiRes();
    stopOnlineJobs();
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, shutdownWaitMs);
    // A cancelled fetch returns an empty text.
    EXPECT_EQ (result, "");
}

TEST_F (OnlineJobs, TheLastProcessorToGoStopsTheJob)
{
    tarvo::test::ScopedTestFolders folders;
    // Starting from zero ensures the two processors below are the only live instances.
    ASSERT_EQ (TarvoProcessor::liveProcessorCount(), 0);

    auto first = std::make_unique<TarvoProcessor>();
    auto second = std::make_unique<TarvoProcessor>();

    std::atomic<bool> started { false };
    ASSERT_TRUE (launchOnlineJob (JobSlot::updateCheck, runUntilAskedToExit (started)));
    ASSERT_TRUE (waitUntil ([&] { return started.load(); }));

    // With one processor still alive the job keeps running, and destroying the second one stops
    // it.
    first.reset();
    EXPECT_TRUE (isOnlineJobRunning (JobSlot::updateCheck)) << "another instance is still alive";

    second.reset();
    EXPECT_FALSE (isOnlineJobRunning (JobSlot::updateCheck));
}

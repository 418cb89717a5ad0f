#pragma once

#include "FeedKeys.h"
#include "core/SettingsStore.h"
#include "core/SettingsTestSupport.h"
#include "services/OnlineJobs.h"
#include "services/UpdateChecker.h"
#include "support/WaitLimit.h"

#include <juce_events/juce_events.h>

#include <mutex>

namespace tarvo::test
{
/** A fetch function for checkers under test: answers with a given text, records its calls and can
    hold a request until released. */
class FakeFeed
{
public:
    olvo::online::FetchFunction function()
    {
        return [this] (const juce::URL& url, const juce::String& body, int timeoutMs)
        {
            {
                const std::lock_guard<std::mutex> lock (mutex);
                ++calls;
                lastUrl = url.toString (true);
                lastBody = body;
                lastTimeoutMs = timeoutMs;
            }

            if (holding)
                released.wait (tarvo::test::waitLimitMs);

            const std::lock_guard<std::mutex> lock (mutex);
            return answer;
        };
    }

    void setAnswer (const juce::String& text)
    {
        const std::lock_guard<std::mutex> lock (mutex);
        answer = text;
    }

    int callCount() const
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return calls;
    }

    void hold() { holding = true; }
    void release() { holding = false; released.signal(); }

    mutable std::mutex mutex;
    int calls = 0;
    juce::String lastUrl; // kept as text: copy-assigning a juce::URL trips the sanitizer inside JUCE 7
    juce::String lastBody { "unset" };
    int lastTimeoutMs = 0;

private:
    juce::String answer;
    std::atomic<bool> holding { false };
    juce::WaitableEvent released { true };
};

/** Settings in a private folder, a checker that verifies with the test signer's key, and a clean
    job slot afterwards. */
class CheckerFixture
{
public:
    CheckerFixture() : checker (feed.function(), FeedKeys::signer().publicKey, "1.0.4") {}

    ~CheckerFixture()
    {
        feed.release();
        olvo::online::stopOnlineJobs();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20); // drop posted results
    }

    static juce::PropertiesFile& settings() { return *olvo::settings::settingsFile(); }

    static void setLastCheck (juce::int64 millisSince1970)
    {
        settings().setValue ("lastUpdateCheck", juce::String (millisSince1970));
    }

    /** Runs the message loop until the condition holds (bounded). */
    static bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = tarvo::test::waitLimitMs)
    {
        const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;

        while (! condition())
        {
            if (juce::Time::getMillisecondCounterHiRes() > end)
                return false;

            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
        }

        return true;
    }

    ScopedTestFolders folders;
    FakeFeed feed;
    olvo::online::UpdateChecker checker;
};

/** Counts the change messages of a broadcaster. */
struct ChangeCounter : juce::ChangeListener
{
    explicit ChangeCounter (juce::ChangeBroadcaster& b) : broadcaster (b) { broadcaster.addChangeListener (this); }
    ~ChangeCounter() override { broadcaster.removeChangeListener (this); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override { ++count; }

    juce::ChangeBroadcaster& broadcaster;
    int count = 0;
};

inline constexpr juce::int64 hourMs = 60 * 60 * 1000;
} // namespace tarvo::test

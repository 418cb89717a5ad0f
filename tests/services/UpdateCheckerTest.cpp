/*
 * Tests UpdateChecker against the fake feed from CheckerFixture. The feed answers with whatever
 * text setAnswer gave it, counts its calls, and records the last address, body and time-out. Feeds
 * come from signedFeed and are verified with the signer's public key, with "1.0.4" as the running
 * version. The settings shared through settings() carry the last check time in milliseconds, the
 * feed address override, the enable switch and the critical-notice records, so tests write them to
 * steer the checker. runCheck is synchronous. checkIfDue and checkNow report through change
 * broadcasts, which tests wait for by pumping the message loop.
 */
#include "CheckerTestSupport.h"

#include <gtest/gtest.h>

using namespace tarvo::test;
using olvo::online::UpdateChecker;

namespace
{
// This joins gtest's fixture with CheckerFixture, so each TEST_F gets feed, checker and
// settings().
class Checker : public ::testing::Test, public CheckerFixture
{
};

juce::int64 now() { return juce::Time::currentTimeMillis(); }
} // namespace

TEST_F (Checker, TheDailyRuleDecidesWhetherAnAutomaticCheckFetches)
{
    struct Case { const char* what; juce::String stored; bool fetches; };
    // A stored time under a day old, or one in the future, skips the fetch. 25 hours old, missing
    // or unparsable text fetches. A skip leaves the state notChecked and the stored text
    // untouched.
    const Case cases[] = {
        { "never checked", {}, true },
        { "23 hours ago", juce::String (now() - 23 * hourMs), false },
        { "25 hours ago", juce::String (now() - 25 * hourMs), true },
        { "in the future", juce::String (now() + hourMs), false },
        { "unreadable", "soon", true },
    };

    feed.setAnswer (signedFeed ("1.0.4"));

    for (const auto& c : cases)
    {
        // A new checker per case keeps state from one case out of the next.
        UpdateChecker fresh (feed.function(), FeedKeys::signer().publicKey, "1.0.4");

        if (c.stored.isEmpty())
            settings().removeValue ("lastUpdateCheck");
        else
            settings().setValue ("lastUpdateCheck", c.stored);

        const auto callsBefore = feed.callCount();
        const auto before = now();
        fresh.runCheck (false);

        EXPECT_EQ (feed.callCount() - callsBefore, c.fetches ? 1 : 0) << c.what;
        EXPECT_EQ (fresh.getState(), c.fetches ? UpdateChecker::upToDate : UpdateChecker::notChecked) << c.what;

        const auto stored = settings().getValue ("lastUpdateCheck");
        if (c.fetches)
        {
            // A fetch stores the current time. It is checked as a range between the moments around
            // runCheck because the exact millisecond is unknown.
            EXPECT_TRUE (stored.getLargeIntValue() >= before && stored.getLargeIntValue() <= now()) << c.what;
        }
        else
        {
            EXPECT_EQ (stored, c.stored) << c.what;
        }
    }
}

TEST_F (Checker, AForcedCheckIgnoresTheDailyRuleAndRecordsItsStartFirst)
{
    setLastCheck (now() - hourMs);
    juce::String storedDuringFetch;

    // An hour since the last check would skip an automatic check. The wrapper reads the setting
    // during the fetch to show that the new time is stored before the request goes out.
    UpdateChecker forced ([&] (const juce::URL& url, const juce::String& body, int timeoutMs)
    {
        storedDuringFetch = settings().getValue ("lastUpdateCheck");
        return feed.function() (url, body, timeoutMs);
    }, FeedKeys::signer().publicKey, "1.0.4");

    feed.setAnswer (signedFeed ("1.0.4"));
    const auto before = now();
    forced.runCheck (true);

    EXPECT_EQ (feed.callCount(), 1);
    EXPECT_GE (storedDuringFetch.getLargeIntValue(), before);
    EXPECT_EQ (forced.getState(), UpdateChecker::upToDate);
}

TEST_F (Checker, FetchesTheFeedAddressWithAGetAndTheCheckTimeout)
{
    // With no override the built-in address is fetched, with an empty body (a GET) and a 5000 ms
    // time-out. Setting updateUrl redirects later checks.
    feed.setAnswer (signedFeed ("1.0.4"));
    checker.runCheck (true);
    EXPECT_EQ (feed.lastUrl, "https://olvodsp.com/updates/tarvo-quelm.json");
    EXPECT_EQ (feed.lastBody, "");
    EXPECT_EQ (feed.lastTimeoutMs, 5000);

    settings().setValue ("updateUrl", "https://mirror.example.org/feed.json");
    checker.runCheck (true);
    EXPECT_EQ (feed.lastUrl, "https://mirror.example.org/feed.json");
}

TEST_F (Checker, FeedResults)
{
    struct Case { const char* what; juce::String feedText; int state; bool available; };
    // The product must match exactly, case included. A bad signature, another product and no
    // answer all give couldNotCheck. A feed with no version counts as up to date. Whenever no
    // update is available, latest stays empty.
    const Case cases[] = {
        { "newer", signedFeed ("1.1.0"), UpdateChecker::updateAvailableState, true },
        { "newer by the tenth patch", signedFeed ("1.0.10"), UpdateChecker::updateAvailableState, true },
        { "same", signedFeed ("1.0.4"), UpdateChecker::upToDate, false },
        { "older", signedFeed ("1.0.3"), UpdateChecker::upToDate, false },
        { "no version", signedFeed (""), UpdateChecker::upToDate, false },
        { "other product", signedFeed ("1.1.0", false, {}, "2025-03-01", "OTHER-PRODUCT"), UpdateChecker::couldNotCheck, false },
        { "product in other case", signedFeed ("1.1.0", false, {}, "2025-03-01", "Tarvo-Quelm"), UpdateChecker::couldNotCheck, false },
        { "tampered", signedFeed ("1.0.4").replace ("1.0.4", "1.1.0"), UpdateChecker::couldNotCheck, false },
        { "nothing (timeout, no connection)", {}, UpdateChecker::couldNotCheck, false },
    };

    for (const auto& c : cases)
    {
        UpdateChecker fresh (feed.function(), FeedKeys::signer().publicKey, "1.0.4");
        feed.setAnswer (c.feedText);

        EXPECT_EQ (fresh.runCheck (true), c.available) << c.what;
        EXPECT_EQ (fresh.getState(), c.state) << c.what;
        EXPECT_EQ (fresh.isUpdateAvailable(), c.available) << c.what;

        if (! c.available)
        {
            EXPECT_TRUE (fresh.getInfo().latest.isEmpty()) << c.what;
        }
    }
}

TEST_F (Checker, ReadsTheUpdateDetails)
{
    juce::StringArray notes;
    notes.add ("First");
    notes.add (juce::String (juce::CharPointer_UTF8 ("Caf\xc3\xa9")));
    // The arguments are version, critical flag, notes and release date. The notes must come back
    // unchanged, non-ASCII included.
    feed.setAnswer (signedFeed ("1.1.0", true, notes, "2025-03-01"));
    ASSERT_TRUE (checker.runCheck (true));

    const auto info = checker.getInfo();
    EXPECT_EQ (info.latest, "1.1.0");
    EXPECT_EQ (info.released, "2025-03-01");
    EXPECT_EQ (info.download, "https://olvodsp.com/download/tarvo-quelm-1.1.0.exe");
    EXPECT_EQ (info.notes, notes);
    EXPECT_TRUE (info.critical);
}

TEST_F (Checker, AFailedCheckKeepsTheEarlierResult)
{
    feed.setAnswer (signedFeed ("1.1.0"));
    checker.runCheck (true);

    feed.setAnswer ({});
    // A failed check sets couldNotCheck but keeps the earlier update and its info, and runCheck
    // returns true from that kept result. The next successful check replaces both, clearing info
    // when up to date.
    EXPECT_TRUE (checker.runCheck (true));
    EXPECT_EQ (checker.getState(), UpdateChecker::couldNotCheck);
    EXPECT_TRUE (checker.isUpdateAvailable());
    EXPECT_EQ (checker.getInfo().latest, "1.1.0");

    feed.setAnswer (signedFeed ("1.0.4"));
    EXPECT_FALSE (checker.runCheck (true));
    EXPECT_EQ (checker.getState(), UpdateChecker::upToDate);
    EXPECT_TRUE (checker.getInfo().latest.isEmpty());
}

TEST_F (Checker, ACriticalUpdateIsAnnouncedOncePerVersion)
{
    feed.setAnswer (signedFeed ("1.1.0", false));
    checker.runCheck (true);
    // Only a critical feed gives a notice.
    EXPECT_FALSE (checker.takeCriticalNotice()) << "not critical";

    feed.setAnswer (signedFeed ("1.1.0", true));
    checker.runCheck (true);
    EXPECT_TRUE (checker.takeCriticalNotice());
    EXPECT_FALSE (checker.takeCriticalNotice());
    // Taking the notice stores criticalShown_ plus the version, so a second take gives nothing.
    EXPECT_TRUE (settings().getBoolValue ("criticalShown_1.1.0", false));

    // Another instance, or a later run of the host, finds the record.
    UpdateChecker later (feed.function(), FeedKeys::signer().publicKey, "1.0.4");
    later.runCheck (true);
    // A checker sharing the settings finds the record and stays silent.
    EXPECT_FALSE (later.takeCriticalNotice());

    // A newer critical version has no record yet, so it is announced.
    feed.setAnswer (signedFeed ("1.2.0", true));
    later.runCheck (true);
    EXPECT_TRUE (later.takeCriticalNotice());

    feed.setAnswer (signedFeed ("1.0.4", true));
    later.runCheck (true);
    // A critical feed that is not newer than 1.0.4 gives no notice.
    EXPECT_FALSE (later.takeCriticalNotice()) << "no update available";
}

TEST_F (Checker, AnAutomaticCheckRunsOncePerProcessAndBroadcasts)
{
    ChangeCounter changes (checker);
    feed.setAnswer (signedFeed ("1.1.0"));

    checker.checkIfDue();
    ASSERT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (feed.callCount(), 1);
    EXPECT_EQ (checker.getState(), UpdateChecker::updateAvailableState);

    // Clearing the stored time would make the check due again by the daily rule. A second
    // checkIfDue on the same checker still neither fetches nor broadcasts.
    setLastCheck (0);
    checker.checkIfDue();
    // Running the loop for 100 ms gives any background check time to broadcast before the counts
    // are read.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (feed.callCount(), 1);
    EXPECT_EQ (changes.count, 1);
}

TEST_F (Checker, AnAutomaticCheckCutShortStillBroadcasts)
{
    ChangeCounter changes (checker);
    // The last check was an hour ago, so the check is not due. No update job is running right
    // after the call, yet one broadcast still arrives.
    setLastCheck (now() - hourMs);

    checker.checkIfDue();
    EXPECT_FALSE (olvo::online::isOnlineJobRunning (olvo::online::JobSlot::updateCheck));
    ASSERT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (feed.callCount(), 0);
    EXPECT_EQ (checker.getState(), UpdateChecker::notChecked);
}

TEST_F (Checker, DisabledChecksSkipOnlyTheAutomaticOne)
{
    ChangeCounter changes (checker);
    // With checkForUpdates false, isEnabled reports false and checkIfDue neither fetches nor
    // broadcasts. checkNow still fetches and broadcasts.
    settings().setValue ("checkForUpdates", false);
    feed.setAnswer (signedFeed ("1.0.4"));

    EXPECT_FALSE (checker.isEnabled());
    checker.checkIfDue();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (feed.callCount(), 0);
    EXPECT_EQ (changes.count, 0);

    EXPECT_TRUE (checker.checkNow());
    ASSERT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_EQ (feed.callCount(), 1);
    EXPECT_EQ (checker.getState(), UpdateChecker::upToDate);
}

TEST_F (Checker, AFeedSignedWithTheMakersKeyPassesTheBuiltInKey)
{
    // Signed once with tools/feed-signer and the maker's private key.
    const juce::String feedText (juce::CharPointer_UTF8 (
        "{\"product\": \"TARVO-QUELM\", \"latest\": \"1.0.5\", \"released\": \"2026-12-01\", \"critical\": false,"
        " \"download\": {\"win\": \"https://olvodsp.com/download/tarvo-quelm-1.0.5.exe\"}, \"notes\": [\"Smo"
        "other d\xc3\xa9tente \xc2\xb7 faster meters\"], \"sig\": \"79e7894fb2f0f83581d2da29facb92fad476b7efeea84cc"
        "e06431a24a9a3323d8019990724e53cfcc0bc2289f78492777e718059974e5607d0cb8ab62812c0e5498ed3431"
        "cefc38f609769fc319a03a3fc576168ed3fd2b18cec5fbcd56a2869cf96a08688aeadc008dbed90c10ba8cdde6"
        "5bbe71aab326083d3e51953b67b82b1196d28431fa4e23374a2f1205abde95d9d6f66a8a45bb559274592adffd"
        "555c9ec2b8b68aa402aba0d3094dd14fc40473346f1aff7b384ef75285633b8078fec4b8886e4dda9865c80ebe"
        "924d8e6e22365498afe046474a5d0d24a7cc5367d9b0df12866540c7a43ebfcc4a3e891e53f8cde48c8d9dc52d"
        "6bde6d740023238\"}"));

    // The signature is fixed text. The built-in key must accept it as made outside the tests,
    // non-ASCII notes included.
    UpdateChecker production (feed.function(), UpdateChecker::builtInPublicKey(), "1.0.4");
    feed.setAnswer (feedText);
    EXPECT_TRUE (production.runCheck (true));
    EXPECT_EQ (production.getInfo().notes[0], juce::String (juce::CharPointer_UTF8 ("Smoother d\xc3\xa9tente \xc2\xb7 faster meters")));

    // Changing one version string makes the same key refuse the feed.
    feed.setAnswer (feedText.replace ("1.0.5", "1.0.6"));
    production.runCheck (true);
    EXPECT_EQ (production.getState(), UpdateChecker::couldNotCheck);
}

TEST_F (Checker, TheBuiltInKeyIsValid)
{
    EXPECT_TRUE (UpdateChecker::builtInPublicKey().isValid());
    // instance() is the shared checker. It runs as 1.0.4 and holds the built-in key.
    EXPECT_EQ (UpdateChecker::instance().currentVersion, "1.0.4");
    EXPECT_TRUE (UpdateChecker::instance().publicKey == UpdateChecker::builtInPublicKey());
}

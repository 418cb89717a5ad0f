/*
 * Exercises EditorLink, the per-editor view of an UpdateChecker. It covers the texts for results,
 * notices and badges, and which callbacks fire for manual and automatic checks. Each RecordingLink
 * logs onUpdateState, onUpdateAvailable and onMessage in order. The tests drive a checker through
 * CheckerFixture's fake feed, pumping the message loop until enough events arrive and then a
 * little longer, so that any extra callback still shows up. Cases cover manual checks, automatic
 * checks, a critical notice shared by several editors, requests overlapping a running or cut-short
 * check, and a link destroyed mid-check.
 */
#include "CheckerTestSupport.h"
#include "services/EditorLink.h"

#include <gtest/gtest.h>

using namespace tarvo::test;
using olvo::online::EditorLink;
using olvo::online::UpdateChecker;
using olvo::online::UpdateInfo;

namespace
{
// The up-to-date text quotes the version the fixture gives its checker.
const juce::String upToDateText ("You're up to date: TARVO-QUELM 1.0.4 is the latest version.");
const juce::String failureText ("Could not check for updates. Check the connection and try again later.");

/** An editor's view of its link: every callback, in order. */
struct RecordingLink
{
    explicit RecordingLink (UpdateChecker& checker) : link (checker)
    {
        // Callbacks are recorded as short strings so that a whole sequence can be compared with a
        // single EXPECT_EQ.
        link.onUpdateState = [this] { events.add ("state"); };
        link.onUpdateAvailable = [this] (const UpdateInfo& info) { events.add ("notice " + info.latest); };
        link.onMessage = [this] (const juce::String& text) { events.add ("message " + text); };
    }

    EditorLink link;
    juce::StringArray events;
};

// Inheriting CheckerFixture gives each test a private settings folder, a fake feed and a checker
// expecting version 1.0.4. The fixture's destructor releases a held feed and stops the online
// jobs.
class Link : public ::testing::Test, public CheckerFixture
{
protected:
    /** Waits for the given number of callbacks of the link. */
    bool waitForEvents (const RecordingLink& editor, int count)
    {
        // The count is only a lower bound: callers pump another 50 ms afterwards, so an unexpected
        // later callback still lands in events before the comparison.
        return pumpUntil ([&] { return editor.events.size() >= count; });
    }
};

juce::int64 now() { return juce::Time::currentTimeMillis(); }

// Builds the expected event sequences that the tests compare with a link's recorded events.
juce::StringArray events (std::initializer_list<juce::String> items)
{
    juce::StringArray list;
    for (auto& item : items)
        list.add (item);
    return list;
}
} // namespace

TEST (LinkTexts, ResultMessagesTitleAndBadgeKind)
{
    // An available update has no result message, because the notice announces it instead. A check
    // that never ran reports the same failure text as one that failed.
    EXPECT_EQ (EditorLink::updateResultText (UpdateChecker::upToDate), upToDateText);
    EXPECT_EQ (EditorLink::updateResultText (UpdateChecker::updateAvailableState), "");
    EXPECT_EQ (EditorLink::updateResultText (UpdateChecker::notChecked), failureText);
    EXPECT_EQ (EditorLink::updateResultText (UpdateChecker::couldNotCheck), failureText);
    EXPECT_EQ (EditorLink::updateAvailableTitle(), "Update available");

    // badgeKind is case-sensitive about the prefix: only "UPDATE ..." yields kind 3, while
    // lowercase or empty text gives 0.
    EXPECT_EQ (EditorLink::badgeKind ("UPDATE 1.1.0"), 3);
    EXPECT_EQ (EditorLink::badgeKind (""), 0);
    EXPECT_EQ (EditorLink::badgeKind ("update 1.1.0"), 0);
}

TEST (LinkTexts, NoticeBody)
{
    UpdateInfo info;
    info.latest = "1.1.0";
    info.released = "2025-03-01";
    info.notes = { "Faster meters", "New presets" };
    // Each note follows the headline on its own line behind a bullet character, and the release
    // date sits in parentheses after the version.
    EXPECT_EQ (EditorLink::updateAvailableText (info),
               juce::String (juce::CharPointer_UTF8 ("TARVO-QUELM 1.1.0 (2025-03-01) is available.\n\xc2\xb7 Faster meters\n\xc2\xb7 New presets")));

    // With neither a date nor notes, only the headline remains.
    info.released = {};
    info.notes = {};
    EXPECT_EQ (EditorLink::updateAvailableText (info), "TARVO-QUELM 1.1.0 is available.");
}

TEST_F (Link, ManualChecksAlwaysAnswer)
{
    struct Case { const char* what; juce::String feedText; juce::StringArray expected; };
    const Case cases[] = {
        { "newer", signedFeed ("1.1.0", false, { "One", "Two" }), { "state", "notice 1.1.0" } },
        { "same", signedFeed ("1.0.4"), { "state", "message " + upToDateText } },
        { "no network", {}, { "state", "message " + failureText } },
    };

    for (const auto& c : cases)
    {
        // A fresh checker for each case means no earlier result or announced notice carries over.
        // All cases share the fixture's feed, whose answer is set next.
        UpdateChecker fresh (feed.function(), FeedKeys::signer().publicKey, "1.0.4");
        RecordingLink editor (fresh);
        // The empty answer of the "no network" case must produce the failure message.
        feed.setAnswer (c.feedText);

        editor.link.checkNow();
        ASSERT_TRUE (waitForEvents (editor, c.expected.size())) << c.what;
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (editor.events, c.expected) << c.what;
        // manualCheckRequested must be cleared once the answer has been delivered.
        EXPECT_FALSE (editor.link.manualCheckRequested) << c.what;
    }
}

TEST_F (Link, AnAutomaticCheckOnlyRefreshesTheBadgeForANormalUpdate)
{
    RecordingLink editor (checker);
    feed.setAnswer (signedFeed ("1.1.0"));
    EXPECT_EQ (editor.link.currentBadge(), "");

    // opened() starts the automatic check. A newer version that is not critical only fires
    // onUpdateState and sets the badge; it never fires onUpdateAvailable.
    editor.link.opened();
    ASSERT_TRUE (waitForEvents (editor, 1));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    EXPECT_EQ (editor.events, juce::StringArray ({ "state" }));
    EXPECT_EQ (editor.link.currentBadge(), "UPDATE 1.1.0");
    EXPECT_EQ (EditorLink::badgeKind (editor.link.currentBadge()), 3);
}

TEST_F (Link, ACriticalUpdateIsAnnouncedOnceAcrossEditors)
{
    feed.setAnswer (signedFeed ("1.1.0", true));
    RecordingLink first (checker);
    RecordingLink second (checker);

    first.link.opened();
    second.link.opened();
    // Three events in all are expected: one state event on each link and a single notice.
    ASSERT_TRUE (pumpUntil ([&] { return first.events.size() + second.events.size() >= 3; }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Both refresh; whichever link is told first shows the notice, the other does not.
    EXPECT_EQ (feed.callCount(), 1) << "one check for several editors";
    auto shown = first.events;
    shown.addArray (second.events);
    EXPECT_EQ (shown.size(), 3);
    EXPECT_EQ (first.events[0], "state");
    EXPECT_EQ (second.events[0], "state");
    EXPECT_EQ (std::count (shown.begin(), shown.end(), juce::String ("notice 1.1.0")), 1);

    // Reopening later shows the badge only.
    RecordingLink reopened (checker);
    // The checker has already announced this critical update, so a new link gets no callback at
    // all, only the badge.
    reopened.link.opened();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_TRUE (reopened.events.isEmpty());
    EXPECT_EQ (reopened.link.currentBadge(), "UPDATE 1.1.0");
}

TEST_F (Link, AManualRequestDuringARunningCheckIsAnsweredByIt)
{
    RecordingLink editor (checker);
    feed.setAnswer (signedFeed ("1.0.4"));
    // hold() blocks the fetch inside the fake feed until release(), so checkNow arrives while the
    // automatic check is still in flight.
    feed.hold();

    editor.link.opened();
    // Waiting for the first fetch call makes sure the check is running before the manual request
    // is made.
    ASSERT_TRUE (pumpUntil ([&] { return feed.callCount() == 1; }));

    editor.link.checkNow(); // dropped: the automatic check is running
    EXPECT_TRUE (editor.link.manualCheckRequested);

    feed.release();
    ASSERT_TRUE (waitForEvents (editor, 2));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // A single fetch answers both requests: the automatic state update and the manual up-to-date
    // message.
    EXPECT_EQ (feed.callCount(), 1);
    EXPECT_EQ (editor.events, events ({ "state", "message " + upToDateText }));
}

TEST_F (Link, AManualRequestAfterACheckCutShortByTheDailyRuleRunsItsOwnCheck)
{
    RecordingLink editor (checker);
    feed.setAnswer (signedFeed ("1.0.4"));
    // A last check one hour ago lets the daily rule cut short the automatic check that opened()
    // starts, so the manual request that follows must fetch on its own.
    setLastCheck (now() - hourMs);

    editor.link.opened();   // cut short; its result is still on its way
    editor.link.checkNow(); // the user asks at once

    // Waiting for either message makes a wrong outcome fail the expectations below instead of
    // timing out.
    ASSERT_TRUE (pumpUntil ([&] { return editor.events.contains ("message " + upToDateText)
                                        || editor.events.contains ("message " + failureText); }));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);

    // Only the manual check fetches. Each check contributes a state event, and the manual one adds
    // the message.
    EXPECT_EQ (feed.callCount(), 1);
    EXPECT_FALSE (editor.events.contains ("message " + failureText));
    EXPECT_EQ (editor.events, events ({ "state", "state", "message " + upToDateText }));
}

TEST_F (Link, AGoneLinkHearsNothingMore)
{
    feed.setAnswer (signedFeed ("1.1.0", true));
    // Once the link is destroyed its callbacks can no longer run, yet the checker must still
    // record the critical update.
    auto editor = std::make_unique<RecordingLink> (checker);
    editor->link.checkNow();
    editor.reset(); // the window closes while the check runs

    // Counting the checker's change messages shows the check finished, even though no link remains
    // to hear it.
    ChangeCounter changes (checker);
    ASSERT_TRUE (pumpUntil ([&] { return changes.count == 1; }));
    EXPECT_TRUE (checker.isUpdateAvailable());
}

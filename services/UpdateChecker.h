#pragma once

#include "services/Fetch.h"
#include "services/UpdateInfo.h"

#include <juce_cryptography/juce_cryptography.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

namespace olvo::online
{
/** Finds out in the background whether a newer version has been published: fetches the signed
    update feed (at most once per process and once a day unless forced), verifies it, compares
    its version with ours and keeps the result. After every check it broadcasts a change message
    on the message thread; editors listen through their EditorLink.

    One checker per process: instance(). */
class UpdateChecker : public juce::ChangeBroadcaster
{
public:
    /** Update states. */
    enum State
    {
        notChecked = 0,
        upToDate = 1,
        updateAvailableState = 2,
        couldNotCheck = 3
    };

    /** Fetch timeout of a check in milliseconds. */
    static constexpr int fetchTimeoutMs = 5000;

    /** A checker with its own fetch function, key and running version (instance() uses fetchText,
        the built-in key and the product version). */
    UpdateChecker (FetchFunction fetchFunction, juce::RSAKey feedKey, juce::String versionOfThisBuild);
    ~UpdateChecker() override;

    /** The process-wide checker, created on first use. Any thread. */
    static UpdateChecker& instance();

    /** The key the feed is verified with; it pairs with the maker's private signing key. */
    static juce::RSAKey builtInPublicKey();

    /** Starts an automatic check, once per process, unless "checkForUpdates" is off.
        Message thread. */
    void checkIfDue();

    /** Starts a check that ignores the 24-hour rule; dropped while a check runs (that check's
        result is the answer). Returns true when a check was launched. Message thread. */
    bool checkNow();

    /** The check itself; returns whether an update is available. Job thread (tests call it
        directly). */
    bool runCheck (bool force);

    /** Whether the last completed check found a newer version. Any thread. */
    bool isUpdateAvailable() const;

    /** A copy of the last available update, or a default one. Any thread. */
    UpdateInfo getInfo() const;

    /** The current State (0 to 3). Any thread. */
    int getState() const noexcept { return state.load(); }

    /** How many checks have looked at the feed (whatever they found) since this checker was made;
        a check cut short by the daily rule does not count. Lets a window tell whether a result
        answers a request it made. Any thread. */
    int getCompletedChecks() const noexcept { return completedChecks.load(); }

    /** True once per critical version and user: records "criticalShown_" + version in the
        settings. Message thread. */
    bool takeCriticalNotice();

    /** The "updateUrl" setting, or the built-in feed address. Any thread. */
    juce::URL feedUrl() const;

    /** The "checkForUpdates" setting, default true. Any thread. */
    bool isEnabled() const;

    /** The HTTP function; replace it only while no check runs. */
    FetchFunction fetch;
    /** The feed's verification key; replace it only while no check runs. */
    juce::RSAKey publicKey;
    /** The version of this build ("1.0.4"). */
    const juce::String currentVersion;

private:
    bool launchCheck (bool force);

    mutable std::mutex resultMutex;
    UpdateInfo info;
    bool updateAvailable = false;
    std::atomic<bool> started { false };
    std::atomic<int> state { notChecked };
    std::atomic<int> completedChecks { 0 };

    /** Lets a job's posted change message know whether this checker still exists. */
    std::shared_ptr<std::atomic<UpdateChecker*>> alive;

    JUCE_DECLARE_NON_COPYABLE (UpdateChecker)
};
} // namespace olvo::online

#include "services/UpdateChecker.h"

#include "core/SettingsStore.h"
#include "services/OnlineJobs.h"
#include "services/ProductInfo.h"
#include "services/SignedJson.h"
#include "services/VersionCompare.h"

namespace olvo::online
{
namespace
{
constexpr juce::int64 checkIntervalMs = 24 * 60 * 60 * 1000;
constexpr int finishingJobWaitMs = 100;

const char* const enabledKey = "checkForUpdates";
const char* const urlKey = "updateUrl";
const char* const lastCheckKey = "lastUpdateCheck";
const char* const criticalShownPrefix = "criticalShown_";

// The public half of the maker's feed-signing key (exponent, modulus; hexadecimal). The private
// half never leaves the maker's signing machine; tools/feed-signer signs feeds with it.
const char* const feedPublicKey =
    "5,b6199db49a44e35533495e06b326d8a639c725202a938f579672cb6363bee7464b402866a049f351c02d8af11aa708"
    "4d1c575f65f05cd368876aeb7d63c7a9533bce435a2d913b0f72e704a8c9367994d3c04e398615151396e9a6718b01dd"
    "478c58c81bc5b763360f615f1bb5c59a754503f945453930c2f86c69c5d0317e16635e323728786c725f22cb8dbe8d1e"
    "65a0dce31681407d9fd4ea4cf5a96ab3dc06f1fad783f9bb1fdcf5c02520390e8ecdb316a0b1615b9e78af75e93bf48f"
    "349b2d7923fd00cf309fdbaf69d70e58faef856f7db199812fa3fb0fb2e9a4165340a208ca067a5828aed989f405ef7c"
    "b929d6460ce6e6ebb40af0afd957249a8f";

/** True when a check that started at lastCheckMs (ms since 1970) is less than a day ago at nowMs,
    or lies in the future. */
bool checkedRecently (juce::int64 lastCheckMs, juce::int64 nowMs)
{
    return lastCheckMs > nowMs - checkIntervalMs;
}

bool lastCheckWasRecent (juce::int64 nowMs)
{
    const auto stored = settings::settingsFile()->getValue (lastCheckKey, "0");
    return checkedRecently (stored.getLargeIntValue(), nowMs);
}

UpdateInfo readUpdateInfo (const juce::var& feed)
{
    UpdateInfo result;
    result.latest = feed.getProperty ("latest", {}).toString();
    result.released = feed.getProperty ("released", {}).toString();
    result.critical = (bool) feed.getProperty ("critical", false);

    const auto download = feed.getProperty ("download", {});

    if (download.getDynamicObject() != nullptr)
        result.download = download.getProperty ("win", {}).toString();

    if (const auto* notes = feed.getProperty ("notes", {}).getArray())
        for (const auto& note : *notes)
            result.notes.add (note.toString());

    return result;
}
} // namespace

UpdateChecker::UpdateChecker (FetchFunction fetchFunction, juce::RSAKey feedKey, juce::String versionOfThisBuild)
    : fetch (std::move (fetchFunction)),
      publicKey (std::move (feedKey)),
      currentVersion (std::move (versionOfThisBuild)),
      alive (std::make_shared<std::atomic<UpdateChecker*>> (this))
{
}

UpdateChecker::~UpdateChecker()
{
    alive->store (nullptr);
}

UpdateChecker& UpdateChecker::instance()
{
    static UpdateChecker checker (fetchText, builtInPublicKey(), productVersion);
    return checker;
}

juce::RSAKey UpdateChecker::builtInPublicKey()
{
    return juce::RSAKey (feedPublicKey);
}

void UpdateChecker::checkIfDue()
{
    if (! isEnabled() || started.exchange (true))
        return;

    // A check cut short by the daily rule is decided here, without taking the job slot: a check
    // the user asks for a moment later must find the slot free and run, not be answered by a
    // check that never looked.
    if (lastCheckWasRecent (juce::Time::currentTimeMillis()))
    {
        sendChangeMessage();
        return;
    }

    launchCheck (false);
}

bool UpdateChecker::checkNow()
{
    return launchCheck (true);
}

bool UpdateChecker::launchCheck (bool force)
{
    return launchOnlineJob (JobSlot::updateCheck, [this, force, token = alive]
    {
        runCheck (force);

        juce::MessageManager::callAsync ([token]
        {
            // This job's thread ends right after posting the answer. A request the answer prompts
            // must find the slot free, or it would be dropped with no answer left to come.
            for (int waitedMs = 0; waitedMs < finishingJobWaitMs && isOnlineJobRunning (JobSlot::updateCheck); ++waitedMs)
                juce::Thread::sleep (1);

            if (auto* checker = token->load())
                checker->sendChangeMessage();
        });
    });
}

bool UpdateChecker::runCheck (bool force)
{
    const auto now = juce::Time::currentTimeMillis();

    if (! force && lastCheckWasRecent (now))
        return isUpdateAvailable();

    // Recorded before the network is touched: a check that fails or hangs still counts as done.
    settings::settingsFile()->setValue (lastCheckKey, juce::String (now));

    const auto text = fetch != nullptr ? fetch (feedUrl(), {}, fetchTimeoutMs) : juce::String();
    const auto feed = parseSignedFeed (text, publicKey);

    if (feed.getDynamicObject() == nullptr || feed.getProperty ("product", {}).toString() != juce::String (productCode))
    {
        state = couldNotCheck;
        ++completedChecks;
        return isUpdateAvailable();
    }

    const auto found = readUpdateInfo (feed);
    const bool available = found.latest.isNotEmpty() && compareVersions (found.latest, currentVersion) > 0;

    {
        const std::lock_guard<std::mutex> lock (resultMutex);
        updateAvailable = available;
        info = available ? found : UpdateInfo {};
    }

    state = available ? updateAvailableState : upToDate;
    ++completedChecks;
    return available;
}

bool UpdateChecker::isUpdateAvailable() const
{
    const std::lock_guard<std::mutex> lock (resultMutex);
    return updateAvailable;
}

UpdateInfo UpdateChecker::getInfo() const
{
    const std::lock_guard<std::mutex> lock (resultMutex);
    return info;
}

bool UpdateChecker::takeCriticalNotice()
{
    UpdateInfo current;
    bool available = false;

    {
        const std::lock_guard<std::mutex> lock (resultMutex);
        current = info;
        available = updateAvailable;
    }

    if (! available || ! current.critical)
        return false;

    auto* store = settings::settingsFile();
    const auto key = criticalShownPrefix + current.latest;

    if (store->getBoolValue (key, false))
        return false;

    store->setValue (key, true);
    return true;
}

juce::URL UpdateChecker::feedUrl() const
{
    return juce::URL (settings::settingsFile()->getValue (urlKey, defaultUpdateUrl));
}

bool UpdateChecker::isEnabled() const
{
    return settings::settingsFile()->getBoolValue (enabledKey, true);
}
} // namespace olvo::online

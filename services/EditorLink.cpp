#include "services/EditorLink.h"

#include "services/ProductInfo.h"

namespace olvo::online
{
EditorLink::EditorLink (UpdateChecker& checkerToUse)
    : checker (checkerToUse)
{
    checker.addChangeListener (this);
}

EditorLink::~EditorLink()
{
    checker.removeChangeListener (this);
}

void EditorLink::opened()
{
    checker.checkIfDue();
}

void EditorLink::checkNow()
{
    // When a check is already running the flag stays set and that check's result is the answer.
    manualCheckRequested = true;
    checksBeforeRequest = checker.getCompletedChecks();
    checker.checkNow();
}

void EditorLink::changeListenerCallback (juce::ChangeBroadcaster* source)
{
    if (source != &checker)
        return;

    if (onUpdateState != nullptr)
        onUpdateState();

    // The user's request is taken only by the result of a check that looked at the feed after it
    // was made. A result that was ready before (an automatic check cut short by the daily rule,
    // announced a moment later) leaves it open, and the request's own check starts now unless a
    // check is already running, whose result will be the answer.
    bool manual = false;

    if (manualCheckRequested)
    {
        if (requestAnswered())
        {
            manual = true;
            manualCheckRequested = false;
        }
        else
        {
            checker.checkNow();
        }
    }

    if (checker.takeCriticalNotice())
    {
        if (onUpdateAvailable != nullptr)
            onUpdateAvailable (checker.getInfo());

        return;
    }

    if (! manual)
        return;

    const auto state = checker.getState();

    if (state != UpdateChecker::updateAvailableState)
    {
        if (onMessage != nullptr)
            onMessage (updateResultText (state));

        return;
    }

    if (onUpdateAvailable != nullptr)
        onUpdateAvailable (checker.getInfo());
}

bool EditorLink::requestAnswered() const
{
    return checker.getCompletedChecks() != checksBeforeRequest;
}

juce::String EditorLink::currentBadge() const
{
    const auto info = checker.getInfo();

    if (checker.isUpdateAvailable() && info.latest.isNotEmpty())
        return "UPDATE " + info.latest;

    return {};
}

int EditorLink::badgeKind (const juce::String& badge)
{
    return badge.startsWith ("UPDATE") ? updateBadge : noBadge;
}

juce::String EditorLink::updateResultText (int state)
{
    if (state == UpdateChecker::upToDate)
        return "You're up to date: " + juce::String (productCode) + " " + productVersion + " is the latest version.";

    if (state == UpdateChecker::updateAvailableState)
        return {};

    return "Could not check for updates. Check the connection and try again later.";
}

juce::String EditorLink::updateAvailableTitle()
{
    return "Update available";
}

juce::String EditorLink::updateAvailableText (const UpdateInfo& update)
{
    auto text = juce::String (productCode) + " " + update.latest;

    if (update.released.isNotEmpty())
        text << " (" << update.released << ")";

    text << " is available.";

    const juce::String bullet (juce::CharPointer_UTF8 ("\xc2\xb7 "));

    for (const auto& note : update.notes)
        text << "\n" << bullet << note;

    return text;
}
} // namespace olvo::online

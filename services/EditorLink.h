#pragma once

#include "services/UpdateChecker.h"

#include <juce_events/juce_events.h>

#include <functional>

namespace olvo::online
{
/** Connects one plug-in window to the process-wide update checker: asks for the daily check when
    the window opens, starts a check when the user asks, and turns every result into window
    actions through its three callbacks (an empty callback is skipped).

    Message thread only. The owner destroys the link before whatever its callbacks capture. */
class EditorLink : public juce::ChangeListener
{
public:
    /** Badge kinds (badgeKind). */
    static constexpr int noBadge = 0;
    static constexpr int updateBadge = 3;

    /** Registers with the checker (the process-wide one unless a test gives another). */
    explicit EditorLink (UpdateChecker& checkerToUse = UpdateChecker::instance());
    ~EditorLink() override;

    /** The window has opened: the checker's automatic check, if due. */
    void opened();

    /** The user asks for a check: its result is always answered (notice or message). */
    void checkNow();

    void changeListenerCallback (juce::ChangeBroadcaster* source) override;

    /** "UPDATE " + latest version while an update is available, else empty. */
    juce::String currentBadge() const;

    /** updateBadge for a badge text beginning with "UPDATE", else noBadge. */
    static int badgeKind (const juce::String& badge);

    /** The answer to a check the user asked for, by checker state: up to date, nothing (2) or the
        failure message. */
    static juce::String updateResultText (int state);

    /** "Update available". */
    static juce::String updateAvailableTitle();

    /** "TARVO-QUELM 1.1.0 (2025-03-01) is available." and one "· " line per release note. */
    static juce::String updateAvailableText (const UpdateInfo& update);

    /** Refresh the window's update displays (top-bar badge, about card). */
    std::function<void()> onUpdateState;
    /** Show the update notice. */
    std::function<void (const UpdateInfo&)> onUpdateAvailable;
    /** Show a notice titled "Updates" with the given text. */
    std::function<void (const juce::String&)> onMessage;

    /** Set by checkNow, consumed by the first result of a check that looked at the feed after
        the request. */
    bool manualCheckRequested = false;

private:
    /** True when the checker has completed a check since the user's request. */
    bool requestAnswered() const;

    UpdateChecker& checker;
    int checksBeforeRequest = 0;

    JUCE_DECLARE_NON_COPYABLE (EditorLink)
};
} // namespace olvo::online

#pragma once

#include <juce_core/juce_core.h>

namespace olvo::platform
{
/** Keeps the host alive when it destroys the window it gave the plug-in before it closes the
    plug-in's editor. JUCE then still draws into, and at last destroys, windows that are gone;
    on X11 each of those requests fails, and Xlib's default handler ends the process at the first
    error. JUCE installs no handler inside a plug-in, as it does in an application of its own
    (where it drops every error).

    On Linux, while a guard lives, errors of JUCE's own X connection are dropped; errors of the
    host's connections go on to the handler that was there before. The handler stays until the
    message loop turns after the last guard goes, because the window an editor sits in is
    destroyed after the editor; it is taken out at the latest when the library unloads. Elsewhere
    a guard does nothing: a window that is gone only fails the call there.

    Message thread only. */
class WindowErrorGuard
{
public:
    WindowErrorGuard();
    ~WindowErrorGuard();

    /** Takes note of JUCE's X connection; call it once a window exists. */
    void noteConnection();

    JUCE_DECLARE_NON_COPYABLE (WindowErrorGuard)
};
} // namespace olvo::platform

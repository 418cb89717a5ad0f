#pragma once

#include "clap/HostServices.h"

#include <juce_events/juce_events.h>

#include <functional>
#include <vector>

namespace tarvo::clap
{
/** Runs JUCE's message loop on the host's main thread, which a plug-in has no loop of its own
    for: JUCE's file descriptors (its message queue, the X display) are watched by the host
    through posix-fd-support, and a host timer serves them all periodically as well, which also
    catches X events that Xlib has already read off the socket.

    Created and destroyed on the main thread, which becomes JUCE's message thread. */
class HostEventLoop
{
public:
    /** requestMainThread asks the host for an on_main_thread call (used when JUCE's descriptors
        change on another thread); it may be called from any thread. */
    HostEventLoop (const HostServices& host, std::function<void()> requestMainThread);
    ~HostEventLoop();

    /** True when JUCE's messages get served (the host runs our timer or watches our
        descriptors), so windows can be shown. Main thread. */
    bool isDriven() const noexcept;

    /** Host callbacks. Main thread. */
    void onTimer (clap_id id);
    void onFd (int fd, clap_posix_fd_flags_t flags);

    /** Brings the host's set of watched descriptors in line with JUCE's. Main thread. */
    void updateWatchedFds();

private:
    class FdListener;

    const HostServices& host;
    std::function<void()> requestMainThread;
    clap_id timerId = CLAP_INVALID_ID;
    std::vector<int> watchedFds;
    std::unique_ptr<FdListener> fdListener;
    bool serving = false;

    JUCE_DECLARE_NON_COPYABLE (HostEventLoop)
};
} // namespace tarvo::clap

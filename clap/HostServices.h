#pragma once

#include "clap/ClapExtensions.h"

#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>

namespace tarvo::clap
{
/** The host and the host extensions the plug-in uses; any of the extensions may be missing.
    Filled once on the main thread during the plug-in's init, read-only afterwards. */
struct HostServices
{
    const clap_host_t* host = nullptr;
    const clap_host_params_t* params = nullptr;
    const clap_host_latency_t* latency = nullptr;
    const clap_host_state_t* state = nullptr;
    const clap_host_gui_t* gui = nullptr;
    const clap_host_timer_support_t* timers = nullptr;
    const clap_host_posix_fd_support_t* fds = nullptr;
    const clap_host_log_t* log = nullptr;
    const clap_host_thread_check_t* threadCheck = nullptr;

    /** Looks up every extension. Main thread, after the factory created the plug-in. */
    void query();

    /** True on the host's main thread; without the host's thread check, JUCE's message thread
        (which the plug-in binds to the host's main thread). Any thread. */
    bool isMainThread() const;

    /** Sends one line to the host's log, if it keeps one. Never from the audio thread: hosts
        may allocate or lock. */
    void report (clap_log_severity severity, const char* message) const;
};
} // namespace tarvo::clap

/*
 * Looks up the host's extensions once, leaving null any the host lacks, and wraps the two services
 * used directly: a main-thread check that falls back to JUCE's message thread, and logging that
 * does nothing without the host's log.
 */
#include "clap/HostServices.h"

#include <juce_events/juce_events.h>

namespace tarvo::clap
{
namespace
{
    template <typename Extension>
    const Extension* extension (const clap_host_t* host, const char* id)
    {
        // A host without get_extension leaves every extension null after query.
        if (host == nullptr || host->get_extension == nullptr)
            return nullptr;
        return static_cast<const Extension*> (host->get_extension (host, id));
    }
} // namespace

void HostServices::query()
{
    params = extension<clap_host_params_t> (host, CLAP_EXT_PARAMS);
    latency = extension<clap_host_latency_t> (host, CLAP_EXT_LATENCY);
    state = extension<clap_host_state_t> (host, CLAP_EXT_STATE);
    gui = extension<clap_host_gui_t> (host, CLAP_EXT_GUI);
    timers = extension<clap_host_timer_support_t> (host, CLAP_EXT_TIMER_SUPPORT);
    fds = extension<clap_host_posix_fd_support_t> (host, CLAP_EXT_POSIX_FD_SUPPORT);
    log = extension<clap_host_log_t> (host, CLAP_EXT_LOG);
    threadCheck = extension<clap_host_thread_check_t> (host, CLAP_EXT_THREAD_CHECK);
}

bool HostServices::isMainThread() const
{
    // A host that lacks thread-check, or its is_main_thread, falls back to JUCE's own answer.
    if (threadCheck != nullptr && threadCheck->is_main_thread != nullptr)
        return threadCheck->is_main_thread (host);
    return juce::MessageManager::existsAndIsCurrentThread();
}

void HostServices::report (clap_log_severity severity, const char* message) const
{
    if (log != nullptr && log->log != nullptr)
        log->log (host, severity, message);
}
} // namespace tarvo::clap

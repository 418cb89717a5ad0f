#include "clap/HostEventLoop.h"

#include "core/MessageThreadGate.h"

#if JUCE_LINUX || JUCE_BSD
// JUCE's hook for plug-in wrappers that hand its file descriptors to a host's run loop (the
// header has no include guard: include it in this one place).
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <algorithm>

namespace tarvo::clap
{
#if JUCE_LINUX || JUCE_BSD

namespace
{
    // Often enough for smooth meters and mouse feedback; hosts may round it.
    constexpr uint32_t servicePeriodMs = 16;
} // namespace

/** Hears JUCE add or remove descriptors (the X display connects when the first window opens). */
class HostEventLoop::FdListener : private juce::LinuxEventLoopInternal::Listener
{
public:
    explicit FdListener (HostEventLoop& loopToTell) : loop (loopToTell)
    {
        juce::LinuxEventLoopInternal::registerLinuxEventLoopListener (*this);
    }

    ~FdListener() override
    {
        juce::LinuxEventLoopInternal::deregisterLinuxEventLoopListener (*this);
    }

private:
    void fdCallbacksChanged() override
    {
        if (loop.host.isMainThread())
            loop.updateWatchedFds();
        else if (loop.requestMainThread)
            loop.requestMainThread();
    }

    HostEventLoop& loop;
};

HostEventLoop::HostEventLoop (const HostServices& hostToUse, std::function<void()> requestMainThreadFn)
    : host (hostToUse), requestMainThread (std::move (requestMainThreadFn))
{
    // The host's main thread is JUCE's message thread for good, and the plug-in's work runs there
    // only in the turns served below and in the host's calls, even before the first turn.
    MessageThreadGate::hostLoopBegan();

    if (host.timers != nullptr && host.timers->register_timer != nullptr)
    {
        clap_id id = CLAP_INVALID_ID;
        if (host.timers->register_timer (host.host, servicePeriodMs, &id))
            timerId = id;
    }

    if (host.fds != nullptr)
    {
        fdListener = std::make_unique<FdListener> (*this);
        updateWatchedFds();
    }
}

HostEventLoop::~HostEventLoop()
{
    fdListener.reset();

    if (host.fds != nullptr && host.fds->unregister_fd != nullptr)
        for (auto fd : watchedFds)
            host.fds->unregister_fd (host.host, fd);

    if (timerId != CLAP_INVALID_ID && host.timers->unregister_timer != nullptr)
        host.timers->unregister_timer (host.host, timerId);
}

bool HostEventLoop::isDriven() const noexcept
{
    return timerId != CLAP_INVALID_ID || ! watchedFds.empty();
}

void HostEventLoop::updateWatchedFds()
{
    if (host.fds == nullptr || host.fds->register_fd == nullptr || host.fds->unregister_fd == nullptr)
        return;

    auto wanted = juce::LinuxEventLoopInternal::getRegisteredFds();
    std::sort (wanted.begin(), wanted.end());

    for (auto fd : watchedFds)
        if (! std::binary_search (wanted.begin(), wanted.end(), fd))
            host.fds->unregister_fd (host.host, fd);

    std::vector<int> nowWatched;
    for (auto fd : wanted)
    {
        const bool already = std::find (watchedFds.begin(), watchedFds.end(), fd) != watchedFds.end();
        if (already || host.fds->register_fd (host.host, fd, CLAP_POSIX_FD_READ | CLAP_POSIX_FD_ERROR))
            nowWatched.push_back (fd);
    }
    watchedFds = std::move (nowWatched);
}

void HostEventLoop::onTimer (clap_id id)
{
    if (id != timerId || serving)
        return;

    // JUCE's descriptor callbacks drain what is pending and return at once when nothing is, so
    // calling every one of them is safe whether or not its descriptor is readable.
    const juce::ScopedValueSetter<bool> guard (serving, true);
    const MessageThreadGate::LoopTurn turn;
    for (auto fd : juce::LinuxEventLoopInternal::getRegisteredFds())
        juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

void HostEventLoop::onFd (int fd, clap_posix_fd_flags_t)
{
    if (serving)
        return;

    const juce::ScopedValueSetter<bool> guard (serving, true);
    const MessageThreadGate::LoopTurn turn;
    juce::LinuxEventLoopInternal::invokeEventLoopCallbackForFd (fd);
}

#else

// Elsewhere the host's own message loop serves JUCE's windows; nothing to drive.
class HostEventLoop::FdListener {};

HostEventLoop::HostEventLoop (const HostServices& hostToUse, std::function<void()> requestMainThreadFn)
    : host (hostToUse), requestMainThread (std::move (requestMainThreadFn)) {}
HostEventLoop::~HostEventLoop() = default;
bool HostEventLoop::isDriven() const noexcept { return true; }
void HostEventLoop::updateWatchedFds() {}
void HostEventLoop::onTimer (clap_id) {}
void HostEventLoop::onFd (int, clap_posix_fd_flags_t) {}

#endif
} // namespace tarvo::clap

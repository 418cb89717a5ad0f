#pragma once

#include <functional>

namespace olvo::online
{
/** The job slots of the process: each holds at most one background job at a time. */
enum class JobSlot
{
    updateCheck
};

/** Runs the function once on a new background thread named "TARVO-QUELM online".

    Returns true when the thread was started. When the slot's previous job is still running the
    request is dropped: the function is destroyed without being run and the result is false.
    A finished previous job is deleted first.

    Message thread. The function must not call launchOnlineJob or stopOnlineJobs itself; work that
    can block for long should poll juce::Thread::currentThreadShouldExit() (fetchText does). */
bool launchOnlineJob (JobSlot slot, std::function<void()> function);

/** Asks every running job to stop, waits for it to end and deletes it.

    The wait is 6000 ms per job; a job that is still running then is waited for until it ends,
    because killing a thread would leave locks and the network library in an unknown state. Jobs
    that fetch are cancelled by the exit request, so they end well within the wait.

    Called when the last plug-in instance of the process goes (host's main thread). */
void stopOnlineJobs();

/** True while the slot's job thread runs. Any thread. */
bool isOnlineJobRunning (JobSlot slot);
} // namespace olvo::online

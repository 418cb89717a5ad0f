/*
 * Keeps at most one background thread per job slot, in a process-wide array guarded by one mutex.
 * launchOnlineJob refuses a slot whose thread still runs, replaces a finished Job and starts a new
 * one. stopOnlineJobs signals, waits for and deletes every job, and isOnlineJobRunning reads a
 * slot under the same lock. Each Job runs its function once on its own juce::Thread.
 */
#include "services/OnlineJobs.h"

#include "services/ProductInfo.h"

#include <juce_core/juce_core.h>

#include <array>
#include <memory>
#include <mutex>

namespace olvo::online
{
namespace
{
constexpr int finishedJobWaitMs = 100;
constexpr int shutdownWaitMs = 6000;

/** One function run once on a thread of its own. */
class Job final : public juce::Thread
{
public:
    explicit Job (std::function<void()> functionToRun)
        : juce::Thread (juce::String (productCode) + " online"),
          function (std::move (functionToRun))
    {
        jassert (function != nullptr);
    }

    ~Job() override
    {
        // Only reached for a thread that has ended, except at module unload; never kill it.
        signalThreadShouldExit();
        waitForThreadToExit (-1);
    }

    void run() override { function(); }

private:
    std::function<void()> function;

    JUCE_DECLARE_NON_COPYABLE (Job)
};

constexpr size_t numSlots = 1;

std::mutex& slotMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::array<std::unique_ptr<Job>, numSlots>& slots()
{
    static std::array<std::unique_ptr<Job>, numSlots> jobs;
    return jobs;
}

std::unique_ptr<Job>& slotFor (JobSlot slot)
{
    // The JobSlot value is the array index; with numSlots at 1, only updateCheck (0) fits.
    return slots()[(size_t) slot];
}
} // namespace

bool launchOnlineJob (JobSlot slot, std::function<void()> function)
{
    if (function == nullptr)
        return false;

    std::unique_lock<std::mutex> lock (slotMutex());
    auto& job = slotFor (slot);

    if (job != nullptr && job->isThreadRunning())
    {
        // The lock is released before the function is destroyed, so anything its captures do when
        // freed runs outside the slot mutex.
        lock.unlock();
        function = nullptr; // dropped, never run
        return false;
    }

    if (job != nullptr)
        job->waitForThreadToExit (finishedJobWaitMs);

    // Assigning here deletes the previous, finished Job, whose destructor waits for its thread.
    job = std::make_unique<Job> (std::move (function));

    if (! job->startThread())
    {
        // A thread that failed to start leaves the slot empty, so the next launch starts afresh.
        job.reset();
        return false;
    }

    return true;
}

void stopOnlineJobs()
{
    const std::lock_guard<std::mutex> lock (slotMutex());

    for (auto& job : slots())
    {
        if (job == nullptr)
            continue;

        job->signalThreadShouldExit();

        if (! job->waitForThreadToExit (shutdownWaitMs))
            job->waitForThreadToExit (-1);

        job.reset();
    }
}

bool isOnlineJobRunning (JobSlot slot)
{
    const std::lock_guard<std::mutex> lock (slotMutex());
    const auto& job = slotFor (slot);
    return job != nullptr && job->isThreadRunning();
}
} // namespace olvo::online

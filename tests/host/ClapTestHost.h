#pragma once

// A small CLAP host for the tests: it loads the built module through clap_entry, creates the
// plug-in, records what the plug-in asks of it, serves its timers and file descriptors, and runs
// audio and parameter events through it.

#include "clap/ClapExtensions.h"
#include "support/WaitLimit.h"

#include <clap/entry.h>
#include <clap/ext/audio-ports.h>
#include <clap/ext/gui.h>
#include <clap/ext/latency.h>
#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/ext/thread-check.h>
#include <clap/ext/timer-support.h>
#include <clap/plugin-factory.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvo::test
{
/** The built module's path as this platform names it. */
juce::String builtClapPath();

/** The built module's entry, loaded and initialised on first use. Null (with a test failure)
    when it cannot be loaded. */
const clap_plugin_entry_t* clapEntry();

/** The module's plug-in factory, or null. */
const clap_plugin_factory_t* clapFactory();

/** A parameter event the plug-in sent to the host. */
struct SentEvent
{
    uint16_t type = 0;
    clap_id id = CLAP_INVALID_ID;
    double value = 0.0;
};

/** Host parameter values for one process or flush call, in time order. */
class InputEvents
{
public:
    InputEvents() = default;
    InputEvents (const InputEvents&) = delete;
    void addValue (uint32_t time, clap_id id, double plainValue);
    const clap_input_events_t* list() const noexcept;

private:
    std::vector<clap_event_param_value_t> events;
    mutable clap_input_events_t in {};
};

/** Collects what the plug-in pushes during a process or flush call. */
class OutputEvents
{
public:
    OutputEvents() = default;
    OutputEvents (const OutputEvents&) = delete;
    const clap_output_events_t* list() noexcept;
    std::vector<SentEvent> events;

private:
    clap_output_events_t out {};
};

/** A host parameter change at an absolute sample position, by string id. */
struct Change
{
    int sample = 0;
    juce::String id;
    double plainValue = 0.0;
};

/** The CLAP id of a parameter's string id, as the plug-in defines it (VST3's numbering). */
clap_id clapIdOf (const juce::String& parameterId);

/** One host with one plug-in instance. Constructed and destroyed on the test's main thread,
    which is the host's main thread. */
class ClapTestHost
{
public:
    ClapTestHost();
    ~ClapTestHost();

    /** Creates and initialises the plug-in from the built module. */
    bool createPlugin();

    /** Takes over a plug-in made elsewhere (an in-process wrapper) and initialises it. */
    bool adoptPlugin (const clap_plugin_t* plugin);

    /** Deactivates (if needed) and destroys the plug-in. */
    void destroyPlugin();

    const clap_host_t* host() const noexcept { return &clapHost; }
    const clap_plugin_t* plugin = nullptr;

    template <typename Extension>
    const Extension* extension (const char* id) const
    {
        return plugin != nullptr ? static_cast<const Extension*> (plugin->get_extension (plugin, id)) : nullptr;
    }

    const clap_plugin_params_t* params() const { return extension<clap_plugin_params_t> (CLAP_EXT_PARAMS); }
    const clap_plugin_state_t* state() const { return extension<clap_plugin_state_t> (CLAP_EXT_STATE); }
    const clap_plugin_gui_t* gui() const { return extension<clap_plugin_gui_t> (CLAP_EXT_GUI); }

    /** Activates and starts processing (start on the calling thread). */
    bool activate (double sampleRate, uint32_t maxFrames);
    void deactivate();

    /** The plug-in's current plain value of a parameter. */
    double value (const juce::String& parameterId) const;

    /** Sends values through params.flush; returns what the plug-in sent back. */
    std::vector<SentEvent> flush (const InputEvents& events);
    std::vector<SentEvent> flush();

    /** Runs a signal through the active plug-in in blocks of blockSize, with host changes at
        their sample positions. inPlace hands the same buffers in and out. */
    juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& input, int blockSize,
                                  const std::vector<Change>& changes = {}, bool inPlace = false,
                                  std::vector<SentEvent>* sent = nullptr);

    /** Saves the plug-in state; empty on failure. */
    juce::MemoryBlock saveState() const;
    /** Loads bytes as the plug-in state through a stream that hands them over in small reads. */
    bool loadState (const juce::MemoryBlock& data) const;

    /** One turn of the host's main loop: ready descriptors, timers, main-thread callbacks. */
    void runLoopOnce();
    /** Turns the loop until done() holds or the time is up; returns done(). */
    bool runLoopUntil (const std::function<bool()>& done, int timeoutMs = waitLimitMs);
    /** Turns the loop a number of times: room for what the plug-in does on later turns. */
    void runLoopTurns (int turns);

    // What the plug-in asked of the host.
    std::atomic<int> restartRequests { 0 }, flushRequests { 0 }, callbackRequests { 0 }, processRequests { 0 };
    std::atomic<int> latencyChanges { 0 }, valueRescans { 0 }, dirtyMarks { 0 };
    /** Restart requests made on a thread other than the host's main thread. */
    std::atomic<int> restartRequestsOffMainThread { 0 };
    std::vector<std::pair<uint32_t, uint32_t>> resizeRequests;
    std::vector<std::string> logLines;
    std::map<clap_id, uint32_t> timers;
    std::map<int, clap_posix_fd_flags_t> fds;
    bool offerTimersAndFds = true;
    /** Run inside each flush and resize request, after it is counted: a host that acts on them
        at once. */
    std::function<void()> duringRequest;

private:
    static ClapTestHost& from (const clap_host_t* host);
    static const void* hostExtension (const clap_host_t* host, const char* id);

    clap_host_t clapHost {};
    std::thread::id mainThread;
    clap_id nextTimerId = 1;
    std::atomic<bool> activated { false };
    std::mutex logLock;
};

/** Runs the same signal and changes through an in-process processor, splitting its blocks at
    the change positions exactly as sample-accurate automation requires. */
juce::AudioBuffer<float> runReference (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                       int blockSize, const std::vector<Change>& changes = {});

/** Sets a parameter of an in-process processor to a plain value, as a host does. */
void setPlainValue (juce::AudioProcessor& processor, const juce::String& id, double plainValue);

/** Deterministic noise in -amplitude..amplitude, channels x length. */
juce::AudioBuffer<float> noise (int channels, int length, float amplitude, int seed);

/** Index of the first sample where two buffers differ, or -1 when they are identical. */
int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b);
} // namespace tarvo::test

/*
 * Loads the built CLAP module once for the whole test run through a function-local static, and
 * hands its entry to every test. A gtest global environment deinitialises and unloads the module
 * after the tests. ClapTestHost stores itself in host_data, so the C callbacks in clapHost and the
 * shared extension tables reach the instance through from() and record what the plug-in asks for.
 * run() cuts a signal into blocks, building InputEvents and OutputEvents lists for each one;
 * flush, saveState and loadState wrap the params and state extensions. runLoopOnce stands in for a
 * host main loop, and the reference helpers drive an in-process juce::AudioProcessor so its output
 * can be compared.
 */
#include "ClapTestHost.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include "WindowsHeaders.h"
#else
 #include <poll.h>
#endif

#include <algorithm>
#include <cstring>

namespace tarvo::test
{
namespace
{
    // Holds the library together with its entry. The entry stays null when loading, the version
    // check or init failed, so callers only need to test the entry.
    struct LoadedModule
    {
        std::unique_ptr<juce::DynamicLibrary> library;
        const clap_plugin_entry_t* entry = nullptr;
    };

    // The lambda runs on the first call only. A failed load is reported in the first test that
    // asks, and every later call gets the same null entry without trying again.
    LoadedModule& module()
    {
        static LoadedModule loaded = []
        {
            LoadedModule m;
            const auto path = builtClapPath();
            m.library = std::make_unique<juce::DynamicLibrary>();
            if (! m.library->open (path))
            {
                ADD_FAILURE() << "cannot load " << path;
                return m;
            }
            // clap_entry is an exported data object, not a function, so the returned symbol
            // address is cast to the entry struct.
            m.entry = static_cast<const clap_plugin_entry_t*> (m.library->getFunction ("clap_entry"));
            // The short-circuit order checks the version before init is called. When init fails
            // the entry is cleared, so TearDown never calls deinit for a module that was not
            // initialised.
            if (m.entry == nullptr || ! clap_version_is_compatible (m.entry->clap_version)
                || ! m.entry->init (path.toRawUTF8()))
            {
                ADD_FAILURE() << "clap_entry missing or refused to initialise";
                m.entry = nullptr;
            }
            return m;
        }();
        return loaded;
    }

    // A host calls deinit once it is done with the module, then unloads it.
    class ModuleEnvironment : public ::testing::Environment
    {
    public:
        // Runs once after all tests. Assigning an empty LoadedModule destroys the DynamicLibrary,
        // which unloads the module only after deinit has run.
        void TearDown() override
        {
            auto& m = module();
            if (m.entry != nullptr)
                m.entry->deinit();
            m = {};
        }
    };

    // A namespace-scope initializer registers the environment before the tests start, and gtest
    // takes ownership of the object.
    [[maybe_unused]] auto* const environment = ::testing::AddGlobalTestEnvironment (new ModuleEnvironment());
} // namespace

juce::String builtClapPath()
{
    // On Windows the built path is a Unix one, which Wine reads as one on the current drive.
    return juce::File (TARVO_CLAP_PATH).getFullPathName();
}

const clap_plugin_entry_t* clapEntry()
{
    return module().entry;
}

const clap_plugin_factory_t* clapFactory()
{
    auto* entry = clapEntry();
    // A null entry gives a null factory, so createPlugin fails instead of dereferencing null.
    return entry != nullptr ? static_cast<const clap_plugin_factory_t*> (entry->get_factory (CLAP_PLUGIN_FACTORY_ID))
                            : nullptr;
}

// Unsigned arithmetic wraps modulo 2^32, and the mask keeps the result in 0..2^31-1. For "ab":
// 0*31+97 = 97, then 97*31+98 = 3105, giving 3105.
clap_id clapIdOf (const juce::String& parameterId)
{
    // Java-style string hash over the UTF-32 code points, sign bit cleared.
    uint32_t hash = 0;
    for (auto p = parameterId.getCharPointer(); ! p.isEmpty(); ++p)
        hash = hash * 31u + (uint32_t) *p;
    return hash & 0x7fffffffu;
}

//==============================================================================
void InputEvents::addValue (uint32_t time, clap_id id, double plainValue)
{
    // The header fields are size, time, space, type and flags 0. The -1 wildcards for note, port,
    // channel and key make the value apply to the whole parameter.
    clap_event_param_value_t event {};
    event.header = { sizeof (event), time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0 };
    event.param_id = id;
    event.note_id = -1;
    event.port_index = -1;
    event.channel = -1;
    event.key = -1;
    event.value = plainValue;
    // Events are handed out in insertion order and never sorted, so callers must add them in time
    // order.
    events.push_back (event);
}

const clap_input_events_t* InputEvents::list() const noexcept
{
    // Captureless lambdas become plain function pointers and reach the events through ctx. The
    // returned list points into this object, so it is valid only while this InputEvents lives.
    in.ctx = const_cast<InputEvents*> (this);
    in.size = [] (const clap_input_events_t* l) { return (uint32_t) static_cast<InputEvents*> (l->ctx)->events.size(); };
    in.get = [] (const clap_input_events_t* l, uint32_t i) -> const clap_event_header_t*
    {
        auto& all = static_cast<InputEvents*> (l->ctx)->events;
        // An index past the end yields null rather than reading out of range.
        return i < all.size() ? &all[i].header : nullptr;
    };
    return &in;
}

const clap_output_events_t* OutputEvents::list() noexcept
{
    out.ctx = this;
    // Accepts every push. Only the type, the id and the value are kept; other event types keep
    // CLAP_INVALID_ID and a value of 0.
    out.try_push = [] (const clap_output_events_t* l, const clap_event_header_t* e)
    {
        auto& self = *static_cast<OutputEvents*> (l->ctx);
        SentEvent sent;
        sent.type = e->type;
        if (e->type == CLAP_EVENT_PARAM_VALUE)
        {
            // The type tag tells which CLAP struct begins at the header, so the header pointer is
            // reinterpreted as that struct.
            const auto& v = *reinterpret_cast<const clap_event_param_value_t*> (e);
            sent.id = v.param_id;
            sent.value = v.value;
        }
        else if (e->type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e->type == CLAP_EVENT_PARAM_GESTURE_END)
        {
            sent.id = reinterpret_cast<const clap_event_param_gesture_t*> (e)->param_id;
        }
        self.events.push_back (sent);
        return true;
    };
    return &out;
}

//==============================================================================
ClapTestHost::ClapTestHost() : mainThread (std::this_thread::get_id())
{
    clapHost.clap_version = CLAP_VERSION;
    // The plug-in keeps the address of clapHost, and from() relies on host_data pointing back
    // here, so this object must not move while a plug-in exists.
    clapHost.host_data = this;
    clapHost.name = "TARVO test host";
    clapHost.vendor = "Olvo DSP";
    clapHost.url = "";
    clapHost.version = "1.0";
    clapHost.get_extension = hostExtension;
    // May be called from any thread, which is why the counters are atomic. A call off the
    // constructing thread also raises the off-main-thread count.
    clapHost.request_restart = [] (const clap_host_t* h)
    {
        auto& self = from (h);
        ++self.restartRequests;
        if (std::this_thread::get_id() != self.mainThread)
            ++self.restartRequestsOffMainThread;
    };
    clapHost.request_process = [] (const clap_host_t* h) { ++from (h).processRequests; };
    clapHost.request_callback = [] (const clap_host_t* h) { ++from (h).callbackRequests; };
}

ClapTestHost::~ClapTestHost()
{
    // destroyPlugin deactivates first, so a host that goes out of scope while active still stops
    // and deactivates its plug-in.
    destroyPlugin();
}

ClapTestHost& ClapTestHost::from (const clap_host_t* host)
{
    return *static_cast<ClapTestHost*> (host->host_data);
}

const void* ClapTestHost::hostExtension (const clap_host_t* h, const char* id)
{
    // These tables are function-local statics shared by all hosts and hold no per-host state. Each
    // callback finds its host through from(host).
    static const clap_host_params_t params {
        [] (const clap_host_t* host, clap_param_rescan_flags flags)
        {
            // Only rescans that carry the values flag are counted; other rescan kinds are ignored.
            if ((flags & CLAP_PARAM_RESCAN_VALUES) != 0)
                ++from (host).valueRescans;
        },
        [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
        [] (const clap_host_t* host)
        {
            auto& self = from (host);
            // Counts the flush request and then runs duringRequest, so a test can flush while
            // still inside the plug-in's request.
            ++self.flushRequests;
            if (self.duringRequest != nullptr)
                self.duringRequest();
        },
    };
    static const clap_host_latency_t latency { [] (const clap_host_t* host) { ++from (host).latencyChanges; } };
    static const clap_host_state_t state { [] (const clap_host_t* host) { ++from (host).dirtyMarks; } };
    // In CLAP order these are: hints changed (ignored), resize (recorded and accepted), show and
    // hide (both refused), and closed (ignored).
    static const clap_host_gui_t gui {
        [] (const clap_host_t*) {},
        [] (const clap_host_t* host, uint32_t width, uint32_t height)
        {
            auto& self = from (host);
            self.resizeRequests.emplace_back (width, height);
            if (self.duringRequest != nullptr)
                self.duringRequest();
            return true;
        },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*) { return false; },
        [] (const clap_host_t*, bool) {},
    };
    // Timer ids start at 1 and only increase, so they are never reused. The period is stored but
    // not used: runLoopOnce fires every timer on every turn.
    static const clap_host_timer_support_t timers {
        [] (const clap_host_t* host, uint32_t periodMs, clap_id* timerId)
        {
            auto& self = from (host);
            // An EXPECT, not an ASSERT, so a wrong-thread registration is reported but the timer
            // is still granted.
            EXPECT_EQ (std::this_thread::get_id(), self.mainThread);
            *timerId = self.nextTimerId++;
            self.timers[*timerId] = periodMs;
            return true;
        },
        [] (const clap_host_t* host, clap_id timerId) { return from (host).timers.erase (timerId) == 1; },
    };
    static const clap_host_posix_fd_support_t fds {
        [] (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
        {
            auto& self = from (host);
            EXPECT_EQ (std::this_thread::get_id(), self.mainThread);
            // Registering a descriptor twice fails and keeps the first flags.
            return self.fds.emplace (fd, flags).second;
        },
        [] (const clap_host_t* host, int fd, clap_posix_fd_flags_t flags)
        {
            // Modifying a descriptor that was never registered fails.
            auto& self = from (host);
            auto found = self.fds.find (fd);
            if (found == self.fds.end())
                return false;
            found->second = flags;
            return true;
        },
        [] (const clap_host_t* host, int fd) { return from (host).fds.erase (fd) == 1; },
    };
    static const clap_host_log_t log {
        [] (const clap_host_t* host, clap_log_severity, const char* message)
        {
            auto& self = from (host);
            // The log can be called from the audio thread or others, so logLines is guarded by
            // logLock. A null message is stored as an empty line.
            const std::lock_guard<std::mutex> lock (self.logLock);
            self.logLines.emplace_back (message != nullptr ? message : "");
        },
    };
    // Any thread other than the constructing one counts as the audio thread.
    static const clap_host_thread_check_t threadCheck {
        [] (const clap_host_t* host) { return std::this_thread::get_id() == from (host).mainThread; },
        [] (const clap_host_t* host) { return std::this_thread::get_id() != from (host).mainThread; },
    };

    // Extension ids are compared by their string contents, not by pointer.
    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };
    const auto& self = from (h);

    if (is (CLAP_EXT_PARAMS))                               return &params;
    if (is (CLAP_EXT_LATENCY))                              return &latency;
    if (is (CLAP_EXT_STATE))                                return &state;
    if (is (CLAP_EXT_GUI))                                  return &gui;
    if (is (CLAP_EXT_LOG))                                  return &log;
    if (is (CLAP_EXT_THREAD_CHECK))                         return &threadCheck;
    // With offerTimersAndFds false, the host reports no timer or fd support, and the plug-in gets
    // null for both.
    if (is (CLAP_EXT_TIMER_SUPPORT) && self.offerTimersAndFds)    return &timers;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT) && self.offerTimersAndFds) return &fds;
    return nullptr;
}

bool ClapTestHost::createPlugin()
{
    auto* factory = clapFactory();
    // The module must expose exactly one plug-in; zero or several count as failure.
    if (factory == nullptr || factory->get_plugin_count (factory) != 1)
        return false;

    const auto* descriptor = factory->get_plugin_descriptor (factory, 0);
    return descriptor != nullptr && adoptPlugin (factory->create_plugin (factory, &clapHost, descriptor->id));
}

bool ClapTestHost::adoptPlugin (const clap_plugin_t* newPlugin)
{
    if (newPlugin == nullptr)
        return false;

    // The plug-in is stored before init runs. If init fails it is destroyed, which CLAP requires
    // after a failed init.
    plugin = newPlugin;
    if (plugin->init (plugin))
        return true;

    plugin->destroy (plugin);
    plugin = nullptr;
    return false;
}

void ClapTestHost::destroyPlugin()
{
    // Does nothing when no plug-in is held, so the destructor and repeated calls are harmless.
    if (plugin == nullptr)
        return;

    deactivate();
    plugin->destroy (plugin);
    plugin = nullptr;
}

bool ClapTestHost::activate (double sampleRate, uint32_t maxFrames)
{
    // Passes 1 as the minimum frame count. activated is set before start_processing, so deactivate
    // still undoes the activation if starting fails.
    if (! plugin->activate (plugin, sampleRate, 1, maxFrames))
        return false;
    activated = true;
    return plugin->start_processing (plugin);
}

void ClapTestHost::deactivate()
{
    // exchange makes sure stop and deactivate run only once per activation.
    if (! activated.exchange (false))
        return;
    plugin->stop_processing (plugin);
    plugin->deactivate (plugin);
}

double ClapTestHost::value (const juce::String& parameterId) const
{
    // Stays NaN, with a test failure, when get_value refuses the id.
    double plain = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE (params()->get_value (plugin, clapIdOf (parameterId), &plain)) << parameterId;
    return plain;
}

std::vector<SentEvent> ClapTestHost::flush (const InputEvents& events)
{
    OutputEvents out;
    // The output list lives only during this call; its recorded events are returned by value.
    params()->flush (plugin, events.list(), out.list());
    return out.events;
}

std::vector<SentEvent> ClapTestHost::flush()
{
    const InputEvents none;
    return flush (none);
}

juce::AudioBuffer<float> ClapTestHost::run (const juce::AudioBuffer<float>& input, int blockSize,
                                           const std::vector<Change>& changes, bool inPlace,
                                           std::vector<SentEvent>* sent)
{
    const int channels = input.getNumChannels();
    const int length = input.getNumSamples();
    // CLAP buffers take non-const pointers, so the const input is copied into source first.
    // In-place mode instead starts output as a copy of the input and passes the same pointers in
    // and out.
    juce::AudioBuffer<float> source (input);
    juce::AudioBuffer<float> output (channels, length);
    output.clear();
    if (inPlace)
        output.makeCopyOf (input);

    size_t nextChange = 0;
    // For example, a length of 1000 with blockSize 256 gives blocks at 0, 256, 512 and 768, of
    // 256, 256, 256 and 232 frames.
    for (int start = 0; start < length; start += blockSize)
    {
        const int n = std::min (blockSize, length - start);
        std::vector<float*> in ((size_t) channels), out ((size_t) channels);
        for (int c = 0; c < channels; ++c)
        {
            out[(size_t) c] = output.getWritePointer (c, start);
            in[(size_t) c] = inPlace ? out[(size_t) c] : source.getWritePointer (c, start);
        }

        clap_audio_buffer_t inBuffer { in.data(), nullptr, (uint32_t) channels, 0, 0 };
        clap_audio_buffer_t outBuffer { out.data(), nullptr, (uint32_t) channels, 0, 0 };

        InputEvents events;
        // Changes must be sorted by sample. Each one goes to the block that contains it, timed
        // from the block start: with blockSize 256, a change at 300 lands in block 256 at time 44.
        for (; nextChange < changes.size() && changes[nextChange].sample < start + n; ++nextChange)
            events.addValue ((uint32_t) (changes[nextChange].sample - start), clapIdOf (changes[nextChange].id),
                             changes[nextChange].plainValue);
        OutputEvents outEvents;

        clap_process_t process {};
        // steady_time counts samples from 0 across the whole run.
        process.steady_time = start;
        process.frames_count = (uint32_t) n;
        process.audio_inputs = &inBuffer;
        process.audio_outputs = &outBuffer;
        process.audio_inputs_count = 1;
        process.audio_outputs_count = 1;
        process.in_events = events.list();
        process.out_events = outEvents.list();

        EXPECT_EQ (plugin->process (plugin, &process), CLAP_PROCESS_CONTINUE) << "block at " << start;
        // Events sent by the plug-in accumulate over all blocks in the order they were pushed.
        if (sent != nullptr)
            sent->insert (sent->end(), outEvents.events.begin(), outEvents.events.end());
    }
    return output;
}

juce::MemoryBlock ClapTestHost::saveState() const
{
    juce::MemoryOutputStream collected;
    clap_ostream_t stream { &collected, [] (const clap_ostream_t* s, const void* data, uint64_t size) -> int64_t
    {
        // Every write is reported as complete. A failed save returns an empty block, which looks
        // the same as an empty state.
        static_cast<juce::MemoryOutputStream*> (s->ctx)->write (data, (size_t) size);
        return (int64_t) size;
    } };
    if (! state()->save (plugin, &stream))
        return {};
    return collected.getMemoryBlock();
}

bool ClapTestHost::loadState (const juce::MemoryBlock& data) const
{
    // Hosts may hand the state over in pieces; 7 bytes at a time makes sure the plug-in reads on.
    struct Reader
    {
        // A reference to the caller's block, valid only for the duration of the load call.
        const juce::MemoryBlock& data;
        size_t position = 0;
    } reader { data };

    clap_istream_t stream { &reader, [] (const clap_istream_t* s, void* buffer, uint64_t size) -> int64_t
    {
        auto& r = *static_cast<Reader*> (s->ctx);
        // Each read returns at most 7 bytes and 0 at the end. For 20 bytes read with requests of
        // 64, the reads return 7, 7, 6 and then 0.
        const auto n = std::min<size_t> ({ (size_t) size, (size_t) 7, r.data.getSize() - r.position });
        if (n > 0)
            std::memcpy (buffer, static_cast<const char*> (r.data.getData()) + r.position, n);
        r.position += n;
        return (int64_t) n;
    } };
    return state()->load (plugin, &stream);
}

void ClapTestHost::runLoopOnce()
{
    // Without a plug-in there is nothing to service. Otherwise a turn handles descriptors or
    // messages first, then timers, then the main-thread callback.
    if (plugin == nullptr)
        return;

   #if JUCE_WINDOWS
    // The thread's window messages, the plug-in's windows' among them, as a Windows host's
    // message loop dispatches them; a short wait when none is queued.
    MsgWaitForMultipleObjectsEx (0, nullptr, 5, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
    MSG message {};
    while (PeekMessageW (&message, nullptr, 0, 0, PM_REMOVE))
    {
        TranslateMessage (&message);
        DispatchMessageW (&message);
    }
   #else
    // Iterates over copies because on_fd and on_timer may unregister entries. Each entry is
    // checked again before its callback is fired.
    const auto fdsNow = fds;
    std::vector<pollfd> polled;
    for (const auto& [fd, flags] : fdsNow)
        polled.push_back ({ fd, POLLIN, 0 });

    // A short wait lets the X server and JUCE's threads get a word in; no test depends on it.
    if (! polled.empty() && poll (polled.data(), (nfds_t) polled.size(), 5) > 0)
        if (auto* fdSupport = extension<clap_plugin_posix_fd_support_t> (CLAP_EXT_POSIX_FD_SUPPORT))
            for (const auto& p : polled)
                if ((p.revents & (POLLIN | POLLERR | POLLHUP)) != 0 && fds.count (p.fd) != 0)
                    fdSupport->on_fd (plugin, p.fd, CLAP_POSIX_FD_READ);
   #endif

    if (auto* timerSupport = extension<clap_plugin_timer_support_t> (CLAP_EXT_TIMER_SUPPORT))
    {
        const auto timersNow = timers;
        for (const auto& [id, period] : timersNow)
            if (timers.count (id) != 0)
                timerSupport->on_timer (plugin, id);
    }

    // exchange resets the count, so several callback requests lead to a single on_main_thread
    // call.
    if (callbackRequests.exchange (0) > 0)
        plugin->on_main_thread (plugin);
}

bool ClapTestHost::runLoopUntil (const std::function<bool()>& done, int timeoutMs)
{
    // The deadline is computed in 32-bit milliseconds from the current counter.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        runLoopOnce();
    // done() is checked once more, so the result reflects the final state even when time ran out.
    return done();
}

void ClapTestHost::runLoopTurns (int turns)
{
    for (int turn = 0; turn < turns; ++turn)
        runLoopOnce();
}

//==============================================================================
void setPlainValue (juce::AudioProcessor& processor, const juce::String& id, double plainValue)
{
    // A linear search by parameter id; the plain value is converted to normalised form. An unknown
    // id causes a test failure.
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
            {
                ranged->setValueNotifyingHost (ranged->convertTo0to1 ((float) plainValue));
                return;
            }
    ADD_FAILURE() << "no parameter " << id;
}

juce::AudioBuffer<float> runReference (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                       int blockSize, const std::vector<Change>& changes)
{
    // Processes a copy of the input in place, with an empty MIDI buffer.
    juce::AudioBuffer<float> output (input);
    juce::MidiBuffer midi;
    const int channels = output.getNumChannels();

    auto render = [&] (int from, int to)
    {
        if (to <= from)
            return;
        // The view points into output's channels at an offset without copying, so processBlock
        // writes straight into output.
        juce::AudioBuffer<float> view (output.getArrayOfWritePointers(), channels, from, to - from);
        processor.processBlock (view, midi);
    };

    size_t nextChange = 0;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        const int end = std::min (start + blockSize, output.getNumSamples());
        int position = start;
        // With blockSize 256 and a change at 300, block 256..512 renders 256..300, applies the
        // change, then renders 300..512. Changes at the same sample give an empty render in
        // between and are all applied before the next render.
        for (; nextChange < changes.size() && changes[nextChange].sample < end; ++nextChange)
        {
            render (position, changes[nextChange].sample);
            position = std::max (position, changes[nextChange].sample);
            setPlainValue (processor, changes[nextChange].id, changes[nextChange].plainValue);
        }
        render (position, end);
    }
    return output;
}

juce::AudioBuffer<float> noise (int channels, int length, float amplitude, int seed)
{
    // The same seed gives the same buffer. nextFloat lies in [0, 1), so the samples lie in
    // [-amplitude, amplitude).
    juce::Random random (seed);
    juce::AudioBuffer<float> buffer (channels, length);
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < length; ++i)
            buffer.setSample (c, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
    return buffer;
}

int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
{
    // Buffers of different shapes return 0, the same result as a difference at the first sample.
    if (a.getNumChannels() != b.getNumChannels() || a.getNumSamples() != b.getNumSamples())
        return 0;
    // Sample-major order finds the earliest differing index across all channels, using exact float
    // comparison.
    for (int i = 0; i < a.getNumSamples(); ++i)
        for (int c = 0; c < a.getNumChannels(); ++c)
            if (a.getSample (c, i) != b.getSample (c, i))
                return i;
    return -1;
}
} // namespace tarvo::test

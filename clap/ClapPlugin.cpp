#include "clap/ClapPlugin.h"

#include "core/MessageThreadHold.h"
#include "core/StateBlob.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace tarvo::clap
{
namespace
{
    // Host blocks longer than this are processed in pieces of this length, so a host that
    // announces an unbounded maximum does not make the processor allocate for it.
    constexpr uint32_t largestPreparedBlock = 8192;

    // State streams larger than this are refused rather than read into memory.
    constexpr juce::int64 largestState = 64 * 1024 * 1024;

   #if JUCE_WINDOWS
    const char* const windowApi = CLAP_WINDOW_API_WIN32;
    constexpr bool canEmbedEditor = true;
   #elif JUCE_LINUX || JUCE_BSD
    const char* const windowApi = CLAP_WINDOW_API_X11;
    constexpr bool canEmbedEditor = true;
   #else
    const char* const windowApi = "";
    constexpr bool canEmbedEditor = false;
   #endif

    void* nativeWindowHandle (const clap_window_t& window)
    {
       #if JUCE_WINDOWS
        return window.win32;
       #else
        return reinterpret_cast<void*> (window.x11);
       #endif
    }

    //==============================================================================
    // The C tables: each entry forwards to the instance behind plugin_data.

    const clap_plugin_audio_ports_t audioPortsExtension {
        [] (const clap_plugin_t* p, bool isInput) { return ClapPlugin::from (p).audioPortCount (isInput); },
        [] (const clap_plugin_t* p, uint32_t index, bool isInput, clap_audio_port_info_t* info)
        { return info != nullptr && ClapPlugin::from (p).audioPortInfo (index, isInput, *info); },
    };

    const clap_plugin_audio_ports_config_t audioPortsConfigExtension {
        [] (const clap_plugin_t* p) { return ClapPlugin::from (p).portConfigCount(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_audio_ports_config_t* config)
        { return config != nullptr && ClapPlugin::from (p).portConfig (index, *config); },
        [] (const clap_plugin_t* p, clap_id id) { return ClapPlugin::from (p).selectPortConfig (id); },
    };

    const clap_plugin_params_t paramsExtension {
        [] (const clap_plugin_t* p) { return ClapPlugin::from (p).params().count(); },
        [] (const clap_plugin_t* p, uint32_t index, clap_param_info_t* info)
        { return info != nullptr && ClapPlugin::from (p).params().getInfo (index, *info); },
        [] (const clap_plugin_t* p, clap_id id, double* value)
        { return value != nullptr && ClapPlugin::from (p).params().getValue (id, *value); },
        [] (const clap_plugin_t* p, clap_id id, double value, char* text, uint32_t size)
        { return ClapPlugin::from (p).params().valueToText (id, value, text, size); },
        [] (const clap_plugin_t* p, clap_id id, const char* text, double* value)
        { return value != nullptr && ClapPlugin::from (p).params().textToValue (id, text, *value); },
        [] (const clap_plugin_t* p, const clap_input_events_t* in, const clap_output_events_t* out)
        { ClapPlugin::from (p).flushParams (in, out); },
    };

    const clap_plugin_state_t stateExtension {
        [] (const clap_plugin_t* p, const clap_ostream_t* stream)
        { return stream != nullptr && ClapPlugin::from (p).saveState (*stream); },
        [] (const clap_plugin_t* p, const clap_istream_t* stream)
        { return stream != nullptr && ClapPlugin::from (p).loadState (*stream); },
    };

    const clap_plugin_latency_t latencyExtension {
        [] (const clap_plugin_t* p) { return ClapPlugin::from (p).latency(); },
    };

    const clap_plugin_gui_t guiExtension {
        [] (const clap_plugin_t* p, const char* api, bool isFloating)
        { return ClapPlugin::from (p).isWindowApiSupported (api, isFloating); },
        [] (const clap_plugin_t* p, const char** api, bool* isFloating)
        {
            if (api == nullptr || isFloating == nullptr || ! ClapPlugin::from (p).isWindowApiSupported (windowApi, false))
                return false;
            *api = windowApi;
            *isFloating = false;
            return true;
        },
        [] (const clap_plugin_t* p, const char* api, bool isFloating) { return ClapPlugin::from (p).createEditor (api, isFloating); },
        [] (const clap_plugin_t* p) { ClapPlugin::from (p).destroyEditor(); },
        [] (const clap_plugin_t* p, double scale) { return ClapPlugin::from (p).setEditorScale (scale); },
        [] (const clap_plugin_t* p, uint32_t* width, uint32_t* height)
        { return width != nullptr && height != nullptr && ClapPlugin::from (p).editorSize (*width, *height); },
        // A fixed layout: the host cannot drag it to another size, and hosts that ask say so.
        [] (const clap_plugin_t*) { return false; },
        [] (const clap_plugin_t*, clap_gui_resize_hints_t* hints)
        {
            if (hints == nullptr)
                return false;
            *hints = {};
            return true;
        },
        [] (const clap_plugin_t*, uint32_t*, uint32_t*) { return false; },
        [] (const clap_plugin_t* p, uint32_t width, uint32_t height) { return ClapPlugin::from (p).setEditorSize (width, height); },
        [] (const clap_plugin_t* p, const clap_window_t* window)
        { return window != nullptr && ClapPlugin::from (p).setEditorParent (*window); },
        // Embedded only: no floating window to keep above the host's.
        [] (const clap_plugin_t*, const clap_window_t*) { return false; },
        [] (const clap_plugin_t*, const char*) {},
        [] (const clap_plugin_t* p) { return ClapPlugin::from (p).setEditorVisible (true); },
        [] (const clap_plugin_t* p) { return ClapPlugin::from (p).setEditorVisible (false); },
    };

   #if JUCE_LINUX || JUCE_BSD
    // JUCE's loop runs on the host's timers and descriptors here; on Windows the host's message
    // loop serves JUCE's windows as it serves its own.
    const clap_plugin_timer_support_t timerExtension {
        [] (const clap_plugin_t* p, clap_id id)
        {
            if (auto* loop = ClapPlugin::from (p).eventLoop())
                loop->onTimer (id);
        },
    };

    const clap_plugin_posix_fd_support_t fdExtension {
        [] (const clap_plugin_t* p, int fd, clap_posix_fd_flags_t flags)
        {
            if (auto* loop = ClapPlugin::from (p).eventLoop())
                loop->onFd (fd, flags);
        },
    };
   #endif
} // namespace

//==============================================================================
ClapPlugin::ClapPlugin (const clap_host_t* hostToUse, const clap_plugin_descriptor_t* descriptor)
{
    host.host = hostToUse;

    plugin.desc = descriptor;
    plugin.plugin_data = this;
    plugin.init = [] (const clap_plugin_t* p) { return from (p).init(); };
    plugin.destroy = [] (const clap_plugin_t* p) { delete &from (p); };
    plugin.activate = [] (const clap_plugin_t* p, double rate, uint32_t minFrames, uint32_t maxFrames)
    { return from (p).activate (rate, minFrames, maxFrames); };
    plugin.deactivate = [] (const clap_plugin_t* p) { from (p).deactivate(); };
    plugin.start_processing = [] (const clap_plugin_t* p) { return from (p).startProcessing(); };
    plugin.stop_processing = [] (const clap_plugin_t* p) { from (p).stopProcessing(); };
    plugin.reset = [] (const clap_plugin_t* p) { from (p).reset(); };
    plugin.process = [] (const clap_plugin_t* p, const clap_process_t* process)
    { return process != nullptr ? from (p).process (*process) : CLAP_PROCESS_ERROR; };
    plugin.get_extension = [] (const clap_plugin_t* p, const char* id) { return from (p).extension (id); };
    plugin.on_main_thread = [] (const clap_plugin_t* p) { from (p).onMainThread(); };
}

ClapPlugin::~ClapPlugin()
{
    if (active)
    {
        host.report (CLAP_LOG_HOST_MISBEHAVING, "destroy called while active");
        deactivate();
    }

    editor.reset();
    closedEditor.reset();
    if (processor != nullptr)
        processor->removeListener (this);
    parameters.reset();
    processor.reset();
    loop.reset();
    juceLibrary.reset();
}

ClapPlugin& ClapPlugin::from (const clap_plugin_t* object) noexcept
{
    return *static_cast<ClapPlugin*> (object->plugin_data);
}

bool ClapPlugin::init()
{
    if (processor != nullptr)
        return false;

    host.query();

    // The host's main thread is where JUCE's messages and windows live from now on.
    juceLibrary = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
    juce::MessageManager::getInstance()->setCurrentThreadAsMessageThread();

    // No JUCE wrapper type exists for CLAP; the processor sees "undefined".
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    processor.reset (createPluginFilter());
    if (processor == nullptr)
        return false;

    tarvoProcessor = dynamic_cast<TarvoProcessor*> (processor.get());
    parameters = std::make_unique<ParameterBridge> (*processor);

    const PortConfig candidates[] = { { 0, "Stereo", juce::AudioChannelSet::stereo() },
                                      { 1, "Mono", juce::AudioChannelSet::mono() } };
    for (const auto& candidate : candidates)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (candidate.channels);
        layout.outputBuses.add (candidate.channels);
        if (processor->checkBusesLayoutSupported (layout))
            portConfigs.push_back (candidate);
    }

    reportedLatency = (uint32_t) juce::jmax (0, processor->getLatencySamples());
    processor->addListener (this);
    loop = std::make_unique<HostEventLoop> (host, [this] { scheduleOnMainThread (updateFds); });
    return true;
}

bool ClapPlugin::activate (double sampleRate, uint32_t, uint32_t maxFrames)
{
    if (active || processor == nullptr || sampleRate <= 0.0 || maxFrames == 0)
    {
        if (active)
            host.report (CLAP_LOG_HOST_MISBEHAVING, "activate called while active");
        return false;
    }

    preparedBlockSize = (int) std::min (maxFrames, largestPreparedBlock);
    processor->setRateAndBufferSizeDetails (sampleRate, preparedBlockSize);
    processor->prepareToPlay (sampleRate, preparedBlockSize);

    // While active the latency must stay as reported; a change made while inactive is
    // announced now, during activation, as CLAP asks.
    const auto latencyNow = (uint32_t) juce::jmax (0, processor->getLatencySamples());
    const bool latencyChanged = latencyNow != reportedLatency;
    reportedLatency = latencyNow;
    if (latencyChanged && host.latency != nullptr && host.latency->changed != nullptr)
        host.latency->changed (host.host);

    // A restart asked for before this activation has happened now.
    restartRequested = false;
    pendingWork.fetch_and (~(uint32_t) restartForLatency);
    active = true;
    return true;
}

void ClapPlugin::deactivate()
{
    if (! active)
        return;

    active = false;
    processing = false;
    processor->releaseResources();
}

bool ClapPlugin::startProcessing()
{
    if (! active)
        return false;
    processing = true;
    return true;
}

void ClapPlugin::stopProcessing()
{
    processing = false;
}

void ClapPlugin::reset()
{
    if (active)
        processor->reset();
}

clap_process_status ClapPlugin::process (const clap_process_t& p)
{
    if (! active || p.audio_outputs_count == 0 || p.audio_outputs == nullptr)
        return CLAP_PROCESS_ERROR;

    auto& output = p.audio_outputs[0];
    const auto* input = p.audio_inputs_count > 0 && p.audio_inputs != nullptr ? &p.audio_inputs[0] : nullptr;
    const int frames = (int) p.frames_count;
    const int channels = std::min ((int) output.channel_count, mainChannelCount());

    if (output.data32 == nullptr)
        return CLAP_PROCESS_ERROR;
    for (int c = 0; c < (int) output.channel_count; ++c)
        if (output.data32[c] == nullptr)
            return CLAP_PROCESS_ERROR;

    // The processor works in place on the output; copy the input there unless the host already
    // shares the buffers.
    for (int c = 0; c < (int) output.channel_count; ++c)
    {
        float* destination = output.data32[c];
        const float* source = input != nullptr && input->data32 != nullptr && c < (int) input->channel_count
                                  ? input->data32[c] : nullptr;

        if (source == nullptr || c >= channels)
            juce::FloatVectorOperations::clear (destination, frames);
        else if (source != destination)
            juce::FloatVectorOperations::copy (destination, source, frames);
    }
    output.constant_mask = 0;

    if (processor->isSuspended())
    {
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::clear (output.data32[c], frames);
        flushParams (p.in_events, p.out_events);
        return CLAP_PROCESS_CONTINUE;
    }

    applyEventsAndRender (p, channels);
    parameters->sendQueuedEvents (p.out_events);
    noticeLatencyChange();
    return CLAP_PROCESS_CONTINUE;
}

void ClapPlugin::noticeLatencyChange() noexcept
{
    // An oversampling change gives the processing a new latency on this thread. CLAP takes a new
    // latency only through a restart, which the main thread asks for.
    if (tarvoProcessor == nullptr || restartRequested.load())
        return;

    const auto processingLatency = (uint32_t) juce::jmax (0, tarvoProcessor->getProcessingLatencySamples());
    if (processingLatency != reportedLatency && ! restartRequested.exchange (true))
        scheduleOnMainThread (restartForLatency);
}

void ClapPlugin::requestRestartForLatency()
{
    // The processor's own report is made here too, for hosts that never serve JUCE's timers.
    if (tarvoProcessor != nullptr)
        tarvoProcessor->reportLatency();

    // Once deactivated, the next activation announces the latency itself.
    if (active && host.host != nullptr && host.host->request_restart != nullptr)
        host.host->request_restart (host.host);
}

void ClapPlugin::applyEventsAndRender (const clap_process_t& p, int channels) noexcept
{
    const auto* events = p.in_events;
    const uint32_t eventCount = events != nullptr && events->size != nullptr ? events->size (events) : 0;
    const auto frames = p.frames_count;

    auto eventAt = [events] (uint32_t index) { return events->get (events, index); };

    // Each parameter value takes effect at its own sample: the block is rendered in pieces
    // between value events.
    uint32_t position = 0, next = 0;
    while (position < frames)
    {
        for (; next < eventCount; ++next)
        {
            const auto* event = eventAt (next);
            if (event == nullptr)
                continue;
            if (event->time > position && ParameterBridge::isParameterValue (*event))
                break;
            parameters->applyEvent (*event);
        }

        auto end = frames;
        if (next < eventCount)
            end = std::min (frames, eventAt (next)->time);

        renderAudio (*p.audio_outputs, channels, (int) position, (int) (end - position));
        position = end;
    }

    for (; next < eventCount; ++next)
        if (const auto* event = eventAt (next))
            parameters->applyEvent (*event);
}

void ClapPlugin::renderAudio (const clap_audio_buffer_t& output, int channels, int offset, int length) noexcept
{
    while (length > 0)
    {
        const int n = std::min (length, preparedBlockSize);
        float* pointers[2] = {};
        for (int c = 0; c < channels; ++c)
            pointers[c] = output.data32[c] + offset;

        blockView.setDataToReferTo (pointers, channels, n);
        processor->processBlock (blockView, noMidi);
        noMidi.clear();

        offset += n;
        length -= n;
    }
}

void ClapPlugin::flushParams (const clap_input_events_t* in, const clap_output_events_t* out)
{
    if (in != nullptr && in->size != nullptr)
    {
        const auto count = in->size (in);
        for (uint32_t i = 0; i < count; ++i)
            if (const auto* event = in->get (in, i))
                parameters->applyEvent (*event);
    }
    parameters->sendQueuedEvents (out);
}

const void* ClapPlugin::extension (const char* id) const
{
    // Every extension works on the processor, which exists from init on.
    if (id == nullptr || processor == nullptr)
        return nullptr;

    const auto is = [id] (const char* name) { return std::strcmp (id, name) == 0; };

    if (is (CLAP_EXT_AUDIO_PORTS))          return &audioPortsExtension;
    if (is (CLAP_EXT_AUDIO_PORTS_CONFIG))   return &audioPortsConfigExtension;
    if (is (CLAP_EXT_PARAMS))               return &paramsExtension;
    if (is (CLAP_EXT_STATE))                return &stateExtension;
    if (is (CLAP_EXT_LATENCY))              return &latencyExtension;
    if (is (CLAP_EXT_GUI))                  return canEmbedEditor ? &guiExtension : nullptr;
   #if JUCE_LINUX || JUCE_BSD
    if (is (CLAP_EXT_TIMER_SUPPORT))        return &timerExtension;
    if (is (CLAP_EXT_POSIX_FD_SUPPORT))     return &fdExtension;
   #endif
    return nullptr;
}

void ClapPlugin::onMainThread()
{
    // The latency report reaches the processor, where a host thread may be working.
    const MessageThreadHold messageThread;
    const auto work = pendingWork.exchange (0);

    if ((work & closedEditorWaits) != 0)
        deleteClosedEditor();

    if ((work & updateFds) != 0 && loop != nullptr)
        loop->updateWatchedFds();

    if (host.params != nullptr && host.params->rescan != nullptr)
    {
        clap_param_rescan_flags flags = 0;
        if ((work & rescanValues) != 0)
            flags |= CLAP_PARAM_RESCAN_VALUES;
        if ((work & rescanInfo) != 0)
            flags |= CLAP_PARAM_RESCAN_INFO | CLAP_PARAM_RESCAN_TEXT;
        if (flags != 0)
            host.params->rescan (host.host, flags);
    }

    if ((work & markDirty) != 0 && host.state != nullptr && host.state->mark_dirty != nullptr)
        host.state->mark_dirty (host.host);

    if ((work & restartForLatency) != 0)
        requestRestartForLatency();
}

void ClapPlugin::scheduleOnMainThread (MainThreadWork work)
{
    pendingWork.fetch_or (work);
    const HostCall call (*this);
    if (host.host != nullptr && host.host->request_callback != nullptr)
        host.host->request_callback (host.host);
}

ClapPlugin::HostCall::HostCall (ClapPlugin& ownerToUse)
    : owner (ownerToUse), counted (juce::MessageManager::existsAndIsCurrentThread())
{
    if (counted)
        ++owner.hostCallDepth;
}

ClapPlugin::HostCall::~HostCall()
{
    if (counted)
        --owner.hostCallDepth;
}

//==============================================================================
int ClapPlugin::mainChannelCount() const
{
    return std::min (2, processor->getMainBusNumOutputChannels());
}

uint32_t ClapPlugin::audioPortCount (bool isInput) const
{
    return processor->getBusCount (isInput) > 0 ? 1u : 0u;
}

bool ClapPlugin::audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const
{
    auto* bus = processor->getBus (isInput, 0);
    if (index != 0 || bus == nullptr)
        return false;

    const auto channels = bus->getNumberOfChannels();
    std::memset (&info, 0, sizeof (info));
    info.id = 0;
    bus->getName().copyToUTF8 (info.name, CLAP_NAME_SIZE);
    info.flags = CLAP_AUDIO_PORT_IS_MAIN;
    info.channel_count = (uint32_t) channels;
    info.port_type = channels == 2 ? CLAP_PORT_STEREO : channels == 1 ? CLAP_PORT_MONO : nullptr;
    info.in_place_pair = 0; // the main port of the other side, which also has id 0
    return true;
}

uint32_t ClapPlugin::portConfigCount() const
{
    return (uint32_t) portConfigs.size();
}

bool ClapPlugin::portConfig (uint32_t index, clap_audio_ports_config_t& config) const
{
    if (index >= portConfigs.size())
        return false;

    const auto& entry = portConfigs[index];
    const auto channels = (uint32_t) entry.channels.size();
    const auto* type = channels == 2 ? CLAP_PORT_STEREO : CLAP_PORT_MONO;

    std::memset (&config, 0, sizeof (config));
    config.id = entry.id;
    std::strncpy (config.name, entry.name, CLAP_NAME_SIZE - 1);
    config.input_port_count = 1;
    config.output_port_count = 1;
    config.has_main_input = true;
    config.main_input_channel_count = channels;
    config.main_input_port_type = type;
    config.has_main_output = true;
    config.main_output_channel_count = channels;
    config.main_output_port_type = type;
    return true;
}

bool ClapPlugin::selectPortConfig (clap_id configId)
{
    if (active)
    {
        host.report (CLAP_LOG_HOST_MISBEHAVING, "audio-ports-config select called while active");
        return false;
    }

    for (const auto& entry : portConfigs)
    {
        if (entry.id != configId)
            continue;

        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (entry.channels);
        layout.outputBuses.add (entry.channels);
        return processor->setBusesLayout (layout);
    }
    return false;
}

//==============================================================================
bool ClapPlugin::saveState (const clap_ostream_t& stream)
{
    if (stream.write == nullptr)
        return false;

    juce::MemoryBlock data;
    processor->getStateInformation (data);
    if (data.isEmpty())
        return false;

    const auto* bytes = static_cast<const char*> (data.getData());
    auto remaining = (juce::int64) data.getSize();
    while (remaining > 0)
    {
        const auto written = stream.write (&stream, bytes, (uint64_t) remaining);
        if (written <= 0)
            return false;
        bytes += written;
        remaining -= written;
    }
    return true;
}

bool ClapPlugin::loadState (const clap_istream_t& stream)
{
    if (stream.read == nullptr)
        return false;

    juce::MemoryOutputStream data;
    char chunk[16384];
    for (;;)
    {
        const auto read = stream.read (&stream, chunk, sizeof (chunk));
        if (read < 0 || (juce::int64) data.getDataSize() + read > largestState)
            return false;
        if (read == 0)
            break;
        data.write (chunk, (size_t) read);
    }

    const auto block = data.getMemoryBlock();
    if (! isOwnState (block))
        return false;

    {
        // The host restores its own record of the values; it is told to read them afterwards.
        const ParameterBridge::ScopedHostWrite hostWrite (*parameters, ParameterBridge::Writer::stateRestore);
        processor->setStateInformation (block.getData(), (int) block.getSize());
    }

    if (host.params != nullptr && host.params->rescan != nullptr)
        host.params->rescan (host.host, CLAP_PARAM_RESCAN_VALUES);
    return true;
}

bool ClapPlugin::isOwnState (const juce::MemoryBlock& data)
{
    // setStateInformation ignores what it cannot use without saying so. A blob is ours when it
    // is the framework's binary XML with the root element the processor itself writes. It is
    // read as the processor reads it: the framework's own reader hangs or runs out of stack on
    // some damaged blobs.
    if (data.isEmpty() || data.getSize() > (size_t) std::numeric_limits<int>::max())
        return false;

    const auto offered = StateBlob::read (data.getData(), (int) data.getSize());
    if (offered == nullptr)
        return false;

    juce::MemoryBlock current;
    processor->getStateInformation (current);
    const auto own = StateBlob::read (current.getData(), (int) current.getSize());
    return own != nullptr && offered->getTagName().equalsIgnoreCase (own->getTagName());
}

uint32_t ClapPlugin::latency() const
{
    if (active)
        return reportedLatency;

    // Inactive, the host reads what the processing last had, which JUCE's own figure follows
    // only once the main thread has run.
    const auto samples = tarvoProcessor != nullptr ? tarvoProcessor->getProcessingLatencySamples()
                                                   : processor->getLatencySamples();
    return (uint32_t) juce::jmax (0, samples);
}

//==============================================================================
bool ClapPlugin::isWindowApiSupported (const char* api, bool isFloating) const
{
    // Hosts ask this while scanning, often of an instance whose host side offers no timers or
    // descriptors yet; whether the loop can be driven is settled when an editor is created.
    return canEmbedEditor && ! isFloating && api != nullptr && std::strcmp (api, windowApi) == 0
           && processor != nullptr && processor->hasEditor();
}

bool ClapPlugin::createEditor (const char* api, bool isFloating)
{
    deleteClosedEditor();

    // The processor has one editor: a new one waits until the closed one is gone.
    if (editor != nullptr || closedEditor != nullptr || ! isWindowApiSupported (api, isFloating))
        return false;

    if (loop == nullptr || ! loop->isDriven())
    {
        host.report (CLAP_LOG_ERROR, "the host serves neither timers nor file descriptors: no editor can run");
        return false;
    }

    if (juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() == nullptr)
    {
        host.report (CLAP_LOG_ERROR, "no display to show the editor on");
        return false;
    }

    // The window reads the processor's library and slots as it is built (see createEditor there).
    const MessageThreadHold messageThread;
    editor = std::make_unique<EditorWindow> (*processor, [this] (uint32_t width, uint32_t height)
    {
        const HostCall call (*this);
        if (host.gui != nullptr && host.gui->request_resize != nullptr)
            host.gui->request_resize (host.host, width, height);
    });

    if (! editor->isValid())
    {
        editor.reset();
        return false;
    }

    if (hostScale > 0.0)
        editor->setHostScale (hostScale);
    return true;
}

bool ClapPlugin::setEditorScale (double scale)
{
   #if JUCE_WINDOWS
    // Win32 windows count physical pixels and the host knows the monitor it shows them on: its
    // scale stands in for the display's, as a VST3 host's content scale does. It is kept for
    // editors made later.
    if (! std::isfinite (scale) || scale <= 0.0)
        return false;

    hostScale = scale;
    if (editor != nullptr)
        editor->setHostScale (scale);
    return true;
   #else
    // On X11 the editor follows the display's scale as JUCE reads it, and its own setting.
    juce::ignoreUnused (scale);
    return false;
   #endif
}

void ClapPlugin::destroyEditor()
{
    if (editor == nullptr)
        return;

    if (hostCallDepth == 0)
    {
        editor.reset();
        return;
    }

    // The host closes the window from inside a call made from the editor's own code (a gesture
    // telling it of a change, a resize request), which runs on once the host returns: the
    // editor leaves the host's window now and is deleted once that call is over.
    editor->leaveHostWindow();
    closedEditor = std::move (editor);
    scheduleOnMainThread (closedEditorWaits);
}

void ClapPlugin::deleteClosedEditor()
{
    if (hostCallDepth == 0)
        closedEditor.reset();
}

bool ClapPlugin::editorSize (uint32_t& width, uint32_t& height) const
{
    if (editor == nullptr)
        return false;
    editor->getSize (width, height);
    return true;
}

bool ClapPlugin::setEditorSize (uint32_t width, uint32_t height) const
{
    uint32_t currentWidth = 0, currentHeight = 0;
    return editorSize (currentWidth, currentHeight) && width == currentWidth && height == currentHeight;
}

bool ClapPlugin::setEditorParent (const clap_window_t& window)
{
    if (editor == nullptr || window.api == nullptr || std::strcmp (window.api, windowApi) != 0)
        return false;
    return editor->attachTo (nativeWindowHandle (window));
}

bool ClapPlugin::setEditorVisible (bool visible)
{
    return editor != nullptr && editor->setVisible (visible);
}

//==============================================================================
void ClapPlugin::askHostForFlush()
{
    // While processing, the next process call delivers the events.
    if (processing)
        return;

    const HostCall call (*this);
    if (host.params != nullptr && host.params->request_flush != nullptr)
        host.params->request_flush (host.host);
    else if (host.host != nullptr && host.host->request_process != nullptr)
        host.host->request_process (host.host);
}

void ClapPlugin::audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue)
{
    if (parameters->isApplyingHostValue())
        return;
    if (parameters->queueValue (index, newValue))
        askHostForFlush();
}

void ClapPlugin::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index)
{
    if (parameters->queueGestureBegin (index))
        askHostForFlush();
}

void ClapPlugin::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index)
{
    if (parameters->queueGestureEnd (index))
        askHostForFlush();
}

void ClapPlugin::audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details)
{
    // CLAP only takes a new latency through a restart while active; it is asked for from the
    // main thread, whichever thread told us.
    if (details.latencyChanged && active && ! restartRequested.exchange (true))
        scheduleOnMainThread (restartForLatency);

    if (details.parameterInfoChanged)
        scheduleOnMainThread (rescanInfo);

    if (details.nonParameterStateChanged)
        scheduleOnMainThread (markDirty);
}
} // namespace tarvo::clap

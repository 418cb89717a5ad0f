#pragma once

#include "clap/EditorWindow.h"
#include "clap/HostEventLoop.h"
#include "clap/HostServices.h"
#include "clap/ParameterBridge.h"
#include "core/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace tarvo::clap
{
/** One CLAP plug-in instance: owns the processor from createPluginFilter() and presents it, its
    parameters, state, latency, audio ports and editor to the host.

    Threads follow CLAP: init, destroy, activate, deactivate and every [main-thread] extension
    call on the host's main thread (which becomes JUCE's message thread); start/stop processing,
    reset and process on the audio thread. */
class ClapPlugin : private juce::AudioProcessorListener
{
public:
    ClapPlugin (const clap_host_t* host, const clap_plugin_descriptor_t* descriptor);
    ~ClapPlugin() override;

    /** The C object the host talks to; plugin_data points back here. */
    const clap_plugin_t* object() const noexcept { return &plugin; }

    /** The wrapper behind a plug-in object handed back by the host. */
    static ClapPlugin& from (const clap_plugin_t* object) noexcept;

    /** The wrapped processor; null before init. Main thread. */
    juce::AudioProcessor* audioProcessor() const noexcept { return processor.get(); }

    // clap_plugin
    bool init();
    bool activate (double sampleRate, uint32_t minFrames, uint32_t maxFrames);
    void deactivate();
    bool startProcessing();
    void stopProcessing();
    void reset();
    clap_process_status process (const clap_process_t& process);
    const void* extension (const char* id) const;
    void onMainThread();

    // audio-ports and audio-ports-config
    uint32_t audioPortCount (bool isInput) const;
    bool audioPortInfo (uint32_t index, bool isInput, clap_audio_port_info_t& info) const;
    uint32_t portConfigCount() const;
    bool portConfig (uint32_t index, clap_audio_ports_config_t& config) const;
    bool selectPortConfig (clap_id configId);

    // params (the rest of the extension lives in ParameterBridge)
    ParameterBridge& params() noexcept { return *parameters; }
    void flushParams (const clap_input_events_t* in, const clap_output_events_t* out);

    // state and latency
    bool saveState (const clap_ostream_t& stream);
    bool loadState (const clap_istream_t& stream);
    uint32_t latency() const;

    // gui
    bool isWindowApiSupported (const char* api, bool isFloating) const;
    bool createEditor (const char* api, bool isFloating);
    void destroyEditor();
    bool editorSize (uint32_t& width, uint32_t& height) const;
    bool setEditorSize (uint32_t width, uint32_t height) const;
    bool setEditorParent (const clap_window_t& window);
    bool setEditorVisible (bool visible);
    /** The host's GUI scale: followed on Windows, refused elsewhere. */
    bool setEditorScale (double scale);

    // timer-support and posix-fd-support (Linux)
    HostEventLoop* eventLoop() noexcept { return loop.get(); }

private:
    /** Marks a call into the host made on the main thread, where the editor's own code may lie
        below it on the stack. Any thread; counts on the main thread only. */
    class HostCall
    {
    public:
        explicit HostCall (ClapPlugin& ownerToUse);
        ~HostCall();

    private:
        ClapPlugin& owner;
        const bool counted;

        JUCE_DECLARE_NON_COPYABLE (HostCall)
    };

    /** Work that must reach the host on its main thread, collected from any thread. */
    enum MainThreadWork : uint32_t
    {
        rescanValues = 1 << 0,
        rescanInfo = 1 << 1,
        markDirty = 1 << 2,
        updateFds = 1 << 3,
        restartForLatency = 1 << 4,
        closedEditorWaits = 1 << 5,
    };

    struct PortConfig
    {
        clap_id id;
        const char* name;
        juce::AudioChannelSet channels;
    };

    void renderAudio (const clap_audio_buffer_t& output, int channels, int offset, int length) noexcept;
    void applyEventsAndRender (const clap_process_t& process, int channels) noexcept;
    void scheduleOnMainThread (MainThreadWork work);
    void noticeLatencyChange() noexcept;
    void requestRestartForLatency();
    void askHostForFlush();
    /** Deletes an editor the host closed from inside a call of ours, once no such call runs. */
    void deleteClosedEditor();
    int mainChannelCount() const;
    bool isOwnState (const juce::MemoryBlock& data);

    // AudioProcessorListener
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override;

    clap_plugin_t plugin {};
    HostServices host;

    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juceLibrary;
    std::unique_ptr<juce::AudioProcessor> processor;
    TarvoProcessor* tarvoProcessor = nullptr; // the same object, where it is ours
    std::unique_ptr<ParameterBridge> parameters;
    std::unique_ptr<HostEventLoop> loop;
    std::unique_ptr<EditorWindow> editor;
    std::unique_ptr<EditorWindow> closedEditor; // out of the host's window, awaiting deletion
    int hostCallDepth = 0; // calls into the host made on the main thread that have not returned
    std::vector<PortConfig> portConfigs;

    std::atomic<bool> active { false }, processing { false }, restartRequested { false };
    std::atomic<uint32_t> pendingWork { 0 };
    int preparedBlockSize = 0;
    double hostScale = 0.0; // the host's GUI scale; none given
    uint32_t reportedLatency = 0; // written on activation, read by process while active

    juce::AudioBuffer<float> blockView;
    juce::MidiBuffer noMidi;

    JUCE_DECLARE_NON_COPYABLE (ClapPlugin)
};
} // namespace tarvo::clap

#pragma once

#include <clap/events.h>
#include <clap/ext/params.h>

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <vector>

namespace tarvo::clap
{
/** Presents the processor's parameters to a CLAP host: ids, infos, plain values and texts, host
    value events in, and the editor's gestures and values out.

    Plain values are the parameters' own units (dB, %, a choice index, 0/1 for switches). A
    parameter's CLAP id is the hash of its string id, the number JUCE's VST3 wrapper uses too, so
    it never changes when parameters are added or reordered. */
class ParameterBridge
{
public:
    /** Reads the processor's parameter list. Main thread. */
    explicit ParameterBridge (juce::AudioProcessor& processor);

    /** The CLAP id of a parameter's string id. Any thread. */
    static clap_id idFor (const juce::String& parameterId);

    //==============================================================================
    // The params extension. Main thread.
    uint32_t count() const noexcept;
    bool getInfo (uint32_t index, clap_param_info_t& info) const;
    bool getValue (clap_id id, double& plainValue) const;
    bool valueToText (clap_id id, double plainValue, char* text, uint32_t capacity) const;
    /** False for a text the parameter cannot read; otherwise a finite plain value within the
        parameter's range. */
    bool textToValue (clap_id id, const char* text, double& plainValue) const;

    //==============================================================================
    /** True for the events applyEvent acts on: parameter values in the core event space. */
    static bool isParameterValue (const clap_event_header_t& event) noexcept;

    /** Applies a host parameter value event; ignores every other event. Audio thread while
        active, main thread otherwise. Never allocates. */
    void applyEvent (const clap_event_header_t& event) noexcept;

    /** Where host values are written from: process or flush, or a state restore on the main
        thread. The two may overlap, so each has its own mark. */
    enum class Writer { processing = 0, stateRestore = 1 };

    /** Marks the calling thread as writing host values for its lifetime, so that the processor's
        change notifications for them are not sent back to the host. */
    class ScopedHostWrite
    {
    public:
        ScopedHostWrite (ParameterBridge& bridge, Writer writer) noexcept;
        ~ScopedHostWrite();

    private:
        std::atomic<juce::Thread::ThreadID>& mark;
        juce::Thread::ThreadID previous;
    };

    /** True while the calling thread writes values that came from the host. Any thread. */
    bool isApplyingHostValue() const noexcept;

    //==============================================================================
    /** Queue the editor's gestures and values for the host, by processor parameter index.
        Any thread but the audio thread; never blocks the audio thread. Returns false when the
        index is unknown or the queue is full. */
    bool queueGestureBegin (int processorIndex);
    bool queueValue (int processorIndex, float normalisedValue);
    bool queueGestureEnd (int processorIndex);

    /** Hands the queued events to the host in order, at sample 0. Audio thread while active, main
        thread otherwise. Never allocates. */
    void sendQueuedEvents (const clap_output_events_t* out) noexcept;

private:
    struct Entry
    {
        juce::RangedAudioParameter* parameter = nullptr;
        clap_id id = CLAP_INVALID_ID;
        clap_param_info_flags flags = 0;
        bool stepped = false;
    };

    struct Outgoing
    {
        uint16_t type = 0;
        clap_id id = CLAP_INVALID_ID;
        double plainValue = 0.0;
    };

    /** True when the text means a value of the parameter: one of a choice's labels, an on/off
        word or a number for a switch, a text that begins with a number for the others. */
    static bool canRead (const juce::RangedAudioParameter& parameter, const juce::String& text);
    static bool startsWithNumber (const juce::String& text, bool withFraction);

    const Entry* find (clap_id id) const noexcept;
    const Entry* entryForProcessorIndex (int processorIndex) const noexcept;
    double toPlain (const Entry& entry, float normalised) const noexcept;
    float toNormalised (const Entry& entry, double plain) const noexcept;
    bool push (const Outgoing& event);

    std::vector<Entry> entries;               // in the processor's order
    std::vector<int> entryByProcessorIndex;   // processor index -> entry, or -1

    static constexpr int queueSize = 4096;
    juce::AbstractFifo fifo { queueSize };
    std::array<Outgoing, queueSize> queue;
    juce::SpinLock writerLock;                // between writers only; the reader never takes it

    // A thread_local flag would allocate on the audio thread's first use in a loaded module.
    std::array<std::atomic<juce::Thread::ThreadID>, 2> hostWriters {};

    JUCE_DECLARE_NON_COPYABLE (ParameterBridge)
};
} // namespace tarvo::clap

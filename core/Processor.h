#pragma once

#include "dsp/CompressorEngine.h"
#include "dsp/Oversampler.h"
#include "core/ParameterLayout.h"
#include "core/PresetLibrary.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include <array>
#include <atomic>
#include <memory>

/** The plug-in instance a host creates: owns the parameters, the compressor engine with its
    oversamplers, the undo manager and the A/B slots, and connects them to the host.

    Threads: processBlock (and updateOversampling from it) and reset on the host's audio thread;
    the program and state calls on any host thread; everything else on the message thread. The
    audio thread never calls the host: a change of latency is published through an atomic and
    reported by the message thread.

    The program and state calls reach the preset library, the A/B slots and the undo history,
    which belong to the message thread. Off it (with JUCE's VST3 wrapper on Linux, every host call
    until a window opens) they hold the message thread (MessageThreadHold) for their work, so
    they never meet the window's or the user's work on those, take effect in the order the host
    made them, and what the host reads back right after is already true. Such a call waits for
    the message thread's loop to turn; where a host's loop drives that thread and the host keeps
    it waiting for the calling thread, the call does its work without it instead (see
    MessageThreadHold), and never waits without end. */
class TarvoProcessor : public juce::AudioProcessor,
                       private juce::Timer
{
public:
    TarvoProcessor();
    ~TarvoProcessor() override;

    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int maximumBlockSize) override;
    void releaseResources() override;
    /** Clears every signal state, so that the output is that of a freshly prepared processor
        with the same parameter values. Audio thread (never during processBlock); allocates
        nothing. */
    void reset() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock;

    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool supportsMPE() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorParameter* getBypassParameter() const override;

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;

    /** The program calls: any thread but the audio thread (see the class comment). */
    int getNumPrograms() override;
    int getCurrentProgram() override;
    /** Loads program index as an undoable preset load; nothing for the current program or an
        index out of range. */
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;

    /** The state calls: any thread but the audio thread (see the class comment). */
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    /** Raw value of parameter index (host order, see tarvo::parameterIds). Any thread. */
    float paramValue (int index) const noexcept;
    /** paramValue rounded to the nearest integer: a choice index or a switch. Any thread. */
    int choiceValue (int index) const noexcept;

    /** Applies the oversampling parameter: engine rate, reset and the new processing latency,
        which the host hears of from reportLatency. Audio thread, or the message thread
        from prepareToPlay. */
    void updateOversampling();

    /** Latency of the processing the audio thread runs now, in host samples. It differs from
        getLatencySamples() from an oversampling change until the host is told. Any thread. */
    int getProcessingLatencySamples() const noexcept;

    /** Tells the host the processing latency (setLatencySamples) when it has not heard of it
        yet. Called by the processor's own timer; a wrapper whose host may not serve JUCE's
        timers calls it from its main-thread callback; prepareToPlay calls it within the host's
        call, in the hold it takes on the message thread. Message thread. */
    void reportLatency();

    /** A snapshot of the eleven stored parameters' plain values: a "Slot" tree with one property
        per id. Message thread. */
    juce::ValueTree captureSlot();
    /** Writes every property of a slot tree to the parameters ("mix" too, whatever the mix lock);
        stored ids missing from the tree go to their defaults. Message thread. */
    void applySlot (const juce::ValueTree& slot);
    /** Switches to slot index (0 = A, 1 = B): the current sound becomes the old slot's snapshot,
        the new slot's snapshot (if it has one) is applied, and the undo history is cleared.
        Nothing happens for the active index. Message thread. */
    void selectSlot (int index);
    /** Stores the current sound as the inactive slot's snapshot. Message thread. */
    void copyToOtherSlot();

    juce::UndoManager undoManager;
    juce::AudioProcessorValueTreeState parameters;
    PresetLibrary presets;

    /** The active A/B slot, 0 (A) or 1 (B). */
    int abSlot = 0;
    /** Snapshots of the two slots; invalid until captured. Only the inactive one matters: the
        active slot's values are the live parameters. */
    std::array<juce::ValueTree, 2> slots;
    /** While set, preset loads keep the current "mix". */
    bool mixLock = false;

    /** Gain reduction of the last block in dB (positive), 0 while bypassed. Written by the audio
        thread, read by the editor. */
    std::atomic<float> gainReductionDb { 0.0f };

    /** Number of TarvoProcessor objects alive in this process. */
    static int liveProcessorCount() noexcept;

private:
    void timerCallback() override;
    juce::ValueTree restoredParameterTree (const juce::ValueTree& stored);
    juce::ValueTree restoredSlot (const juce::ValueTree& stored);
    void readParametersIntoEngine();
    void processChunk (float* left, float* right, int numSamples, int numChannels);

    std::array<std::unique_ptr<tarvo::Oversampler>, 3> oversamplers;
    tarvo::CompressorEngine engine;
    int oversamplingIndex = -1;
    double hostSampleRate = 48000.0;
    juce::AudioBuffer<float> scratch;
    std::array<std::atomic<float>*, tarvo::numParameters> rawParams {};
    std::atomic<int> processingLatency { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TarvoProcessor)
};

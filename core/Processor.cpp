#include "core/Processor.h"

#include "core/MessageThreadHold.h"
#include "core/StateBlob.h"

#include "dsp/StageProfile.h"
#include "editor/Editor.h"
#include "services/OnlineJobs.h"

#include <cmath>

namespace
{
std::atomic<int> liveProcessors { 0 };

// How often the message thread looks for a latency the host has not heard of yet.
constexpr int latencyCheckIntervalMs = 50;

enum ParamIndex
{
    thresholdIndex, ratioIndex, attackIndex, releaseIndex, mixIndex, makeupIndex, driveIndex,
    characterIndex, scHpfIndex, scFreqIndex, autoGainIndex, deltaIndex, bypassIndex, oversamplingIndexParam
};

const juce::Identifier extraTag ("Extra");
const juce::Identifier slotTag ("Slot");
const juce::Identifier slotIndexAttribute ("slotIndex");
const juce::Identifier parameterTag ("PARAM");
const juce::Identifier idAttribute ("id");
const juce::Identifier valueAttribute ("value");

/** The value of a parameter as a restored state may hold it: inside its range and on its grid.
    A stored value that already is (as closely as saving compares values) is kept as the number
    it was written as, so that saving again gives the same bytes. */
juce::var legalValue (const juce::RangedAudioParameter& param, const juce::var& stored)
{
    const auto& range = param.getNormalisableRange();
    const auto limit = [&range] (float value) { return juce::jlimit (range.start, range.end, value); };
    const auto plain = (float) (double) stored;
    const auto legal = limit (range.snapToLegalValue (limit (plain)));

    if (plain >= range.start && plain <= range.end
        && std::abs (range.convertTo0to1 (plain) - range.convertTo0to1 (legal)) <= 1.0e-6f)
        return (double) stored;

    return legal;
}

bool hasFiniteValue (const juce::ValueTree& tree, const juce::Identifier& name)
{
    return tree.hasProperty (name) && std::isfinite ((double) tree[name]);
}

/** The VST3 wrapper hands a host at most 127 UTF-16 units of a program name, cut wherever the
    127th falls: a cut inside a character beyond the Basic Multilingual Plane would hand the host
    half of it, a lone surrogate. Longer names end before that character instead. */
juce::String programNameForHosts (const juce::String& name)
{
    constexpr int maximumUnits = 127;
    int units = 0;

    for (auto p = name.getCharPointer(); ! p.isEmpty(); ++p)
    {
        units += *p >= 0x10000 ? 2 : 1;
        if (units > maximumUnits)
            return juce::String (name.getCharPointer(), p);
    }

    return name;
}
} // namespace

TarvoProcessor::TarvoProcessor()
    : juce::AudioProcessor (BusesProperties()
                              .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                              .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      parameters (*this, nullptr, "TARVO", tarvo::createLayout())
{
    const auto& ids = tarvo::parameterIds();
    for (size_t i = 0; i < ids.size(); ++i)
        rawParams[i] = parameters.getRawParameterValue (ids[i]);

    // A fresh instance sounds like the first factory preset and has nothing to undo.
    if (! presets.items.isEmpty())
    {
        const auto first = presets.items.getReference (0);
        PresetLibrary::applyValues (first.values, parameters, false);
        presets.current = { first.key(), first.name, first.category, false };
    }

    undoManager.clearUndoHistory();
    ++liveProcessors;
    startTimer (latencyCheckIntervalMs);
}

TarvoProcessor::~TarvoProcessor()
{
    stopTimer();

    // No background job may outlive the last plug-in instance of the process.
    if (--liveProcessors == 0)
        olvo::online::stopOnlineJobs();
}

int TarvoProcessor::liveProcessorCount() noexcept { return liveProcessors.load(); }

const juce::String TarvoProcessor::getName() const { return "TARVO Quelm"; }

void TarvoProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    // The host hears of the new latency within this call, on its own thread, and reads it as the
    // call returns; the latency timer runs on the message thread and stays out of the way.
    const MessageThreadHold messageThread;
    hostSampleRate = sampleRate;
    const auto maximumLength = juce::jmax (1, maximumBlockSize);

    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        oversamplers[i] = std::make_unique<tarvo::Oversampler> ((int) i);
        oversamplers[i]->initProcessing ((size_t) maximumLength);
    }

    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != maximumLength)
        scratch.setSize (2, maximumLength);

    oversamplingIndex = -1;
    updateOversampling();

    // Hosts read the latency right after preparing: it is reported here, not later.
    reportLatency();
}

void TarvoProcessor::releaseResources() {}

void TarvoProcessor::reset()
{
    if (oversamplers[0] == nullptr)
        return;

    for (auto& oversampler : oversamplers)
        oversampler->reset();

    // The next block applies the oversampling and starts the engine as the first block after
    // prepareToPlay does: engine configured anew, smoothers at their targets, no crossfade.
    oversamplingIndex = -1;
    engine.initialised = false;
    gainReductionDb.store (0.0f, std::memory_order_relaxed);
}

int TarvoProcessor::getProcessingLatencySamples() const noexcept
{
    return processingLatency.load();
}

void TarvoProcessor::reportLatency()
{
    // setLatencySamples notifies the host only when the value differs from the one it has.
    setLatencySamples (processingLatency.load());
}

void TarvoProcessor::timerCallback()
{
    reportLatency();
}

void TarvoProcessor::updateOversampling()
{
    const auto index = juce::jlimit (0, 2, (int) std::lround (rawParams[oversamplingIndexParam]->load()));
    if (index == oversamplingIndex)
        return;

    oversamplingIndex = index;
    auto& oversampler = *oversamplers[(size_t) index];
    oversampler.reset();

    engine.setEngineRate ((float) (hostSampleRate * std::pow (2.0, index)));
    engine.update();
    engine.reset();

    processingLatency.store (juce::roundToInt (oversampler.getLatencyInSamples()));
}

void TarvoProcessor::readParametersIntoEngine()
{
    auto flag = [this] (int i) { return rawParams[(size_t) i]->load() > 0.5f; };
    auto index = [this] (int i) { return (int) std::lround (rawParams[(size_t) i]->load()); };

    engine.threshold = rawParams[thresholdIndex]->load();
    engine.makeup = rawParams[makeupIndex]->load();
    engine.mix = rawParams[mixIndex]->load() * 0.01f;
    engine.drive = rawParams[driveIndex]->load();
    engine.ratioIndex = index (ratioIndex);
    engine.attackIndex = index (attackIndex);
    engine.releaseIndex = index (releaseIndex);
    engine.character = index (characterIndex);
    engine.sidechainIndex = index (scFreqIndex);
    engine.sidechainFilterOn = flag (scHpfIndex);
    engine.autoGain = flag (autoGainIndex);
    engine.delta = flag (deltaIndex);
    engine.bypass = flag (bypassIndex);

    const bool wasInitialised = engine.initialised;
    engine.initialised = true;
    engine.update();

    engine.setSmootherTargets();

    if (! wasInitialised)
        engine.reset();
}

void TarvoProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    const int totalIn = getTotalNumInputChannels();
    for (int c = totalIn; c < getTotalNumOutputChannels(); ++c)
        buffer.clear (c, 0, buffer.getNumSamples());

    const int n = buffer.getNumSamples();
    const int ch = juce::jmin (buffer.getNumChannels(), getTotalNumOutputChannels(), 2);
    if (n == 0 || ch <= 0 || oversamplers[0] == nullptr || scratch.getNumSamples() == 0)
        return;

    updateOversampling();
    readParametersIntoEngine();

    // Blocks longer than the prepared size are processed in prepared-size chunks, so they are
    // compressed and delayed like every other block.
    const int chunkLength = scratch.getNumSamples();
    for (int start = 0; start < n; start += chunkLength)
    {
        const int length = juce::jmin (chunkLength, n - start);
        float* left = buffer.getWritePointer (0, start);
        float* right = ch > 1 ? buffer.getWritePointer (1, start) : left;
        processChunk (left, right, length, ch);
    }

    gainReductionDb.store (engine.bypass ? 0.0f : engine.getGainReductionDb(), std::memory_order_relaxed);
}

void TarvoProcessor::processChunk (float* left, float* right, int numSamples, int numChannels)
{
    float* const hostChannel = left;
    if (numChannels == 1)
    {
        scratch.copyFrom (0, 0, left, numSamples);
        scratch.copyFrom (1, 0, left, numSamples);
        left = scratch.getWritePointer (0);
        right = scratch.getWritePointer (1);
    }

    float* channels[] = { left, right };
    juce::dsp::AudioBlock<float> block (channels, 2, (size_t) numSamples);

    auto& oversampler = *oversamplers[(size_t) oversamplingIndex];
    juce::dsp::AudioBlock<float> upsampled;
    {
        TARVO_PROFILE_STAGE (up);
        upsampled = oversampler.processSamplesUp (block);
    }
    engine.process (upsampled.getChannelPointer (0), upsampled.getChannelPointer (1), (int) upsampled.getNumSamples());
    TARVO_PROFILE_STAGE (down);
    oversampler.processSamplesDown (block);

    if (numChannels == 1)
        juce::FloatVectorOperations::copy (hostChannel, left, numSamples);
}

double TarvoProcessor::getTailLengthSeconds() const { return 0.0; }
bool TarvoProcessor::acceptsMidi() const { return false; }
bool TarvoProcessor::producesMidi() const { return false; }
bool TarvoProcessor::supportsMPE() const { return false; }
bool TarvoProcessor::isMidiEffect() const { return false; }

juce::AudioProcessorParameter* TarvoProcessor::getBypassParameter() const
{
    return parameters.getParameter (tarvo::ParamIds::bypass);
}

juce::AudioProcessorEditor* TarvoProcessor::createEditor()
{
    // The window reads the library, the slots and the undo history as it is built, and hands the
    // library its listener. The wrappers keep host threads' calls away (MessageThreadHold) before
    // the framework takes its editor lock around this call: holding the message thread inside that
    // lock would order the two locks the other way round from a turn of the loop that deletes an
    // editor.
    return new TarvoEditor (*this);
}

bool TarvoProcessor::hasEditor() const { return true; }

int TarvoProcessor::getNumPrograms()
{
    const MessageThreadHold messageThread;
    return juce::jmax (1, presets.items.size());
}

int TarvoProcessor::getCurrentProgram()
{
    const MessageThreadHold messageThread;
    return juce::jmax (0, presets.currentIndex());
}

void TarvoProcessor::setCurrentProgram (int index)
{
    const MessageThreadHold messageThread;
    if (index != juce::jmax (0, presets.currentIndex()) && juce::isPositiveAndBelow (index, presets.items.size()))
        presets.loadByIndex (index, parameters, undoManager, mixLock);
}

const juce::String TarvoProcessor::getProgramName (int index)
{
    const MessageThreadHold messageThread;
    return juce::isPositiveAndBelow (index, presets.items.size()) ? programNameForHosts (presets.items.getReference (index).name)
                                                                  : juce::String ("Init");
}

void TarvoProcessor::changeProgramName (int, const juce::String&) {}

void TarvoProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const MessageThreadHold messageThread;
    auto state = parameters.copyState();

    for (auto* p : getParameters())
    {
        auto* param = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (param == nullptr)
            continue;

        auto child = state.getChildWithProperty (idAttribute, param->paramID);
        if (! child.isValid())
            continue;

        const auto live = param->getValue();
        if (! child.hasProperty (valueAttribute)
            || std::abs (param->convertTo0to1 ((float) (double) child[valueAttribute]) - live) > 1.0e-6f)
            child.setProperty (valueAttribute, param->convertFrom0to1 (live), nullptr);
    }

    juce::ValueTree extra (extraTag);
    extra.setProperty ("presetKey", presets.current.key, nullptr);
    extra.setProperty ("presetName", presets.current.name, nullptr);
    extra.setProperty ("presetCategory", presets.current.category, nullptr);
    extra.setProperty ("presetModified", presets.current.modified ? 1 : 0, nullptr);
    extra.setProperty ("mixLock", mixLock ? 1 : 0, nullptr);
    extra.setProperty ("abSlot", abSlot, nullptr);

    const auto other = abSlot ^ 1;
    if (slots[(size_t) other].isValid())
    {
        auto snapshot = slots[(size_t) other].createCopy();
        snapshot.setProperty (slotIndexAttribute, other, nullptr);
        extra.appendChild (snapshot, nullptr);
    }

    state.removeChild (state.getChildWithName (extraTag), nullptr);
    state.appendChild (extra, nullptr);

    if (auto xml = state.createXml())
        StateBlob::write (*xml, destData);
}

void TarvoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    // Parsing needs nothing of the message thread's, and a large blob takes a while.
    auto xml = StateBlob::read (data, sizeInBytes);
    if (xml == nullptr)
        return;

    const MessageThreadHold messageThread;
    if (! xml->getTagName().equalsIgnoreCase (parameters.state.getType().toString()))
        return;

    const auto stored = juce::ValueTree::fromXml (*xml);
    if (! stored.isValid())
        return;

    // The parameter tree is built anew from what the blob says of each parameter: nothing else
    // of the blob (extra or repeated elements, attributes, values off the grid) reaches it, and
    // so nothing of that kind is saved again.
    const auto tree = restoredParameterTree (stored);
    parameters.replaceState (tree);

    for (auto* p : getParameters())
        if (auto* param = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (stored.getChildWithProperty (idAttribute, param->paramID).isValid())
                param->setValueNotifyingHost (param->convertTo0to1 (
                    (float) (double) tree.getChildWithProperty (idAttribute, param->paramID)[valueAttribute]));

    const auto extra = stored.getChildWithName (extraTag);
    if (extra.isValid())
    {
        presets.current = { extra["presetKey"].toString(), extra["presetName"].toString(),
                            extra["presetCategory"].toString(), (bool) extra["presetModified"] };
        mixLock = (bool) extra["mixLock"];
        abSlot = juce::jlimit (0, 1, (int) extra["abSlot"]);
        slots = {};

        const auto snapshot = extra.getChildWithName (slotTag);
        if (snapshot.isValid())
            slots[(size_t) (abSlot ^ 1)] = restoredSlot (snapshot);
    }

    undoManager.clearUndoHistory();
    updateHostDisplay (ChangeDetails().withProgramChanged (true));

    if (presets.onChange)
        presets.onChange();
}

juce::ValueTree TarvoProcessor::restoredParameterTree (const juce::ValueTree& stored)
{
    // The parameters keep the order the parameter tree gave them.
    juce::ValueTree tree (parameters.state.getType());

    for (const auto& current : parameters.state)
    {
        auto* param = parameters.getParameter (current[idAttribute].toString());
        if (param == nullptr)
            continue;

        // A parameter the state does not mention stays as it is; one it mentions without a
        // finite value (NaN would reach the audio path) goes to its default.
        const auto child = stored.getChildWithProperty (idAttribute, param->paramID);
        juce::var value (param->convertFrom0to1 (param->getValue()));
        if (child.isValid() && hasFiniteValue (child, valueAttribute))
            value = legalValue (*param, child[valueAttribute]);
        else if (child.isValid())
            value = param->convertFrom0to1 (param->getDefaultValue());

        juce::ValueTree element (parameterTag);
        element.setProperty (idAttribute, param->paramID, nullptr);
        element.setProperty (valueAttribute, value, nullptr);
        tree.appendChild (element, nullptr);
    }

    return tree;
}

juce::ValueTree TarvoProcessor::restoredSlot (const juce::ValueTree& stored)
{
    // Only the stored parameters, in their own order and range; a missing or non-finite value
    // stays missing, which applying the slot reads as the default.
    juce::ValueTree slot (slotTag);
    for (const auto& item : PresetLibrary::captureValues (parameters))
        if (auto* param = parameters.getParameter (item.name.toString()); param != nullptr && hasFiniteValue (stored, item.name))
            slot.setProperty (item.name, legalValue (*param, stored[item.name]), nullptr);
    return slot;
}

juce::ValueTree TarvoProcessor::captureSlot()
{
    juce::ValueTree slot (slotTag);
    for (const auto& item : PresetLibrary::captureValues (parameters))
        slot.setProperty (item.name, item.value, nullptr);
    return slot;
}

void TarvoProcessor::applySlot (const juce::ValueTree& slot)
{
    juce::NamedValueSet values;
    for (int i = 0; i < slot.getNumProperties(); ++i)
    {
        const auto name = slot.getPropertyName (i);
        values.set (name, slot[name]);
    }
    PresetLibrary::applyValues (values, parameters, false);
}

void TarvoProcessor::selectSlot (int index)
{
    if (index == abSlot || (index != 0 && index != 1))
        return;

    slots[(size_t) abSlot] = captureSlot();
    if (slots[(size_t) index].isValid())
        applySlot (slots[(size_t) index]);

    abSlot = index;
    undoManager.clearUndoHistory();
}

void TarvoProcessor::copyToOtherSlot()
{
    slots[(size_t) (abSlot ^ 1)] = captureSlot();
}

bool TarvoProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto in = layouts.getMainInputChannelSet();
    const auto out = layouts.getMainOutputChannelSet();
    return in == out && (out == juce::AudioChannelSet::stereo() || out == juce::AudioChannelSet::mono());
}

float TarvoProcessor::paramValue (int index) const noexcept
{
    return rawParams[(size_t) index]->load();
}

int TarvoProcessor::choiceValue (int index) const noexcept
{
    return (int) std::lround (paramValue (index));
}

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new TarvoProcessor();
}

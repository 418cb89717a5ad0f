#include "core/Processor.h"
#include "services/OnlineJobs.h"

#include <cmath>

namespace
{
std::atomic<int> liveProcessors { 0 };

constexpr float dbToGainFactor = 0.115129247f; // ln 10 / 20

// Smoothing times in seconds (a 30, 50 or 20 ms ramp to 99 %: time / 4.6).
constexpr float controlSmoothingSeconds = 0.006521739f;
constexpr float driveSmoothingSeconds = 0.010869565f;
constexpr float deltaSmoothingSeconds = 0.004347826f;

enum ParamIndex
{
    thresholdIndex, ratioIndex, attackIndex, releaseIndex, mixIndex, makeupIndex, driveIndex,
    characterIndex, scHpfIndex, scFreqIndex, autoGainIndex, deltaIndex, bypassIndex, oversamplingIndexParam
};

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

    undoManager.clearUndoHistory();
    ++liveProcessors;
}

TarvoProcessor::~TarvoProcessor()
{
    // No background job may outlive the last plug-in instance of the process.
    if (--liveProcessors == 0)
        olvo::online::stopOnlineJobs();
}

int TarvoProcessor::liveProcessorCount() noexcept { return liveProcessors.load(); }

const juce::String TarvoProcessor::getName() const { return "TARVO Quelm"; }

void TarvoProcessor::prepareToPlay (double sampleRate, int maximumBlockSize)
{
    hostSampleRate = sampleRate;
    const auto blockSize = juce::jmax (1, maximumBlockSize);

    for (size_t i = 0; i < oversamplers.size(); ++i)
    {
        oversamplers[i] = std::make_unique<juce::dsp::Oversampling<float>> (
            2, i, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, true);
        oversamplers[i]->initProcessing ((size_t) blockSize);
    }

    if (scratch.getNumChannels() != 2 || scratch.getNumSamples() != blockSize)
        scratch.setSize (2, blockSize);

    oversamplingIndex = -1;
    updateOversampling();
}

void TarvoProcessor::releaseResources() {}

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

    setLatencySamples (juce::roundToInt (oversampler.getLatencyInSamples()));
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

    engine.thresholdSmoother.target = engine.threshold;
    engine.makeupSmoother.target = engine.autoGain ? 0.0f : engine.makeup;
    engine.mixSmoother.target = engine.mix;
    engine.driveSmoother.target = std::exp (juce::jlimit (0.0f, 10.0f, engine.drive) * 2.4f * dbToGainFactor);
    engine.bypassSmoother.target = engine.bypass ? 1.0f : 0.0f;
    engine.deltaSmoother.target = engine.delta ? 1.0f : 0.0f;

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
    auto upsampled = oversampler.processSamplesUp (block);
    engine.process (upsampled.getChannelPointer (0), upsampled.getChannelPointer (1), (int) upsampled.getNumSamples());
    oversampler.processSamplesDown (block);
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
    return new juce::GenericAudioProcessorEditor (*this);
}

bool TarvoProcessor::hasEditor() const { return true; }

int TarvoProcessor::getNumPrograms() { return 1; }
int TarvoProcessor::getCurrentProgram() { return 0; }
void TarvoProcessor::setCurrentProgram (int) {}
const juce::String TarvoProcessor::getProgramName (int) { return "Init"; }
void TarvoProcessor::changeProgramName (int, const juce::String&) {}

void TarvoProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = parameters.copyState();
    if (auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void TarvoProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (auto xml = getXmlFromBinary (data, sizeInBytes))
        if (xml->hasTagName (parameters.state.getType()))
            parameters.replaceState (juce::ValueTree::fromXml (*xml));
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

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

namespace tarvo::test
{
/** A host's view of a processor: counts latency notifications and any notification that
    arrives on a thread other than the message thread. */
struct LatencyCounter : juce::AudioProcessorListener
{
    std::atomic<int> latencyChanges { 0 }, callsOffMessageThread { 0 };
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails& details) override
    {
        if (! juce::MessageManager::getInstance()->isThisTheMessageThread())
            ++callsOffMessageThread;
        if (details.latencyChanged)
            ++latencyChanges;
    }
};
} // namespace tarvo::test

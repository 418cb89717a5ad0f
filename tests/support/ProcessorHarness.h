/*
 * Test helpers that drive a processor the way a host does. They set parameters by id, build seeded
 * noise into stereo buffers, and process audio block by block. They also find the delay between
 * input and output by cross-correlation. A latency test typically feeds noise through stereoOf and
 * runBlocks, then passes one input channel and the matching output channel to bestLag.
 */
#pragma once

#include "core/Processor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace tarvo::test
{
/** Sets a parameter by id to a plain value, as a host would (notifying listeners). */
inline void setPlain (juce::AudioProcessor& processor, const juce::String& id, float plainValue)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
            if (ranged->getParameterID() == id)
            {
                // The host-facing setter takes a normalised value. For a linear range of -60..0, a
                // plain value of -30 becomes 0.5.
                ranged->setValueNotifyingHost (ranged->convertTo0to1 (plainValue));
                return;
            }
    // Records a non-fatal failure, so the test keeps running after an unknown id.
    ADD_FAILURE() << "no parameter " << id;
}

/** Deterministic white noise in -amplitude..amplitude. */
inline std::vector<float> noise (int length, float amplitude, int seed = 1)
{
    // The same seed always gives the same samples. Use different seeds for uncorrelated channels.
    juce::Random random (seed);
    std::vector<float> out ((size_t) length);
    for (auto& s : out)
        s = (random.nextFloat() * 2.0f - 1.0f) * amplitude;
    return out;
}

/** Runs a two-channel signal through a processor in blocks of blockSize; returns the output. */
inline juce::AudioBuffer<float> runBlocks (juce::AudioProcessor& processor, const juce::AudioBuffer<float>& input,
                                           int blockSize)
{
    // Output starts as a copy of the input and is overwritten chunk by chunk, so its shape matches
    // the input.
    juce::AudioBuffer<float> output (input);
    juce::AudioBuffer<float> block (output.getNumChannels(), blockSize);
    juce::MidiBuffer midi;
    for (int start = 0; start < output.getNumSamples(); start += blockSize)
    {
        // The last block may be short: 1000 samples in blocks of 512 gives 512 and then 488.
        const int n = juce::jmin (blockSize, output.getNumSamples() - start);
        // Keeps the existing allocation while the processor sees exactly n samples.
        block.setSize (output.getNumChannels(), n, false, false, true);
        for (int c = 0; c < output.getNumChannels(); ++c)
            block.copyFrom (c, 0, output, c, start, n);
        processor.processBlock (block, midi);
        for (int c = 0; c < output.getNumChannels(); ++c)
            output.copyFrom (c, start, block, c, 0, n);
    }
    return output;
}

inline juce::AudioBuffer<float> stereoOf (const std::vector<float>& left, const std::vector<float>& right)
{
    // The length comes from left, so both vectors are expected to be the same length.
    juce::AudioBuffer<float> buffer (2, (int) left.size());
    buffer.copyFrom (0, 0, left.data(), (int) left.size());
    buffer.copyFrom (1, 0, right.data(), (int) right.size());
    return buffer;
}

/** The lag (0..maxLag) at which output best matches input, by cross-correlation. */
inline int bestLag (const float* input, const float* output, int length, int maxLag)
{
    int best = 0;
    // Any finite score beats this starting value.
    double bestScore = -1.0e300;
    for (int lag = 0; lag <= maxLag; ++lag)
    {
        double score = 0.0;
        // The overlap shrinks as the lag grows: at length 100 and lag 10, only 90 products are
        // summed. The strict > below keeps the smaller lag on ties.
        for (int i = 0; i + lag < length; ++i)
            score += (double) input[i] * output[i + lag];
        if (score > bestScore)
        {
            bestScore = score;
            best = lag;
        }
    }
    return best;
}
} // namespace tarvo::test

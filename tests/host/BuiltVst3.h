#pragma once

// The built VST3 as JUCE's VST3 hosting opens it on this platform.

#include "support/HostedVst3.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tarvo::test
{
/** The bundle on Linux; on Windows the module inside it, as JUCE 7's Windows host opens only
    single-file VST3s. */
inline juce::String builtVst3Module()
{
    const juce::File bundle (TARVO_VST3_PATH);
   #if JUCE_WINDOWS
    return bundle.getChildFile ("Contents").getChildFile ("x86_64-win").getChildFile (bundle.getFileName()).getFullPathName();
   #else
    return bundle.getFullPathName();
   #endif
}

/** loadBuiltVst3, through the module this platform's host opens. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3Module (double rate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtVst3Module());
    if (types.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, blockSize, error);
}
} // namespace tarvo::test

#pragma once

#include "core/ParameterLayout.h"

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

/** The built VST3 loaded through JUCE's VST3 hosting, as a host would; null on failure. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double rate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, builtVst3Module());
    if (types.size() != 1)
        return nullptr;

    juce::String error;
    return format.createInstanceFromDescription (*types[0], rate, blockSize, error);
}

/** Hands bytes to the plug-in as its component state, through JUCE's host-side VST3 state (the
    bytes base64 in an XML), as a host restoring a project does. */
inline void setVst3ComponentState (juce::AudioPluginInstance& vst3, const juce::MemoryBlock& component)
{
    juce::XmlElement xml ("VST3PluginState");
    xml.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());
    juce::MemoryBlock hostState;
    juce::AudioProcessor::copyXmlToBinary (xml, hostState);
    vst3.setStateInformation (hostState.getData(), (int) hostState.getSize());
}

/** A parameter of the hosted VST3 by our id: VST3 hosts see hashed numeric ids, in our order. */
inline juce::AudioProcessorParameter* hostedParameter (juce::AudioPluginInstance& plugin, const juce::String& id)
{
    const auto& ids = tarvo::parameterIds();
    for (size_t i = 0; i < ids.size(); ++i)
        if (id == ids[i])
            return plugin.getParameters()[(int) i];
    return nullptr;
}

/** The plug-in's own component state inside JUCE's host-side VST3 state (base64 in an XML). */
inline juce::MemoryBlock vst3ComponentState (juce::AudioPluginInstance& vst3)
{
    juce::MemoryBlock hostState, component;
    vst3.getStateInformation (hostState);
    if (auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (auto* child = xml->getChildByName ("IComponent"))
            component.fromBase64Encoding (child->getAllSubText());
    return component;
}
} // namespace tarvo::test

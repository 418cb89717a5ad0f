#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace tarvo::test
{
/** The built VST3 bundle loaded through JUCE's VST3 hosting, as a host would; null on failure. */
inline std::unique_ptr<juce::AudioPluginInstance> loadBuiltVst3 (double rate = 48000.0, int blockSize = 512)
{
    juce::VST3PluginFormat format;
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, TARVO_VST3_PATH);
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

#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** The diagnostics text that "Copy system info" puts on the clipboard. */
namespace olvo
{
/** Six lines: product, version, build and format; host; operating system; processor and memory;
    audio settings; channel layout. Reads the processor as it is at the call. Message thread. */
juce::StringArray systemInfoLines (const juce::AudioProcessor& processor);

/** The plug-in format of the processor's wrapper: "VST3", ..., and "CLAP" for the wrapper that
    leaves the type undefined. Any thread. */
juce::String pluginFormatName (const juce::AudioProcessor& processor);
} // namespace olvo

#pragma once

// What every fuzz target shares: the framework started once on the fuzzing thread (which becomes
// the message thread), private folders for settings and user presets, and the checks that
// decide a run has gone wrong.

#include "core/PresetLibrary.h"
#include "core/SettingsStore.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

// libFuzzer's entry point, which each target defines.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

namespace tarvo::fuzz
{
/** How far a value shown with one decimal may lie from the one its text reads back as, in the
    parameter's plain units. */
inline constexpr float shownPrecision = 0.05f + 1.0e-3f;

/** Stops the run as a crash: libFuzzer records the input that led here. */
[[noreturn]] inline void fail (const juce::String& what)
{
    std::fprintf (stderr, "\n*** fuzz check failed: %s\n", what.toRawUTF8());
    std::fflush (stderr);
    std::abort();
}

inline void check (bool condition, const juce::String& what)
{
    if (! condition)
        fail (what);
}

/** The framework, and settings, presets and trash in a folder of this process's own (fork mode
    runs several fuzzing processes side by side). Made on first use, shut down at exit. */
class Environment
{
public:
    static Environment& get()
    {
        static Environment environment;
        return environment;
    }

    ~Environment()
    {
        PresetLibrary::setUserPresetFolderOverride ({});
        olvo::settings::setOverridePath ({});
        root.deleteRecursively();
    }

    juce::File presetFolder() const { return root.getChildFile ("Presets"); }
    juce::File scratchFolder() const { return root.getChildFile ("Scratch"); }

private:
    Environment()
        : shutdownListMadeFirst ((juce::DeletedAtShutdown::deleteAll(), true)),
          root (juce::File::getSpecialLocation (juce::File::tempDirectory)
                    .getChildFile ("tarvo-fuzz-" + juce::String ((int) ::getpid())))
    {
        root.deleteRecursively();
        root.createDirectory();
        scratchFolder().createDirectory();
        ::setenv ("XDG_DATA_HOME", root.getChildFile ("share").getFullPathName().toRawUTF8(), 1);
        olvo::settings::setOverridePath (root.getChildFile ("config").getChildFile ("settings.xml").getFullPathName());
        PresetLibrary::setUserPresetFolderOverride (presetFolder());
    }

    // The framework's list of objects deleted at shutdown must outlive this object, whose
    // shutdown empties it: a static made during this constructor is destroyed after it.
    bool shutdownListMadeFirst;
    juce::ScopedJuceInitialiser_GUI framework;
    const juce::File root;
};

/** Every parameter of the processor holds a finite normalised value in 0..1 and a finite plain
    value within its range. */
inline void checkParameters (juce::AudioProcessor& processor, const juce::String& context)
{
    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        const auto id = parameter->getParameterID();
        const auto normalised = parameter->getValue();
        check (std::isfinite (normalised) && normalised >= 0.0f && normalised <= 1.0f,
               context + ": " + id + " normalised value " + juce::String (normalised));

        const auto& range = parameter->getNormalisableRange();
        const auto plain = parameter->convertFrom0to1 (normalised);
        check (std::isfinite (plain) && plain >= range.start && plain <= range.end,
               context + ": " + id + " plain value " + juce::String (plain));
    }
}

/** The bytes of a processor's state. */
inline juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
{
    juce::MemoryBlock data;
    processor.getStateInformation (data);
    return data;
}

/** The first place where two blobs differ, shown as text, for the failure message. */
inline juce::String describeDifference (const juce::MemoryBlock& a, const juce::MemoryBlock& b)
{
    const auto* x = static_cast<const char*> (a.getData());
    const auto* y = static_cast<const char*> (b.getData());
    size_t i = 0;
    while (i < a.getSize() && i < b.getSize() && x[i] == y[i])
        ++i;

    const auto start = i > 40 ? i - 40 : 0;
    auto excerpt = [start] (const juce::MemoryBlock& m)
    {
        const auto end = juce::jmin (m.getSize(), start + 120);
        return end > start ? juce::String::fromUTF8 (static_cast<const char*> (m.getData()) + start, (int) (end - start))
                           : juce::String();
    };
    return "sizes " + juce::String ((int) a.getSize()) + " and " + juce::String ((int) b.getSize()) +
           ", first difference at byte " + juce::String ((int) i) + "\n  first:  " + excerpt (a) +
           "\n  second: " + excerpt (b);
}
} // namespace tarvo::fuzz

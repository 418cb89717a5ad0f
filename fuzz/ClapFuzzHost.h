#pragma once

// A minimal CLAP host for the fuzz targets: one in-process plug-in instance of the wrapper, its
// params and state extensions, and streams that hand data over in pieces of a chosen size.

#include <clap/ext/params.h>
#include <clap/ext/state.h>
#include <clap/host.h>
#include <clap/plugin.h>

#include <juce_core/juce_core.h>

namespace tarvo::fuzz
{
class ClapFuzzHost
{
public:
    /** Creates and initialises the plug-in; fails the run when that does not work. */
    ClapFuzzHost();
    ~ClapFuzzHost();

    /** Every parameter's plain value is finite and within the range its info gives. */
    void checkParameters (const juce::String& context) const;

    /** The state as saved through a stream that takes at most writeLimit bytes per call
        (0: all it is offered). Empty when the save failed. */
    juce::MemoryBlock save (size_t writeLimit = 0) const;

    /** Loads bytes as state through a stream that hands over at most readLimit bytes per call
        (0: all that is asked for) and fails on call failingRead (0: never). */
    bool load (const void* data, size_t size, size_t readLimit = 0, int failingRead = 0) const;

    const clap_plugin_t* plugin = nullptr;
    const clap_plugin_params_t* params = nullptr;
    const clap_plugin_state_t* state = nullptr;

private:
    clap_host_t host{};

    JUCE_DECLARE_NON_COPYABLE (ClapFuzzHost)
};
} // namespace tarvo::fuzz

#include "clap/ClapPlugin.h"

#include <clap/entry.h>
#include <clap/plugin-factory.h>

#include <cstring>

namespace tarvo::clap
{
namespace
{
    // Hosts key projects by this id: it must never change.
    constexpr const char* pluginId = "com.olvodsp.tarvoquelm";

    const char* features[] = { CLAP_PLUGIN_FEATURE_AUDIO_EFFECT, CLAP_PLUGIN_FEATURE_COMPRESSOR,
                               CLAP_PLUGIN_FEATURE_STEREO, CLAP_PLUGIN_FEATURE_MONO, nullptr };

    const clap_plugin_descriptor_t descriptor {
        CLAP_VERSION_INIT,
        pluginId,
        JucePlugin_Name,
        JucePlugin_Manufacturer,
        JucePlugin_ManufacturerWebsite,
        "",
        "",
        JucePlugin_VersionString,
        JucePlugin_Desc,
        features,
    };

    const clap_plugin_factory_t factory {
        [] (const clap_plugin_factory_t*) -> uint32_t { return 1; },
        [] (const clap_plugin_factory_t*, uint32_t index) -> const clap_plugin_descriptor_t*
        { return index == 0 ? &descriptor : nullptr; },
        [] (const clap_plugin_factory_t*, const clap_host_t* host, const char* id) -> const clap_plugin_t*
        {
            if (host == nullptr || id == nullptr || std::strcmp (id, pluginId) != 0
                || ! clap_version_is_compatible (host->clap_version))
                return nullptr;

            // The processor itself is made in init, on the main thread.
            return (new ClapPlugin (host, &descriptor))->object();
        },
    };
} // namespace
} // namespace tarvo::clap

extern "C" CLAP_EXPORT const clap_plugin_entry_t clap_entry {
    CLAP_VERSION_INIT,
    // Nothing runs at load time: JUCE and the processor start with the first plug-in instance.
    [] (const char*) -> bool { return true; },
    [] {},
    [] (const char* factoryId) -> const void*
    {
        if (factoryId != nullptr && std::strcmp (factoryId, CLAP_PLUGIN_FACTORY_ID) == 0)
            return &tarvo::clap::factory;
        return nullptr;
    },
};

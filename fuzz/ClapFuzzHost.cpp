/*
 * Hosts the CLAP plug-in in process for fuzzing: it builds the plug-in with a host whose callbacks
 * do nothing, fetches its params and state extensions, and checks that both are there. save and
 * load drive the state extension through memory streams that can cap the bytes handled per call or
 * fail one chosen read, so short and failing streams are exercised. checkParameters then confirms
 * that every parameter reports a finite value within its own range.
 */
#include "ClapFuzzHost.h"

#include "FuzzSupport.h"

#include "clap/ClapPlugin.h"

#include <cmath>
#include <cstring>

namespace tarvo::fuzz
{
namespace
{
// The feature list is empty: just its null terminator.
const char* noFeatures[] = {nullptr};

const clap_plugin_descriptor_t inProcessDescriptor{
    CLAP_VERSION_INIT, "com.olvodsp.tarvoquelm", "TARVO Quelm", "Olvo DSP", "", "", "", "1.0.4", "", noFeatures};

const clap_host_params_t hostParams{
    [] (const clap_host_t*, clap_param_rescan_flags) {},
    [] (const clap_host_t*, clap_id, clap_param_clear_flags) {},
    [] (const clap_host_t*) {},
};

const clap_host_state_t hostState{[] (const clap_host_t*) {}};

// limit 0 means no cap per read; failingCall 0 never fails, since calls is already 1 when first
// compared.
struct ReadStream
{
    clap_istream_t stream{};
    const char* data = nullptr;
    size_t remaining = 0;
    size_t limit = 0;
    int calls = 0;
    int failingCall = 0;
};

struct WriteStream
{
    clap_ostream_t stream{};
    juce::MemoryOutputStream out;
    size_t limit = 0;
};
} // namespace

ClapFuzzHost::ClapFuzzHost()
{
    host.clap_version = CLAP_VERSION;
    // host_data lets the callbacks find this host.
    host.host_data = this;
    host.name = "fuzz host";
    host.vendor = "Olvo DSP";
    host.url = "";
    host.version = "1";
    // Only the params and state extensions are answered; the plug-in gets null for any other.
    host.get_extension = [] (const clap_host_t*, const char* id) -> const void*
    {
        if (std::strcmp (id, CLAP_EXT_PARAMS) == 0)
            return &hostParams;
        if (std::strcmp (id, CLAP_EXT_STATE) == 0)
            return &hostState;
        return nullptr;
    };
    host.request_restart = [] (const clap_host_t*) {};
    host.request_process = [] (const clap_host_t*) {};
    host.request_callback = [] (const clap_host_t*) {};

    // The destructor ends the plug-in through plugin->destroy.
    plugin = (new tarvo::clap::ClapPlugin (&host, &inProcessDescriptor))->object();
    check (plugin->init (plugin), "the plug-in does not initialise");
    params = static_cast<const clap_plugin_params_t*> (plugin->get_extension (plugin, CLAP_EXT_PARAMS));
    state = static_cast<const clap_plugin_state_t*> (plugin->get_extension (plugin, CLAP_EXT_STATE));
    check (params != nullptr && state != nullptr, "the plug-in lacks the params or state extension");
}

ClapFuzzHost::~ClapFuzzHost()
{
    plugin->destroy (plugin);
}

void ClapFuzzHost::checkParameters (const juce::String& context) const
{
    // The count is asked for again on each pass.
    for (uint32_t i = 0; i < params->count (plugin); ++i)
    {
        clap_param_info_t info{};
        check (params->get_info (plugin, i, &info), context + ": no info for parameter " + juce::String (i));

        double value = 0.0;
        check (params->get_value (plugin, info.id, &value), context + ": no value for " + juce::String (info.name));
        // NaN fails isfinite, and so fails the check like any value out of range.
        check (std::isfinite (value) && value >= info.min_value && value <= info.max_value,
               context + ": " + juce::String (info.name) + " holds " + juce::String (value));
    }
}

juce::MemoryBlock ClapFuzzHost::save (size_t writeLimit) const
{
    WriteStream writer;
    writer.limit = writeLimit;
    writer.stream.ctx = &writer;
    writer.stream.write = [] (const clap_ostream_t* s, const void* buffer, uint64_t size) -> int64_t
    {
        auto& w = *static_cast<WriteStream*> (s->ctx);
        // A non-zero limit caps each write, so the plug-in sees short writes: with limit 3, a
        // 10-byte write stores 3 bytes and returns 3.
        const auto n = w.limit > 0 ? std::min ((uint64_t) w.limit, size) : size;
        w.out.write (buffer, (size_t) n);
        return (int64_t) n;
    };

    // A failed save gives an empty block.
    if (! state->save (plugin, &writer.stream))
        return {};
    return writer.out.getMemoryBlock();
}

bool ClapFuzzHost::load (const void* data, size_t size, size_t readLimit, int failingRead) const
{
    ReadStream reader;
    reader.data = static_cast<const char*> (data);
    reader.remaining = size;
    reader.limit = readLimit;
    reader.failingCall = failingRead;
    reader.stream.ctx = &reader;
    reader.stream.read = [] (const clap_istream_t* s, void* buffer, uint64_t wanted) -> int64_t
    {
        auto& r = *static_cast<ReadStream*> (s->ctx);
        // With failingRead 2, the second read returns -1 whatever data remains.
        if (++r.calls == r.failingCall)
            return -1;

        // At the end of the data this returns 0; a non-zero limit caps each read further.
        auto n = std::min ((uint64_t) r.remaining, wanted);
        if (r.limit > 0)
            n = std::min ((uint64_t) r.limit, n);
        if (n > 0)
            std::memcpy (buffer, r.data, (size_t) n);
        r.data += n;
        r.remaining -= (size_t) n;
        return (int64_t) n;
    };

    // The reader lives on this stack frame, so the plug-in can read from it only during this call.
    return state->load (plugin, &reader.stream);
}
} // namespace tarvo::fuzz

// Times darc, x42's open-source compressor (Debian's x42-plugins), on the same programme and in
// the same blocks as processBlock, so the two "realtime" counters can be compared in one run; the
// ratio of ours to darc's is printed after the benchmarks (see BenchMain.cpp). Absolute figures
// move with the machine's load; the ratio is the figure to quote.
//
// Running it:
//   bash tools/install-bench-deps.sh
//   cmake -S . -B build/bench -DCMAKE_BUILD_TYPE=Release -DTARVO_BUILD_BENCHMARKS=ON
//   cmake --build build/bench --target tarvo_bench -j4
//   taskset -c 7 build/bench/bench/tarvo_bench
// Only the comparison: --benchmark_filter='processBlock/HEAT/oversampling:1$|darc|headToHead'.
// On a busy machine the figures of one pass swing by 10-20 %, and more when other machines share
// the host. headToHead runs the two block for block in turn, so that both meet the same spells of
// load: its ratio is the steadiest. For the others, repeat and interleave (the ratio then uses
// medians):
//   --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true
// Without lilv at configure time, or without the darc bundle installed, the darc runs are
// reported as skipped and the rest runs as usual.
//
// darc's settings: enable on, hold off, input gain 0 dB, threshold -24 dB, ratio control 0.5,
// attack 30 ms, release 0.3 s (its only other controls). Ratio 0.5 works out at 2:1 on this
// programme (its detector reads it at -8.7 dB, 15.3 dB over threshold, and takes 7.7 dB off), so
// both compress it alike: ours reports about 7.6 dB of reduction ("reduction_dB"). darc adds its
// own make-up, +7 dB at these settings, and reports the gain it applies with the make-up in
// ("gain_dB": +7.0 on silence, -0.8 on the programme).
// Both run with denormals flushed, as hosts run plug-ins (processBlock sets that itself).

#include "bench/CompressingProcessor.h"
#include "bench/Programme.h"

#include <benchmark/benchmark.h>
#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#if TARVO_HAVE_LILV
    #include <lilv/lilv.h>
#endif

namespace
{
using bench::blockSize;
using bench::hostRate;

#if TARVO_HAVE_LILV
constexpr const char* darcUri = "http://gareus.org/oss/lv2/darc#stereo";

/** Control values by port symbol (see the top of this file). */
const std::map<std::string, float> darcSettings {
    { "enable", 1.0f }, { "hold", 0.0f }, { "inputgain", 0.0f }, { "threshold", -24.0f },
    { "Ratio", 0.5f },  { "attack", 0.03f }, { "release", 0.3f },
};

struct WorldDeleter
{
    void operator() (LilvWorld* w) const { lilv_world_free (w); }
};
struct NodeDeleter
{
    void operator() (LilvNode* n) const { lilv_node_free (n); }
};
struct InstanceDeleter
{
    void operator() (LilvInstance* i) const { lilv_instance_free (i); }
};
using Node = std::unique_ptr<LilvNode, NodeDeleter>;

/** A stereo LV2 effect loaded through lilv, every port connected: audio to 256-sample buffers,
    input controls to the given value or the port's default. */
class Lv2Stereo
{
public:
    /** Leaves `error` set and the object unusable when the plug-in cannot be run. */
    Lv2Stereo (const char* uri, const std::map<std::string, float>& settings, std::string& error)
    {
        lilv_world_load_all (world.get());
        const Node uriNode { lilv_new_uri (world.get(), uri) };
        plugin = lilv_plugins_get_by_uri (lilv_world_get_all_plugins (world.get()), uriNode.get());
        if (plugin == nullptr)
        {
            error = std::string (uri) + " is not installed (bash tools/install-bench-deps.sh)";
            return;
        }

        const uint32_t numPorts = lilv_plugin_get_num_ports (plugin);
        controls.resize (numPorts);
        symbols.resize (numPorts);
        std::vector<float> defaults (numPorts);
        lilv_plugin_get_port_ranges_float (plugin, nullptr, nullptr, defaults.data());

        const LV2_Feature* const features[] = { nullptr };
        instance.reset (lilv_plugin_instantiate (plugin, hostRate, features));
        if (instance == nullptr)
        {
            error = std::string (uri) + " failed to instantiate";
            return;
        }

        const Node audioClass { lilv_new_uri (world.get(), LILV_URI_AUDIO_PORT) };
        const Node controlClass { lilv_new_uri (world.get(), LILV_URI_CONTROL_PORT) };
        const Node inputClass { lilv_new_uri (world.get(), LILV_URI_INPUT_PORT) };
        int audioIns = 0, audioOuts = 0;
        for (uint32_t i = 0; i < numPorts; ++i)
        {
            const LilvPort* port = lilv_plugin_get_port_by_index (plugin, i);
            const bool isInput = lilv_port_is_a (plugin, port, inputClass.get());
            if (lilv_port_is_a (plugin, port, audioClass.get()))
            {
                auto& side = isInput ? inputs : outputs;
                int& count = isInput ? audioIns : audioOuts;
                if (count >= 2)
                {
                    error = std::string (uri) + " has more than two audio ports each way";
                    return;
                }
                lilv_instance_connect_port (instance.get(), i, side[(size_t) count++].data());
            }
            else if (lilv_port_is_a (plugin, port, controlClass.get()))
            {
                symbols[i] = lilv_node_as_string (lilv_port_get_symbol (plugin, port));
                const auto chosen = settings.find (symbols[i]);
                controls[i] = isInput && chosen != settings.end() ? chosen->second
                                                                  : (std::isnan (defaults[i]) ? 0.0f : defaults[i]);
                lilv_instance_connect_port (instance.get(), i, &controls[i]);
            }
            else
            {
                error = std::string (uri) + " has a port that is neither audio nor control";
                return;
            }
        }
        if (audioIns != 2 || audioOuts != 2)
        {
            error = std::string (uri) + " is not stereo";
            return;
        }

        lilv_instance_activate (instance.get());
        active = true;
    }

    ~Lv2Stereo()
    {
        if (active)
            lilv_instance_deactivate (instance.get());
    }

    /** Runs one block on `inputs`, writing `outputs`. */
    void run() { lilv_instance_run (instance.get(), blockSize); }

    /** The control port with this symbol (outputs hold what the last run wrote), or nullptr. */
    const float* control (const std::string& symbol) const
    {
        const auto found = std::find (symbols.begin(), symbols.end(), symbol);
        return found != symbols.end() ? &controls[(size_t) (found - symbols.begin())] : nullptr;
    }

    std::array<std::array<float, blockSize>, 2> inputs {};
    std::array<std::array<float, blockSize>, 2> outputs {};

private:
    std::unique_ptr<LilvWorld, WorldDeleter> world { lilv_world_new() };
    const LilvPlugin* plugin = nullptr;
    std::unique_ptr<LilvInstance, InstanceDeleter> instance;
    std::vector<float> controls;
    std::vector<std::string> symbols;
    bool active = false;
};

/** darc with the settings above, or nullptr once the benchmark is skipped with the reason. */
std::unique_ptr<Lv2Stereo> loadDarc (benchmark::State& state)
{
    std::string error;
    auto peer = std::make_unique<Lv2Stereo> (darcUri, darcSettings, error);
    if (error.empty())
        return peer;
    state.SkipWithError (error.c_str());
    return nullptr;
}
#endif

/** darc on the programme (or silence), 256-sample stereo blocks at 48 kHz. Reports "realtime"
    like processBlock, and the mean gain darc applies in dB, its make-up included. */
void darc (benchmark::State& state, bench::Feed feed)
{
#if TARVO_HAVE_LILV
    const auto loaded = loadDarc (state);
    if (loaded == nullptr)
        return;
    auto& peer = *loaded;

    // The gain it applies in dB, make-up included.
    const float* gain = peer.control ("gain_min");
    const auto programme = bench::makeProgramme (blockSize * bench::programmeBlocks);
    int block = 0;
    double gainDb = 0.0;

    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        for (size_t ch = 0; ch < 2; ++ch)
            if (feed == bench::Feed::programme)
                std::memcpy (peer.inputs[ch].data(), programme[ch].data() + block * blockSize, sizeof (float) * blockSize);
            else
                peer.inputs[ch].fill (0.0f);
        block = (block + 1) % bench::programmeBlocks;
        peer.run();
        benchmark::DoNotOptimize (peer.outputs[0].data());
        gainDb += gain != nullptr ? *gain : 0.0f;
    }

    bench::reportRealtime (state);
    state.counters["gain_dB"] = benchmark::Counter (gainDb, benchmark::Counter::kAvgIterations);
#else
    (void) feed;
    state.SkipWithError ("darc skipped: lilv was not found when the benchmarks were configured");
#endif
}

/** Ours (the compressing setting of processBlock, in the given character) and darc on the same
    programme, block for block in turn, each block timed on its own. Both meet the same spells of
    load, so their ratio holds still where that of two runs one after the other swings with the
    machine's load. Reports "ours" and "darc" (each one's realtime) and "ratio" (ours / darc,
    1 or more: we are faster); the oversampling factor is the argument. */
void headToHead (benchmark::State& state, const char* character)
{
#if TARVO_HAVE_LILV
    const auto loaded = loadDarc (state);
    if (loaded == nullptr)
        return;
    auto& peer = *loaded;
    bench::CompressingProcessor ours (character, state.range (0), false);
    if (! ours.readyOrSkip (state))
        return;

    const auto programme = bench::makeProgramme (blockSize * bench::programmeBlocks);
    juce::AudioBuffer<float> buffer (2, blockSize);
    int block = 0;
    std::chrono::steady_clock::duration oursTime {}, darcTime {};
    bool oursFirst = true;

    const juce::ScopedNoDenormals noDenormals;

    for (auto _ : state)
    {
        for (size_t ch = 0; ch < 2; ++ch)
        {
            const float* source = programme[ch].data() + block * blockSize;
            buffer.copyFrom ((int) ch, 0, source, blockSize);
            std::memcpy (peer.inputs[ch].data(), source, sizeof (float) * blockSize);
        }
        block = (block + 1) % bench::programmeBlocks;

        // Each goes first every other block, so neither always finds the caches as the other left them.
        auto runOurs = [&]
        {
            const auto start = std::chrono::steady_clock::now();
            ours.process (buffer);
            oursTime += std::chrono::steady_clock::now() - start;
        };
        auto runDarc = [&]
        {
            const auto start = std::chrono::steady_clock::now();
            peer.run();
            darcTime += std::chrono::steady_clock::now() - start;
        };
        if (oursFirst)
        {
            runOurs();
            runDarc();
        }
        else
        {
            runDarc();
            runOurs();
        }
        oursFirst = ! oursFirst;
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        benchmark::DoNotOptimize (peer.outputs[0].data());
    }

    const double audioSeconds = (double) state.iterations() * blockSize / hostRate;
    const double oursSeconds = std::chrono::duration<double> (oursTime).count();
    const double darcSeconds = std::chrono::duration<double> (darcTime).count();
    if (oursSeconds > 0.0 && darcSeconds > 0.0)
    {
        state.counters["ours"] = audioSeconds / oursSeconds;
        state.counters["darc"] = audioSeconds / darcSeconds;
        state.counters["ratio"] = darcSeconds / oursSeconds;
    }
#else
    (void) character;
    state.SkipWithError ("darc skipped: lilv was not found when the benchmarks were configured");
#endif
}
} // namespace

BENCHMARK_CAPTURE (darc, programme, bench::Feed::programme)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (darc, silence, bench::Feed::silence)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (headToHead, HEAT, "HEAT")->ArgName ("oversampling")->Arg (1)->Unit (benchmark::kMicrosecond);
BENCHMARK_CAPTURE (headToHead, CLEAN, "CLEAN")->ArgName ("oversampling")->Arg (1)->Unit (benchmark::kMicrosecond);

/*
 * Drives one plug-in from two threads at once. An audio thread renders 300 blocks of noise with
 * parameter changes at set samples inside each block. Meanwhile the main thread keeps reading
 * every parameter and its text, the first output port and the latency, and saves and restores the
 * state. Atomics make the two threads start together and let the main loop know when audio is
 * done. The counters are checked only after the join.
 */
#include "ClapTestHost.h"

#include "core/ParameterLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace tarvo::test;

// A host processes on its audio thread while its main thread reads parameters, texts, ports and
// latency and saves and restores the state. Nothing may crash, block or leave the audio broken.
TEST (ClapThreads, ProcessingWhileTheMainThreadWorks)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    ASSERT_TRUE (host.activate (48000.0, 256));
    // Taken before any audio runs, so odd rounds restore a state older than the one just saved.
    const auto savedAtStart = host.saveState();
    ASSERT_FALSE (savedAtStart.isEmpty());

    std::atomic<bool> mainStarted { false }, audioDone { false };
    std::atomic<int> badSamples { 0 };

    std::thread audio ([&]
    {
        // Holds the audio back until the main thread has fetched its extensions, so the two
        // threads overlap.
        while (! mainStarted)
            std::this_thread::yield();

        const auto input = noise (2, 256, 0.8f, 4);
        for (int block = 0; block < 300; ++block)
        {
            // For example, block 45 sets threshold to -25 at sample 45 and mix to 45 at sample 315
            // % 256 = 59.
            std::vector<Change> changes { { block % 256, "threshold", -30.0 + block % 40 },
                                          { (block * 7) % 256, "mix", (double) (block % 101) } };
            if (block % 50 == 0)
                changes.push_back ({ 255, "ratio", (double) (block / 50 % 6) });
            // A CLAP input event list must be in time order; the ratio change at 255 can otherwise
            // come first.
            std::sort (changes.begin(), changes.end(), [] (auto& a, auto& b) { return a.sample < b.sample; });

            const auto output = host.run (input, 256, changes);
            for (int c = 0; c < 2; ++c)
                for (int i = 0; i < 256; ++i)
                    if (! std::isfinite (output.getSample (c, i)))
                        ++badSamples;
        }
        audioDone = true;
    });

    auto* ports = host.extension<clap_plugin_audio_ports_t> (CLAP_EXT_AUDIO_PORTS);
    auto* latency = host.extension<clap_plugin_latency_t> (CLAP_EXT_LATENCY);
    int rounds = 0, loads = 0;
    mainStarted = true;
    // At least 20 rounds, even if the audio finishes before the main thread gets going.
    while (! audioDone || rounds < 20)
    {
        ++rounds;
        char text[64] {};
        double value = 0.0;
        for (const char* id : tarvo::parameterIds())
        {
            ASSERT_TRUE (host.params()->get_value (host.plugin, clapIdOf (id), &value));
            ASSERT_TRUE (host.params()->value_to_text (host.plugin, clapIdOf (id), value, text, sizeof (text)));
        }
        clap_audio_port_info_t info {};
        ASSERT_TRUE (ports->get (host.plugin, 0, false, &info));
        latency->get (host.plugin);

        const auto saved = host.saveState();
        ASSERT_FALSE (saved.isEmpty());
        // Each failed load leaves loads short, so the check against rounds needs every restore to
        // succeed.
        loads += host.loadState (rounds % 2 == 0 ? saved : savedAtStart) ? 1 : 0;
        host.runLoopOnce();
    }
    audio.join();

    EXPECT_EQ (badSamples, 0);
    EXPECT_EQ (loads, rounds);
    host.deactivate();
}

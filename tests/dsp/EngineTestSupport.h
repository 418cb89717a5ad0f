#pragma once

#include "dsp/CompressorEngine.h"

#include <cmath>
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace tarvo::test
{
inline const std::vector<float> engineRates { 48000.0f, 96000.0f, 192000.0f, 768000.0f };

/** Parameter values as the processor would write them (a plain, non-compressing starting point). */
struct EngineSettings
{
    float threshold = -20.0f, makeup = 0.0f, mix = 1.0f, drive = 0.0f;
    int ratio = 1, attack = 0, release = 0, character = 0, sidechain = 2;
    bool sidechainFilter = false, autoGain = false, delta = false, bypass = false;
};

inline double dbToGain (double db) { return std::pow (10.0, db / 20.0); }

/** Writes the settings and the smoother targets the way the processor does each block. */
inline void applySettings (CompressorEngine& e, const EngineSettings& s)
{
    e.threshold = s.threshold;
    e.makeup = s.makeup;
    e.mix = s.mix;
    e.drive = s.drive;
    e.ratioIndex = s.ratio;
    e.attackIndex = s.attack;
    e.releaseIndex = s.release;
    e.character = s.character;
    e.sidechainIndex = s.sidechain;
    e.sidechainFilterOn = s.sidechainFilter;
    e.autoGain = s.autoGain;
    e.delta = s.delta;
    e.bypass = s.bypass;
    e.initialised = true;
    e.update();

    e.thresholdSmoother.target = s.threshold;
    e.makeupSmoother.target = s.autoGain ? 0.0f : s.makeup;
    e.mixSmoother.target = s.mix;
    e.driveSmoother.target = (float) dbToGain (std::clamp (s.drive, 0.0f, 10.0f) * 2.4);
    e.bypassSmoother.target = s.bypass ? 1.0f : 0.0f;
    e.deltaSmoother.target = s.delta ? 1.0f : 0.0f;
}

/** The instructions the engine tests run on: the best this processor has, or SSE2 where
    TARVO_TEST_INSTRUCTIONS says "sse2" (the test run that covers older processors). */
inline InstructionSet instructionsUnderTest()
{
    const char* asked = std::getenv ("TARVO_TEST_INSTRUCTIONS");
    if (asked != nullptr && std::string (asked) == "sse2")
        return std::min (InstructionSet::sse2, availableInstructionSet());
    return availableInstructionSet();
}

/** An engine prepared at a rate and started with the settings, smoothers at their targets. */
inline void prepareEngine (CompressorEngine& e, float rate, const EngineSettings& s)
{
    e.setInstructionSet (instructionsUnderTest());
    applySettings (e, s);
    e.setEngineRate (rate);
    e.update();
    e.reset();
    applySettings (e, s);
    e.reset();
}

using Signal = std::function<float (long long sampleIndex)>;

/** Runs `numSamples` of a signal (the same on both channels unless `right` is given) through the
    engine in blocks and returns the left output. `afterBlock` sees every block's last index. */
inline std::vector<float> runEngine (CompressorEngine& e, const Signal& left, long long numSamples,
                                     int blockSize = 256, const Signal& right = {},
                                     const std::function<void (long long)>& afterBlock = {})
{
    std::vector<float> out ((size_t) numSamples);
    std::vector<float> l ((size_t) blockSize), r ((size_t) blockSize);
    for (long long start = 0; start < numSamples; start += blockSize)
    {
        const int n = (int) std::min<long long> (blockSize, numSamples - start);
        for (int i = 0; i < n; ++i)
        {
            l[(size_t) i] = left (start + i);
            r[(size_t) i] = right ? right (start + i) : l[(size_t) i];
        }
        e.process (l.data(), r.data(), n);
        std::copy (l.begin(), l.begin() + n, out.begin() + start);
        if (afterBlock)
            afterBlock (start + n - 1);
    }
    return out;
}

/** A constant peak level: +A, -A, +A ... so that every sample reads the same in the detector. */
inline Signal squareAtLevel (double levelDb)
{
    const auto a = (float) dbToGain (levelDb);
    return [a] (long long i) { return (i % 2 == 0) ? a : -a; };
}

inline Signal sine (double frequency, double rate, double amplitude)
{
    return [=] (long long i) { return (float) (amplitude * std::sin (2.0 * M_PI * frequency * (double) i / rate)); };
}

inline Signal silence()
{
    return [] (long long) { return 0.0f; };
}

inline long long samplesFor (double seconds, float rate) { return (long long) std::llround (seconds * rate); }

inline std::string rateName (float rate) { return std::to_string ((int) rate) + "Hz"; }
} // namespace tarvo::test

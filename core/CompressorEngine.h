#pragma once

// Placeholder interface of the compressor engine; the engine's own work replaces this file and
// CompressorEngine.cpp. The processor relies on the public members below.

namespace tarvo
{
struct Smoother
{
    float current = 0.0f, target = 0.0f, coeff = 0.999f;
};

class CompressorEngine
{
public:
    // Parameter fields, written by the processor once per block before update().
    float threshold = -14.0f, makeup = 4.0f, mix = 1.0f, drive = 3.0f;
    int ratioIndex = 1, attackIndex = 3, releaseIndex = 5, character = 1, sidechainIndex = 2;
    bool sidechainFilterOn = false, autoGain = false, delta = false, bypass = false;
    bool initialised = false;

    Smoother thresholdSmoother, makeupSmoother, mixSmoother, driveSmoother, bypassSmoother,
        deltaSmoother, fadeSmoother;

    /** Applies a new engine (oversampled) rate in Hz: smoothing and slow coefficients, all
        character channels configured, side-chain redesign forced. Message or audio thread,
        never while process() runs. */
    void setEngineRate (float engineRate) noexcept;

    void update() noexcept;
    void reset() noexcept;
    void process (float* left, float* right, int numSamples) noexcept;

    /** Gain reduction after the last processed sample, in dB (>= 0). */
    float getGainReductionDb() const noexcept { return gainReductionDb; }

    float sampleRate = 48000.0f;
    float gainReductionDb = 0.0f;
};
} // namespace tarvo

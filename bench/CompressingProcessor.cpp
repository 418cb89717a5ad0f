/*
 * Builds the product's processor in one fixed compressing setting and passes blocks through it.
 * The constructor picks choices by label and sets plain values through each parameter's normalised
 * range, then prepares at the host rate and block size. Callers check readyOrSkip before timing,
 * since a missing choice only clears the ready flag.
 */
#include "bench/CompressingProcessor.h"

#include "bench/Programme.h"

namespace bench
{
namespace
{
void setPlain (TarvoProcessor& p, const char* id, float plainValue)
{
    auto* parameter = p.parameters.getParameter (id);
    // setValueNotifyingHost takes a 0 to 1 value, so the plain value is first mapped through the
    // parameter's own range.
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
}

/** Picks a choice by its label, so a reordered list cannot silently change what is timed.
    False if there is no such choice. */
bool setChoice (TarvoProcessor& p, const char* id, const juce::String& label)
{
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (p.parameters.getParameter (id));
    if (choice == nullptr || ! choice->choices.contains (label))
        return false;
    // A choice parameter's plain value is its index, which setPlain then normalises.
    setPlain (p, id, (float) choice->choices.indexOf (label));
    return true;
}
} // namespace

CompressingProcessor::CompressingProcessor (const char* character, std::int64_t oversampling, bool bypass)
{
    // The && stops at the first missing choice, leaving the later choices unset and ready false.
    ready = setChoice (processor, "oversampling", juce::String (oversampling) + "x")
            && setChoice (processor, "ratio", "2:1") && setChoice (processor, "character", character);
    setPlain (processor, "threshold", -24.0f);
    setPlain (processor, "drive", 5.0f);
    setPlain (processor, "bypass", bypass ? 1.0f : 0.0f);
    processor.prepareToPlay (hostRate, blockSize);
}

bool CompressingProcessor::readyOrSkip (benchmark::State& state) const
{
    if (! ready)
        state.SkipWithError ("a choice the benchmark sets no longer exists");
    return ready;
}

void CompressingProcessor::process (juce::AudioBuffer<float>& buffer)
{
    processor.processBlock (buffer, midi);
}

float CompressingProcessor::gainReductionDb() const noexcept
{
    // A relaxed load reads only this one value, with no ordering against other data.
    return processor.gainReductionDb.load (std::memory_order_relaxed);
}
} // namespace bench

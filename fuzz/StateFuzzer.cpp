// The host's state blob: whatever bytes a host hands to setStateInformation. Afterwards every
// parameter is finite and in range, and the state settles: what the processor then saves, a
// fresh processor restores and saves again byte for byte.

#include "FuzzSupport.h"

#include "core/Processor.h"

#include <limits>

namespace
{
/** The values the audio thread reads are the parameters' plain values. */
void checkAudioThreadValues (TarvoProcessor& processor, const juce::String& context)
{
    const auto& ids = tarvo::parameterIds();
    for (int i = 0; i < tarvo::numParameters; ++i)
    {
        auto* parameter = processor.parameters.getParameter (ids[(size_t) i]);
        const auto plain = parameter->convertFrom0to1 (parameter->getValue());
        tarvo::fuzz::check (processor.paramValue (i) == plain,
                            context + ": the audio thread reads " + juce::String (processor.paramValue (i)) + " for "
                                + ids[(size_t) i] + ", not " + juce::String (plain));
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tarvo::fuzz;
    Environment::get();

    if (size > (size_t) std::numeric_limits<int>::max())
        return 0;

    TarvoProcessor processor;
    processor.setStateInformation (data, (int) size);
    checkParameters (processor, "after restoring the blob");
    checkAudioThreadValues (processor, "after restoring the blob");

    const auto saved = stateOf (processor);
    check (! saved.isEmpty(), "the processor saves no state");

    TarvoProcessor fresh;
    fresh.setStateInformation (saved.getData(), (int) saved.getSize());
    checkParameters (fresh, "after restoring the saved state");

    const auto savedAgain = stateOf (fresh);
    check (saved == savedAgain, "the saved state does not settle: " + describeDifference (saved, savedAgain));
    return 0;
}

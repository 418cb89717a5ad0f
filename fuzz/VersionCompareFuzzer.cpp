// Version texts from the update feed: the comparison is an order whatever the texts hold.

#include "FuzzSupport.h"

#include "services/VersionCompare.h"

#include <fuzzer/FuzzedDataProvider.h>

// Reads three texts of up to 256 bytes each and checks that compareVersions acts as an order on
// them. Results stay in -1..1, a text equals itself, swapping the arguments flips the sign, equal
// signs chain through a middle text, and texts that compare equal rank alike against a third.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using olvo::online::compareVersions;
    using tarvo::fuzz::check;

    FuzzedDataProvider input (data, size);
    juce::String texts[3];
    for (auto& text : texts)
    {
        // Any byte run becomes a juce::String, so malformed or partial text reaches the comparison
        // as well.
        const auto bytes = input.ConsumeRandomLengthString (256);
        text = juce::String::createStringFromData (bytes.data(), (int) bytes.size());
    }
    const auto& [a, b, c] = texts;

    const auto ab = compareVersions (a, b);
    check (ab >= -1 && ab <= 1, "comparison result out of range");
    check (compareVersions (a, a) == 0, "a version differs from itself: " + a);
    check (compareVersions (b, a) == -ab, "comparison not antisymmetric: [" + a + "] [" + b + "]");

    const auto bc = compareVersions (b, c);
    const auto ac = compareVersions (a, c);
    // Only when a against b and b against c agree (both -1, both 0 or both 1) does an order fix
    // the sign of a against c.
    if (ab == bc)
        check (ac == ab, "comparison not transitive: [" + a + "] [" + b + "] [" + c + "]");
    if (ab == 0)
        check (ac == bc, "equal versions compare differently: [" + a + "] [" + b + "] [" + c + "]");
    return 0;
}

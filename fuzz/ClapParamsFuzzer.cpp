// The CLAP value texts: text to value for any text, value to text for any number into a buffer
// of any size. Texts that read give a finite value within the parameter's range; the text shown
// for a value fits the buffer and, given room, reads back as that value.
//
// Input: the text, then (at the end) a parameter number, a buffer size (two bytes) and a value
// (eight bytes).

#include "ClapFuzzHost.h"
#include "FuzzSupport.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <vector>

namespace
{
constexpr uint32_t roomyBuffer = 256;

juce::String textFor (const tarvo::fuzz::ClapFuzzHost& host, clap_id id, double value, uint32_t capacity, bool& shown)
{
    // Exactly the size the host says it has: a byte past it is caught by the sanitizer.
    std::vector<char> buffer (capacity);
    shown = host.params->value_to_text (host.plugin, id, value, buffer.data(), capacity);
    if (! shown)
        return {};

    tarvo::fuzz::check (capacity > 0 && std::memchr (buffer.data(), 0, capacity) != nullptr,
                        "value_to_text left no terminated text in a buffer of " + juce::String (capacity));
    return juce::String::fromUTF8 (buffer.data());
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tarvo::fuzz;
    Environment::get();
    static ClapFuzzHost host;

    FuzzedDataProvider input (data, size);
    const auto index = input.ConsumeIntegral<uint8_t>() % host.params->count (host.plugin);
    const auto capacity = (uint32_t) input.ConsumeIntegral<uint16_t>() % 1024;
    const auto value = input.ConsumeFloatingPoint<double>();
    const auto text = input.ConsumeRemainingBytesAsString(); // ends with a zero byte

    clap_param_info_t info{};
    check (host.params->get_info (host.plugin, index, &info), "no parameter info");

    double read = 0.0;
    if (host.params->text_to_value (host.plugin, info.id, text.c_str(), &read))
        check (std::isfinite (read) && read >= info.min_value && read <= info.max_value,
               juce::String (info.name) + ": text reads as " + juce::String (read));

    bool shown = false;
    textFor (host, info.id, value, capacity, shown);

    // A value within range, shown with room to spare, reads back as itself.
    if (std::isfinite (value) && value >= info.min_value && value <= info.max_value)
    {
        const auto displayed = textFor (host, info.id, value, roomyBuffer, shown);
        check (shown, juce::String (info.name) + ": no text for " + juce::String (value));

        double back = 0.0;
        check (host.params->text_to_value (host.plugin, info.id, displayed.toRawUTF8(), &back),
               juce::String (info.name) + ": the shown text [" + displayed + "] does not read");

        const auto stepped = (info.flags & CLAP_PARAM_IS_STEPPED) != 0;
        const auto expected = stepped ? std::trunc (value) : value;
        check (std::abs (back - expected) <= (stepped ? 0.0 : (double) shownPrecision),
               juce::String (info.name) + ": [" + displayed + "] reads as " + juce::String (back) + " instead of " +
                   juce::String (expected));
    }
    return 0;
}

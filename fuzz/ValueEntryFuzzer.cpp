// Typed values, for every parameter: the knob's value entry and the parameter's own text
// reading (which hosts call) give a finite value in 0..1 or nothing, and the text the panel
// shows for a value reads back as that value.
//
// Input: the text, then (at the end) four bytes of a value in 0..1 for the read-back check.

#include "FuzzSupport.h"

#include "core/Processor.h"
#include "editor/ValueEntry.h"

#include <fuzzer/FuzzedDataProvider.h>

namespace
{
void checkReadBack (juce::RangedAudioParameter& parameter, float normalised)
{
    using tarvo::fuzz::check;
    using tarvo::fuzz::shownPrecision;
    const auto id = parameter.getParameterID();
    const auto shown = parameter.getText (normalised, 1024);
    const auto read = tarvo::ui::valueEntry::parse (parameter, shown);
    check (read.has_value(), id + ": the shown text [" + shown + "] does not read");

    // A switch shows "On" from 0.5 up, while its plain value is rounded in float arithmetic:
    // within a rounding step below 0.5 the two disagree. The text is what the user retypes.
    const auto expected = parameter.isBoolean() ? (normalised >= 0.5f ? 1.0f : 0.0f) : parameter.convertFrom0to1 (normalised);
    const auto got = parameter.convertFrom0to1 (*read);
    const auto tolerance = parameter.isDiscrete() ? 0.0f : shownPrecision;
    check (std::abs (got - expected) <= tolerance,
           id + ": [" + shown + "] reads as " + juce::String (got) + " instead of " + juce::String (expected));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tarvo::fuzz;
    Environment::get();
    static TarvoProcessor processor;

    FuzzedDataProvider input (data, size);
    const auto normalised = input.ConsumeProbability<float>();
    const auto bytes = input.ConsumeRemainingBytesAsString();
    const auto text = juce::String::createStringFromData (bytes.data(), (int) bytes.size());

    for (auto* p : processor.getParameters())
    {
        auto* parameter = dynamic_cast<juce::RangedAudioParameter*> (p);
        if (parameter == nullptr)
            continue;

        const auto id = parameter->getParameterID();
        if (const auto typed = tarvo::ui::valueEntry::parse (*parameter, text))
            check (std::isfinite (*typed) && *typed >= 0.0f && *typed <= 1.0f,
                   id + ": typed value " + juce::String (*typed));

        const auto own = parameter->getValueForText (text);
        check (std::isfinite (own) && own >= 0.0f && own <= 1.0f, id + ": value for text " + juce::String (own));

        checkReadBack (*parameter, normalised);
    }
    return 0;
}

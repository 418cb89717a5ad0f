/*
 * Moves a set of parameters between two plain-value sets: perform applies `after` and undo applies
 * `before`, both returning true. Each value is snapped to its parameter's legal range, normalised,
 * and sent to the host inside its own gesture.
 */
#include "core/SetParamsAction.h"

#include <cmath>

namespace tarvo
{
SetParamsAction::SetParamsAction (juce::AudioProcessorValueTreeState& tree, juce::NamedValueSet valuesBefore, juce::NamedValueSet valuesAfter)
    : parameters (tree), before (std::move (valuesBefore)), after (std::move (valuesAfter))
{
}

bool SetParamsAction::perform()
{
    apply (after);
    return true;
}

bool SetParamsAction::undo()
{
    apply (before);
    return true;
}

// Counts as one unit, however many parameters the sets hold.
int SetParamsAction::getSizeInUnits() { return 1; }

void SetParamsAction::apply (const juce::NamedValueSet& values)
{
    constexpr float unchangedTolerance = 1.0e-6f;

    for (const auto& item : values)
    {
        auto* param = parameters.getParameter (item.name.toString());
        if (param == nullptr)
            continue;

        const auto plain = (float) (double) item.value;
        // A NaN or infinite value leaves that parameter untouched.
        if (! std::isfinite (plain))
            continue;

        const auto& range = param->getNormalisableRange();
        // Snapping before normalising keeps the target on the range's legal values.
        const auto target = range.convertTo0to1 (range.snapToLegalValue (plain));

        // Undoing a change that automation has already put back must not wake the host.
        if (std::abs (param->getValue() - target) < unchangedTolerance)
            continue;

        param->beginChangeGesture();
        param->setValueNotifyingHost (target);
        param->endChangeGesture();
    }
}
} // namespace tarvo

#pragma once

#include "core/PresetLibrary.h"
#include "core/SetParamsAction.h"

namespace tarvo
{
/** One preset load as an undo step: the parameter change (a SetParamsAction) plus the switch of
    the library's current identity, restored with its modified mark on undo. Performing or undoing
    calls the library's onChange.

    The library and the parameter tree must outlive the action (the processor owns all three). */
class LoadPresetAction : public juce::UndoableAction
{
public:
    LoadPresetAction (PresetLibrary& library, juce::AudioProcessorValueTreeState& parameters,
                      juce::NamedValueSet before, juce::NamedValueSet after,
                      PresetLibrary::Identity previous, PresetLibrary::Identity loaded);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    PresetLibrary* library;
    SetParamsAction params;
    PresetLibrary::Identity previous;
    PresetLibrary::Identity loaded;
};
} // namespace tarvo

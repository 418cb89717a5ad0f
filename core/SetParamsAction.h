#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace tarvo
{
/** One undoable change of a set of parameters: moves them between two plain-value sets
    (parameter id to plain value: dB, percent, choice index, 0 or 1). Parameters whose normalised
    value already matches within 1e-6 are left alone: no gesture, no host notification. Ids
    that name no parameter are skipped.

    Runs where the undo manager is driven: the message thread, or the host's thread for a program
    change. The parameter tree must outlive the action (the processor owns both). */
class SetParamsAction : public juce::UndoableAction
{
public:
    SetParamsAction (juce::AudioProcessorValueTreeState& parameters, juce::NamedValueSet before, juce::NamedValueSet after);

    bool perform() override;
    bool undo() override;
    int getSizeInUnits() override;

private:
    void apply (const juce::NamedValueSet& values);

    juce::AudioProcessorValueTreeState& parameters;
    juce::NamedValueSet before;
    juce::NamedValueSet after;
};
} // namespace tarvo

/*
 * Makes a preset load undoable by pairing a parameter change with a switch of the library's
 * current preset identity.
 */
#include "core/LoadPresetAction.h"

namespace tarvo
{
LoadPresetAction::LoadPresetAction (PresetLibrary& presetLibrary, juce::AudioProcessorValueTreeState& parameters,
                                    juce::NamedValueSet before, juce::NamedValueSet after,
                                    PresetLibrary::Identity previousIdentity, PresetLibrary::Identity loadedIdentity)
    : library (&presetLibrary),
      params (parameters, std::move (before), std::move (after)),
      previous (std::move (previousIdentity)),
      loaded (std::move (loadedIdentity))
{
}

bool LoadPresetAction::perform()
{
    params.perform();
    // Switches the identity only after the parameters hold the loaded values.
    library->setCurrent (loaded);
    return true;
}

bool LoadPresetAction::undo()
{
    params.undo();
    library->setCurrent (previous);
    return true;
}

// Each load counts as one unit in the undo manager's size limit.
int LoadPresetAction::getSizeInUnits() { return 1; }
} // namespace tarvo

#pragma once

#include "editor/MenuPopup.h"

#include <juce_audio_processors/juce_audio_processors.h>

class TarvoProcessor;

/** The right-click menus of the panel's controls. Built fresh on each click from the state at
    that moment; every action runs after the menu has closed. Message thread. */
namespace tarvo::ui::controlMenu
{
/** Logical px. */
inline constexpr float sidechainMenuWidth = 150.0f;
inline constexpr float knobMenuWidth = 230.0f;

/** The SC HPF button's menu: the header "SC HPF FREQUENCY", then one row per side-chain
    frequency with "✓" as the detail of the current one; a row chooses its frequency. */
juce::Array<MenuPopup::Item> sidechainFrequencyItems (TarvoProcessor& processor);

/** A knob's menu: its parameter's name as the header; for "mix" the "Δ Listen" and "Mix lock"
    switches; then "Enter value…" (opens the overlay's value field) and "Reset to default". */
juce::Array<MenuPopup::Item> knobItems (Overlay& overlay, const juce::String& controlId,
                                        const juce::RangedAudioParameter& parameter);

/** The side-chain frequency (choice index) as the menu shows it. */
int currentSidechainFrequency (TarvoProcessor& processor);

/** Sets the side-chain frequency to choice index and switches the side-chain filter on, as one
    undo step named "SC HPF <old> → <new label>"; marks the current preset modified. */
void chooseSidechainFrequency (TarvoProcessor& processor, int index);
} // namespace tarvo::ui::controlMenu

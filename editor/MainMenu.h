#pragma once

#include "editor/MenuPopup.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

/** The menus behind the top bar's menu and undo keys. Built fresh each time they open, showing
    the settings, the parameters and the undo history as they are at that moment; every action
    runs after the menu has closed. Message thread. */
namespace tarvo::ui::mainMenu
{
/** Logical px. */
inline constexpr float mainMenuWidth = 270.0f;
inline constexpr float undoHistoryWidth = 260.0f;

/** Rows of the undo history at most, header included. A menu of this many rows (306 px) fits
    between the top bar and the bottom of the window wherever the undo key is. */
inline constexpr int maxUndoHistoryRows = 14;

/** The window sizes of the "Window size" row, in percent. */
inline constexpr int windowScales[] = { 75, 100, 125, 150, 200 };

/** The main menu: "Init preset", "Undo history…", window size, tooltips, high contrast, knob
    drag, oversampling, "Check for updates", help, manual, support and about. Actions work on the
    overlay, its processor and its callbacks. */
juce::Array<MenuPopup::Item> items (Overlay& overlay);

/** The undo history: a header, the steps that can be redone (muted, the furthest at the top),
    the current step (with a dot) and the older steps, or "Nothing to undo yet". A row moves the
    undo manager to the state right after that row's change. Never more than maxUndoHistoryRows
    rows: the furthest redo steps and the oldest undo steps are left out first, the current step
    always shows. */
juce::Array<MenuPopup::Item> undoHistory (juce::UndoManager& undoManager);

/** Sets the oversampling choice (0 1x, 1 2x, 2 4x) in one host gesture; no undo step. */
void setOversampling (juce::AudioProcessorValueTreeState& parameters, int choiceIndex);

/** Creates the log folder (failures ignored) and, when it exists, hands it to open. */
void openLogFolder (const std::function<bool (const juce::File&)>& open);
} // namespace tarvo::ui::mainMenu

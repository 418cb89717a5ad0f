#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tarvo
{
/** The eleven parameter ids that presets and A/B slots carry, in stored order: threshold, ratio,
    attack, release, mix, makeup, drive, character, sc_hpf, sc_freq, auto_gain. Any thread. */
const juce::StringArray& storedParamIds();

/** The preset categories in display order; "User" last. Any thread. */
const juce::StringArray& presetCategories();
} // namespace tarvo

/** The processor's presets: the 38 factory presets followed by the user preset files found in
    the user preset folder, the identity of the current preset, and the favourites and recently
    loaded lists (kept in the settings store).

    Values are plain values: threshold and makeup in dB, mix in percent, drive 0..10, choices as
    label indices, switches 0 or 1.

    Threads: the message thread (editor, host program and state calls). The library has no lock. */
class PresetLibrary
{
public:
    struct Entry
    {
        juce::String name;
        juce::String category;
        juce::String author;
        juce::String notes;
        juce::StringArray tags;
        juce::NamedValueSet values;
        bool factory = true;
        juce::File file;

        /** "F:" or "U:", then category, "/" and name. */
        juce::String key() const;
    };

    struct Identity
    {
        juce::String key;
        juce::String name;
        juce::String category;
        bool modified = false;
    };

    /** Builds the factory presets, then scans the user preset folder. */
    PresetLibrary();

    Identity current { {}, "Gentle Quelm 2:1", "Mix Bus", false };

    /** Called after a change of the current identity (a load, its undo or redo, save, rename,
        delete); never by rescan or buildFactoryPresets. Runs on the caller's thread. */
    std::function<void()> onChange;

    juce::Array<Entry> items;

    /** Appends one entry per factory preset, in program order. */
    void buildFactoryPresets();

    /** Writes a value set to the stored parameters as host-visible changes (one gesture each).
        Ids missing from the set (or holding no finite number) go to their default; "mix" is left
        alone while mixLock is on. */
    static void applyValues (const juce::NamedValueSet& values, juce::AudioProcessorValueTreeState& parameters, bool mixLock);

    /** The stored parameters' current plain values, in stored order. */
    static juce::NamedValueSet captureValues (juce::AudioProcessorValueTreeState& parameters);

    /** Applies a preset as one undo transaction named "Load preset: " + name and makes it current. */
    void loadPreset (const juce::NamedValueSet& values, juce::AudioProcessorValueTreeState& parameters,
                     juce::UndoManager& undoManager, bool mixLock,
                     const juce::String& key, const juce::String& name, const juce::String& category);

    /** loadPreset with entry index; nothing when the index is out of range. */
    void loadByIndex (int index, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager, bool mixLock);

    /** Loads the defaults as "Init" (empty key and category). */
    void loadInit (juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager, bool mixLock);

    /** Loads the next (+1) or previous (-1) entry with wrap-around; from no current preset the
        first entry for +1 and the last for -1. */
    void step (int delta, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager, bool mixLock);

    /** Index of the first entry whose key equals the current key, or -1. */
    int currentIndex() const;

    /** A copy of entry index, or a default Entry (factory, no values) when out of range. */
    Entry entry (int index) const;

    /** Makes an identity current and calls onChange. */
    void setCurrent (const Identity& identity);

    /** Puts the current key first in the "recent" list (at most 10, no duplicates). */
    void pushRecent();
    /** The "recent" list, most recent first. */
    juce::StringArray getRecents() const;

    /** On: appends key to the "favourites" list unless it is there; off: removes every copy. */
    void setFavourite (const juce::String& key, bool on);
    /** Marks and unmarks many presets in one change of the settings file: every copy of each
        unmarked key is removed, then each marked key that is not in the list is appended, in the
        order given. */
    void setFavourites (const juce::StringArray& marked, const juce::StringArray& unmarked);
    /** Whether the "favourites" list holds key. Reads the list: to test many keys, read it once
        with getFavourites. */
    bool isFavourite (const juce::String& key) const;
    /** The "favourites" list, in the order the keys were marked. */
    juce::StringArray getFavourites() const;

    //==============================================================================
    // User preset files

    /** The user preset root: Documents + "Olvo DSP/TARVO Quelm/Presets", or the override. Not
        created. Any thread. */
    static juce::File userPresetFolder();

    /** Redirects userPresetFolder (tests; File() = back to the Documents folder). */
    static void setUserPresetFolderOverride (const juce::File& folder);

    /** Replaces the user entries with those read from the preset folder. Does not call onChange. */
    void rescan();

    /** Writes the entry's file, rescans and makes it current. On failure returns false with
        "Cannot create <folder>" or "Cannot write <file>" in error and changes nothing. */
    bool saveUserPreset (const Entry& entry, juce::String& error);

    /** Rewrites the current user preset with the live values; false with error "factory" when
        there is no current preset or it is a factory preset. */
    bool saveOverCurrent (juce::AudioProcessorValueTreeState& parameters, juce::String& error);

    /** Renames a user preset; returns the trimmed new name, or an empty string when nothing
        changed (bad index, factory preset, empty name, another preset of that category already
        has the name, or the write failed). */
    juce::String renameUserPreset (int index, const juce::String& newName);

    /** Moves a user preset's file to the recycle bin; false when that failed or the entry is not
        a user preset. */
    bool deleteUserPreset (int index);

private:
    /** Writes entry's file; returns it, or File() with error set. */
    juce::File writeUserPreset (const Entry& entry, const juce::File& replaceable, juce::String& error);
    void notifyChange();

    JUCE_LEAK_DETECTOR (PresetLibrary)
};

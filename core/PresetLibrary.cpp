/*
 * Keeps one list of presets, the factory table first and then the user files found on disk, so
 * that an index is also the host's program number. Loading a preset sets each stored parameter
 * through a host gesture, then hands before and after snapshots with the old and new identities to
 * the undo manager as one transaction. Favourites and recents are newline-separated lists in the
 * settings file, and every change to them is made against the stored copy. Saving, renaming and
 * deleting go through PresetFile, then rescan the folder, update the current identity and call
 * onChange.
 */
#include "core/PresetLibrary.h"

#include "core/LoadPresetAction.h"
#include "core/PresetFile.h"
#include "core/SettingsStore.h"
#include "core/UndoTransactionName.h"
#include "platform/Trash.h"
#include "platform/UserFolders.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <set>

namespace tarvo
{
// The 11 parameters a preset stores, in the order used by FactoryPreset's value fields and by the
// values array in buildFactoryPresets; delta_listen, bypass and oversampling are never stored.
// Built on first call.
const juce::StringArray& storedParamIds()
{
    static const juce::StringArray ids { "threshold", "ratio", "attack", "release", "mix", "makeup",
                                         "drive", "character", "sc_hpf", "sc_freq", "auto_gain" };
    return ids;
}

// Exact names that categoryFolderName accepts; any other category is filed under "User".
const juce::StringArray& presetCategories()
{
    static const juce::StringArray categories { "Mix Bus", "Drum Bus", "Mastering", "Parallel",
                                                "Keys & Synths", "Vocal Bus", "Guitars", "User" };
    return categories;
}
} // namespace tarvo

namespace
{
// One row of the factory table, holding plain parameter values; a choice parameter's plain value
// is its label's index.
struct FactoryPreset
{
    const char* name;
    const char* category;
    const char* notes;
    // Comma-separated without spaces, because buildFactoryPresets splits at the commas and does
    // not trim the pieces.
    const char* tags;
    // In dB, within the threshold travel of -38..+10 dB.
    float threshold;
    int ratio;
    int attack;
    int release;
    // Percent; 100 means fully wet.
    float mix;
    float makeup;
    float drive;
    int character;
    // Written into the value set as 0 or 1, like autoGain.
    bool scHpf;
    int scFreq;
    bool autoGain;
};

// Program order: the index is the host's program number.
const std::array<FactoryPreset, 38> factoryPresets { {
    { "Gentle Quelm 2:1", "Mix Bus",
      "Classic 2:1, 30 ms attack, auto release. Holds a mix together without audible pumping.",
      "mix bus,transparent,2:1",
      -14.0f, 1, 5, 5, 100.0f, 4.0f, 3.0f, 1, false, 2, false },
    { "Two dB Tuck", "Mix Bus",
      "Barely there: 1-2 dB of GR on peaks, CLEAN character.",
      "mix bus,subtle,clean",
      -10.0f, 1, 4, 5, 100.0f, 2.0f, 1.0f, 0, true, 2, false },
    { "Modern Pop Bus", "Mix Bus",
      "4:1 with 10 ms attack and fast auto release for a dense, forward mix.",
      "mix bus,pop,dense",
      -16.0f, 2, 4, 5, 100.0f, 5.0f, 4.0f, 1, true, 1, false },
    { "Soft Knee Warmth", "Mix Bus",
      "SOFT ratio and HEAT colour; the knee widens as you push it.",
      "mix bus,soft,warm",
      -18.0f, 0, 5, 5, 100.0f, 4.0f, 4.0f, 3, false, 2, false },
    { "Rock Mix Quelm", "Mix Bus",
      "4:1, slow attack, 0.3 s release. Keeps guitars and drums in one room.",
      "mix bus,rock,punch",
      -15.0f, 2, 5, 1, 100.0f, 5.0f, 4.0f, 2, true, 2, false },
    { "Hip-Hop Low End Hold", "Mix Bus",
      "SC HPF 150 Hz stops the 808 from ducking the mix.",
      "mix bus,hip-hop,808,SC HPF",
      -16.0f, 1, 4, 5, 100.0f, 4.0f, 3.0f, 1, true, 4, false },
    { "Auto Gain Quelm", "Mix Bus",
      "2:1 with AUTO GAIN; compare loudness-matched with the logo bypass.",
      "mix bus,auto gain",
      -16.0f, 1, 5, 5, 100.0f, 0.0f, 3.0f, 1, false, 2, true },
    { "Wide Open Dance", "Mix Bus",
      "Fast release 4:1 that breathes with four-on-the-floor kicks.",
      "mix bus,edm,pump",
      -18.0f, 2, 3, 0, 100.0f, 5.0f, 3.0f, 1, false, 2, false },
    { "Punch Keeper", "Drum Bus",
      "Slow attack keeps the kick and snare transients, SC HPF 120 Hz.",
      "drums,punch,SC HPF",
      -18.0f, 2, 5, 1, 100.0f, 5.0f, 3.0f, 1, true, 3, false },
    { "Snare Crack", "Drum Bus",
      "8:1, 10 ms attack: the stick hit stays, the ring sits down.",
      "drums,snare,crack",
      -20.0f, 3, 4, 1, 100.0f, 6.0f, 4.0f, 1, false, 2, false },
    { "Room Breather", "Drum Bus",
      "Fast attack and release pull the room up between hits.",
      "drums,room,pump",
      -24.0f, 3, 0, 0, 70.0f, 7.0f, 5.0f, 2, false, 2, false },
    { "Tight Kit", "Drum Bus",
      "4:1, 3 ms attack, 0.1 s release for controlled modern drums.",
      "drums,tight,modern",
      -20.0f, 2, 3, 0, 100.0f, 6.0f, 3.0f, 1, true, 1, false },
    { "Iron Drums", "Drum Bus",
      "IRON drive thickens toms and kick, auto release.",
      "drums,IRON,thick",
      -18.0f, 2, 4, 5, 100.0f, 5.0f, 6.0f, 2, true, 2, false },
    { "Heat Breakbeat", "Drum Bus",
      "HEAT and 10:1 for a dusty sampled break.",
      "drums,lo-fi,HEAT",
      -22.0f, 4, 2, 1, 100.0f, 7.0f, 7.0f, 3, false, 2, false },
    { "Master Polish", "Mastering",
      "Soft 2:1 touch with CLEAN colour, 1 dB of GR at most.",
      "mastering,transparent",
      -8.0f, 1, 5, 5, 100.0f, 1.0f, 1.0f, 0, true, 2, false },
    { "Master Soft Knee", "Mastering",
      "SOFT curve and GLOSS; adds weight without squash.",
      "mastering,soft",
      -10.0f, 0, 5, 5, 100.0f, 2.0f, 2.0f, 1, true, 1, false },
    { "Loud and Clean", "Mastering",
      "4:1, slow attack, auto release before a limiter.",
      "mastering,loud",
      -12.0f, 2, 5, 5, 100.0f, 3.0f, 1.0f, 0, true, 2, false },
    { "Tape Finish", "Mastering",
      "Little GR, HEAT drive for tape-like peak rounding.",
      "mastering,HEAT,tape",
      -6.0f, 1, 5, 5, 100.0f, 1.0f, 4.0f, 3, true, 2, false },
    { "Iron Room Smash", "Parallel",
      "BRICK ratio with IRON drive, mixed in at 35 %.",
      "parallel,IRON,aggressive",
      -30.0f, 5, 1, 0, 35.0f, 12.0f, 7.0f, 2, false, 2, false },
    { "New York Blend", "Parallel",
      "10:1 crush under the dry drums at 40 %.",
      "parallel,drums,crush",
      -28.0f, 4, 2, 1, 40.0f, 10.0f, 4.0f, 1, false, 2, false },
    { "Parallel Heat", "Parallel",
      "Heavy HEAT compression blended to 30 %.",
      "parallel,HEAT",
      -26.0f, 3, 3, 1, 30.0f, 10.0f, 8.0f, 3, false, 2, false },
    { "Half and Half", "Parallel",
      "4:1 at 50 % mix for natural density.",
      "parallel,natural",
      -20.0f, 2, 3, 5, 50.0f, 6.0f, 3.0f, 1, false, 2, false },
    { "Pump Under Dry", "Parallel",
      "Fast BRICK pumping tucked at 25 %.",
      "parallel,pump",
      -30.0f, 5, 0, 0, 25.0f, 14.0f, 3.0f, 1, false, 2, false },
    { "Quelm at Sixty", "Parallel",
      "2:1 at 60 %: quelm that keeps transients from the dry path.",
      "parallel,quelm",
      -18.0f, 1, 3, 5, 60.0f, 5.0f, 3.0f, 1, false, 2, false },
    { "Keys Bed", "Keys & Synths",
      "Soft 2:1 that evens out pads and keys.",
      "keys,pads,smooth",
      -18.0f, 1, 4, 5, 100.0f, 4.0f, 3.0f, 1, false, 2, false },
    { "Synth Pump", "Keys & Synths",
      "Fast release 4:1 that moves with the groove.",
      "synths,pump",
      -22.0f, 2, 2, 0, 100.0f, 6.0f, 3.0f, 1, false, 2, false },
    { "Piano Quelm", "Keys & Synths",
      "SOFT curve, slow attack, CLEAN colour.",
      "piano,clean",
      -16.0f, 0, 5, 5, 100.0f, 3.0f, 1.0f, 0, false, 2, false },
    { "Analog Bass Synth", "Keys & Synths",
      "IRON drive and 4:1 for a steady low end.",
      "bass,synth,IRON",
      -18.0f, 2, 3, 2, 100.0f, 5.0f, 5.0f, 2, false, 2, false },
    { "Pad Smoother", "Keys & Synths",
      "8:1 with slow release on long pads.",
      "pads,smooth",
      -24.0f, 3, 5, 4, 100.0f, 7.0f, 2.0f, 1, false, 2, false },
    { "Vocal Stack Quelm", "Vocal Bus",
      "Fast release for stacked BVs.",
      "vocals,fast",
      -18.0f, 2, 3, 0, 100.0f, 5.0f, 3.0f, 1, true, 3, false },
    { "Lead Vocal Bus", "Vocal Bus",
      "2:1, 10 ms attack, auto release, GLOSS top.",
      "vocals,lead",
      -16.0f, 1, 4, 5, 100.0f, 4.0f, 3.0f, 1, true, 3, false },
    { "Choir Blend", "Vocal Bus",
      "SOFT ratio that pulls many voices together.",
      "vocals,choir,soft",
      -20.0f, 0, 5, 5, 100.0f, 4.0f, 2.0f, 0, true, 2, false },
    { "Rap Vocal Bus", "Vocal Bus",
      "4:1, 3 ms attack, HEAT for a forward vocal.",
      "vocals,rap,HEAT",
      -20.0f, 2, 3, 1, 100.0f, 6.0f, 4.0f, 3, true, 4, false },
    { "Podcast Leveler", "Vocal Bus",
      "8:1 with AUTO GAIN keeps speech steady.",
      "speech,podcast,auto gain",
      -24.0f, 3, 3, 5, 100.0f, 0.0f, 1.0f, 0, true, 5, true },
    { "Rock Guitars Wall", "Guitars",
      "4:1 with IRON drive for stacked rhythm guitars.",
      "guitars,rock,IRON",
      -18.0f, 2, 4, 1, 100.0f, 5.0f, 5.0f, 2, true, 3, false },
    { "Acoustic Strum", "Guitars",
      "2:1, 10 ms attack: even strumming with natural pick attack.",
      "guitars,acoustic",
      -16.0f, 1, 4, 5, 100.0f, 4.0f, 2.0f, 0, true, 3, false },
    { "Clean Funk Squeeze", "Guitars",
      "8:1, fast attack and release for funk rhythm.",
      "guitars,funk",
      -22.0f, 3, 1, 0, 100.0f, 7.0f, 3.0f, 1, false, 2, false },
    { "Heat Lead", "Guitars",
      "HEAT drive and SOFT ratio for a singing lead.",
      "guitars,lead,HEAT",
      -18.0f, 0, 4, 2, 100.0f, 5.0f, 6.0f, 3, false, 2, false },
} };

// pushRecent keeps the newest keys first and drops everything past this count.
constexpr int maximumRecents = 10;
// Settings keys whose values are newline-separated preset keys.
constexpr const char* favouritesKey = "favourites";
constexpr const char* recentKey = "recent";

// The lists come from a file that other processes and hand edits can make long, so they are
// read and changed in single passes, with keys looked up in sorted sets: juce::StringArray's
// removeEmptyStrings and removeString move the rest of the list once for every piece they
// remove. (Sorted rather than hashed: juce::String's hash is simple enough that names can be
// made to collide.)
juce::StringArray readList (const juce::String& text)
{
    // Empty pieces are dropped in the same pass, so "a\n\nb\n" reads as [a, b].
    juce::StringArray list;
    for (const auto& piece : juce::StringArray::fromTokens (text, "\n", {}))
        if (piece.isNotEmpty())
            list.add (piece);
    return list;
}

void removeEvery (juce::StringArray& list, const std::set<juce::String>& keys)
{
    // Reaches the array inside the StringArray, so that std::remove_if can shift the kept strings
    // forward in order and one removeRange can cut the tail; [a, b, a, c] with keys {a} becomes
    // [b, c].
    auto& strings = list.strings;
    const auto kept = std::remove_if (strings.begin(), strings.end(),
                                      [&keys] (const juce::String& key) { return keys.count (key) > 0; });
    strings.removeRange ((int) (kept - strings.begin()), (int) (strings.end() - kept));
}

juce::StringArray readList (const char* key)
{
    // Read fresh on every call, so another instance's edits show at once.
    return readList (olvo::settings::settingsFile()->getValue (key));
}

// Lists are changed against the copy on disk, so an addition made by another instance in
// another process is not dropped.
// The change may be kept and made again later (see modifyValue): it captures by value.
void changeList (const char* key, std::function<void (juce::StringArray&)> change)
{
    // modifyValue supplies the stored text; the list is split, changed and joined again inside the
    // callback, so each attempt starts from what is on disk.
    olvo::settings::modifyValue (key, [change = std::move (change)] (const juce::String& stored)
    {
        auto list = readList (stored);
        change (list);
        return list.joinIntoString ("\n");
    });
}

// A default-constructed File means no override; userPresetFolder then uses the documents folder.
juce::File& presetFolderOverride()
{
    static juce::File folder;
    return folder;
}
} // namespace

//==============================================================================
juce::String PresetLibrary::Entry::key() const
{
    // "F:" and "U:" keep a factory and a user preset of the same name and category apart; a user
    // preset "Glue" in "Mix Bus" has the key "U:Mix Bus/Glue". Favourites, recents and the current
    // identity all match on this text.
    return (factory ? "F:" : "U:") + category + "/" + name;
}

PresetLibrary::PresetLibrary()
{
    // Factory entries go in first so they take indices 0..37; rescan adds user presets after them
    // and never removes factory entries.
    buildFactoryPresets();
    rescan();
}

void PresetLibrary::buildFactoryPresets()
{
    const auto& ids = tarvo::storedParamIds();

    for (const auto& preset : factoryPresets)
    {
        Entry entry;
        entry.name = preset.name;
        entry.category = preset.category;
        entry.author = "Olvo";
        entry.notes = preset.notes;
        entry.tags = juce::StringArray::fromTokens (preset.tags, ",", {});
        entry.factory = true;

        // Same order as storedParamIds; the loop below pairs them by index, so the two lists must
        // stay the same length and order.
        const juce::var values[] = { (double) preset.threshold, preset.ratio, preset.attack, preset.release,
                                     (double) preset.mix, (double) preset.makeup, (double) preset.drive,
                                     preset.character, preset.scHpf ? 1 : 0, preset.scFreq, preset.autoGain ? 1 : 0 };
        for (int i = 0; i < ids.size(); ++i)
            entry.values.set (juce::Identifier (ids[i]), values[i]);

        items.add (std::move (entry));
    }
}

// Each stored parameter gets the value from values when it is finite, and its default plain value
// otherwise, so an empty set (loadInit) returns every stored parameter to its default. With
// mixLock, mix is left as it is. Each change is wrapped in its own begin/end gesture so that the
// host records it.
void PresetLibrary::applyValues (const juce::NamedValueSet& values, juce::AudioProcessorValueTreeState& parameters, bool mixLock)
{
    for (const auto& id : tarvo::storedParamIds())
    {
        if (mixLock && id == "mix")
            continue;

        auto* param = parameters.getParameter (id);
        if (param == nullptr)
            continue;

        const auto& range = param->getNormalisableRange();
        // getDefaultValue is normalised; it is clamped to 0..1 and turned into a plain value, the
        // fallback when the set has no usable value.
        auto target = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getDefaultValue())));

        if (const auto* stored = values.getVarPointer (juce::Identifier (id)))
        {
            // A NaN or infinite value leaves the default in place.
            const auto plain = (float) (double) *stored;
            if (std::isfinite (plain))
                target = plain;
        }

        param->beginChangeGesture();
        // snapToLegalValue keeps a stored value inside the range, so a value past the range's end
        // comes out at its end before it is normalised.
        param->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue (target)));
        param->endChangeGesture();
    }
}

// Reads each stored parameter's current plain value, clamped and snapped the same way applyValues
// sets them, so a snapshot can be applied again unchanged.
juce::NamedValueSet PresetLibrary::captureValues (juce::AudioProcessorValueTreeState& parameters)
{
    juce::NamedValueSet values;
    for (const auto& id : tarvo::storedParamIds())
    {
        if (auto* param = parameters.getParameter (id))
        {
            const auto& range = param->getNormalisableRange();
            const auto plain = range.snapToLegalValue (range.convertFrom0to1 (juce::jlimit (0.0f, 1.0f, param->getValue())));
            values.set (juce::Identifier (id), (double) plain);
        }
    }
    return values;
}

void PresetLibrary::loadPreset (const juce::NamedValueSet& values, juce::AudioProcessorValueTreeState& parameters,
                                juce::UndoManager& undoManager, bool mixLock,
                                const juce::String& key, const juce::String& name, const juce::String& category)
{
    // Read before the parameters change, so the action can restore the previous identity.
    const auto previous = current;
    auto before = captureValues (parameters);
    applyValues (values, parameters, mixLock);

    // Closing the open transaction first keeps earlier edits out of this undo step, and the second
    // beginNewTransaction below keeps later edits out of it too.
    undoManager.beginNewTransaction();
    auto after = captureValues (parameters);
    // The parameters have already changed at this point; the action only receives both snapshots
    // and both identities. perform passes ownership of the action to the undo manager.
    auto* action = new tarvo::LoadPresetAction (*this, parameters, std::move (before), std::move (after),
                                                previous, Identity { key, name, category, false });

    // The transaction is named only when perform succeeded.
    if (undoManager.perform (action))
        undoManager.setCurrentTransactionName (tarvo::undoTransactionName ("Load preset: " + name));

    undoManager.beginNewTransaction();
}

void PresetLibrary::loadByIndex (int index, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager, bool mixLock)
{
    // An index outside the list does nothing.
    if (! juce::isPositiveAndBelow (index, items.size()))
        return;

    const auto e = items.getReference (index);
    loadPreset (e.values, parameters, undoManager, mixLock, e.key(), e.name, e.category);
}

void PresetLibrary::loadInit (juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager, bool mixLock)
{
    // The empty value set brings every stored parameter to its default. The empty key makes
    // currentIndex report -1, so step afterwards starts from an end of the list.
    loadPreset ({}, parameters, undoManager, mixLock, {}, "Init", {});
}

// Moves through the list with wraparound, factory and user presets alike.
void PresetLibrary::step (int delta, juce::AudioProcessorValueTreeState& parameters, juce::UndoManager& undoManager, bool mixLock)
{
    const int n = items.size();
    if (n == 0)
        return;

    const int c = currentIndex();
    // The double modulo keeps the result non-negative: with n = 38 and c = 0, delta -1 gives ((-1)
    // % 38 + 38) % 38 = 37, and delta -40 gives 36. With no current entry, a step back goes to the
    // last preset and a step forward to the first.
    const int next = c >= 0 ? ((c + delta) % n + n) % n
                            : (delta <= 0 ? n - 1 : 0);
    loadByIndex (next, parameters, undoManager, mixLock);
}

// A linear search by key; -1 for an empty key or one that no longer matches an entry, such as a
// preset whose file was deleted.
int PresetLibrary::currentIndex() const
{
    if (current.key.isEmpty())
        return -1;

    for (int i = 0; i < items.size(); ++i)
        if (items.getReference (i).key() == current.key)
            return i;

    return -1;
}

PresetLibrary::Entry PresetLibrary::entry (int index) const
{
    // Returns a copy; an index outside the list gives an empty Entry.
    return juce::isPositiveAndBelow (index, items.size()) ? items.getReference (index) : Entry {};
}

void PresetLibrary::setCurrent (const Identity& identity)
{
    current = identity;
    notifyChange();
}

void PresetLibrary::notifyChange()
{
    // onChange is optional; nothing is called when it is unset.
    if (onChange)
        onChange();
}

// Puts the current key at the front, removes its earlier occurrence and trims the list to
// maximumRecents. [A, B, C] with B current becomes [B, A, C]. Nothing is recorded while there is
// no current key.
void PresetLibrary::pushRecent()
{
    const auto key = current.key;
    if (key.isEmpty())
        return;

    // key is captured by value because modifyValue may keep the change and run it again later.
    changeList (recentKey, [key] (juce::StringArray& list)
    {
        removeEvery (list, std::set<juce::String> { key });
        list.insert (0, key);
        while (list.size() > maximumRecents)
            list.remove (list.size() - 1);
    });
}

juce::StringArray PresetLibrary::getRecents() const
{
    return readList (recentKey);
}

void PresetLibrary::setFavourite (const juce::String& key, bool on)
{
    if (on)
        setFavourites ({ key }, {});
    else
        setFavourites ({}, { key });
}

// Removes the unmarked keys first, then appends the marked keys that are not already listed,
// keeping the existing order. [A, B] with marked {C, A} and unmarked {B} becomes [A, C]; a key
// that is both marked and unmarked ends up at the end of the list.
void PresetLibrary::setFavourites (const juce::StringArray& marked, const juce::StringArray& unmarked)
{
    changeList (favouritesKey, [marked, unmarked] (juce::StringArray& list)
    {
        removeEvery (list, std::set<juce::String> (unmarked.begin(), unmarked.end()));

        std::set<juce::String> listed (list.begin(), list.end());
        for (const auto& key : marked)
            if (listed.insert (key).second)
                list.add (key);
    });
}

bool PresetLibrary::isFavourite (const juce::String& key) const
{
    // Reads and splits the settings value on every call.
    return getFavourites().contains (key);
}

juce::StringArray PresetLibrary::getFavourites() const
{
    return readList (favouritesKey);
}

//==============================================================================
juce::File PresetLibrary::userPresetFolder()
{
    // The override, when set, takes precedence over the documents folder.
    const auto& folder = presetFolderOverride();
    if (folder != juce::File())
        return folder;

    return olvo::platform::documentsFolder().getChildFile ("Olvo DSP/TARVO Quelm/Presets");
}

void PresetLibrary::setUserPresetFolderOverride (const juce::File& folder)
{
    presetFolderOverride() = folder;
}

void PresetLibrary::rescan()
{
    // Factory entries stay at the front; all user entries are rebuilt from disk in findAll's
    // order.
    items.removeIf ([] (const Entry& e) { return ! e.factory; });

    for (const auto& file : tarvo::PresetFile::findAll (userPresetFolder()))
    {
        Entry e;
        // Files that read fails on are left out without an error.
        if (tarvo::PresetFile::read (file, e))
            items.add (std::move (e));
    }
}

// Returns the file written, or an empty File with error set. replaceable is the file this preset
// may overwrite, its own when it is being saved again.
juce::File PresetLibrary::writeUserPreset (const Entry& e, const juce::File& replaceable, juce::String& error)
{
    const auto category = tarvo::PresetFile::categoryFolderName (e.category);
    // childFile joins the text, so the category's legal file name is never parsed as a path. An
    // existing folder counts as success.
    const auto folder = tarvo::PresetFile::childFile (userPresetFolder(), juce::File::createLegalFileName (category));

    if (! folder.createDirectory())
    {
        error = "Cannot create " + folder.getFullPathName();
        return {};
    }

    // Names that differ only in characters a file name cannot hold share a file name: such a
    // file is never replaced by another preset; the new one gets a numbered name instead.
    juce::File target;
    // The first attempt has no suffix, and later ones use " (2)", " (3)" and so on. The loop stops
    // at a name that is free, at replaceable, or at a file that already holds a preset with the
    // same name and category.
    for (int attempt = 1;; ++attempt)
    {
        const auto suffix = attempt == 1 ? juce::String() : " (" + juce::String (attempt) + ")";
        target = tarvo::PresetFile::fileIn (folder, e.name, suffix);

        // Whatever the name holds, the preset is written into its category folder or not at all.
        if (target.getParentDirectory() != folder)
        {
            error = "Cannot write " + target.getFullPathName();
            return {};
        }

        // File equality follows the file system's case rule.
        if (! target.exists() || target == replaceable)
            break;

        Entry existing;
        // Both categories are folder names, since read passes the stored category through
        // categoryFolderName, so a file with a different display name under the same file name is
        // never overwritten.
        if (tarvo::PresetFile::read (target, existing) && existing.name == e.name && existing.category == category)
            break;
    }

    // write is atomic; on failure the target keeps its old content.
    if (! tarvo::PresetFile::write (e, category, target))
    {
        error = "Cannot write " + target.getFullPathName();
        return {};
    }

    return target;
}

bool PresetLibrary::saveUserPreset (const Entry& e, juce::String& error)
{
    // e.file is the replaceable file, so saving a preset that came from disk overwrites that file;
    // for a new preset it is an empty File.
    if (writeUserPreset (e, e.file, error) == juce::File())
        return false;

    rescan();
    const auto category = tarvo::PresetFile::categoryFolderName (e.category);
    // This key is built the same way Entry::key builds a user entry's key, so currentIndex finds
    // the rescanned entry; the identity is not marked modified.
    setCurrent ({ "U:" + category + "/" + e.name, e.name, category, false });
    return true;
}

bool PresetLibrary::saveOverCurrent (juce::AudioProcessorValueTreeState& parameters, juce::String& error)
{
    const int index = currentIndex();
    if (index < 0 || items.getReference (index).factory)
    {
        // "factory" is returned both when no entry is current and when the current entry is a
        // factory preset; factory presets are never overwritten.
        error = "factory";
        return false;
    }

    // The copy keeps its name, category and file, so saveUserPreset rewrites that same file with
    // the live values.
    auto copy = items.getReference (index);
    copy.values = captureValues (parameters);
    return saveUserPreset (copy, error);
}

// Returns the trimmed new name, or an empty string when the rename is refused or fails; on
// refusal, nothing on disk changes.
juce::String PresetLibrary::renameUserPreset (int index, const juce::String& newName)
{
    const auto name = newName.trim();
    if (name.isEmpty() || ! juce::isPositiveAndBelow (index, items.size()) || items.getReference (index).factory)
        return {};

    const auto original = items.getReference (index);
    const auto newKey = "U:" + tarvo::PresetFile::categoryFolderName (original.category) + "/" + name;

    // Another preset of the category already has that name: renaming onto it would replace it.
    for (int i = 0; i < items.size(); ++i)
        if (i != index && items.getReference (i).key() == newKey)
            return {};

    const auto oldKey = original.key();
    // Read before the write and the rescan, while the old key still identifies this preset.
    const bool wasFavourite = isFavourite (oldKey);
    const bool wasCurrent = oldKey == current.key;
    const auto remembered = current;

    auto renamed = original;
    renamed.name = name;
    juce::String error;
    // Passing the old file as replaceable lets the preset keep its own file when the new name
    // gives the same file name.
    const auto written = writeUserPreset (renamed, original.file, error);
    if (written == juce::File())
        return {};

    // The real files decide: a rename that keeps the file name rewrote the same file. The
    // comparison follows the file system's own case rule.
    if (written != original.file)
        original.file.deleteFile();

    rescan();

    // The mark moves to the end of the list, as a new mark would.
    if (wasFavourite)
        setFavourites ({ newKey }, { oldKey });

    // If another preset was current, its identity is put back unchanged.
    current = wasCurrent ? Identity { newKey, name, tarvo::PresetFile::categoryFolderName (original.category), false }
                         : remembered;
    notifyChange();
    return name;
}

bool PresetLibrary::deleteUserPreset (int index)
{
    // Refuses factory presets and indices outside the list.
    if (! juce::isPositiveAndBelow (index, items.size()) || items.getReference (index).factory)
        return false;

    const auto e = items.getReference (index);
    // A file that no longer exists counts as already gone; a failed move to the trash changes
    // nothing.
    if (e.file.exists() && ! olvo::platform::moveToTrash (e.file))
        return false;

    const auto key = e.key();
    // The favourite mark is removed; recent entries for the key are left as they are.
    setFavourite (key, false);

    if (key == current.key)
        current.modified = true;

    rescan();
    notifyChange();
    return true;
}

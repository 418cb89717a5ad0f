/*
 * Builds the rows of the overlay's main menu and of its undo-history list, each row carrying the
 * action run when it is chosen. Settings rows read and write the shared properties file through
 * settings(), then call the overlay's onScale or onSettingsChanged so the window applies the
 * change at once. The oversampling row goes through setOversampling as one host-notified gesture.
 * Rows are rebuilt from current state on every call, so ticks and selected chips match the
 * settings at that moment. The actions capture the overlay, the processor or the undo manager by
 * reference, so they must run while those still exist.
 */
#include "editor/MainMenu.h"

#include "core/Processor.h"
#include "core/SettingsStore.h"
#include "editor/MenuRows.h"
#include "editor/Overlay.h"
#include "services/Diagnostics.h"
#include "services/LogFile.h"
#include "services/ProductInfo.h"

namespace tarvo::ui::mainMenu
{
using namespace menuRows;

namespace
{
    juce::PropertiesFile& settings()
    {
        return *olvo::settings::settingsFile();
    }

    // An absent key reads as fallback and is written back flipped.
    void toggleSetting (const char* key, bool fallback)
    {
        settings().setValue (key, ! settings().getBoolValue (key, fallback));
    }

    // A null callback is skipped.
    void run (const std::function<void()>& callback)
    {
        if (callback != nullptr)
            callback();
    }

    MenuPopup::Item windowSizeRow (Overlay& overlay)
    {
        const juce::StringArray texts { "75", "100", "125", "150", "200" };
        // Matched against the plain texts because the last label reads "200 %"; a stored value not
        // among them gives -1, so no chip is selected.
        const auto selected = texts.indexOf (juce::String (settings().getIntValue ("scale", 100)));

        return chips ("Window size", { "75", "100", "125", "150", "200 %" }, selected, [&overlay] (int chip)
        {
            // The chip index is checked before windowScales is indexed with it.
            if (! juce::isPositiveAndBelow (chip, (int) std::size (windowScales)))
                return;

            const auto percent = windowScales[chip];
            settings().setValue ("scale", percent);

            if (overlay.onScale != nullptr)
                overlay.onScale ((float) percent / 100.0f);
        });
    }

    /** A ticked row that flips a setting and has the window apply it at once. */
    MenuPopup::Item switchRow (Overlay& overlay, const char* label, const char* key, bool fallback)
    {
        auto item = row (label, {}, [&overlay, key, fallback] (int)
        {
            toggleSetting (key, fallback);
            run (overlay.onSettingsChanged);
        });
        item.ticked = settings().getBoolValue (key, fallback);
        return item;
    }

    void addPreferenceRows (Overlay& overlay, juce::Array<MenuPopup::Item>& items)
    {
        // Applied at once: the window's tooltip window comes and goes with the setting, and a tip
        // of the top bar or a glass panel must not outlive "off".
        items.add (switchRow (overlay, "Tooltips", "tooltips", true));
        items.add (switchRow (overlay, "High contrast", "highContrast", false));

        const auto circular = settings().getBoolValue ("circularDrag", false);
        items.add (chips ("Knob drag", { "Vertical", "Circular" }, circular ? 1 : 0, [&overlay] (int chip)
        {
            settings().setValue ("circularDrag", chip == 1);
            run (overlay.onSettingsChanged);
        }));
    }

    MenuPopup::Item oversamplingRow (TarvoProcessor& processor)
    {
        const auto* choice = processor.parameters.getRawParameterValue (ParamIds::oversampling);
        // The raw parameter value is the choice index; rounding turns the float into the chip to
        // mark.
        const auto current = juce::roundToInt (choice->load());

        return chips ("Oversampling", { "1x", "2x", "4x" }, current, [&processor] (int chip)
        {
            setOversampling (processor.parameters, chip);
        });
    }

    MenuPopup::Item supportRow (Overlay& overlay)
    {
        return chips ("Support", { "Copy system info", "Log folder" }, -1, [&overlay] (int chip)
        {
            // Each chip acts only when the overlay has the matching callback.
            if (chip == 0 && overlay.copyToClipboard != nullptr)
                overlay.copyToClipboard (olvo::systemInfoLines (overlay.processor).joinIntoString ("\n"));
            else if (chip == 1 && overlay.openFolder != nullptr)
                openLogFolder (overlay.openFolder);
        });
    }

    /** "name<TAB>time": the time goes into the detail column. */
    MenuPopup::Item historyRow (const juce::String& name, std::function<void (int)> action)
    {
        // For a name without a tab, the part before it is the whole name and the part after it is
        // empty, so the row has no detail.
        return row (name.upToFirstOccurrenceOf ("\t", false, false), name.fromFirstOccurrenceOf ("\t", false, false),
                    std::move (action));
    }
} // namespace

juce::Array<MenuPopup::Item> items (Overlay& overlay)
{
    auto& processor = overlay.processor;
    juce::Array<MenuPopup::Item> items;

    items.add (row ("Init preset", {}, [&processor] (int)
    {
        processor.presets.loadInit (processor.parameters, processor.undoManager, processor.mixLock);
    }));
    items.add (row (utf8 ("Undo history\xe2\x80\xa6"), "Ctrl Z", [&overlay] (int) { overlay.showUndoHistory(); }));
    items.add (separator());

    items.add (windowSizeRow (overlay));
    addPreferenceRows (overlay, items);
    items.add (oversamplingRow (processor));
    items.add (separator());

    items.add (row ("Check for updates", {}, [&overlay] (int) { run (overlay.onCheckForUpdates); }));
    items.add (separator());

    items.add (row ("Help overlay", "F1", [&overlay] (int) { overlay.toggleHelp(); }));
    items.add (row ("User manual", {}, [&overlay] (int)
    {
        if (! Overlay::openUserManual())
            overlay.showNotice ("User manual", "The user manual could not be opened.", {});
    }));
    items.add (supportRow (overlay));
    items.add (row ("About TARVO Quelm", "v" + juce::String (olvo::productVersion), [&overlay] (int)
    {
        // The menu is closed first, and the about card then opens through onShowAbout.
        overlay.dismiss();
        run (overlay.onShowAbout);
    }));

    return items;
}

juce::Array<MenuPopup::Item> undoHistory (juce::UndoManager& undoManager)
{
    const auto redoNames = undoManager.getRedoDescriptions();
    const auto undoNames = undoManager.getUndoDescriptions();

    juce::Array<MenuPopup::Item> items;
    items.add (header ("UNDO HISTORY"));

    if (redoNames.isEmpty() && undoNames.isEmpty())
    {
        items.add (disabled ("Nothing to undo yet"));
        return items;
    }

    // A long redo list would push the menu off the window and the current step out of sight:
    // only the nearest redo steps show, with room left for the current one.
    const auto redoShown = juce::jmin (redoNames.size(), maxUndoHistoryRows - 1 - (undoNames.isEmpty() ? 0 : 1));

    // Counts down, so the farthest redo step shown is on top and the nearest sits just above the
    // current state. Redo row i redoes i + 1 steps: row 0 redoes one.
    for (int i = redoShown; --i >= 0;)
    {
        auto item = historyRow (redoNames[i], [&undoManager, steps = i + 1] (int)
        {
            for (int n = 0; n < steps; ++n)
                undoManager.redo();
        });
        item.muted = true;
        items.add (item);
    }

    // The limit counts the header and the redo rows already added.
    for (int k = 0; k < undoNames.size() && items.size() < maxUndoHistoryRows; ++k)
    {
        // The first is the change that made the current state: choosing it only closes the list.
        auto item = historyRow (undoNames[k], [&undoManager, steps = k] (int)
        {
            for (int n = 0; n < steps; ++n)
                undoManager.undo();
        });
        // Row k undoes k steps, leaving change k as the latest applied: k = 2 undoes the two newer
        // changes. The dot marks row 0, the current state.
        item.dot = k == 0;
        items.add (item);
    }

    return items;
}

void setOversampling (juce::AudioProcessorValueTreeState& parameters, int choiceIndex)
{
    auto* oversampling = parameters.getParameter (ParamIds::oversampling);

    // Without the oversampling parameter nothing changes.
    if (oversampling == nullptr)
        return;

    const auto& range = oversampling->getNormalisableRange();
    oversampling->beginChangeGesture();
    // snapToLegalValue keeps the index within the parameter's range before it is normalised; the
    // begin and end calls make it a single gesture for the host.
    oversampling->setValueNotifyingHost (range.convertTo0to1 (range.snapToLegalValue ((float) choiceIndex)));
    oversampling->endChangeGesture();
}

void openLogFolder (const std::function<bool (const juce::File&)>& open)
{
    const auto folder = olvo::logFolder();
    [[maybe_unused]] const auto created = folder.createDirectory();

    // The result of createDirectory is not needed: the isDirectory test decides, and an empty path
    // never opens.
    if (folder.getFullPathName().isNotEmpty() && folder.isDirectory())
        open (folder);
}
} // namespace tarvo::ui::mainMenu

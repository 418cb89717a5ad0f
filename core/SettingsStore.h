#pragma once

#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <functional>

/** The maker's per-user preference store: one juce::PropertiesFile per process, shared by every
    plug-in instance and every subsystem, written to disk on every change.

    Several processes (and both plug-in formats inside one host) share the file. Every write
    therefore re-reads the file under an inter-process lock, applies only the keys this process
    changed since its last read or write, and replaces the file atomically: a change made
    elsewhere is kept, not overwritten with a stale copy.

    Nothing the user set is lost to a bad file: while the file exists but cannot be read (held
    by another program, wrong permissions), nothing is written and the values stay in memory
    until a later change finds it readable; a file that reads but does not parse is kept aside
    as "settings damaged.xml" ("settings damaged 2.xml" ...) and replaced by the values held
    here; a file that has gone is written again with all of them.

    Keys, their types and their defaults are chosen by each reader (getValue, getBoolValue,
    getIntValue with a default at the point of reading). */
namespace olvo::settings
{
/** The process-wide store, created (and read from disk) on first use; never null.
    Any thread: values go through the framework's getValue / getBoolValue / getIntValue and
    setValue / removeValue, which take the store's own lock. Each setValue writes at once on the
    calling thread; nothing needs to call save. */
juce::PropertiesFile* settingsFile();

/** The store's options: application "settings", suffix ".xml", folder "Olvo DSP/TARVO Quelm",
    per-user, saved at once (0 ms), XML. A fresh object each call. Any thread. */
juce::PropertiesFile::Options settingsOptions();

/** Where the store lives when no override is set: the per-user application-data folder
    (~/.config here, the roaming AppData folder on Windows) + "Olvo DSP/TARVO Quelm/settings.xml".
    Any thread. */
juce::File defaultSettingsFile();

/** The file of the live store (creates the store if needed). Any thread. */
juce::File settingsFilePath();

/** The full path used instead of defaultSettingsFile(), or empty for the default. Any thread. */
juce::String overridePath();

/** Redirects the store to another file (empty = back to the default). A live store is written
    and released first, so the next settingsFile() call opens the new path. Used by tests to keep
    away from the user's real files. Message thread. */
void setOverridePath (const juce::String& fullPath);

/** Read-modify-write of one text value against what is on disk now: under the inter-process lock
    the file is re-read, change is called with the key's current value (empty when absent) and
    its result is stored and written. Use it for values that several processes extend, such as
    lists, where a plain setValue from a stale copy would drop another process's addition.
    When the file cannot be reached now, the result worked out from the value held here is
    kept, and change is called again on the file's value at the next write: it is copied and
    kept until then, so it must capture by value. Any thread. */
void modifyValue (const juce::String& key, const std::function<juce::String (const juce::String&)>& change);

/** Releases the store at the framework's shutdown clean-up (juce::DeletedAtShutdown::deleteAll,
    run when the last plug-in instance of the process goes): pending changes are written and the
    next settingsFile() call reads the file again. Registered by settingsFile() while a
    juce::MessageManager exists. */
struct Releaser : public juce::DeletedAtShutdown
{
    Releaser() = default;
    ~Releaser() override;

    JUCE_DECLARE_NON_COPYABLE (Releaser)
};
} // namespace olvo::settings

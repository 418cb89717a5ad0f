#pragma once

#include "core/PresetLibrary.h"

/** Reading and writing one user preset file (".tqpreset": a "TARVOPreset" XML root with a
    "Values" child of plain values). Preset files are shared between users, so reading trusts
    nothing: files over 1 MiB are refused, and the XML is read by PresetXml, which loads nothing
    from elsewhere, refuses DTDs, processing instructions past the start and nesting over 64
    elements deep, and takes time in proportion to the file whatever is in it. Values that are
    not finite numbers count as missing.

    Message thread (any thread is safe: no shared state). */
namespace tarvo::PresetFile
{
inline constexpr const char* extension = ".tqpreset";
inline constexpr juce::int64 maximumFileSize = 1024 * 1024;

/** The tags read from one file: a preset has a handful, and a file may list half a million, each
    of which would be kept, drawn and searched in the browser. The first ones count. */
inline constexpr int maximumTags = 256;

/** The category a preset is filed under: the category itself when it is one of
    presetCategories (exactly), else "User". */
juce::String categoryFolderName (const juce::String& category);

/** The file name (without extension) for a preset name: the framework's legal file name of
    it, shortened further where needed so the name with suffix and extension (and the temporary
    name it is written through) fits the 255 bytes that file systems allow. Outside Windows a
    leading "~" is dropped too: the framework's file helpers read a name beginning with it as a
    path from a home folder, and would put the file (or its temporary) somewhere else. */
juce::String fileStem (const juce::String& presetName, const juce::String& suffix = {});

/** The child called name of folder: folder's full path, a separator and name joined as text, so
    nothing in name is ever parsed as a path ("~", "..", separators). name must be a legal file
    name; check that the result's parent is folder before writing to it. */
juce::File childFile (const juce::File& folder, const juce::String& name);

/** The file for a preset name in folder: childFile of fileStem (name, suffix) + extension. */
juce::File fileIn (const juce::File& folder, const juce::String& presetName, const juce::String& suffix = {});

/** Reads a preset file into entry (factory false, file set). False, entry untouched, when the
    file is too big, unreadable, no regular file (a named pipe or a device, also behind a link:
    it is never waited for), not a document PresetXml takes, or its root is not "TARVOPreset"
    (in any letter case).

    The name (also where it is the file's name), category, author and tags hold no control
    characters (a line break or tab becomes a space, the others are left out), and the notes
    none but their line breaks; text that is not valid UTF-8 or names a lone surrogate reads as
    U+FFFD. Of the first "Values" child, only the stored parameters are read: other names are
    passed over. Of the tags, the first maximumTags are read. */
bool read (const juce::File& file, PresetLibrary::Entry& entry);

/** Writes entry's document (category as given) over file, atomically: the bytes go to a
    temporary sibling that replaces file only once all of them are on disk. False when any step
    failed; file is then as it was and no temporary is left. */
bool write (const PresetLibrary::Entry& entry, const juce::String& category, const juce::File& file);

/** How a document's bytes reach a (temporary) file: true when all of them were written. */
using ByteWriter = std::function<bool (const juce::File&, const juce::MemoryBlock&)>;

/** Puts another byte writer in place of the file system's, so that a full or read-only disk
    can be brought about anywhere; an empty function restores the real one. Message thread. */
void setByteWriter (ByteWriter writer);

/** How far findAll looks. Links are followed, so that presets kept elsewhere can be linked into
    the folder, and a link may as well lead into a tree as large as the whole disk (a link to
    "/"): the search is bounded so that no such tree holds up the host creating the plug-in or
    the browser's rescan for more than a fraction of a second.

    maximumScanDepth: the levels of folders below the preset folder that are searched (a
    category folder is on the first). A library is a few levels deep; each level being searched
    holds a folder open, so a deeper tree would also take up the host's file handles.

    maximumScanEntries: the directory entries, files and folders of every kind, looked at in
    all. Four times a large library (5,000 presets in their category folders), and about a fifth
    of a second's work on a desktop machine, where "/usr" holds some 170,000 entries. */
inline constexpr int maximumScanDepth = 8;
inline constexpr int maximumScanEntries = 20000;

/** The preset files below folder, in the order the folders list them (each folder's entries in
    turn, a subfolder's before the entries after it), each folder searched once however many
    links lead to it. The search looks no deeper than maximumScanDepth and at no more than
    maximumScanEntries entries; the presets found before it stops are kept. */
juce::Array<juce::File> findAll (const juce::File& folder);
} // namespace tarvo::PresetFile

#pragma once

#include "core/PresetFile.h"
#include "core/PresetLibrary.h"

#include <juce_core/juce_core.h>

#include <fstream>

namespace tarvo::test
{
inline constexpr int generatedGroups = 50;

/** Tags of generated preset i: "bulk" and one of fifty groups, so that a search for one group
    ("group7") finds every fiftieth preset. */
inline juce::StringArray generatedTags (int i)
{
    return { "bulk", "group" + juce::String (i % generatedGroups) };
}

/** The document of a user preset file, with the root attributes and values the plug-in writes. */
inline juce::String presetDocument (const PresetLibrary::Entry& entry)
{
    juce::XmlElement root ("TARVOPreset");
    root.setAttribute ("version", "1");
    root.setAttribute ("name", entry.name);
    root.setAttribute ("category", entry.category);
    root.setAttribute ("author", entry.author);
    root.setAttribute ("notes", entry.notes);
    root.setAttribute ("tags", entry.tags.joinIntoString (", "));
    auto* values = root.createNewChildElement ("Values");
    for (const auto& value : entry.values)
        values->setAttribute (value.name, (double) value.value);
    return root.toString();
}

/** A large user preset folder as the plug-in leaves it: `count` presets named "Bulk 1" to
    "Bulk <count>", spread in turn over every category folder (the eight categories, "User"
    last), with varied values. Returns the files in the order they were written.
    The files are written plainly: the plug-in's own writes wait for the disk (fsync) each time,
    which would make a folder of thousands take minutes on a busy machine. */
inline juce::Array<juce::File> writeUserPresets (const juce::File& folder, int count)
{
    const auto& categories = tarvo::presetCategories();
    juce::Array<juce::File> files;
    for (int i = 0; i < count; ++i)
    {
        PresetLibrary::Entry entry;
        entry.name = "Bulk " + juce::String (i + 1);
        entry.category = categories[i % categories.size()];
        entry.author = "Load";
        entry.notes = "Generated preset number " + juce::String (i + 1);
        entry.tags = generatedTags (i);
        entry.values.set ("threshold", -1.0 * (i % 40));
        entry.values.set ("ratio", i % 6);
        entry.values.set ("attack", i % 6);
        entry.values.set ("release", i % 6);
        entry.values.set ("character", i % 4);

        const auto categoryFolder = PresetFile::childFile (folder, juce::File::createLegalFileName (entry.category));
        categoryFolder.createDirectory();
        const auto file = PresetFile::fileIn (categoryFolder, entry.name);
        std::ofstream out (file.getFullPathName().toStdString(), std::ios::binary);
        out << presetDocument (entry).toStdString();
        if (out.flush())
            files.add (file);
    }
    return files;
}
} // namespace tarvo::test

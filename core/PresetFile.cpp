#include "core/PresetFile.h"

#include <cmath>

namespace tarvo::PresetFile
{
namespace
{
constexpr const char* rootTag = "TARVOPreset";
constexpr const char* valuesTag = "Values";
constexpr size_t maximumNameBytes = 255;
// Files are written through a temporary sibling whose name adds "_temp" and a number.
constexpr size_t temporaryNameBytes = 24;

juce::String loadText (const juce::File& file)
{
    if (! file.existsAsFile() || file.getSize() > maximumFileSize)
        return {};

    juce::FileInputStream in (file);
    if (! in.openedOk())
        return {};

    // The size is checked again while reading: the file may grow after the check above.
    juce::MemoryBlock data;
    if (in.readIntoMemoryBlock (data, (ssize_t) maximumFileSize + 1) > (size_t) maximumFileSize)
        return {};

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

juce::NamedValueSet readValues (const juce::XmlElement& element)
{
    juce::NamedValueSet values;
    for (int i = 0; i < element.getNumAttributes(); ++i)
    {
        const auto value = (float) element.getAttributeValue (i).getDoubleValue();
        if (std::isfinite (value))
            values.set (juce::Identifier (element.getAttributeName (i)), (double) value);
    }
    return values;
}
} // namespace

juce::String categoryFolderName (const juce::String& category)
{
    return presetCategories().contains (category, false) ? category : juce::String ("User");
}

juce::String fileStem (const juce::String& presetName, const juce::String& suffix)
{
    auto stem = juce::File::createLegalFileName (presetName);
   #if ! JUCE_WINDOWS
    stem = stem.trimCharactersAtStart ("~");
   #endif
    const auto fixedBytes = suffix.getNumBytesAsUTF8() + juce::String (extension).getNumBytesAsUTF8();
    while (stem.isNotEmpty() && stem.getNumBytesAsUTF8() + fixedBytes + temporaryNameBytes > maximumNameBytes)
        stem = stem.dropLastCharacters (1);
    return stem + suffix;
}

juce::File childFile (const juce::File& folder, const juce::String& name)
{
    return juce::File (folder.getFullPathName() + juce::File::getSeparatorString() + name);
}

juce::File fileIn (const juce::File& folder, const juce::String& presetName, const juce::String& suffix)
{
    return childFile (folder, fileStem (presetName, suffix) + extension);
}

bool read (const juce::File& file, PresetLibrary::Entry& entry)
{
    const auto text = loadText (file);
    if (text.isEmpty() || text.containsIgnoreCase ("<!DOCTYPE"))
        return false;

    // Parsed from the text alone: no input source, so nothing outside the file is ever read.
    juce::XmlDocument document (text);
    const auto root = document.getDocumentElement();
    if (root == nullptr || ! root->getTagName().equalsIgnoreCase (rootTag))
        return false;

    PresetLibrary::Entry result;
    result.name = root->getStringAttribute ("name", file.getFileNameWithoutExtension());
    result.category = categoryFolderName (root->getStringAttribute ("category", "User"));
    result.author = root->getStringAttribute ("author");
    result.notes = root->getStringAttribute ("notes");

    for (auto tag : juce::StringArray::fromTokens (root->getStringAttribute ("tags"), ",", {}))
        if (tag.trim().isNotEmpty())
            result.tags.add (tag.trim());

    for (auto* child : root->getChildIterator())
    {
        if (child->getTagName().equalsIgnoreCase (valuesTag))
        {
            result.values = readValues (*child);
            break;
        }
    }

    result.factory = false;
    result.file = file;
    entry = std::move (result);
    return true;
}

bool write (const PresetLibrary::Entry& entry, const juce::String& category, const juce::File& file)
{
    juce::XmlElement root (rootTag);
    root.setAttribute ("version", "1");
    root.setAttribute ("name", entry.name);
    root.setAttribute ("category", category);
    root.setAttribute ("author", entry.author);
    root.setAttribute ("notes", entry.notes);
    root.setAttribute ("tags", entry.tags.joinIntoString (", "));

    auto* values = root.createNewChildElement (valuesTag);
    for (const auto& item : entry.values)
        values->setAttribute (item.name, (double) item.value);

    return root.writeTo (file);
}

juce::Array<juce::File> findAll (const juce::File& folder)
{
    if (! folder.isDirectory())
        return {};

    return folder.findChildFiles (juce::File::findFiles, true, juce::String ("*") + extension,
                                  juce::File::FollowSymlinks::noCycles);
}
} // namespace tarvo::PresetFile

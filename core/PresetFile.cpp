#include "core/PresetFile.h"

#include "platform/FolderIdentity.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <string_view>

namespace tarvo::PresetFile
{
namespace
{
constexpr const char* rootTag = "TARVOPreset";
constexpr const char* valuesTag = "Values";
constexpr size_t maximumNameBytes = 255;
// Files are written through a temporary sibling whose name adds "_temp" and a number.
constexpr size_t temporaryNameBytes = 24;

// A preset nests two levels deep. The framework's XML reader goes down one call per level, so a
// file nested a few thousand deep would overflow the stack of the host scanning the folder.
constexpr int maximumNesting = 64;

/** True when the framework's XML reader can take the text: no element lies deeper than
    maximumNesting, and no processing instruction follows the XML declaration (one followed by
    text inside an element sends the reader round in circles for ever). The depth is counted
    generously: tags are read with their quoted attribute values, comments and CDATA skipped,
    and a closing tag never takes the count below zero, so a text that passes parses no deeper. */
bool readerCanTake (const juce::String& text)
{
    const std::string_view xml (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto declaration = xml.find_first_not_of (" \t\r\n");

    // The writer escapes every '<' of a value, so "<?" past the declaration is never ours, also
    // where the scan below would take it for part of a tag or a quoted value.
    const auto instruction = xml.find ("<?");
    if (instruction != std::string_view::npos
        && (instruction != declaration || xml.find ("<?", instruction + 2) != std::string_view::npos))
        return false;

    size_t i = 0;
    int depth = 0;

    auto skipPast = [&xml, &i] (std::string_view end)
    {
        const auto found = xml.find (end, i);
        i = found == std::string_view::npos ? xml.size() : found + end.size();
    };

    while ((i = xml.find ('<', i)) != std::string_view::npos)
    {
        const bool atStart = i == declaration;
        ++i;
        if (xml.substr (i, 3) == "!--")
        {
            skipPast ("-->");
            continue;
        }
        if (xml.substr (i, 8) == "![CDATA[")
        {
            skipPast ("]]>");
            continue;
        }
        if (i < xml.size() && xml[i] == '?')
        {
            if (! atStart)
                return false;
            skipPast ("?>");
            continue;
        }
        if (i < xml.size() && xml[i] == '!')
        {
            skipPast (">");
            continue;
        }

        const bool closing = i < xml.size() && xml[i] == '/';
        bool selfClosing = false;
        char quote = 0;
        for (; i < xml.size(); ++i)
        {
            const auto c = xml[i];
            if (quote != 0)
            {
                if (c == quote)
                    quote = 0;
            }
            else if (c == '"' || c == '\'')
            {
                quote = c;
            }
            else if (c == '>')
            {
                selfClosing = xml[i - 1] == '/';
                ++i;
                break;
            }
        }

        if (closing)
            depth = std::max (0, depth - 1);
        else if (! selfClosing && ++depth > maximumNesting)
            return false;
    }

    return true;
}

juce::String loadText (const juce::File& file)
{
    // One open, then reads up to the limit and no more: the browser rescans a folder of possibly
    // thousands of presets each time it opens, and every look at a file's kind or size by its
    // path costs about as much as reading it. A missing file, a folder, a named pipe or a device
    // reads as nothing; a file over the limit is refused once the reading passes it.
    juce::MemoryBlock data;
    if (! olvo::platform::readRegularFile (file, (size_t) maximumFileSize, data))
        return {};

    return juce::String::createStringFromData (data.getData(), (int) data.getSize());
}

bool writeBytes (const juce::File& file, const juce::MemoryBlock& bytes)
{
    juce::FileOutputStream out (file);
    if (! out.openedOk())
        return false;

    out.write (bytes.getData(), bytes.getSize());
    out.flush(); // syncs on POSIX: a failure to store the bytes shows here
    return out.getStatus().wasOk();
}

ByteWriter& byteWriter()
{
    static ByteWriter writer;
    return writer;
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
    if (text.isEmpty() || text.containsIgnoreCase ("<!DOCTYPE") || ! readerCanTake (text))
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

    juce::MemoryOutputStream document;
    root.writeTo (document);

    // The temporary is deleted when this goes, unless it has replaced the file.
    const juce::TemporaryFile temporary (file);
    const auto& writer = byteWriter();
    const auto written = writer != nullptr ? writer (temporary.getFile(), document.getMemoryBlock())
                                           : writeBytes (temporary.getFile(), document.getMemoryBlock());
    return written && temporary.overwriteTargetFileWithTemporary();
}

void setByteWriter (ByteWriter writer)
{
    byteWriter() = std::move (writer);
}

namespace
{
/** One search of the preset folder: what it found, the folders it searched (by resolved path,
    looked up once for each folder: a large tree holds thousands) and the directory entries it
    may still look at. */
struct Search
{
    juce::Array<juce::File> found;
    std::set<juce::String> searched;
    int entriesLeft = maximumScanEntries;
};

/** Adds the preset files in folder and below it to the search's finds, searching each folder
    once and going no deeper than maximumScanDepth folders below the preset folder. A link or
    junction back to a folder already searched would repeat it without end; it is recognised by
    its resolved path, which the framework's own guard does not learn on Windows. False once
    the search has looked at all the entries it may: the search then ends where it is. */
bool collect (const juce::File& folder, int depth, Search& search)
{
    const auto resolved = olvo::platform::resolvedFolderPath (folder);
    if (resolved.isEmpty() || ! search.searched.insert (resolved).second)
        return true;

    const auto pattern = juce::String ("*") + extension;

    for (const auto& entry : juce::RangedDirectoryIterator (folder, false, "*", juce::File::findFilesAndDirectories))
    {
        if (--search.entriesLeft < 0)
            return false;

        const auto& file = entry.getFile();

        if (entry.isDirectory())
        {
            if (depth < maximumScanDepth && ! collect (file, depth + 1, search))
                return false;
        }
        else if (file.getFileName().matchesWildcard (pattern, ! juce::File::areFileNamesCaseSensitive()))
        {
            search.found.add (file);
        }
    }

    return true;
}
} // namespace

juce::Array<juce::File> findAll (const juce::File& folder)
{
    Search search;

    if (folder.isDirectory())
        collect (folder, 0, search);

    return std::move (search.found);
}
} // namespace tarvo::PresetFile

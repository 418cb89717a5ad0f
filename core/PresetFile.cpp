#include "core/PresetFile.h"

#include "core/PresetXml.h"

#include "platform/FolderIdentity.h"
#include "platform/RegularFile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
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

/** The file's text as UTF-8, without a byte order mark; a text in UTF-16 (as some editors
    save) is converted. Empty when the file cannot be read. */
std::string loadText (const juce::File& file)
{
    // One open, then reads up to the limit and no more: the browser rescans a folder of possibly
    // thousands of presets each time it opens, and every look at a file's kind or size by its
    // path costs about as much as reading it. A missing file, a folder, a named pipe or a device
    // reads as nothing; a file over the limit is refused once the reading passes it.
    juce::MemoryBlock data;
    if (! olvo::platform::readRegularFile (file, (size_t) maximumFileSize, data))
        return {};

    const std::string_view bytes (static_cast<const char*> (data.getData()), data.getSize());
    if (bytes.size() >= 2 && (bytes.substr (0, 2) == "\xFF\xFE" || bytes.substr (0, 2) == "\xFE\xFF"))
        return juce::String::createStringFromData (bytes.data(), (int) bytes.size()).toStdString();

    return std::string (bytes.substr (bytes.substr (0, 3) == "\xEF\xBB\xBF" ? 3 : 0));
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

/** How a text read from a file may hold line breaks. */
enum class Lines
{
    asSpaces, // a name, category, author or tags: shown on one line, and handed to hosts
    kept      // the notes
};

/** Valid UTF-8 text without control characters: a line break becomes a space unless lines are
    kept, a tab always does, and the others (C0, DEL, C1) are left out. A host shows these texts
    in its own menus and logs, where a line break or a terminal's escape sequence does harm. */
std::string cleanText (std::string_view decoded, Lines lines)
{
    std::string text;
    text.reserve (decoded.size());

    for (size_t i = 0; i < decoded.size(); ++i)
    {
        const auto b = (unsigned char) decoded[i];
        const bool lineBreak = b == '\n' || b == '\r';

        if (lineBreak && lines == Lines::kept)
            text += (char) b;
        else if (b == '\r' && i + 1 < decoded.size() && decoded[i + 1] == '\n')
            continue; // CR LF: one space
        else if (lineBreak || b == '\t')
            text += ' ';
        else if (b == 0xC2 && i + 1 < decoded.size() && (unsigned char) decoded[i + 1] <= 0x9F)
            ++i; // U+0080 to U+009F
        else if (b >= 0x20 && b != 0x7F)
            text += (char) b;
    }

    return text;
}

juce::String toString (std::string_view utf8)
{
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

juce::String textOf (std::string_view rawValue, Lines lines)
{
    return toString (cleanText (XmlReader::decode (rawValue), lines));
}

/** A file's name as a preset's name: file systems allow control characters in names too. */
juce::String lineTextOf (const juce::String& text)
{
    return toString (cleanText (XmlReader::validUtf8 (text.toStdString()), Lines::asSpaces));
}

/** The tags: the text split at every comma, each piece trimmed of white space, empty pieces
    left out, and no more than maximumTags of them. */
juce::StringArray tagsOf (std::string_view rawValue)
{
    const auto text = cleanText (XmlReader::decode (rawValue), Lines::asSpaces);
    juce::StringArray tags;

    for (size_t start = 0; start <= text.size() && tags.size() < maximumTags;)
    {
        const auto comma = std::min (text.find (',', start), text.size());
        const auto tag = toString (std::string_view (text).substr (start, comma - start)).trim();
        if (tag.isNotEmpty())
            tags.add (tag);
        start = comma + 1;
    }

    return tags;
}

/** The root's attributes that the library reads, the first of each name (names are
    case-sensitive): a file may give the root hundreds of thousands of others. */
class RootTexts
{
public:
    void add (const XmlReader::Attribute& attribute)
    {
        for (auto& [name, value] : found)
            if (attribute.name == name && ! value.has_value())
                value = attribute.rawValue;
    }

    /** The raw value of the attribute of that name, or nullptr. */
    const std::string_view* find (std::string_view name) const
    {
        for (const auto& [known, value] : found)
            if (known == name && value.has_value())
                return &*value;

        return nullptr;
    }

    juce::String line (std::string_view name, const juce::String& fallback = {}) const
    {
        const auto* raw = find (name);
        return raw != nullptr ? textOf (*raw, Lines::asSpaces) : fallback;
    }

private:
    std::array<std::pair<std::string_view, std::optional<std::string_view>>, 5> found {
        { { "name", {} }, { "category", {} }, { "author", {} }, { "notes", {} }, { "tags", {} } }
    };
};

/** Collects the stored parameters' values as the reader meets them, in the order the file first
    gives each a finite number; a later finite number for the same parameter replaces the earlier
    one. Names that are not stored parameters are passed over, as the library writes none: a file
    may carry hundreds of thousands, and each one kept would become a framework identifier, which
    lives in a process-wide pool whose every insertion costs in proportion to its size. */
class StoredValues
{
public:
    void add (const XmlReader::Attribute& attribute)
    {
        const auto match = std::find (names.begin(), names.end(), attribute.name);
        if (match == names.end())
            return;

        const auto value = (float) toString (XmlReader::decode (attribute.rawValue)).getDoubleValue();
        if (! std::isfinite (value))
            return;

        const auto index = (size_t) std::distance (names.begin(), match);
        if (std::find (order.begin(), order.end(), index) == order.end())
            order.push_back (index);
        values[index] = (double) value;
    }

    juce::NamedValueSet result() const
    {
        juce::NamedValueSet set;
        for (const auto index : order)
            set.set (juce::Identifier (storedParamIds()[(int) index]), values[index]);
        return set;
    }

private:
    const std::vector<std::string> names = []
    {
        std::vector<std::string> ids;
        for (const auto& id : storedParamIds())
            ids.push_back (id.toStdString());
        return ids;
    }();
    std::vector<double> values = std::vector<double> (names.size(), 0.0);
    std::vector<size_t> order;
};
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
    RootTexts texts;
    StoredValues values;
    const auto tag = PresetXml::parse (text, [&texts] (const XmlReader::Attribute& a) { texts.add (a); },
                                       [&values] (const XmlReader::Attribute& a) { values.add (a); });
    if (! tag.has_value() || ! XmlReader::sameName (*tag, rootTag))
        return false;

    PresetLibrary::Entry result;
    result.name = texts.line ("name", lineTextOf (file.getFileNameWithoutExtension()));
    result.category = categoryFolderName (texts.line ("category", "User"));
    result.author = texts.line ("author");
    if (const auto* notes = texts.find ("notes"))
        result.notes = textOf (*notes, Lines::kept);

    if (const auto* tags = texts.find ("tags"))
        result.tags = tagsOf (*tags);

    result.values = values.result();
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

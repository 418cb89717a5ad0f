#include "core/StateBlob.h"

#include "core/XmlReader.h"

#include <cstring>
#include <string>
#include <vector>

namespace
{
juce::String toString (const std::string& utf8)
{
    return juce::String::fromUTF8 (utf8.data(), (int) utf8.size());
}

/** The document as the framework's elements, read by XmlReader; null when it refuses the text or
    the text gives more than maxAttributes attributes. Of an element's attributes with the same
    name, the first counts, as it does in a tree built from the framework's own reader. Text is
    passed over: no tree of ours holds any. */
std::unique_ptr<juce::XmlElement> readElements (std::string_view text)
{
    std::unique_ptr<juce::XmlElement> root;
    std::vector<juce::XmlElement*> open;
    int attributesLeft = StateBlob::maxAttributes;

    tarvo::XmlReader::Handler handler;
    handler.startElement = [&root, &open] (std::string_view tag, int)
    {
        auto* element = new juce::XmlElement (toString (tarvo::XmlReader::validUtf8 (std::string (tag))));
        if (open.empty())
            root.reset (element);
        else
            open.back()->addChildElement (element);
        open.push_back (element);
        return true;
    };
    handler.attribute = [&open, &attributesLeft] (const tarvo::XmlReader::Attribute& attribute)
    {
        if (--attributesLeft < 0)
            return false;

        const juce::Identifier name (toString (tarvo::XmlReader::validUtf8 (std::string (attribute.name))));
        if (! open.back()->hasAttribute (name.toString()))
            open.back()->setAttribute (name, toString (tarvo::XmlReader::decode (attribute.rawValue)));
        return true;
    };
    handler.endElement = [&open]
    {
        open.pop_back();
        return true;
    };

    if (! tarvo::XmlReader::read (text, handler))
        return {};

    return root;
}

constexpr juce::uint32 magicNumber = 0x21324356;
constexpr int headerSize = 8;

// The marker with its "D" written as a character reference: the XML reader gives back the same
// text, and the raw bytes no longer hold the marker.
const char* const escapedMarker = "JUCEPrivate&#68;ata";

/** True when bytes [0, length) hold a copy of the VST3 trailer's marker. Positions are tried in
    order and each comparison stops at its first differing byte, so the bytes read end with the
    first copy of the marker: past a copy at the very end of a buffer nothing is read. */
bool holdsTrailerMarker (const char* bytes, juce::int64 length)
{
    const auto* marker = StateBlob::vst3TrailerMarker;
    const auto markerLength = (juce::int64) std::strlen (marker);

    for (juce::int64 start = 0; start + markerLength <= length; ++start)
    {
        juce::int64 matched = 0;
        while (matched < markerLength && bytes[start + matched] == marker[matched])
            ++matched;

        if (matched == markerLength)
            return true;
    }

    return false;
}

/** The UTF-8 text with every copy of the marker escaped, in one pass: juce::String::replace
    copies the whole text again for each copy, and a preset file can give a name full of them. */
std::string withMarkersEscaped (const std::string& text)
{
    const std::string marker (StateBlob::vst3TrailerMarker);
    std::string escaped;
    escaped.reserve (text.size());
    std::string::size_type from = 0;

    for (auto at = text.find (marker); at != std::string::npos; at = text.find (marker, from))
    {
        escaped.append (text, from, at - from).append (escapedMarker);
        from = at + marker.size();
    }

    return escaped.append (text, from, std::string::npos);
}
} // namespace

bool StateBlob::hasFewElements (const char* text, int length)
{
    int elements = 0;

    for (int i = 0; i < length && text[i] != 0; ++i)
        if (text[i] == '<' && (i + 1 == length || text[i + 1] != '/') && ++elements > maxElements)
            return false;

    return true;
}

std::unique_ptr<juce::XmlElement> StateBlob::read (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= headerSize)
        return {};

    const auto* bytes = static_cast<const char*> (data);
    if (juce::ByteOrder::littleEndianInt (bytes) != magicNumber)
        return {};

    const auto storedLength = (int) juce::ByteOrder::littleEndianInt (bytes + 4);
    if (storedLength <= 0)
        return {};

    const auto length = juce::jmin (sizeInBytes - headerSize, storedLength);
    if (holdsTrailerMarker (bytes, headerSize + (juce::int64) length))
        return {};

    const auto* text = bytes + headerSize;
    if (! juce::CharPointer_UTF8::isValidString (text, length) || ! hasFewElements (text, length))
        return {};

    // The text ends at its first zero byte, as a string of the framework's would.
    return readElements (std::string_view (text, ::strnlen (text, (size_t) length)));
}

void StateBlob::write (const juce::XmlElement& xml, juce::MemoryBlock& destination)
{
    // Only attribute values carry text from outside (preset names and keys): element and
    // attribute names are the plug-in's own and never hold the marker.
    const auto text = withMarkersEscaped (xml.toString (juce::XmlElement::TextFormat().singleLine()).toStdString());

    destination.reset();
    juce::MemoryOutputStream out (destination, false);
    out.writeInt ((int) magicNumber);
    out.writeInt ((int) text.size());
    out.write (text.data(), text.size());
    out.writeByte (0);
}

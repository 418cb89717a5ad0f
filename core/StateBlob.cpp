#include "core/StateBlob.h"

#include <cstring>
#include <string>

namespace
{
// A processing instruction inside the document, followed by text, sends the framework's XML
// reader round in circles for ever. The plug-in writes none but the declaration at the start.
bool hasInstructionAfterDeclaration (const juce::String& xmlText)
{
    const auto start = xmlText.trimStart();
    const auto first = start.indexOf ("<?");
    return start.indexOf (first == 0 ? 2 : 0, "<?") >= 0;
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

    const auto xmlText = juce::String::fromUTF8 (text, length);
    if (xmlText.containsIgnoreCase ("<!DOCTYPE") || hasInstructionAfterDeclaration (xmlText))
        return {};

    return juce::XmlDocument (xmlText).getDocumentElement();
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

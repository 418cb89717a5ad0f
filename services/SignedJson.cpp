#include "services/SignedJson.h"

namespace olvo::online
{
namespace
{
const juce::Identifier signatureName ("sig");
constexpr int maxDecimalPlaces = 15;

void writeString (juce::MemoryOutputStream& out, const juce::String& text)
{
    out << '"';

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        switch (c)
        {
            case '"':  out << "\\\""; break;
            case '\\': out << "\\\\"; break;
            case '\b': out << "\\b"; break;
            case '\f': out << "\\f"; break;
            case '\n': out << "\\n"; break;
            case '\r': out << "\\r"; break;
            case '\t': out << "\\t"; break;
            default:
                if (c < 0x20)
                    out << "\\u" << juce::String::toHexString ((int) c).paddedLeft ('0', 4);
                else
                    out << juce::String::charToString (c); // raw UTF-8, never \u escapes
                break;
        }
    }

    out << '"';
}

void writeValue (juce::MemoryOutputStream& out, const juce::var& value)
{
    if (auto* object = value.getDynamicObject())
    {
        out << '{';
        bool first = true;

        for (const auto& member : object->getProperties())
        {
            if (! first)
                out << ", ";

            first = false;
            writeString (out, member.name.toString());
            out << ": ";
            writeValue (out, member.value);
        }

        out << '}';
    }
    else if (auto* array = value.getArray())
    {
        out << '[';

        for (int i = 0; i < array->size(); ++i)
        {
            if (i > 0)
                out << ", ";

            writeValue (out, array->getReference (i));
        }

        out << ']';
    }
    else if (value.isString())
    {
        writeString (out, value.toString());
    }
    else
    {
        // Numbers, booleans and null hold no text, so the framework's writer is already canonical.
        out << juce::JSON::toString (value, true, maxDecimalPlaces);
    }
}

// A feed nests two levels deep. The framework's reader goes down one call per level, so a
// document nested tens of thousands deep would overflow the stack of the thread reading it.
constexpr int maximumNesting = 64;

/** True when no array or object of the JSON text lies deeper than maximumNesting. Counted on the
    text as the framework's reader sees it: brackets inside strings (quoted either way, with
    backslash escapes) do not count. */
bool nestingWithinLimit (const juce::String& text)
{
    int depth = 0;
    juce::juce_wchar quote = 0;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty();)
    {
        const auto c = p.getAndAdvance();

        if (quote != 0)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == quote)
                quote = 0;
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maximumNesting)
                return false;
        }
        else if ((c == ']' || c == '}') && depth > 0)
        {
            --depth;
        }
    }

    return true;
}

/** The document with every "sig" member left out, in the members' own order. */
juce::var withoutSignature (juce::DynamicObject& object)
{
    auto* copy = new juce::DynamicObject();

    for (const auto& member : object.getProperties())
        if (member.name != signatureName)
            copy->setProperty (member.name, member.value);

    return juce::var (copy);
}
} // namespace

juce::String canonicalJson (const juce::var& value)
{
    juce::MemoryOutputStream out;
    writeValue (out, value);
    return out.toUTF8();
}

juce::String signedPayload (const juce::var& document)
{
    if (auto* object = document.getDynamicObject())
        return canonicalJson (withoutSignature (*object));

    return {};
}

juce::BigInteger payloadHash (const juce::String& text)
{
    const juce::SHA256 digest (text.toRawUTF8(), text.getNumBytesAsUTF8());
    juce::BigInteger hash;
    hash.loadFromMemoryBlock (digest.getRawData());
    return hash;
}

juce::String signPayload (const juce::String& payload, const juce::RSAKey& privateKey)
{
    auto value = payloadHash (payload);

    if (! privateKey.isValid() || ! privateKey.applyToValue (value))
        return {};

    return value.toString (16);
}

bool verifySignedJson (const juce::var& document, const juce::RSAKey& publicKey)
{
    if (document.getDynamicObject() == nullptr)
        return false;

    const auto signatureText = document.getProperty (signatureName, {}).toString();

    if (signatureText.isEmpty() || ! publicKey.isValid())
        return false;

    juce::BigInteger signature;
    signature.parseString (signatureText, 16);

    // Zero and negative numbers are no signatures; the key is never applied to them.
    if (signature.isZero() || signature.isNegative())
        return false;

    if (! publicKey.applyToValue (signature))
        return false;

    return signature == payloadHash (signedPayload (document));
}

juce::var parseSignedFeed (const juce::String& text, const juce::RSAKey& publicKey)
{
    if (! nestingWithinLimit (text))
        return {};

    const auto document = juce::JSON::parse (text);

    if (document.getDynamicObject() != nullptr && verifySignedJson (document, publicKey))
        return document;

    return {};
}
} // namespace olvo::online

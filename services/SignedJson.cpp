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
    const auto document = juce::JSON::parse (text);

    if (document.getDynamicObject() != nullptr && verifySignedJson (document, publicKey))
        return document;

    return {};
}
} // namespace olvo::online

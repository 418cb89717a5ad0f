#pragma once

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

/** Signed JSON documents: an object that carries an RSA signature of its own canonical text in a
    member "sig" (hexadecimal). Pure functions: no lock, any thread. */
namespace olvo::online
{
/** The canonical one-line JSON text of a value: members in the object's own order, ", " between
    members and elements, ": " after names, strings as raw UTF-8 with only the quotation mark, the
    backslash and control characters escaped, numbers as the framework writes them (at most 15
    decimal places). Signer and verifier both use this writer. */
juce::String canonicalJson (const juce::var& value);

/** The canonical text of the document without its "sig" members; empty when it is not an object. */
juce::String signedPayload (const juce::var& document);

/** SHA-256 of the text's UTF-8 bytes as a little-endian number (first digest byte lowest). */
juce::BigInteger payloadHash (const juce::String& text);

/** The signature text for a payload: the hash run through the signer's private key, in
    hexadecimal. Used by the feed signer and by tests. */
juce::String signPayload (const juce::String& payload, const juce::RSAKey& privateKey);

/** True when the document's "sig", run through the public key, equals the hash of its payload.
    A missing, empty, zero or negative signature, or an invalid key, fails at once. */
bool verifySignedJson (const juce::var& document, const juce::RSAKey& publicKey);

/** The parsed object when the text is a JSON object that verifies; otherwise a void var. A text
    nested more than 64 arrays or objects deep is refused unread. */
juce::var parseSignedFeed (const juce::String& text, const juce::RSAKey& publicKey);
} // namespace olvo::online

#pragma once

#include "services/SignedJson.h"

#include <juce_cryptography/juce_cryptography.h>

namespace tarvo::test
{
/** Key pairs made once per test run. Small keys keep the tests fast; the modulus still exceeds
    the 256-bit hash, which is all the scheme needs. */
struct FeedKeys
{
    juce::RSAKey publicKey, privateKey;

    static const FeedKeys& signer()
    {
        static const FeedKeys keys = make();
        return keys;
    }

    static const FeedKeys& stranger()
    {
        static const FeedKeys keys = make();
        return keys;
    }

private:
    static FeedKeys make()
    {
        FeedKeys keys;
        juce::RSAKey::createKeyPair (keys.publicKey, keys.privateKey, 512);
        return keys;
    }
};

/** The document with "sig" set to the signature of its payload, as the feed signer makes it. */
inline juce::var signDocument (juce::var document, const juce::RSAKey& privateKey)
{
    document.getDynamicObject()->setProperty ("sig", olvo::online::signPayload (olvo::online::signedPayload (document), privateKey));
    return document;
}

/** Parses a JSON object literal written for a test. */
inline juce::var object (const juce::String& json)
{
    auto parsed = juce::JSON::parse (json);
    jassert (parsed.getDynamicObject() != nullptr);
    return parsed;
}
/** A signed update feed as the maker publishes it. */
inline juce::String signedFeed (const juce::String& latest, bool critical = false,
                                const juce::StringArray& notes = {}, const juce::String& released = "2025-03-01",
                                const juce::String& product = "TARVO-QUELM")
{
    auto* feed = new juce::DynamicObject();
    feed->setProperty ("product", product);
    feed->setProperty ("latest", latest);
    feed->setProperty ("released", released);
    feed->setProperty ("critical", critical);

    auto* download = new juce::DynamicObject();
    download->setProperty ("win", "https://olvodsp.com/download/tarvo-quelm-" + latest + ".exe");
    feed->setProperty ("download", juce::var (download));

    juce::Array<juce::var> noteList;
    for (auto& note : notes)
        noteList.add (note);
    feed->setProperty ("notes", noteList);

    return olvo::online::canonicalJson (signDocument (juce::var (feed), FeedKeys::signer().privateKey));
}
} // namespace tarvo::test

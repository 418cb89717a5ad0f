/*
 * Tests the signed JSON feed format and compareVersions. Each test feed is a parsed object signed
 * with the FeedKeys signer pair and turned into canonical text. That text is checked back through
 * parseSignedFeed or verifySignedJson with the matching public key. The signed payload is the
 * canonical text without the "sig" member. Verification therefore depends on member order and
 * string contents, but not on white space between tokens.
 */
#include "FeedKeys.h"
#include "services/SignedJson.h"
#include "services/VersionCompare.h"

#include <gtest/gtest.h>

using namespace olvo::online;
using tarvo::test::FeedKeys;
using tarvo::test::object;
using tarvo::test::signDocument;

namespace
{
// It holds non-ASCII notes, a number written 2.0 and an integer, so canonical output must keep
// each one exactly. signedFeedText and SigMayStandAnywhere both start from it.
const juce::String feedJson (juce::CharPointer_UTF8 (
    "{\"product\": \"TARVO-QUELM\", \"latest\": \"1.1.0\", \"released\": \"2025-03-01\", \"critical\": false,"
    " \"download\": {\"win\": \"https://example.com/tq.exe\"},"
    " \"notes\": [\"Caf\xc3\xa9 mode\", \"Faster \xc2\xb7 meters\"], \"size\": 2.0, \"count\": 3}"));

/** The signed feed as the server would send it: canonical text with the signature last. */
juce::String signedFeedText()
{
    // signDocument adds the sig member and canonicalJson makes one line of it. The tests below
    // edit that line with plain replaces that rely on its ", " and ": " separators.
    return canonicalJson (signDocument (object (feedJson), FeedKeys::signer().privateKey));
}

juce::String signatureOf (const juce::String& feedText)
{
    // A text without sig gives the empty string, through the void default.
    return juce::JSON::parse (feedText).getProperty ("sig", {}).toString();
}

bool verifies (const juce::String& feedText)
{
    // parseSignedFeed gives void for text that does not verify, so any object result counts as
    // verified.
    return parseSignedFeed (feedText, FeedKeys::signer().publicKey).getDynamicObject() != nullptr;
}
} // namespace

// Newlines and uneven spaces go away, member order stays, and only quote, backslash, newline and
// tab are escaped. 2.0 keeps its decimal point, and the 14-digit negative integer comes out
// unchanged.
TEST (SignedJson, CanonicalTextIsOneLineWithRawUtf8)
{
    const auto value = object (juce::CharPointer_UTF8 (
        "{ \"a\" : 1,\n \"b\": [true, null, \"x\\\"y\\\\z\\n\\t\"],\n \"c\": {\"d\": 2.5, \"e\": {}, \"f\": []},"
        " \"g\": \"\xc3\xa9\xc2\xb7\", \"h\": 2.0, \"i\": -12345678901234, \"j\": false }"));

    EXPECT_EQ (canonicalJson (value),
               juce::String (juce::CharPointer_UTF8 (
                   "{\"a\": 1, \"b\": [true, null, \"x\\\"y\\\\z\\n\\t\"], \"c\": {\"d\": 2.5, \"e\": {}, \"f\": []},"
                   " \"g\": \"\xc3\xa9\xc2\xb7\", \"h\": 2.0, \"i\": -12345678901234, \"j\": false}")));
}

TEST (SignedJson, PayloadLeavesOutOnlyTheSigMember)
{
    const auto document = object ("{\"b\": 1, \"sig\": \"abc\", \"SIG\": 2, \"a\": 3}");
    // Matching is case-sensitive, so "SIG" stays. The order b, SIG, a is kept, not sorted.
    EXPECT_EQ (signedPayload (document), "{\"b\": 1, \"SIG\": 2, \"a\": 3}");
    // A value that is not an object, such as a string or an array, has no payload.
    EXPECT_EQ (signedPayload (juce::var ("text")), "");
    EXPECT_EQ (signedPayload (juce::JSON::parse ("[1, 2]")), "");
}

TEST (SignedJson, HashIsSha256ReadLittleEndian)
{
    // SHA-256("abc") = ba7816bf...f20015ad; its first byte is the number's lowest.
    EXPECT_EQ (payloadHash ("abc").toString (16),
               "ad1500f261ff10b49c7a1796a36103b02322ae5dde404141eacf018fbf1678ba");
}

TEST (SignedJson, SignedFeedVerifiesWhateverTheSpacingBetweenTokens)
{
    const auto text = signedFeedText();
    // Verification rebuilds the canonical payload from the parsed object, not from the received
    // bytes. So the text reformatted by JUCE, or with its separators respaced, still verifies.
    EXPECT_TRUE (verifies (text));
    EXPECT_TRUE (verifies (juce::JSON::toString (juce::JSON::parse (text)))); // indented, many lines
    EXPECT_TRUE (verifies ("\n\t " + text.replace (", ", ",").replace (": ", " :  ") + "\n"));
}

TEST (SignedJson, NonAsciiNotesAreSignedAsRawUtf8)
{
    const auto payload = signedPayload (juce::JSON::parse (signedFeedText()));
    EXPECT_TRUE (payload.contains (juce::CharPointer_UTF8 ("Caf\xc3\xa9 mode")));
    EXPECT_FALSE (payload.contains ("\\u"));
}

TEST (SignedJson, SigMayStandAnywhere)
{
    const auto sig = signatureOf (signedFeedText());
    const auto payload = signedPayload (object (feedJson));
    // substring (1) drops the payload's opening brace, so sig is spliced in before the first
    // member and the other members keep their order.
    const auto sigFirst = "{\"sig\": \"" + sig + "\", " + payload.substring (1);
    EXPECT_TRUE (verifies (sigFirst));
}

TEST (SignedJson, AnyChangeToTheSignedContentFails)
{
    const auto text = signedFeedText();
    // Each edit changes the parsed object or its member order. Swapping two members alone fails,
    // so order is part of what is signed.
    const juce::String tampered[] = {
        text.replace ("1.1.0", "1.1.1"),                                   // changed value
        text.replace ("\"critical\": false", "\"critical\": true"),        // changed flag
        text.replace ("\"count\": 3", "\"count\": 3, \"extra\": 1"),       // added member
        text.replace ("Faster", "Faster "),                                // white space inside a string
        text.replace ("\"size\": 2.0, \"count\": 3", "\"count\": 3, \"size\": 2.0"), // reordered members
        text.replace ("\"sig\"", "\"Sig\""),                               // sig renamed: no signature
    };

    for (const auto& t : tampered)
    {
        // An edit that matched nothing would leave the valid text, and EXPECT_FALSE would then
        // fail for the wrong reason.
        ASSERT_NE (t, text);
        EXPECT_FALSE (verifies (t)) << t;
    }

    // Removing sig from the parsed object, rather than from the text, must fail too.
    auto withoutSig = juce::JSON::parse (text);
    withoutSig.getDynamicObject()->removeProperty ("sig");
    EXPECT_FALSE (verifySignedJson (withoutSig, FeedKeys::signer().publicKey));
}

TEST (SignedJson, SignatureSpellings)
{
    const auto document = juce::JSON::parse (signedFeedText());
    const auto sig = document.getProperty ("sig", {}).toString();

    auto withSig = [&document] (const juce::String& s)
    {
        // Each case gets a fresh copy made through text, so setting sig never touches document.
        auto copy = juce::JSON::parse (juce::JSON::toString (document));
        copy.getDynamicObject()->setProperty ("sig", s);
        return verifySignedJson (copy, FeedKeys::signer().publicKey);
    };

    juce::String separated;
    // This puts a colon between each pair of characters, so "ab12cd" becomes "ab:12:cd".
    for (int i = 0; i < sig.length(); i += 2)
        separated << (i > 0 ? ":" : "") << sig.substring (i, i + 2);

    struct Case { juce::String sig; bool verifies; const char* what; };
    // The signature is accepted in upper case, after leading white space, and with colons or
    // spaces between digit pairs. A minus sign, a zero value, an empty string or text without hex
    // digits is refused.
    const Case cases[] = {
        { sig, true, "as signed" },
        { sig.toUpperCase(), true, "upper case" },
        { "  " + sig, true, "leading white space" },
        { separated, true, "colon separators" },
        { separated.replace (":", " "), true, "space separators" },
        { "-" + sig, false, "negative" },
        { "0", false, "zero" },
        { "0000", false, "zeros" },
        { "", false, "empty" },
        { "not hex at all", false, "no digits" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (withSig (c.sig), c.verifies) << c.what;
}

TEST (SignedJson, OnlyTheMatchingValidKeyVerifies)
{
    const auto document = juce::JSON::parse (signedFeedText());
    EXPECT_TRUE (verifySignedJson (document, FeedKeys::signer().publicKey));
    // A key from another pair fails, and so does a default-constructed RSAKey.
    EXPECT_FALSE (verifySignedJson (document, FeedKeys::stranger().publicKey));
    EXPECT_FALSE (verifySignedJson (document, juce::RSAKey()));
}

TEST (SignedJson, TextsThatAreNoSignedObjectGiveVoid)
{
    // Empty or unparsable text, JSON that is not an object, and an object without sig all give
    // void rather than an empty object.
    for (const juce::String text : { "", "not json", "[1, 2]", "\"a string\"", "42", "{\"latest\": \"9.9\"}" })
        EXPECT_TRUE (parseSignedFeed (text, FeedKeys::signer().publicKey).isVoid()) << text;
}

TEST (SignedJson, FeedsNestedTooDeepAreRefusedUnread)
{
    // Deep enough to overflow the reader's stack, even where strings hide the closing brackets.
    const auto deep = juce::String::repeatedString ("[", 100000);
    const auto hidden = "{\"a\": " + juce::String::repeatedString ("[\"]\", '}', ", 100);
    for (const auto& text : { deep, hidden })
        EXPECT_TRUE (parseSignedFeed (text, FeedKeys::signer().publicKey).isVoid());

    // Modest nesting, and brackets inside strings, still verify.
    auto feed = object (feedJson);
    // 60 nested arrays and a string of 100 "[{" pairs must still sign and verify, so refusal
    // happens only at deeper real nesting.
    feed.getDynamicObject()->setProperty ("nested", juce::JSON::parse (juce::String::repeatedString ("[", 60) + juce::String::repeatedString ("]", 60)));
    feed.getDynamicObject()->setProperty ("brackets", juce::String::repeatedString ("[{", 100));
    EXPECT_TRUE (verifies (canonicalJson (signDocument (feed, FeedKeys::signer().privateKey))));
}

// The table shows how parts are read. They compare as numbers: "1.0.10" is above "1.0.4" and "2"
// below "10". Missing or empty parts count as zero, surrounding spaces and trailing letters are
// ignored, and a part that is not a number counts as zero. A minus sign makes a part negative.
TEST (VersionCompare, Table)
{
    struct Case { const char* a; const char* b; int expected; };
    const Case cases[] = {
        { "1.0.10", "1.0.4", 1 },
        { "1.0", "1.0.0", 0 },
        { " 1.1 ", "1.0.9", 1 },
        { "1.0.4b", "1.0.4", 0 },
        { "2", "10", -1 },
        { "1.0.4", "1.0.4", 0 },
        { "", "0.0.0", 0 },
        { "1..2", "1.0.2", 0 },
        { "1.x.3", "1.0.3", 0 },
        { "1.0.4", "1.0.5", -1 },
        { "3000000000", "2999999999", 1 },     // past 2^31
        { "1.4294967296", "1.0", 1 },          // 2^32 would wrap to 0 in 32 bits
        { "99999999999999999999", "1", 1 },    // too large for 64 bits: saturates, never negative
        { "1.-2", "1.0", -1 },
    };

    for (const auto& c : cases)
    {
        EXPECT_EQ (compareVersions (c.a, c.b), c.expected) << c.a << " vs " << c.b;
        // Every case is also run reversed with the sign flipped, so the comparison must be
        // antisymmetric.
        EXPECT_EQ (compareVersions (c.b, c.a), -c.expected) << c.b << " vs " << c.a;
    }
}

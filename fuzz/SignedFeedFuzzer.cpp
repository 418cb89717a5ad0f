// The update feed as it arrives from the network: parsed and verified, and, signed here as the
// feed signer signs it, read by the update checker. What the signer signs must verify, and the
// checker's answer must agree with the version comparison.

#include "FeedKey.h"
#include "FuzzSupport.h"

#include "services/SignedJson.h"
#include "services/UpdateChecker.h"
#include "services/VersionCompare.h"

namespace
{
constexpr size_t maximumSignedText = 4096;

juce::String answer;

olvo::online::UpdateChecker& checker()
{
    static olvo::online::UpdateChecker instance ([] (const juce::URL&, const juce::String&, int) { return answer; },
                                                 tarvo::fuzz::FeedKey::get().publicKey, "1.0.4");
    return instance;
}

/** The text the feed signer publishes for a feed document. */
juce::String signAsTheSignerDoes (const juce::var& feed)
{
    auto* object = feed.getDynamicObject();
    object->removeProperty ("sig");
    object->setProperty (
        "sig", olvo::online::signPayload (olvo::online::signedPayload (feed), tarvo::fuzz::FeedKey::get().privateKey));
    return olvo::online::canonicalJson (feed) + "\n";
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    using namespace tarvo::fuzz;
    using namespace olvo::online;
    Environment::get();

    const auto text = juce::String::createStringFromData (data, (int) juce::jmin (size, (size_t) maximumAnswerBytes));
    const auto& key = FeedKey::get();

    // The fuzz key takes the verifier through every step the maker's key does; the maker's
    // 2048-bit key would only spend a tenth of a second an input inside the big-number maths.
    const auto verified = parseSignedFeed (text, key.publicKey);
    if (! verified.isVoid())
        check (verifySignedJson (verified, key.publicKey), "a verified feed does not verify again");

    // Parsed here without the feed reader's guard: only as long a text as cannot nest deep
    // enough to overflow the stack.
    if (size > maximumSignedText)
        return 0;

    const auto document = juce::JSON::parse (text);
    if (document.getDynamicObject() == nullptr)
        return 0;

    document.getDynamicObject()->setProperty ("product", "TARVO-QUELM");
    answer = signAsTheSignerDoes (document);
    check (! parseSignedFeed (answer, key.publicKey).isVoid(),
           "a feed signed as the signer signs it does not verify:\n" + answer);

    auto& updates = checker();
    const auto available = updates.runCheck (true);
    check (updates.getState() != UpdateChecker::couldNotCheck, "the checker refused a signed feed");

    const auto latest = document.getProperty ("latest", {}).toString();
    check (available == (latest.isNotEmpty() && compareVersions (latest, "1.0.4") > 0),
           "the checker's answer disagrees with the versions");
    if (available)
        check (updates.getInfo().latest == latest, "the update's version is not the feed's");
    return 0;
}

// tarvo_feed_signer: signs the update feed, or makes a new signing key pair.
//
//   tarvo_feed_signer sign <private-key-file> <feed.json> [<signed-feed.json>]
//       Replaces any "sig" of the feed with the signature of its canonical text and writes the
//       signed feed (to standard output when no output file is given).
//
//   tarvo_feed_signer keygen <bits> <private-key-file>
//       Writes a new private key (readable by its owner only) and prints the public key, which
//       goes into the plug-in's UpdateChecker. Keep the private key off the repository.

#include "services/SignedJson.h"
#include "services/UpdateChecker.h"

#include <juce_core/juce_core.h>
#include <juce_cryptography/juce_cryptography.h>

#include <iostream>
#include <random>
#include <sys/stat.h>

namespace
{
int fail (const juce::String& message)
{
    std::cerr << message << std::endl;
    return 1;
}

juce::File argumentFile (const char* path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (juce::String (juce::CharPointer_UTF8 (path)));
}

int sign (const juce::File& keyFile, const juce::File& feedFile, const juce::File* outputFile)
{
    if (! keyFile.existsAsFile())
        return fail ("No private key at " + keyFile.getFullPathName());

    const juce::RSAKey privateKey (keyFile.loadFileAsString().trim());

    if (! privateKey.isValid())
        return fail ("Not a private key: " + keyFile.getFullPathName());

    const auto feed = juce::JSON::parse (feedFile.loadFileAsString());
    auto* object = feed.getDynamicObject();

    if (object == nullptr)
        return fail ("The feed is not a JSON object: " + feedFile.getFullPathName());

    object->removeProperty ("sig");
    object->setProperty ("sig", olvo::online::signPayload (olvo::online::signedPayload (feed), privateKey));

    const auto signedText = olvo::online::canonicalJson (feed) + "\n";

    if (! olvo::online::verifySignedJson (juce::JSON::parse (signedText), olvo::online::UpdateChecker::builtInPublicKey()))
        std::cerr << "Warning: the plug-in's built-in public key does not verify this signature." << std::endl;

    if (outputFile == nullptr)
    {
        std::cout << signedText.toRawUTF8();
        return 0;
    }

    if (! outputFile->replaceWithText (signedText, false, false, "\n"))
        return fail ("Cannot write " + outputFile->getFullPathName());

    return 0;
}

int keygen (int bits, const juce::File& keyFile)
{
    if (bits < 1024)
        return fail ("Use at least 1024 bits.");

    if (keyFile.exists())
        return fail ("Will not overwrite " + keyFile.getFullPathName());

    // The framework's prime search is seeded from these; take them from the system's entropy source.
    std::random_device entropy;
    std::vector<int> seeds (32);

    for (auto& seed : seeds)
        seed = (int) entropy();

    juce::RSAKey publicKey, privateKey;
    juce::RSAKey::createKeyPair (publicKey, privateKey, bits, seeds.data(), (int) seeds.size());

    {
        // Created empty and closed to everyone else before the key is written into it.
        if (! keyFile.create() || chmod (keyFile.getFullPathName().toRawUTF8(), S_IRUSR | S_IWUSR) != 0)
            return fail ("Cannot create " + keyFile.getFullPathName());

        juce::FileOutputStream out (keyFile);

        if (! out.openedOk() || ! out.writeText (privateKey.toString() + "\n", false, false, nullptr))
            return fail ("Cannot write " + keyFile.getFullPathName());
    }

    std::cout << publicKey.toString().toRawUTF8() << std::endl;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    const juce::String command (argc > 1 ? argv[1] : "");

    if (command == "sign" && (argc == 4 || argc == 5))
    {
        const auto output = argc == 5 ? argumentFile (argv[4]) : juce::File();
        return sign (argumentFile (argv[2]), argumentFile (argv[3]), argc == 5 ? &output : nullptr);
    }

    if (command == "keygen" && argc == 4)
        return keygen (juce::String (argv[2]).getIntValue(), argumentFile (argv[3]));

    return fail ("Usage:\n  tarvo_feed_signer sign <private-key-file> <feed.json> [<signed-feed.json>]\n"
                 "  tarvo_feed_signer keygen <bits> <private-key-file>");
}

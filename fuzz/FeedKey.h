#pragma once

#include <juce_cryptography/juce_cryptography.h>

namespace tarvo::fuzz
{
/** The signing key the fuzz targets sign feeds with, as the feed signer does, and verify them
    with: the same in every run, and with exponent 1 in both halves, so that a signature is the
    payload's hash itself. The verifier does every step it does with the maker's key (reads the
    hexadecimal signature, applies the key, compares with the hash) at a thousandth of the cost:
    a real private key's exponent takes a second a feed under the sanitizers. The modulus
    exceeds every 256-bit hash. */
struct FeedKey
{
    juce::RSAKey publicKey{"1,"
                           "ca88b628ecebc1e5c064aa75a7a4ff87a69205ec010b9c4b88701d70d22add032999e26302215c74444dc0175d3"
                           "03cd580572df90caa6a2f873290016d67a087"};
    juce::RSAKey privateKey{"1,"
                            "ca88b628ecebc1e5c064aa75a7a4ff87a69205ec010b9c4b88701d70d22add032999e26302215c74444dc0175d"
                            "303cd580572df90caa6a2f873290016d67a087"};

    static const FeedKey& get()
    {
        static const FeedKey key;
        return key;
    }
};
} // namespace tarvo::fuzz

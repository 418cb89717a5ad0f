#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstring>

namespace tarvo::test
{
/** Damaged plug-in states as a project file can hand them to the plug-in. */
struct HostileStates
{
    /** The framework's binary XML wrapper around text: magic, stored length, text, zero byte. */
    static juce::MemoryBlock wrapped (const juce::MemoryBlock& text, int storedLength)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.writeInt (storedLength);
        out.write (text.getData(), text.getSize());
        out.writeByte (0);
        return out.getMemoryBlock();
    }

    static juce::MemoryBlock wrapped (const juce::String& text)
    {
        return wrapped (juce::MemoryBlock (text.toRawUTF8(), text.getNumBytesAsUTF8()), (int) text.getNumBytesAsUTF8());
    }

    /** A state whose elements nest levels deep inside the plug-in's own root. */
    static juce::MemoryBlock nested (int levels)
    {
        return wrapped ("<TARVO>" + juce::String::repeatedString ("<a>", levels)
                        + juce::String::repeatedString ("</a>", levels) + "</TARVO>");
    }

    /** 18 bytes: an unfinished attribute holding an entity start and two bytes that are not
        UTF-8. The framework's XML reader steps back over them further than it stepped forward
        and reads the same entity for ever. */
    static juce::MemoryBlock unfinishedEntity()
    {
        const char text[] = { '<', 'A', ' ', 'd', '=', '"', '&', (char) 0xa3, (char) 0xa6 };
        return wrapped (juce::MemoryBlock (text, sizeof (text)), (int) sizeof (text));
    }

    /** The private-data size the trailer of the reported 30-byte state claims. */
    static constexpr juce::uint64 reportedClaim = 0x4141414180c24141ull;

    /** A claim that leaves the processor the same size of about 2 GiB, but whose arithmetic in
        JUCE's wrapper stays inside the address space: with the reported claim the wrapper forms
        a pointer far outside it, which the test build's sanitizer stops inside the wrapper,
        before the state reaches the plug-in. */
    static constexpr juce::uint64 claimWithinTheAddressSpace = 0x80c24141ull;

    /** 30 bytes as the VST3 wrapper receives them: the start of a binary XML wrapper, then the
        wrapper's trailer (8-byte private-data size, "JUCEPrivateData") claiming far more private
        data than there are bytes. The wrapper subtracts that size from the 30 and hands the
        processor the original pointer with a size of about 2 GiB. With the reported claim the
        text after the header is valid UTF-8 without a zero byte up to the end of the 30 bytes,
        so a reader that trusts the size reads on past them. */
    static juce::MemoryBlock vst3TrailerClaimingTooMuch (juce::uint64 claim = reportedClaim)
    {
        juce::MemoryOutputStream out;
        out.writeInt (0x21324356);
        out.write ("\xff\xff\xff", 3); // the stored length's low bytes; the claim's first byte ends it
        out.writeInt64 ((juce::int64) claim);
        out << "JUCEPrivateData";
        jassert (out.getDataSize() == 30);
        return out.getMemoryBlock();
    }

    /** The size JUCE's VST3 wrapper passes on for a state that ends with its trailer. */
    static int sizeTheVst3WrapperPasses (const juce::MemoryBlock& state)
    {
        uint64_t privateSize = 0;
        std::memcpy (&privateSize, static_cast<const char*> (state.getData()) + state.getSize() - 23, 8);
        return (int) (uint64_t) (state.getSize() - privateSize - 23 - 8);
    }
};
} // namespace tarvo::test

/*
 * Checks how TarvoProcessor saves its whole state into a binary XML blob and reads it back. Round
 * trips must give the same bytes and bring back the preset identity, mix lock and A/B slots.
 * Damaged, hostile, oversized or repeated content must leave the processor exactly as it was, or
 * settle into one normal form. The fixture's helpers read and set parameters in plain units and
 * wrap getStateInformation and setStateInformation. They also convert between blobs and
 * XmlElement, so a test can edit a saved state and feed it back.
 */
#include "core/Processor.h"
#include "core/StateBlob.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/support/HostileStates.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
// Fixture shared by every state test: one processor plus static helpers that also work on other
// processor instances the tests create.
class StateTest : public ::testing::Test
{
protected:
    // Declared before the processor, so it is constructed before it and destroyed after it.
    tarvo::test::ScopedTestFolders folders;
    TarvoProcessor processor;

    // Reads the normalised value and maps it back through the parameter's own range. The id is not
    // checked, so it must name an existing parameter.
    static float plain (TarvoProcessor& p, const char* id)
    {
        auto* param = p.parameters.getParameter (id);
        return param->convertFrom0to1 (param->getValue());
    }
    float plain (const char* id) { return plain (processor, id); }

    // Goes through setValueNotifyingHost, so listeners and the saved state see the change as a
    // host edit would.
    static void setPlain (TarvoProcessor& p, const char* id, float value)
    {
        auto* param = p.parameters.getParameter (id);
        param->setValueNotifyingHost (param->convertTo0to1 (value));
    }
    void setPlain (const char* id, float value) { setPlain (processor, id, value); }

    static juce::MemoryBlock save (TarvoProcessor& p)
    {
        juce::MemoryBlock block;
        p.getStateInformation (block);
        return block;
    }

    static void restore (TarvoProcessor& p, const juce::MemoryBlock& block)
    {
        p.setStateInformation (block.getData(), (int) block.getSize());
    }

    // Returns nullptr when the bytes are not a readable binary XML blob, which the tests check
    // before using the result.
    static std::unique_ptr<juce::XmlElement> xmlOf (const juce::MemoryBlock& block)
    {
        return juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
    }

    // Wraps edited XML in the same binary header the processor writes, so it can be fed back to
    // setStateInformation.
    static juce::MemoryBlock blobOf (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        return block;
    }

    // Loading a preset through the undo manager leaves an undoable step. Tests later use canUndo()
    // to see whether an operation cleared or kept the history. The ASSERT here only leaves this
    // helper, not the calling test.
    void makeUndoable()
    {
        processor.presets.loadByIndex (7, processor.parameters, processor.undoManager, false);
        ASSERT_TRUE (processor.undoManager.canUndo());
    }
};
} // namespace

TEST_F (StateTest, SaveRestoreSaveGivesIdenticalBytes)
{
    // Index 20 is the preset checked below as "Parallel Heat"; drive and oversampling are then
    // moved off its values.
    processor.presets.loadByIndex (20, processor.parameters, processor.undoManager, false);
    setPlain ("drive", 6.37f);
    setPlain ("oversampling", 2.0f);
    processor.presets.current.modified = true;
    processor.mixLock = true;
    // Switching to B stores the current sound as slot A's snapshot, so the threshold set next
    // belongs to B only.
    processor.selectSlot (1);
    setPlain ("threshold", -3.3f);

    const auto first = save (processor);

    TarvoProcessor restored;
    int changes = 0;
    // Exactly one preset-change notification is expected for a whole restore, not one per field.
    restored.presets.onChange = [&changes] { ++changes; };
    restore (restored, first);
    EXPECT_EQ (changes, 1);

    EXPECT_EQ (save (restored), first);
    EXPECT_EQ (restored.presets.current.key, "F:Parallel/Parallel Heat");
    EXPECT_EQ (restored.presets.current.name, "Parallel Heat");
    EXPECT_EQ (restored.presets.current.category, "Parallel");
    EXPECT_TRUE (restored.presets.current.modified);
    EXPECT_TRUE (restored.mixLock);
    EXPECT_EQ (restored.abSlot, 1);
    // The active slot keeps no snapshot of its own. The inactive one does, and its saved slotIndex
    // is not kept as a property after reading.
    EXPECT_FALSE (restored.slots[1].isValid());
    ASSERT_TRUE (restored.slots[0].isValid());
    EXPECT_FALSE (restored.slots[0].hasProperty ("slotIndex"));
    EXPECT_FLOAT_EQ (plain (restored, "threshold"), -3.3f);
    EXPECT_FLOAT_EQ (plain (restored, "drive"), 6.37f);
    EXPECT_FLOAT_EQ (plain (restored, "oversampling"), 2.0f);

    restored.selectSlot (0);
    // Slot A still holds the threshold from before B was edited.
    EXPECT_FLOAT_EQ (plain (restored, "threshold"), -26.0f);
}

TEST_F (StateTest, TheBlobCarriesParamsThenExtra)
{
    // A fresh processor saves 15 children: the 14 PARAM elements first, then Extra at index 14.
    const auto xml = xmlOf (save (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "TARVO");
    EXPECT_EQ (xml->getNumChildElements(), 15);

    auto* extra = xml->getChildElement (14);
    ASSERT_NE (extra, nullptr);
    EXPECT_EQ (extra->getTagName(), "Extra");
    EXPECT_EQ (extra->getStringAttribute ("presetKey"), "F:Mix Bus/Gentle Quelm 2:1");
    EXPECT_EQ (extra->getStringAttribute ("presetModified"), "0");
    EXPECT_EQ (extra->getStringAttribute ("mixLock"), "0");
    EXPECT_EQ (extra->getStringAttribute ("abSlot"), "0");
    EXPECT_EQ (extra->getNumChildElements(), 0); // B was never captured

    auto* threshold = xml->getChildByAttribute ("id", "threshold");
    ASSERT_NE (threshold, nullptr);
    // -14 dB is the threshold default, which later tests expect as the fallback.
    EXPECT_DOUBLE_EQ (threshold->getDoubleAttribute ("value"), -14.0);

    TarvoProcessor restored;
    restore (restored, save (processor));
    // A state whose Extra holds no Slot leaves both snapshots empty after restore.
    EXPECT_FALSE (restored.slots[0].isValid());
    EXPECT_FALSE (restored.slots[1].isValid());
}

TEST_F (StateTest, SlotsSurviveTheRoundTripOppositeTheActiveSlot)
{
    // A gets makeup 9. B starts as a copy of it, then B gets 1.5, and returning to A brings 9
    // back.
    setPlain ("makeup", 9.0f);
    processor.selectSlot (1);
    setPlain ("makeup", 1.5f);
    processor.selectSlot (0);
    EXPECT_FLOAT_EQ (plain ("makeup"), 9.0f);

    const auto xml = xmlOf (save (processor));
    auto* slot = xml->getChildByName ("Extra")->getChildByName ("Slot");
    ASSERT_NE (slot, nullptr);
    EXPECT_EQ (slot->getIntAttribute ("slotIndex"), 1);
    // 12 attributes: the 11 properties a slot snapshot holds, plus the slotIndex written on save.
    EXPECT_EQ (slot->getNumAttributes(), 12);

    TarvoProcessor restored;
    restore (restored, save (processor));
    // The saved active slot was A, so B's 1.5 must be reachable by switching to B.
    EXPECT_EQ (restored.abSlot, 0);
    restored.selectSlot (1);
    EXPECT_FLOAT_EQ (plain (restored, "makeup"), 1.5f);

    // A stored slotIndex is not trusted: the snapshot always goes opposite the active slot.
    slot->setAttribute ("slotIndex", 0);
    // With A active the snapshot still lands in slots[1], whatever index the file claims.
    TarvoProcessor other;
    restore (other, blobOf (*xml));
    EXPECT_TRUE (other.slots[1].isValid());
    EXPECT_FALSE (other.slots[0].isValid());
}

TEST_F (StateTest, SwitchingSlots)
{
    makeUndoable();
    processor.selectSlot (0); // already active: nothing, undo history kept
    EXPECT_TRUE (processor.undoManager.canUndo());
    EXPECT_FALSE (processor.slots[0].isValid());

    setPlain ("threshold", -20.0f);
    processor.selectSlot (1); // B starts as a copy of the current sound
    // A slot switch clears the undo history, unlike the no-op switch above.
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_FLOAT_EQ (plain ("threshold"), -20.0f);
    ASSERT_TRUE (processor.slots[0].isValid());
    EXPECT_EQ (processor.slots[0].getType().toString(), "Slot");
    // The snapshot is a "Slot" tree with 11 properties.
    EXPECT_EQ (processor.slots[0].getNumProperties(), 11);

    setPlain ("threshold", -30.0f);
    processor.mixLock = true;
    setPlain ("mix", 50.0f);
    processor.selectSlot (0);
    EXPECT_FLOAT_EQ (plain ("threshold"), -20.0f);
    EXPECT_FLOAT_EQ (plain ("mix"), 100.0f); // slots ignore the mix lock

    processor.selectSlot (1);
    EXPECT_FLOAT_EQ (plain ("threshold"), -30.0f);
    EXPECT_FLOAT_EQ (plain ("mix"), 50.0f);

    makeUndoable();
    // Copies the active B sound, just set by the preset load, into A, and keeps the undo history.
    processor.copyToOtherSlot();
    EXPECT_TRUE (processor.undoManager.canUndo());
    processor.selectSlot (0);
    EXPECT_FLOAT_EQ (plain ("threshold"), -18.0f); // Wide Open Dance, copied from B

    // Only slots 0 and 1 exist; asking for 5 leaves A active.
    processor.selectSlot (5);
    EXPECT_EQ (processor.abSlot, 0);
}

TEST_F (StateTest, RestoreSnapsClampsAndAcceptsTheRootInAnyCase)
{
    auto xml = xmlOf (save (processor));
    // The root tag in lower case must still be accepted.
    xml->setTagName ("tarvo");
    // -14.04 is expected to snap to -14, 99 for makeup to clamp to its maximum of 22, and 2.6 for
    // ratio to snap to 3.
    xml->getChildByAttribute ("id", "threshold")->setAttribute ("value", "-14.04");
    xml->getChildByAttribute ("id", "makeup")->setAttribute ("value", "99");
    xml->getChildByAttribute ("id", "ratio")->setAttribute ("value", "2.6");
    xml->getChildByAttribute ("id", "drive")->setAttribute ("value", "nan");
    // An infinite mix is expected to come back as 100.
    xml->getChildByAttribute ("id", "mix")->setAttribute ("value", "inf");
    xml->getChildByAttribute ("id", "attack")->removeAttribute ("value");
    xml->removeChildElement (xml->getChildByAttribute ("id", "release"), true);
    xml->removeChildElement (xml->getChildByName ("Extra"), true);
    // A PARAM with an id no parameter has must be skipped without failing the restore.
    auto* unknown = xml->createNewChildElement ("PARAM");
    unknown->setAttribute ("id", "no_such_param");
    unknown->setAttribute ("value", 3);

    // Undo history plus attack and drive moved away from the blob's values, so the restore's
    // effects show afterwards.
    makeUndoable();
    setPlain ("attack", 1.0f);
    setPlain ("drive", 8.0f);
    const auto identity = processor.presets.current.key;

    // Counts host notifications during the restore only; exactly one program change is expected.
    tarvo::test::HostNotifications host;
    processor.addListener (&host);
    restore (processor, blobOf (*xml));
    processor.removeListener (&host);

    EXPECT_FLOAT_EQ (plain ("threshold"), -14.0f);
    EXPECT_FLOAT_EQ (plain ("makeup"), 22.0f);
    EXPECT_FLOAT_EQ (plain ("ratio"), 3.0f);
    EXPECT_FLOAT_EQ (plain ("drive"), 3.0f);   // not a number: the default
    EXPECT_FLOAT_EQ (plain ("mix"), 100.0f);
    EXPECT_FLOAT_EQ (plain ("attack"), 5.0f);  // no value: the default
    EXPECT_FLOAT_EQ (plain ("release"), 0.0f); // no PARAM: left as Wide Open Dance set it
    EXPECT_EQ (processor.presets.current.key, identity); // no Extra: identity untouched
    // A successful restore clears the undo history.
    EXPECT_FALSE (processor.undoManager.canUndo());
    EXPECT_EQ (host.programChanges, 1);
}

TEST_F (StateTest, MalformedBlobsChangeNothing)
{
    // A state with B active, an edited threshold and undo history, all of which every bad blob
    // below must leave intact.
    processor.selectSlot (1);
    setPlain ("threshold", -7.0f);
    makeUndoable();
    const auto before = save (processor);

    // Builds a blob by hand: a 32-bit header value, a 32-bit length, the text and a terminating
    // zero, so each field can be falsified on its own.
    auto withHeader = [] (juce::uint32 magic, juce::int32 length, const juce::String& text)
    {
        juce::MemoryOutputStream out;
        out.writeInt ((int) magic);
        out.writeInt (length);
        out << text;
        out.writeByte (0);
        return out.getMemoryBlock();
    };

    const juce::String otherRoot = "<OTHER><PARAM id=\"threshold\" value=\"-30\"/></OTHER>";
    // The entity refers to itself twice, so expanding it would never finish.
    const juce::String entityBomb = "<!DOCTYPE TARVO [<!ENTITY a \"&a;&a;\">]><TARVO><PARAM id=\"threshold\" value=\"-30\" x=\"&a;\"/></TARVO>";
    const juce::String valid = "<TARVO><PARAM id=\"threshold\" value=\"-30\"/></TARVO>";

    std::vector<std::pair<const char*, juce::MemoryBlock>> blobs;
    blobs.push_back ({ "empty", juce::MemoryBlock() });
    blobs.push_back ({ "four bytes", juce::MemoryBlock (4, true) });
    blobs.push_back ({ "wrong magic", withHeader (0x12345678, valid.length(), valid) });
    // The next three cases keep the header value and lie only in the length field or the text.
    blobs.push_back ({ "zero length", withHeader (0x21324356, 0, valid) });
    blobs.push_back ({ "negative length", withHeader (0x21324356, -5, valid) });
    blobs.push_back ({ "cut short", withHeader (0x21324356, valid.length(), valid.substring (0, 30)) });
    blobs.push_back ({ "other root", withHeader (0x21324356, otherRoot.length(), otherRoot) });
    blobs.push_back ({ "entity bomb", withHeader (0x21324356, entityBomb.length(), entityBomb) });
    // 11 is the true length of "hello world", so only the content is wrong.
    blobs.push_back ({ "not xml", withHeader (0x21324356, 11, "hello world") });

    // Byte 10 is the third text byte after the 8 header bytes, the A of "<TARVO/>". 0xff is never
    // valid in UTF-8.
    auto invalidUtf8 = withHeader (0x21324356, 8, "<TARVO/>");
    static_cast<char*> (invalidUtf8.getData())[10] = (char) 0xff;
    blobs.push_back ({ "invalid utf-8", invalidUtf8 });

    using tarvo::test::HostileStates;
    blobs.push_back ({ "nested 10000 deep", HostileStates::nested (10000) });
    blobs.push_back ({ "nested 40000 deep", HostileStates::nested (40000) });
    blobs.push_back ({ "unfinished entity, not utf-8", HostileStates::unfinishedEntity() });
    blobs.push_back ({ "instruction then text", HostileStates::wrapped ("<TARVO><?x?>b</TARVO>") });
    // 300 PARAM elements, far more than the 14 a real state holds.
    blobs.push_back ({ "too many elements", HostileStates::wrapped ("<TARVO>" + juce::String::repeatedString ("<PARAM id=\"threshold\" value=\"-30\"/>", 300) + "</TARVO>") });
    blobs.push_back ({ "vst3 trailer marker", HostileStates::wrapped ("<TARVO><PARAM id=\"threshold\" value=\"-30\" x=\"JUCEPrivateData\"/></TARVO>") });

    // Half of a real state: a valid header followed by cut-off content.
    auto truncated = before;
    truncated.setSize (before.getSize() / 2);
    blobs.push_back ({ "truncated state", truncated });

    // A fixed seed makes the same noise every run, so a failure can be repeated.
    juce::Random random (1234);
    for (int i = 0; i < 50; ++i)
    {
        juce::MemoryBlock noise ((size_t) random.nextInt (400) + 1);
        random.fillBitsRandomly (noise.getData(), noise.getSize());
        // Half the noise blobs start with the same header value the other cases use, written
        // little-endian as writeInt writes it, so the content behind the header gets read too.
        if (i % 2 == 0 && noise.getSize() >= 8)
        {
            auto* header = static_cast<juce::uint32*> (noise.getData());
            header[0] = juce::ByteOrder::swapIfBigEndian ((juce::uint32) 0x21324356);
        }
        blobs.push_back ({ "noise", noise });
    }

    // Every blob must leave the saved bytes and the undo history as they were; the case name is
    // printed on failure.
    for (const auto& [name, blob] : blobs)
    {
        processor.setStateInformation (blob.getData(), (int) blob.getSize());
        EXPECT_EQ (save (processor), before) << name;
        EXPECT_TRUE (processor.undoManager.canUndo()) << name;
    }
    // A null pointer with size zero must also change nothing.
    processor.setStateInformation (nullptr, 0);
    EXPECT_EQ (save (processor), before);
}

TEST_F (StateTest, NonFiniteSlotValuesFallBackToDefaults)
{
    auto xml = xmlOf (save (processor));
    auto* extra = xml->getChildByName ("Extra");
    // A fresh save's Extra holds no Slot, so this becomes the only one.
    auto* slot = extra->createNewChildElement ("Slot");
    slot->setAttribute ("threshold", "nan");
    slot->setAttribute ("drive", 7.0);
    slot->setAttribute ("slotIndex", 1);

    restore (processor, blobOf (*xml));
    // A is active, so the snapshot went to B.
    processor.selectSlot (1);
    // The NaN threshold falls back to its default of -14, while the finite drive is used.
    EXPECT_FLOAT_EQ (plain ("threshold"), -14.0f);
    EXPECT_FLOAT_EQ (plain ("drive"), 7.0f);
    EXPECT_FLOAT_EQ (plain ("makeup"), 4.0f); // missing from the slot: default
}

TEST_F (StateTest, ASizeRunningPastTheVst3TrailerReadsNothingBeyondIt)
{
    // JUCE's VST3 wrapper takes the size it passes on from the trailer at the end of its buffer;
    // a damaged trailer gives a size far beyond the 30 bytes there are.
    const auto state = tarvo::test::HostileStates::vst3TrailerClaimingTooMuch();
    const auto size = tarvo::test::HostileStates::sizeTheVst3WrapperPasses (state);
    // More than 1073741824 bytes claimed for a buffer of about 30.
    ASSERT_GT (size, 1 << 30);

    const auto before = save (processor);
    // Reading must stay inside the real buffer, and nothing may change.
    processor.setStateInformation (state.getData(), size);
    EXPECT_EQ (save (processor), before);
}

TEST_F (StateTest, RepeatedElementsAndAttributesSettleAfterOneRestore)
{
    processor.selectSlot (1);
    const auto xml = xmlOf (save (processor));
    ASSERT_NE (xml, nullptr);
    auto text = xml->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());

    // Three copies of "Extra", each with three slots, and "makeup" with its value twice, the
    // second out of range.
    const auto extraStart = text.indexOf ("<Extra");
    // From the Extra element up to the closing root tag, which is how Extra ends a saved state.
    const auto extra = text.substring (extraStart, text.indexOf ("</TARVO>"));
    const auto slotStart = extra.indexOf ("<Slot");
    // The Slot element up to the first "/>" after it, plus those 2 characters.
    const auto slot = extra.substring (slotStart, extra.indexOf (slotStart, "/>") + 2);
    // One copy with an extra junk attribute, then two plain copies.
    const auto repeatedExtra = extra.replace (slot, slot.replace ("<Slot ", "<Slot junk=\"1\" ") + slot + slot);
    // The middle Extra claims A is active, the outer two claim B.
    text = text.substring (0, extraStart) + repeatedExtra + repeatedExtra.replace ("abSlot=\"1\"", "abSlot=\"0\"") + repeatedExtra + "</TARVO>";
    const juce::String makeup = "<PARAM id=\"makeup\" value=\"";
    ASSERT_TRUE (text.contains (makeup));
    // The makeup element becomes value="5.0" value="99.0" x="old value": two values, then the real
    // one moved into a stray attribute.
    text = text.replace (makeup, makeup + "5.0\" value=\"99.0\" x=\"");

    TarvoProcessor restored;
    restore (restored, tarvo::test::HostileStates::wrapped (text));
    // The first save after reading the messy state must already be in its final form: saving
    // again, or restoring it elsewhere, gives the same bytes.
    const auto first = save (restored);
    EXPECT_EQ (save (restored), first);

    TarvoProcessor again;
    restore (again, first);
    EXPECT_EQ (save (again), first);

    const auto saved = xmlOf (first);
    ASSERT_NE (saved, nullptr);
    // The saved form is back to 15 children and a root with no attributes.
    EXPECT_EQ (saved->getNumChildElements(), 15);
    EXPECT_EQ (saved->getNumAttributes(), 0);
    // Every saved parameter value must lie in its range and carry only id and value.
    for (auto* param : saved->getChildWithTagNameIterator ("PARAM"))
    {
        auto* ranged = restored.parameters.getParameter (param->getStringAttribute ("id"));
        ASSERT_NE (ranged, nullptr) << param->toString();
        const auto value = (float) param->getDoubleAttribute ("value");
        EXPECT_EQ (ranged->getNormalisableRange().getRange().clipValue (value), value) << param->toString();
        EXPECT_EQ (param->getNumAttributes(), 2) << param->toString();
    }
    EXPECT_FLOAT_EQ (plain (restored, "makeup"), (float) saved->getChildByAttribute ("id", "makeup")->getDoubleAttribute ("value"));

    auto* savedExtra = saved->getChildByName ("Extra");
    ASSERT_NE (savedExtra, nullptr);
    // One Slot survives, without the junk attribute.
    EXPECT_EQ (savedExtra->getNumChildElements(), 1);
    auto* savedSlot = savedExtra->getChildByName ("Slot");
    ASSERT_NE (savedSlot, nullptr);
    EXPECT_FALSE (savedSlot->hasAttribute ("junk"));
    EXPECT_EQ (savedSlot->getNumAttributes(), 12);
}

TEST_F (StateTest, TheVst3TrailerMarkerInAPresetNameComesBackUnchanged)
{
    processor.presets.current.name = "Ends with JUCEPrivateData";
    const auto first = save (processor);
    const std::string bytes (static_cast<const char*> (first.getData()), first.getSize());
    // The marker must not appear literally anywhere in the saved bytes, yet the name must come
    // back exactly.
    EXPECT_EQ (bytes.find ("JUCEPrivateData"), std::string::npos);

    TarvoProcessor restored;
    restore (restored, first);
    EXPECT_EQ (restored.presets.current.name, "Ends with JUCEPrivateData");
    EXPECT_EQ (save (restored), first);
}

// A name read from a preset file may hold the marker tens of thousands of times. All of them are
// escaped in one pass over the state, and read back in one: escaping them one at a time copied
// the whole state again for each, for minutes, and the framework's XML reader copied the name
// again for every escaped character in it, for longer still.
TEST_F (StateTest, ANameFullOfTheVst3TrailerMarkerSavesAndRestoresInOnePass)
{
    juce::StringArray markers;
    for (int i = 0; i < 60000; ++i)
        markers.add ("JUCEPrivateData");
    // 60000 markers joined by spaces.
    processor.presets.current.name = markers.joinIntoString (" ");

    const auto start = juce::Time::getMillisecondCounterHiRes();
    const auto saved = save (processor);
    TarvoProcessor restored;
    restore (restored, saved);
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0);

    const std::string bytes (static_cast<const char*> (saved.getData()), saved.getSize());
    EXPECT_EQ (bytes.find ("JUCEPrivateData"), std::string::npos);
    // Each marker is saved with its D written as the character reference &#68;.
    EXPECT_NE (bytes.find ("JUCEPrivate&#68;ata JUCEPrivate&#68;ata"), std::string::npos);
    EXPECT_EQ (restored.presets.current.name, processor.presets.current.name);
}

// States as a project file from elsewhere may hold them: a value of a megabyte of references
// reads in time proportional to it, and more attributes than any state of ours holds are refused
// before they fill the framework's pool of names.
TEST_F (StateTest, StatesBuiltToBeSlowAreReadInOnePassOrRefused)
{
    setPlain ("threshold", -30.0f);
    const auto own = xmlOf (save (processor));
    ASSERT_NE (own, nullptr);
    const auto text = own->toString (juce::XmlElement::TextFormat().singleLine().withoutHeader());
    const juce::String name = "presetName=\"";
    ASSERT_TRUE (text.contains (name));

    // 100000 repetitions of two references that each read as one character, adding 200000
    // characters to the name.
    const auto references = juce::String::repeatedString ("&amp;&#233;", 100000);
    TarvoProcessor restored;
    const auto start = juce::Time::getMillisecondCounterHiRes();
    // The references go at the start of the presetName value.
    restore (restored, tarvo::test::HostileStates::wrapped (text.replace (name, name + references)));
    EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 20000.0);
    // The rest of the state must still be read.
    EXPECT_FLOAT_EQ (plain (restored, "threshold"), -30.0f);
    EXPECT_EQ (restored.presets.current.name.length(), 200000 + processor.presets.current.name.length());

    juce::String attributes;
    // maxAttributes attributes on top of the element's id and value, which puts it over the limit.
    for (int i = 0; i < StateBlob::maxAttributes; ++i)
        attributes << " a" << i << "=\"1\"";
    TarvoProcessor refused;
    // Offset 6 is just after "<PARAM", so the attributes go before its existing space and id.
    restore (refused, tarvo::test::HostileStates::wrapped (text.replaceSection (text.indexOf ("<PARAM ") + 6, 0, attributes)));
    // The whole state is refused, so the threshold keeps its default of -14, not the -30 in the
    // text.
    EXPECT_FLOAT_EQ (plain (refused, "threshold"), -14.0f);
}

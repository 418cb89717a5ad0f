/*
 * Checks that state saved through the CLAP build is the processor's own blob and that the built
 * VST3 restores it. The reverse direction is checked too, with the trailer the VST3 wrapper
 * appends stripped before comparing bytes. Empty, random, cut, damaged, hostile and foreign
 * streams, and streams whose reads or writes fail, must be refused without changing the saved
 * state. One hostile input runs in a child process that reports back through a file named in an
 * environment variable, so a load that never ends is caught at a deadline.
 */
#include "ClapTestHost.h"

#include "core/Processor.h"
#include "support/ChildTestRun.h"
#include "support/HostedVst3.h"
#include "support/HostileStates.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tarvo::test;

namespace
{
// JUCE's VST3 wrapper appends its private data after the processor's blob: an 8-byte zero, the
// private data, its 8-byte size and the text "JUCEPrivateData".
juce::MemoryBlock withoutVst3Trailer (const juce::MemoryBlock& state)
{
    // Returns the state unchanged if it is too short or does not end with the marker. Otherwise it
    // drops the trailer: for a size S and stored private size P, the blob is the first S - 15 - 8
    // - P - 8 bytes, 15 being the marker's length.
    const juce::String marker ("JUCEPrivateData");
    const auto markerSize = (size_t) marker.length();
    const auto* bytes = static_cast<const char*> (state.getData());
    // 16 covers the two 8-byte fields that surround the private data.
    if (state.getSize() < markerSize + 16 || std::memcmp (bytes + state.getSize() - markerSize, marker.toRawUTF8(), markerSize) != 0)
        return state;

    uint64_t privateSize = 0;
    std::memcpy (&privateSize, bytes + state.getSize() - markerSize - 8, 8);
    const auto blobSize = state.getSize() - markerSize - 8 - (size_t) privateSize - 8;
    return { bytes, blobSize };
}

// The VST3 parameter's current value as its own text.
juce::String textOf (juce::AudioPluginInstance& vst3, const juce::String& id)
{
    return hostedParameter (vst3, id)->getCurrentValueAsText();
}

// The CLAP view of the same: the host's current plain value rendered by value_to_text.
juce::String textOf (ClapTestHost& host, const juce::String& id)
{
    char text[256] {};
    host.params()->value_to_text (host.plugin, clapIdOf (id), host.value (id), text, sizeof (text));
    return juce::String::fromUTF8 (text);
}

const std::vector<Change> changedSettings { { 0, "threshold", -22.5 }, { 0, "ratio", 4.0 }, { 0, "release", 0.0 },
                                            { 0, "mix", 63.5 },        { 0, "sc_hpf", 1.0 }, { 0, "auto_gain", 1.0 },
                                            { 0, "oversampling", 2.0 } };
} // namespace

// Values are set in the CLAP build by flush, saved, and must equal what a reference processor with
// those values writes. The VST3 must then show the same texts and, after its trailer is stripped,
// save the same bytes.
TEST (ClapState, SavedThroughTheClapRestoresInTheVst3ByteForByte)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    InputEvents events;
    for (const auto& s : changedSettings)
        events.addValue (0, clapIdOf (s.id), s.plainValue);
    host.flush (events);

    const auto clapState = host.saveState();
    ASSERT_FALSE (clapState.isEmpty());

    // The blob is the processor's own, as an in-process processor with those values writes it.
    TarvoProcessor reference;
    for (const auto& s : changedSettings)
        setPlainValue (reference, s.id, s.plainValue);
    juce::MemoryBlock referenceState;
    reference.getStateInformation (referenceState);
    EXPECT_EQ (clapState, referenceState);

    auto vst3 = loadBuiltVst3();
    ASSERT_NE (vst3, nullptr) << TARVO_VST3_PATH;
    setVst3ComponentState (*vst3, clapState);
    for (const auto& s : changedSettings)
        EXPECT_EQ (textOf (*vst3, s.id), textOf (host, s.id)) << s.id;
    EXPECT_EQ (withoutVst3Trailer (vst3ComponentState (*vst3)), clapState);
}

// The VST3 is given the reference processor's normalised values. Its state, restored in the CLAP
// build, must make the host rescan values once and give the same texts and bytes.
TEST (ClapState, SavedThroughTheVst3RestoresInTheClapByteForByte)
{
    auto vst3 = loadBuiltVst3();
    ASSERT_NE (vst3, nullptr) << TARVO_VST3_PATH;
    TarvoProcessor reference;
    for (const auto& s : changedSettings)
    {
        setPlainValue (reference, s.id, s.plainValue);
        hostedParameter (*vst3, s.id)->setValueNotifyingHost (reference.parameters.getParameter (s.id)->getValue());
    }
    const auto vst3State = vst3ComponentState (*vst3);
    ASSERT_FALSE (vst3State.isEmpty());

    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    const int rescansBefore = host.valueRescans;
    EXPECT_TRUE (host.loadState (vst3State));
    EXPECT_EQ (host.valueRescans, rescansBefore + 1) << "the host re-reads the restored values";
    for (const auto& s : changedSettings)
        EXPECT_EQ (textOf (host, s.id), textOf (*vst3, s.id)) << s.id;
    EXPECT_EQ (host.saveState(), withoutVst3Trailer (vst3State));

    // Restoring is not an edit: nothing goes back to the host as a parameter event.
    EXPECT_EQ (host.flushRequests, 0);
    EXPECT_TRUE (host.flush().empty());
}

// Every stream in the list must be refused, and the state saved afterwards must equal the one
// saved before.
TEST (ClapState, EmptyRandomAndDamagedStreamsAreRefusedAndChangeNothing)
{
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    InputEvents events;
    events.addValue (0, clapIdOf ("threshold"), -3.0);
    host.flush (events);
    const auto before = host.saveState();
    ASSERT_FALSE (before.isEmpty());

    std::vector<juce::MemoryBlock> refused;
    refused.emplace_back();                                           // empty
    // Forty seeded streams of 1 to 4999 random bytes, repeatable from run to run.
    for (int seed = 1; seed <= 40; ++seed)                            // random bytes
    {
        juce::Random random (seed);
        juce::MemoryBlock bytes ((size_t) random.nextInt ({ 1, 5000 }));
        random.fillBitsRandomly (bytes.getData(), bytes.getSize());
        refused.push_back (bytes);
    }
    refused.emplace_back (before.getData(), before.getSize() / 2);    // truncated
    auto wrongMagic = before;
    // Only the first byte is changed; the rest of the saved state is intact.
    static_cast<char*> (wrongMagic.getData())[0] ^= 0x5a;
    refused.push_back (wrongMagic);

    refused.push_back (HostileStates::nested (10000));
    refused.push_back (HostileStates::nested (40000));
    refused.push_back (HostileStates::wrapped ("<TARVO><?x?>b</TARVO>"));
    refused.push_back (HostileStates::vst3TrailerClaimingTooMuch());

    // A well-formed blob of another plug-in: right wrapper, other root element.
    juce::MemoryBlock otherPlugin;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("OTHER"), otherPlugin);
    refused.push_back (otherPlugin);

    for (size_t i = 0; i < refused.size(); ++i)
    {
        EXPECT_FALSE (host.loadState (refused[i])) << "stream " << i;
        EXPECT_EQ (host.saveState(), before) << "stream " << i;
    }

    // A stream that fails while reading is refused as well.
    clap_istream_t failing { nullptr, [] (const clap_istream_t*, void*, uint64_t) -> int64_t { return -1; } };
    EXPECT_FALSE (host.state()->load (host.plugin, &failing));
    clap_ostream_t refusing { nullptr, [] (const clap_ostream_t*, const void*, uint64_t) -> int64_t { return -1; } };
    EXPECT_FALSE (host.state()->save (host.plugin, &refusing));

    EXPECT_EQ (host.saveState(), before);
    EXPECT_NEAR (host.value ("threshold"), -3.0, 1e-4);

    // Root names differ in case between writers; they are still ours.
    auto xml = juce::AudioProcessor::getXmlFromBinary (before.getData(), (int) before.getSize());
    ASSERT_NE (xml, nullptr);
    xml->setTagName ("tarvo");
    juce::MemoryBlock lowerCase;
    juce::AudioProcessor::copyXmlToBinary (*xml, lowerCase);
    // A root renamed to lower case must still load.
    EXPECT_TRUE (host.loadState (lowerCase));
}

namespace
{
// Names the environment variable through which the parent passes the result file's path to the
// child.
constexpr const char* childResultVariable = "TARVO_CLAP_STATE_CHILD_RESULT";
}

// Skipped unless started as the child. It writes "refused" to the result file only if the load was
// refused, the state stayed the same and no check failed.
TEST (ClapStateChild, RefusesAnUnfinishedEntityOfBytesThatAreNotUtf8)
{
    const juce::File result (juce::SystemStats::getEnvironmentVariable (childResultVariable, {}));
    if (result == juce::File())
        GTEST_SKIP() << "runs only as the child of ClapState.AnUnfinishedEntityOfBytesThatAreNotUtf8IsRefused";
    ChildTestRun::endWithParent();

    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    const auto before = host.saveState();
    ASSERT_FALSE (before.isEmpty());
    EXPECT_FALSE (host.loadState (HostileStates::unfinishedEntity()));
    EXPECT_EQ (host.saveState(), before);

    if (! ::testing::Test::HasFailure())
        result.replaceWithText ("refused");
}

// The variable is set only while the child starts, so the child test stays skipped in this
// process. The parent then waits for a zero exit code and reads "refused" from the file.
TEST (ClapState, AnUnfinishedEntityOfBytesThatAreNotUtf8IsRefused)
{
    // The framework's XML reader loops for ever on these bytes. The load runs in a child process,
    // so that a reader that loops again fails this test at the deadline and leaves nothing
    // running.
    const auto result = juce::File::createTempFile ("clap-state-child");
    tarvo::test::setEnvironment (childResultVariable, result.getFullPathName().toRawUTF8());
    ChildTestRun child ("ClapStateChild.*");
    tarvo::test::unsetEnvironment (childResultVariable);

    ASSERT_TRUE (child.hasStarted());
    EXPECT_EQ (child.exitCodeWithin(), 0) << "the load did not end";
    EXPECT_EQ (result.loadFileAsString(), "refused");
    result.deleteFile();
}

// The built VST3 as a host sees it: its program list, a program change, and a saved state that
// brings back the preset identity and the A/B slots in a new instance.

#include "support/HostedVst3.h"
#include "support/PrivateHome.h"

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
// Fixture for tests that drive the built VST3 as a host would; the home member is constructed
// before each test body and destroyed after it.
class VstMemoryTest : public ::testing::Test
{
protected:
    tarvo::test::PrivateHome home;

    // EXPECT records a failure but still returns the null pointer, so each caller must ASSERT on
    // it before using it.
    static std::unique_ptr<juce::AudioPluginInstance> load()
    {
        auto instance = tarvo::test::loadBuiltVst3();
        EXPECT_NE (instance, nullptr);
        return instance;
    }

    // Runs the message loop for 200 ms so that work the wrapper or plug-in posted to the message
    // thread has been done before the next check.
    static void settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil (200); }

    /** The plug-in's own state blob inside the host's VST3 state, as XML. */
    static std::unique_ptr<juce::XmlElement> pluginState (const juce::MemoryBlock& hostState)
    {
        const auto head = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize());
        if (head == nullptr || head->getChildByName ("IComponent") == nullptr)
            return {};

        juce::MemoryBlock component;
        component.fromBase64Encoding (head->getChildByName ("IComponent")->getAllSubText());
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) component.getSize());
    }

    // Inverse of pluginState: builds a host state whose VST3PluginState root holds only the
    // IComponent child, the least that pluginState reads back.
    static juce::MemoryBlock hostStateFor (const juce::XmlElement& plugin)
    {
        juce::MemoryBlock component;
        juce::AudioProcessor::copyXmlToBinary (plugin, component);

        juce::XmlElement head ("VST3PluginState");
        head.createNewChildElement ("IComponent")->addTextElement (component.toBase64Encoding());

        juce::MemoryBlock hostState;
        juce::AudioProcessor::copyXmlToBinary (head, hostState);
        return hostState;
    }

    // The whole state the host would store in a project, wrapper header included.
    static juce::MemoryBlock save (juce::AudioPluginInstance& instance)
    {
        juce::MemoryBlock block;
        instance.getStateInformation (block);
        return block;
    }
};
} // namespace

TEST_F (VstMemoryTest, ProgramsAndStateThroughTheHost)
{
    ASSERT_TRUE (juce::File (TARVO_VST3_PATH).isDirectory()) << TARVO_VST3_PATH;
    auto first = load();
    ASSERT_NE (first, nullptr);

    // 38 programs, so the valid indices run from 0 to 37, as the three names below check.
    ASSERT_EQ (first->getNumPrograms(), 38);
    EXPECT_EQ (first->getProgramName (0), "Gentle Quelm 2:1");
    EXPECT_EQ (first->getProgramName (12), "Iron Drums");
    EXPECT_EQ (first->getProgramName (37), "Heat Lead");
    EXPECT_EQ (first->getCurrentProgram(), 0);

    first->setCurrentProgram (12);
    // The program change may be completed on the message thread, so the loop runs before the
    // program index is read back.
    settle();
    EXPECT_EQ (first->getCurrentProgram(), 12);

    auto state = pluginState (save (*first));
    ASSERT_NE (state, nullptr);
    ASSERT_NE (state->getChildByName ("Extra"), nullptr);
    EXPECT_EQ (state->getChildByName ("Extra")->getStringAttribute ("presetKey"), "F:Drum Bus/Iron Drums");
    // These values come from program 12's preset; the test never sets them by hand.
    EXPECT_DOUBLE_EQ (state->getChildByAttribute ("id", "drive")->getDoubleAttribute ("value"), 6.0);
    EXPECT_DOUBLE_EQ (state->getChildByAttribute ("id", "character")->getDoubleAttribute ("value"), 2.0);

    // Put the first instance on slot B with a snapshot in A, as the editor's A/B keys would.
    auto* extra = state->getChildByName ("Extra");
    // abSlot 1 is slot B, and the snapshot child with slotIndex 0 is what slot A holds.
    extra->setAttribute ("abSlot", 1);
    extra->setAttribute ("presetModified", 1);
    auto* slot = extra->createNewChildElement ("Slot");
    for (auto [id, value] : { std::pair { "threshold", -25.0 }, { "ratio", 4.0 }, { "mix", 70.0 } })
        slot->setAttribute (id, value);
    slot->setAttribute ("slotIndex", 0);
    // Each hostStateFor call builds the same bytes from the same XML, so the size from the second
    // call matches the data from the first.
    first->setStateInformation (hostStateFor (*state).getData(), (int) hostStateFor (*state).getSize());
    settle();

    const auto saved = save (*first);
    const auto firstState = pluginState (saved);
    ASSERT_NE (firstState, nullptr);
    // The value is read as a string, so it must have been saved as the integer 1.
    EXPECT_EQ (firstState->getChildByName ("Extra")->getStringAttribute ("abSlot"), "1");

    auto second = load();
    ASSERT_NE (second, nullptr);
    // A new instance restored from the first one's saved bytes, as when a project is reopened.
    second->setStateInformation (saved.getData(), (int) saved.getSize());
    settle();

    const auto secondState = pluginState (save (*second));
    ASSERT_NE (secondState, nullptr);
    auto* restored = secondState->getChildByName ("Extra");
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (restored->getStringAttribute ("presetKey"), "F:Drum Bus/Iron Drums");
    EXPECT_EQ (restored->getStringAttribute ("presetName"), "Iron Drums");
    EXPECT_EQ (restored->getStringAttribute ("presetCategory"), "Drum Bus");
    EXPECT_EQ (restored->getStringAttribute ("presetModified"), "1");
    EXPECT_EQ (restored->getStringAttribute ("abSlot"), "1");
    ASSERT_NE (restored->getChildByName ("Slot"), nullptr);
    EXPECT_EQ (restored->getChildByName ("Slot")->getIntAttribute ("slotIndex"), 0);
    EXPECT_DOUBLE_EQ (restored->getChildByName ("Slot")->getDoubleAttribute ("threshold"), -25.0);
    // With false, attribute order counts too, so the second instance must save the same XML as the
    // first in every detail.
    EXPECT_TRUE (secondState->isEquivalentTo (firstState.get(), false));
    // The program index is brought back from the saved state alone, because this instance never
    // had setCurrentProgram called on it.
    EXPECT_EQ (second->getCurrentProgram(), 12);
}

// A host that picks a program and then opens a project, from a thread that is not the plug-in's
// message thread (any host thread with JUCE's Linux VST3 wrapper until a window opens): the
// restore wins over the program change before it, at once and after the message loop has run,
// and a program change after the restore still applies.
TEST_F (VstMemoryTest, ARestoreWinsOverTheProgramChangeBeforeIt)
{
    auto plugin = load();
    ASSERT_NE (plugin, nullptr);

    // Reads the normalised value of every parameter in parameterIds order, as the host sees it, to
    // compare host-side values along with the saved XML.
    const auto hostValues = [&plugin]
    {
        std::vector<float> values;
        for (const auto& id : tarvo::parameterIds())
            values.push_back (tarvo::test::hostedParameter (*plugin, id)->getValue());
        return values;
    };

    // Each state comes from a program with the mix and threshold moved off the program's values.
    struct Saved { juce::MemoryBlock blob; std::unique_ptr<juce::XmlElement> state; std::vector<float> hostValues; int program; };
    std::vector<Saved> states;
    // A fixed seed gives the same edited values on every run.
    juce::Random random (7);
    for (const auto program : { 12, 20, 0, 30, 5 })
    {
        plugin->setCurrentProgram (program);
        auto state = pluginState (save (*plugin));
        ASSERT_NE (state, nullptr);
        // mix gets 0 to 99.9 and threshold 0 to -39.9, both in steps of 0.1, so neither value
        // matches the program's own.
        state->getChildByAttribute ("id", "mix")->setAttribute ("value", random.nextInt (1000) / 10.0);
        state->getChildByAttribute ("id", "threshold")->setAttribute ("value", -random.nextInt (400) / 10.0);
        state->getChildByName ("Extra")->setAttribute ("presetModified", 1);

        // The edited state is restored and then saved again, so the expected state is what the
        // plug-in itself writes after the restore, not the hand-edited XML.
        Saved saved { hostStateFor (*state), {}, {}, program };
        plugin->setStateInformation (saved.blob.getData(), (int) saved.blob.getSize());
        saved.state = pluginState (save (*plugin));
        saved.hostValues = hostValues();
        states.push_back (std::move (saved));
    }

    const auto expectState = [&] (const Saved& saved, const char* when)
    {
        EXPECT_EQ (plugin->getCurrentProgram(), saved.program) << when;
        const auto state = pluginState (save (*plugin));
        ASSERT_NE (state, nullptr);
        EXPECT_TRUE (state->isEquivalentTo (saved.state.get(), false)) << when << "\n" << state->toString();
        EXPECT_EQ (hostValues(), saved.hostValues) << when;
    };

    for (const auto& saved : states)
    {
        SCOPED_TRACE ("state from program " + std::to_string (saved.program));
        // Picks a program other than the saved one (3, or 4 when the saved one is 3) just before
        // the restore, so a late program change would show.
        plugin->setCurrentProgram (saved.program == 3 ? 4 : 3);
        plugin->setStateInformation (saved.blob.getData(), (int) saved.blob.getSize());
        // Checking both before and after the message loop catches a program change posted to the
        // message thread that would override the restore later.
        expectState (saved, "when the restore returns");
        settle();
        expectState (saved, "after the message loop");
    }

    plugin->setCurrentProgram (37);
    const auto programState = pluginState (save (*plugin));
    ASSERT_NE (programState, nullptr);
    // Restores the state from program 12 with its edits, then picks 37 again.
    plugin->setStateInformation (states[0].blob.getData(), (int) states[0].blob.getSize());
    plugin->setCurrentProgram (37);
    settle();
    EXPECT_EQ (plugin->getCurrentProgram(), 37);
    const auto state = pluginState (save (*plugin));
    ASSERT_NE (state, nullptr);
    // After the restore, a program change must give the same state as picking program 37 directly.
    EXPECT_TRUE (state->isEquivalentTo (programState.get(), false)) << state->toString();
}

#include "ClapTestHost.h"

#include "clap/ClapPlugin.h"

#include <gtest/gtest.h>

#include "HostWindow.h"

using namespace tarvo::test;

namespace
{
/** The editor is offered in an X11 window embedded in the host's, and only so. */
void expectEmbeddedX11Offered (const ClapTestHost& host)
{
    auto* gui = host.gui();
    EXPECT_TRUE (gui->is_api_supported (host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->is_api_supported (host.plugin, CLAP_WINDOW_API_X11, true));
    EXPECT_FALSE (gui->is_api_supported (host.plugin, CLAP_WINDOW_API_WAYLAND, false));
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (host.plugin, &api, &floating));
    EXPECT_STREQ (api, CLAP_WINDOW_API_X11);
    EXPECT_FALSE (floating);
}
} // namespace

TEST (ClapEditor, EmbedsIntoTheHostWindowShowsHidesAndGoes)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* gui = host.gui();
    ASSERT_NE (gui, nullptr);
    expectEmbeddedX11Offered (host);

    uint32_t width = 0, height = 0;
    EXPECT_FALSE (gui->get_size (host.plugin, &width, &height)) << "no editor yet";
    const auto fdsBefore = host.fds.size();
    ASSERT_TRUE (gui->create (host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (gui->create (host.plugin, CLAP_WINDOW_API_X11, false)) << "one editor at a time";
    EXPECT_FALSE (gui->set_scale (host.plugin, 2.0)) << "the editor keeps its own scale";
    EXPECT_FALSE (gui->can_resize (host.plugin));
    ASSERT_TRUE (gui->get_size (host.plugin, &width, &height));
    EXPECT_GT (width, 100u);
    EXPECT_GT (height, 100u);
    EXPECT_TRUE (gui->set_size (host.plugin, width, height));
    EXPECT_FALSE (gui->set_size (host.plugin, width + 10, height));

    HostWindow parent (width, height);
    ASSERT_TRUE (embedClapEditor (host, parent));

    auto shownAtSize = [&]
    {
        const auto children = parent.children();
        return children.size() == 1 && children[0].viewable && children[0].width == (int) width
               && children[0].height == (int) height;
    };
    EXPECT_TRUE (host.runLoopUntil (shownAtSize)) << "the editor window is inside the host's, at its size";
    EXPECT_GT (host.fds.size(), fdsBefore) << "JUCE's X connection is watched by the host";

    ASSERT_TRUE (gui->hide (host.plugin));
    EXPECT_TRUE (host.runLoopUntil ([&] { auto c = parent.children(); return c.size() == 1 && ! c[0].viewable; }));
    ASSERT_TRUE (gui->show (host.plugin));
    EXPECT_TRUE (host.runLoopUntil (shownAtSize));

    gui->destroy (host.plugin);
    EXPECT_TRUE (host.runLoopUntil ([&] { return parent.children().empty(); }));
    EXPECT_FALSE (gui->get_size (host.plugin, &width, &height));
    gui->destroy (host.plugin);

    // A second editor can be made after the first has gone.
    ASSERT_TRUE (gui->create (host.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_TRUE (embedClapEditor (host, parent));
    EXPECT_TRUE (host.runLoopUntil (shownAtSize));

    // Destroying the plug-in with its editor open closes the window and gives back every timer
    // and descriptor.
    host.destroyPlugin();
    EXPECT_TRUE (parent.children().empty());
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());
}

TEST (ClapEditor, AHostWithoutALoopToServeItSeesTheWindowApiButGetsNoEditor)
{
    // As a scanning host probes: an instance whose host offers neither timers nor descriptors.
    ClapTestHost host;
    host.offerTimersAndFds = false;
    ASSERT_TRUE (host.createPlugin());
    auto* gui = host.gui();
    ASSERT_NE (gui, nullptr);
    expectEmbeddedX11Offered (host);

    EXPECT_FALSE (gui->create (host.plugin, CLAP_WINDOW_API_X11, false));
    ASSERT_EQ (host.logLines.size(), 1u);
    EXPECT_NE (host.logLines[0].find ("no editor"), std::string::npos) << host.logLines[0];
    uint32_t width = 0, height = 0;
    EXPECT_FALSE (gui->get_size (host.plugin, &width, &height));
    gui->destroy (host.plugin);
}

//==============================================================================
namespace
{
// The wrapper's own classes, run in-process, so that the test can act as the editor does on
// the processor: begin a gesture, set values, end it.
const clap_plugin_descriptor_t inProcessDescriptor { CLAP_VERSION_INIT, "test", "test", "", "", "", "", "", "", nullptr };

juce::RangedAudioParameter& parameterOf (juce::AudioProcessor& processor, const juce::String& id)
{
    for (auto* p : processor.getParameters())
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p); ranged != nullptr && ranged->getParameterID() == id)
            return *ranged;
    throw std::runtime_error ("no parameter");
}

/** A host with the wrapper in-process, so that a test can reach its processor and editor. */
struct ClapInProcessEditor : public ::testing::Test
{
    void SetUp() override
    {
        wrapper = new tarvo::clap::ClapPlugin (host.host(), &inProcessDescriptor);
        ASSERT_TRUE (host.adoptPlugin (wrapper->object()));
    }

    /** Creates the editor and shows it in a host window of its size, as a host does. */
    ::testing::AssertionResult openInHostWindow()
    {
        if (! host.gui()->create (host.plugin, CLAP_WINDOW_API_X11, false))
            return ::testing::AssertionFailure() << "create refused";
        if (! host.gui()->get_size (host.plugin, &width, &height))
            return ::testing::AssertionFailure() << "no size";
        parent = std::make_unique<HostWindow> (width, height);
        return embedClapEditor (host, *parent);
    }

    ClapTestHost host;
    tarvo::clap::ClapPlugin* wrapper = nullptr; // the host owns it
    uint32_t width = 0, height = 0;
    std::unique_ptr<HostWindow> parent;
};

/** Counts the paints of the window area it covers. */
struct PaintProbe : public juce::Component
{
    PaintProbe() { setInterceptsMouseClicks (false, false); }
    void paint (juce::Graphics&) override { ++paints; }
    int paints = 0;
};
} // namespace

TEST (ClapEditor, EditorChangesReachTheHostAsGestureAndValueEvents)
{
    ClapTestHost host;
    auto* wrapper = new tarvo::clap::ClapPlugin (host.host(), &inProcessDescriptor);
    ASSERT_TRUE (host.adoptPlugin (wrapper->object()));
    auto& processor = *wrapper->audioProcessor();
    EXPECT_EQ (processor.wrapperType, juce::AudioProcessor::wrapperType_Undefined) << "CLAP has no JUCE wrapper type";
    auto& ratio = parameterOf (processor, "ratio");
    auto& threshold = parameterOf (processor, "threshold");

    // Not processing: each change asks the host for a flush, which delivers the events in order.
    ratio.beginChangeGesture();
    ratio.setValueNotifyingHost (ratio.convertTo0to1 (4.0f));
    ratio.endChangeGesture();
    EXPECT_EQ (host.flushRequests, 3);

    auto sent = host.flush();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (sent[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (sent[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& e : sent)
        EXPECT_EQ (e.id, clapIdOf ("ratio"));
    EXPECT_EQ (sent[1].value, 4.0) << "values reach the host as plain values";
    EXPECT_TRUE (host.flush().empty()) << "each event is sent once";

    // Processing: the next process call carries them, without a flush request.
    ASSERT_TRUE (host.activate (48000.0, 128));
    const int requestsBefore = host.flushRequests;
    threshold.beginChangeGesture();
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (-25.0f));
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (-26.0f));
    threshold.endChangeGesture();
    EXPECT_EQ (host.flushRequests, requestsBefore);

    std::vector<SentEvent> fromProcess;
    host.run (noise (2, 128, 0.1f, 1), 128, {}, false, &fromProcess);
    ASSERT_EQ (fromProcess.size(), 4u);
    EXPECT_EQ (fromProcess[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (fromProcess[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_NEAR (fromProcess[1].value, -25.0, 1e-4);
    EXPECT_NEAR (fromProcess[2].value, -26.0, 1e-4);
    EXPECT_EQ (fromProcess[3].type, CLAP_EVENT_PARAM_GESTURE_END);

    // Host automation is not echoed back.
    fromProcess.clear();
    host.run (noise (2, 128, 0.1f, 2), 128, { { 5, "threshold", -10.0 } }, false, &fromProcess);
    EXPECT_TRUE (fromProcess.empty());
}

TEST_F (ClapInProcessEditor, AnEditorThatChangesItsSizeAsksTheHostToFollow)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    auto* gui = host.gui();
    ASSERT_TRUE (openInHostWindow());
    EXPECT_TRUE (host.resizeRequests.empty());

    // The editor scales itself (its own scale setting): the host is asked for the scaled size.
    auto* editor = wrapper->audioProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    editor->setScaleFactor (1.5f);
    ASSERT_EQ (host.resizeRequests.size(), 1u);
    EXPECT_NEAR (host.resizeRequests[0].first, width * 1.5, 1.0);
    EXPECT_NEAR (host.resizeRequests[0].second, height * 1.5, 1.0);

    uint32_t scaledWidth = 0, scaledHeight = 0;
    ASSERT_TRUE (gui->get_size (host.plugin, &scaledWidth, &scaledHeight));
    EXPECT_EQ (scaledWidth, host.resizeRequests[0].first);
    EXPECT_EQ (scaledHeight, host.resizeRequests[0].second);
    EXPECT_TRUE (host.runLoopUntil ([&]
    {
        auto c = parent->children();
        return c.size() == 1 && c[0].width == (int) scaledWidth && c[0].height == (int) scaledHeight;
    }));

    gui->destroy (host.plugin);
}

TEST (ClapEditor, ACreateTheHostCannotServeLeavesNothingBehind)
{
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    ClapTestHost host;
    host.offerTimersAndFds = false;
    auto* wrapper = new tarvo::clap::ClapPlugin (host.host(), &inProcessDescriptor);
    ASSERT_TRUE (host.adoptPlugin (wrapper->object()));
    ASSERT_TRUE (host.gui()->is_api_supported (host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_FALSE (host.gui()->create (host.plugin, CLAP_WINDOW_API_X11, false));
    EXPECT_EQ (wrapper->audioProcessor()->getActiveEditor(), nullptr);
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());
}

TEST_F (ClapInProcessEditor, ADrivenHostsEditorOpensPaintsAndCloses)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    ASSERT_TRUE (openInHostWindow());
    auto* editor = wrapper->audioProcessor()->getActiveEditor();
    ASSERT_NE (editor, nullptr);
    PaintProbe probe;
    editor->addAndMakeVisible (probe);
    probe.setBounds (editor->getLocalBounds());
    EXPECT_TRUE (host.runLoopUntil ([&] { return probe.paints > 0; })) << "the host's loop brings the window its paints";

    host.gui()->destroy (host.plugin);
    EXPECT_EQ (wrapper->audioProcessor()->getActiveEditor(), nullptr);
    EXPECT_TRUE (host.runLoopUntil ([&] { return parent->children().empty(); }));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

/*
 * Drives the plug-in's CLAP GUI extension from a test host. It covers the window APIs offered, and
 * the editor's creation, sizing, embedding, hiding, showing and destruction. It covers refusing an
 * editor to a host with no timers or descriptors, passing editor gestures to the host as events,
 * and asking the host to resize when a scale changes. Some tests load the plug-in through
 * ClapTestHost::createPlugin. Others build ClapPlugin in-process and give its object to
 * adoptPlugin, so that they can reach the JUCE processor and editor. Tests that need a real window
 * skip when hasDisplay is false.
 */
#include "ClapTestHost.h"

#include "clap/ClapPlugin.h"
#include "editor/Editor.h"

#include <gtest/gtest.h>


#include "HostWindow.h"

using namespace tarvo::test;

namespace
{
/** The editor is offered in a window of the platform's API (X11, Win32) embedded in the
    host's, and only so. */
void expectEmbeddedWindowOffered (const ClapTestHost& host)
{
    // Only the host window API, embedded, is accepted. Floating windows, Wayland and
    // otherWindowApi are refused.
    auto* gui = host.gui();
    EXPECT_TRUE (gui->is_api_supported (host.plugin, hostWindowApi, false));
    EXPECT_FALSE (gui->is_api_supported (host.plugin, hostWindowApi, true));
    EXPECT_FALSE (gui->is_api_supported (host.plugin, CLAP_WINDOW_API_WAYLAND, false));
    EXPECT_FALSE (gui->is_api_supported (host.plugin, otherWindowApi, false));
    // Both outputs start at values the call must overwrite, so the checks show that it wrote each
    // of them.
    const char* api = nullptr;
    bool floating = true;
    ASSERT_TRUE (gui->get_preferred_api (host.plugin, &api, &floating));
    EXPECT_STREQ (api, hostWindowApi);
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
    expectEmbeddedWindowOffered (host);

    uint32_t width = 0, height = 0;
    // Before create there is no editor to measure, so get_size fails.
    EXPECT_FALSE (gui->get_size (host.plugin, &width, &height)) << "no editor yet";
    const auto fdsBefore = host.fds.size();
    ASSERT_TRUE (gui->create (host.plugin, hostWindowApi, false));
    EXPECT_FALSE (gui->create (host.plugin, hostWindowApi, false)) << "one editor at a time";
   #if ! JUCE_WINDOWS
    EXPECT_FALSE (gui->set_scale (host.plugin, 2.0)) << "on X11 the editor keeps the display's scale";
   #endif
    EXPECT_FALSE (gui->can_resize (host.plugin));
    clap_gui_resize_hints_t hints;
    // All hints start true, so the call must clear each one for the check to pass.
    hints.can_resize_horizontally = hints.can_resize_vertically = hints.preserve_aspect_ratio = true;
    ASSERT_TRUE (gui->get_resize_hints (host.plugin, &hints)) << "hosts ask on every open";
    EXPECT_FALSE (hints.can_resize_horizontally || hints.can_resize_vertically || hints.preserve_aspect_ratio);
    ASSERT_TRUE (gui->get_size (host.plugin, &width, &height));
    EXPECT_GT (width, 100u);
    EXPECT_GT (height, 100u);
    // Since the editor cannot resize, set_size accepts only the size it already has.
    EXPECT_TRUE (gui->set_size (host.plugin, width, height));
    EXPECT_FALSE (gui->set_size (host.plugin, width + 10, height));

    HostWindow parent (width, height);
    ASSERT_TRUE (embedClapEditor (host, parent));

    // Shown means exactly one child window in the parent, mapped, at the editor's size.
    auto shownAtSize = [&]
    {
        const auto children = parent.children();
        return children.size() == 1 && children[0].viewable && children[0].width == (int) width
               && children[0].height == (int) height;
    };
    EXPECT_TRUE (host.runLoopUntil (shownAtSize)) << "the editor window is inside the host's, at its size";
   #if JUCE_WINDOWS
    EXPECT_TRUE (host.fds.empty() && host.timers.empty()) << "the host's message loop serves the editor";
    juce::ignoreUnused (fdsBefore);
   #else
    EXPECT_GT (host.fds.size(), fdsBefore) << "JUCE's X connection is watched by the host";
   #endif

    ASSERT_TRUE (gui->hide (host.plugin));
    // Hiding keeps the child window but unmaps it.
    EXPECT_TRUE (host.runLoopUntil ([&] { auto c = parent.children(); return c.size() == 1 && ! c[0].viewable; }));
    ASSERT_TRUE (gui->show (host.plugin));
    EXPECT_TRUE (host.runLoopUntil (shownAtSize));

    gui->destroy (host.plugin);
    EXPECT_TRUE (host.runLoopUntil ([&] { return parent.children().empty(); }));
    EXPECT_FALSE (gui->get_size (host.plugin, &width, &height));
    // A second destroy, with no editor left, is also called.
    gui->destroy (host.plugin);

    // A second editor can be made after the first has gone.
    ASSERT_TRUE (gui->create (host.plugin, hostWindowApi, false));
    ASSERT_TRUE (embedClapEditor (host, parent));
    EXPECT_TRUE (host.runLoopUntil (shownAtSize));

    // Destroying the plug-in with its editor open closes the window and gives back every timer
    // and descriptor.
    host.destroyPlugin();
    // Checked at once, without running the loop: destroying the plug-in must remove the window and
    // return its timers and descriptors before it returns.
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
    expectEmbeddedWindowOffered (host);

   #if JUCE_WINDOWS
    // Every Windows host runs a message loop on its main thread, which serves the editor's windows.
    EXPECT_TRUE (gui->create (host.plugin, hostWindowApi, false));
    EXPECT_TRUE (host.logLines.empty());
    gui->destroy (host.plugin);
   #else
    // Without a loop to serve it, create fails, and the host receives exactly one log line that
    // mentions "no editor".
    EXPECT_FALSE (gui->create (host.plugin, hostWindowApi, false));
    ASSERT_EQ (host.logLines.size(), 1u);
    EXPECT_NE (host.logLines[0].find ("no editor"), std::string::npos) << host.logLines[0];
    uint32_t width = 0, height = 0;
    EXPECT_FALSE (gui->get_size (host.plugin, &width, &height));
    gui->destroy (host.plugin);
   #endif
}

//==============================================================================
namespace
{
// The wrapper's own classes, run in-process, so that the test can act as the editor does on
// the processor: begin a gesture, set values, end it.
const clap_plugin_descriptor_t inProcessDescriptor { CLAP_VERSION_INIT, "test", "test", "", "", "", "", "", "", nullptr };

// Finds a ranged parameter by id among getParameters and throws when none matches, so a wrong id
// fails the test.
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
        // Built with the test host's clap_host and handed to adoptPlugin as its CLAP object.
        wrapper = new tarvo::clap::ClapPlugin (host.host(), &inProcessDescriptor);
        ASSERT_TRUE (host.adoptPlugin (wrapper->object()));
    }

    /** Creates the editor and shows it in a host window of its size, as a host does. */
    ::testing::AssertionResult openInHostWindow()
    {
        // Follows a host's order: create, then get_size, then a parent window of that size, then
        // embedding. width and height stay in the fixture for later comparisons.
        if (! host.gui()->create (host.plugin, hostWindowApi, false))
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
    // Lets mouse clicks pass through, so covering the whole editor does not block it.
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
    // Begin, value and end each asked for one flush.
    EXPECT_EQ (host.flushRequests, 3);

    auto sent = host.flush();
    ASSERT_EQ (sent.size(), 3u);
    EXPECT_EQ (sent[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (sent[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_EQ (sent[2].type, CLAP_EVENT_PARAM_GESTURE_END);
    for (const auto& e : sent)
        EXPECT_EQ (e.id, clapIdOf ("ratio"));
    EXPECT_EQ (sent[1].value, 4.0) << "values reach the host as plain values";
    // A second flush returns nothing.
    EXPECT_TRUE (host.flush().empty()) << "each event is sent once";

    // Processing: the next process call carries them, without a flush request.
    ASSERT_TRUE (host.activate (48000.0, 128));
    const int requestsBefore = host.flushRequests;
    threshold.beginChangeGesture();
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (-25.0f));
    threshold.setValueNotifyingHost (threshold.convertTo0to1 (-26.0f));
    threshold.endChangeGesture();
    // While processing, no flush is asked for; the events wait for the next process call.
    EXPECT_EQ (host.flushRequests, requestsBefore);

    std::vector<SentEvent> fromProcess;
    host.run (noise (2, 128, 0.1f, 1), 128, {}, false, &fromProcess);
    // Four events in order: begin, -25, -26, end. Both values inside one gesture are sent, not
    // merged.
    ASSERT_EQ (fromProcess.size(), 4u);
    EXPECT_EQ (fromProcess[0].type, CLAP_EVENT_PARAM_GESTURE_BEGIN);
    EXPECT_EQ (fromProcess[1].type, CLAP_EVENT_PARAM_VALUE);
    EXPECT_NEAR (fromProcess[1].value, -25.0, 1e-4);
    EXPECT_NEAR (fromProcess[2].value, -26.0, 1e-4);
    EXPECT_EQ (fromProcess[3].type, CLAP_EVENT_PARAM_GESTURE_END);

    // Host automation is not echoed back.
    fromProcess.clear();
    // A host event setting threshold to -10. An empty fromProcess shows that it is not sent back.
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
    // A scale of 1.5 makes exactly one resize request, at width and height times 1.5 to within a
    // pixel. get_size then reports that same size.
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
   #if JUCE_WINDOWS
    GTEST_SKIP() << "on Windows the host's message loop serves the editor: no host is unable to";
   #endif
    // Desktop components are counted first, so a failed create that left a window behind would
    // show.
    const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
    ClapTestHost host;
    host.offerTimersAndFds = false;
    auto* wrapper = new tarvo::clap::ClapPlugin (host.host(), &inProcessDescriptor);
    ASSERT_TRUE (host.adoptPlugin (wrapper->object()));
    ASSERT_TRUE (host.gui()->is_api_supported (host.plugin, hostWindowApi, false));
    EXPECT_FALSE (host.gui()->create (host.plugin, hostWindowApi, false));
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
    // A probe over the whole editor counts paints. A paint arriving during runLoopUntil shows that
    // the host's loop brings repaints.
    PaintProbe probe;
    editor->addAndMakeVisible (probe);
    probe.setBounds (editor->getLocalBounds());
    EXPECT_TRUE (host.runLoopUntil ([&] { return probe.paints > 0; })) << "the host's loop brings the window its paints";

    host.gui()->destroy (host.plugin);
    // destroy clears the active editor at once. The child window goes only after the loop has run.
    EXPECT_EQ (wrapper->audioProcessor()->getActiveEditor(), nullptr);
    EXPECT_TRUE (host.runLoopUntil ([&] { return parent->children().empty(); }));
    EXPECT_EQ (juce::Desktop::getInstance().getNumComponents(), windowsBefore);
}

#if JUCE_WINDOWS
// Windows hosts set the GUI scale of the monitor they show the editor on; X11 editors keep the
// display's (set_scale is refused, above).
TEST_F (ClapInProcessEditor, TheEditorFollowsTheHostsScaleAndItsOwnWindowSize)
{
    auto* gui = host.gui();
    // A zero or negative scale is refused.
    EXPECT_FALSE (gui->set_scale (host.plugin, 0.0));
    EXPECT_FALSE (gui->set_scale (host.plugin, -1.0));

    // A scale given before the editor exists applies to the editor when it is made.
    ASSERT_TRUE (gui->create (host.plugin, hostWindowApi, false));
    uint32_t unscaledWidth = 0, unscaledHeight = 0;
    ASSERT_TRUE (gui->get_size (host.plugin, &unscaledWidth, &unscaledHeight));
    gui->destroy (host.plugin);
    // A scale set while no editor exists applies when the next one is made, so width and height
    // double.
    ASSERT_TRUE (gui->set_scale (host.plugin, 2.0));
    ASSERT_TRUE (openInHostWindow());
    EXPECT_EQ (width, 2 * unscaledWidth);
    EXPECT_EQ (height, 2 * unscaledHeight);
    EXPECT_TRUE (host.runLoopUntil ([&]
    {
        auto c = parent->children();
        return c.size() == 1 && c[0].viewable && c[0].width == (int) width && c[0].height == (int) height;
    })) << "the editor's window has the scaled size inside the host's";

    // A new scale while it shows: the host is asked to follow.
    ASSERT_TRUE (gui->set_scale (host.plugin, 1.0));
    ASSERT_EQ (host.resizeRequests.size(), 1u);
    EXPECT_EQ (host.resizeRequests.back(), std::make_pair (unscaledWidth, unscaledHeight));

    // The editor's window-size menu, on top of the host's scale.
    ASSERT_TRUE (gui->set_scale (host.plugin, 2.0));
    auto* editor = dynamic_cast<TarvoEditor*> (wrapper->audioProcessor()->getActiveEditor());
    ASSERT_NE (editor, nullptr);
    const auto ownScale = editor->getScale();
    // Picks an own scale different from the current one: 1.0 if it is 1.5, otherwise 1.5.
    const auto newOwnScale = ownScale == 1.5f ? 1.0f : 1.5f;
    ASSERT_NE (editor->getOverlay().onScale, nullptr);
    editor->getOverlay().onScale (newOwnScale);
    ASSERT_EQ (host.resizeRequests.size(), 3u);
    // Expected width is the unscaled width, times the host scale 2, times new over old own scale.
    // For example, a 1000-pixel width going from own 1.0 to 1.5 gives 3000, within 2 pixels.
    EXPECT_NEAR (host.resizeRequests.back().first, unscaledWidth * 2.0 * newOwnScale / ownScale, 2.0);
    EXPECT_NEAR (host.resizeRequests.back().second, unscaledHeight * 2.0 * newOwnScale / ownScale, 2.0);
    uint32_t nowWidth = 0, nowHeight = 0;
    ASSERT_TRUE (gui->get_size (host.plugin, &nowWidth, &nowHeight));
    EXPECT_EQ (std::make_pair (nowWidth, nowHeight), host.resizeRequests.back());
    EXPECT_TRUE (host.runLoopUntil ([&]
    {
        auto c = parent->children();
        return c.size() == 1 && c[0].width == (int) nowWidth && c[0].height == (int) nowHeight;
    }));

    // Puts the editor's own scale back before destroying it.
    editor->getOverlay().onScale (ownScale);
    gui->destroy (host.plugin);
}
#endif

// Hosts that handle the editor's window roughly: one destroys the window it gave the plug-in
// before asking the plug-in to close its editor, others close the editor from inside the call
// that tells them of a change the editor made (a parameter gesture, a value, a resize). Nothing
// may crash or touch freed memory (the sanitizers watch), the host's gestures stay paired, and
// the plug-in opens a new window afterwards as before.

#include "ClapTestHost.h"

#include "clap/ClapPlugin.h"
#include "core/SettingsStore.h"
#include "editor/Editor.h"
#include "editor/SharedAssets.h"
#include "support/HostedVst3.h"
#include "support/PrivateHome.h"
#include "support/QuietHome.h"

#include <juce_audio_processors/juce_audio_processors.h>
#include <gtest/gtest.h>

#if JUCE_LINUX || JUCE_BSD
 #include <juce_events/native/juce_linux_EventLoopInternal.h>
#endif

#include <map>
#include <set>
#include <utility>

#include "HostedEditor.h"
#include "WindowInput.h"

using namespace tarvo::test;

namespace
{
constexpr double rate = 48000.0;
constexpr int blockSize = 256;

/** Gesture starts minus gesture ends the host saw, by parameter; all zero when they pair up. */
std::map<clap_id, int> openGestures (const std::vector<SentEvent>& events)
{
    std::map<clap_id, int> open;
    for (const auto& e : events)
        if (e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN || e.type == CLAP_EVENT_PARAM_GESTURE_END)
            open[e.id] += e.type == CLAP_EVENT_PARAM_GESTURE_BEGIN ? 1 : -1;
    for (auto it = open.begin(); it != open.end();)
        it = it->second == 0 ? open.erase (it) : std::next (it);
    return open;
}

juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position, juce::ModifierKeys mods,
                          juce::Point<float> downAt)
{
    const auto time = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                             0.0f, 0.0f, &c, &c, time, downAt, time, 1, false);
}

const clap_plugin_descriptor_t inProcessDescriptor { CLAP_VERSION_INIT, "test", "test", "", "", "", "", "", "", nullptr };
} // namespace

TEST (HostFault, AClapHostDestroysTheParentWindowBeforeClosingTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    ClapTestHost host;
    ASSERT_TRUE (host.createPlugin());
    auto* gui = host.gui();

    for (int round = 0; round < 2; ++round)
    {
        auto parent = std::make_unique<HostWindow> (tarvo::test::editorWidth, tarvo::test::editorHeight);
        ASSERT_TRUE (gui->create (host.plugin, hostWindowApi, false)) << round;
        ASSERT_TRUE (embedClapEditor (host, *parent));
        EXPECT_TRUE (host.runLoopUntil ([&] { return parent->children().size() == 1 && parent->children()[0].viewable; }));

        parent.reset(); // the window and the editor's window inside it are gone
        for (int turn = 0; turn < 20; ++turn)
            host.runLoopOnce();

        gui->destroy (host.plugin);
        for (int turn = 0; turn < 20; ++turn)
            host.runLoopOnce();
    }

    host.destroyPlugin();
    EXPECT_TRUE (host.timers.empty());
    EXPECT_TRUE (host.fds.empty());
}

#if JUCE_LINUX || JUCE_BSD
namespace
{
/** What a JUCE host application does for itself: it drops the X errors of its own
    connection, as the frame's window goes behind its back too. The test process is no JUCE
    application, so the test does it here. Errors of every other connection, the plug-in's
    among them, still go to Xlib's default handler, which ends the process. Make it before the
    plug-in is loaded: the host's loop watches the plug-in's descriptors too. */
class HostConnectionErrors
{
public:
    HostConnectionErrors()
    {
        juce::Desktop::getInstance().getDisplays(); // opens the host's connection
        const auto fds = juce::LinuxEventLoopInternal::getRegisteredFds();
        hostConnections() = std::set<int> (fds.begin(), fds.end());
        previous() = XSetErrorHandler (handle);
    }

    ~HostConnectionErrors() { XSetErrorHandler (previous()); }

private:
    using Handler = int (*) (Display*, XErrorEvent*);

    static Handler& previous()
    {
        static Handler handler = nullptr;
        return handler;
    }

    static std::set<int>& hostConnections()
    {
        static std::set<int> fds;
        return fds;
    }

    static int handle (Display* display, XErrorEvent* error)
    {
        if (hostConnections().count (ConnectionNumber (display)) != 0)
            return 0;
        return previous() (display, error);
    }
};
} // namespace
#else
struct HostConnectionErrors {};
#endif

TEST (HostFault, AVst3HostDestroysTheParentWindowBeforeClosingTheEditor)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    [[maybe_unused]] const HostConnectionErrors hostErrors;
    auto plugin = loadBuiltVst3 (rate, blockSize);
    ASSERT_NE (plugin, nullptr);

    for (int round = 0; round < 2; ++round)
    {
        auto frame = std::make_unique<Vst3Frame>();
        std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
        ASSERT_NE (editor, nullptr) << round;
        ASSERT_TRUE (frame->embed (*editor)) << round;

        frame->destroyNativeWindow(); // the editor's window inside it goes too
        pumpUntil ([] { return false; }, 200);

        editor.reset(); // only now is the plug-in asked to close its editor
        frame.reset();
        pumpUntil ([] { return false; }, 200);
    }

    // The plug-in still opens its window.
    Vst3Frame frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_TRUE (frame.embed (*editor));
}

//==============================================================================
namespace
{
/** The CLAP wrapper in-process, so that the test can act on the editor as a user does, with a
    host that closes the editor inside the next flush or resize request. */
struct ClapClosingHost : public ::testing::Test
{
    void SetUp() override
    {
        if (! hasDisplay())
            GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

        wrapper = new tarvo::clap::ClapPlugin (host.host(), &inProcessDescriptor);
        ASSERT_TRUE (host.adoptPlugin (wrapper->object()));
        host.duringRequest = [this]
        {
            if (std::exchange (closeAtNextRequest, false))
                host.gui()->destroy (host.plugin);
        };
    }

    TarvoEditor* open()
    {
        uint32_t width = 0, height = 0;
        if (! host.gui()->create (host.plugin, hostWindowApi, false) || ! host.gui()->get_size (host.plugin, &width, &height))
            return nullptr;
        parent = std::make_unique<HostWindow> (width, height);
        if (! embedClapEditor (host, *parent))
            return nullptr;
        host.runLoopUntil ([this] { return parent->children().size() == 1 && parent->children()[0].viewable; });
        host.flush(); // what opening sent
        return dynamic_cast<TarvoEditor*> (wrapper->audioProcessor()->getActiveEditor());
    }

    QuietHome home;
    ClapTestHost host;
    tarvo::clap::ClapPlugin* wrapper = nullptr; // the host owns it
    std::unique_ptr<HostWindow> parent;
    bool closeAtNextRequest = false;
};
} // namespace

TEST_F (ClapClosingHost, ClosingTheEditorFromInsideItsOwnChangeIsSafe)
{
    struct Action { const char* what; std::function<void (TarvoEditor&)> act; };
    const auto pressOn = [] (const char* controlId)
    {
        return [controlId] (TarvoEditor& e)
        {
            auto& panel = e.getPanel();
            const auto at = panel.controlBounds (controlId).getCentre();
            panel.mouseDown (mouseAt (panel, at, juce::ModifierKeys::leftButtonModifier, at));
        };
    };
    const Action actions[] = {
        { "click on the logo", pressOn ("logo") },
        { "click on a button", pressOn ("schpf") },
        // Only the press happens before the window goes: the drag ends with it.
        { "drag of a knob", pressOn ("threshold") },
        { "wheel on a knob", [] (TarvoEditor& e)
          {
              auto& panel = e.getPanel();
              const auto at = panel.controlBounds ("ratio").getCentre();
              juce::MouseWheelDetails wheel { 0.0f, 1.0f, false, false, false };
              panel.mouseWheelMove (mouseAt (panel, at, {}, at), wheel);
          } },
        { "new window size", [] (TarvoEditor& e) { e.getOverlay().onScale (e.getScale() == 1.0f ? 1.25f : 1.0f); } },
    };

    for (const auto& action : actions)
    {
        SCOPED_TRACE (action.what);
        auto* editor = open();
        ASSERT_NE (editor, nullptr);

        closeAtNextRequest = true;
        action.act (*editor);
        EXPECT_FALSE (closeAtNextRequest) << "the host was not asked";

        EXPECT_TRUE (host.runLoopUntil ([this] { return parent->children().empty(); })) << "the window is still in the host's";
        EXPECT_TRUE (host.runLoopUntil ([this] { return wrapper->audioProcessor()->getActiveEditor() == nullptr; }));
        EXPECT_TRUE (openGestures (host.flush()).empty()) << "a gesture was left open";
    }

    // The plug-in still opens its window.
    ASSERT_NE (open(), nullptr);
    host.gui()->destroy (host.plugin);
}

//==============================================================================
namespace
{
/** A host's side of the hosted VST3's parameters: it closes the editor window as soon as a
    gesture begins. It closes an editor still open, and stops listening, when it goes. */
struct ClosingListener : public juce::AudioProcessorParameter::Listener
{
    explicit ClosingListener (juce::AudioProcessor& pluginToWatch) : plugin (pluginToWatch)
    {
        for (auto* p : plugin.getParameters())
            p->addListener (this);
    }

    ~ClosingListener() override
    {
        for (auto* p : plugin.getParameters())
            p->removeListener (this);
        editor.reset();
    }

    void parameterValueChanged (int, float) override {}
    void parameterGestureChanged (int, bool starting) override
    {
        if (starting)
            editor.reset(); // removes the plug-in's view inside its own call
    }

    juce::AudioProcessor& plugin;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
};
} // namespace

// The gestures are not checked here: once its view is removed, JUCE's VST3 wrapper stops
// passing gesture ends to the host from that thread.
TEST (HostFault, AVst3HostClosesTheEditorFromInsideAParameterCallback)
{
    if (! hasDisplay())
        GTEST_SKIP() << "needs an X display with a window manager (tools/run-tests.sh provides one)";

    QuietHome home;
    auto plugin = loadBuiltVst3 (rate, blockSize);
    ASSERT_NE (plugin, nullptr);
    Vst3Frame frame;
    HostWindow display (1, 1);
    const WindowInput input (display);
    ClosingListener listener (*plugin);

    for (const auto* control : { "schpf", "logo" })
    {
        SCOPED_TRACE (control);
        ASSERT_EQ (plugin->getActiveEditor(), nullptr);
        listener.editor.reset (plugin->createEditorIfNeeded());
        ASSERT_NE (listener.editor, nullptr);
        ASSERT_TRUE (frame.embed (*listener.editor));

        // After a window closed under a pressed button, JUCE takes the next press for the
        // release it never saw: two clicks go out at once, before the loop turns, so the window
        // is still there for both and whichever press JUCE takes closes it. A second click sent
        // once the first went unanswered could find the window closed by a first one that was
        // only slow.
        const auto window = frame.pluginWindow();
        input.click (window, windowPointOf (control));
        input.click (window, windowPointOf (control));

        EXPECT_TRUE (pumpUntil ([&] { return listener.editor == nullptr; })) << "the click never reached the host";
        EXPECT_TRUE (pumpUntil ([&] { return frame.isEmpty(); }));
    }

    // The plug-in still opens its window.
    listener.editor.reset (plugin->createEditorIfNeeded());
    ASSERT_NE (listener.editor, nullptr);
    EXPECT_TRUE (frame.embed (*listener.editor));
}

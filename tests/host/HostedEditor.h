#pragma once

// A built plug-in with its editor open in a host window of the test display, the same to a test
// whichever format it is: the VST3 through JUCE's VST3 hosting, the CLAP through its entry. Include
// it after every JUCE header (it uses HostWindow.h, whose Xlib and windows.h macros clash with
// JUCE's names).

#include "ClapTestHost.h"

#include "core/Processor.h"
#include "editor/PopupTestSupport.h"
#include "editor/SharedAssets.h"
#include "support/HostedVst3.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "Vst3Frame.h"

namespace tarvo::test
{
/** Where a panel control's centre lies in the editor's window at 100 %: the panel sits below
    the 40 px top bar. */
inline juce::Point<float> windowPointOf (const juce::String& controlId)
{
    const auto assets = tarvo::ui::SharedAssets::get();
    const auto area = controlId == "logo" ? assets->logoArea : assets->findButton (controlId)->hit;
    return area.getCentre() + juce::Point<float> (0.0f, 40.0f);
}

/** One built plug-in with its editor open in a host window of the test display. */
struct HostedEditor
{
    virtual ~HostedEditor() = default;

    /** The plug-in's own window (the editor at 100 %), or 0 when it failed to show. */
    virtual WindowId window() const = 0;
    /** Turns the host's main loop, which serves the plug-in's, until done holds. */
    virtual bool loopUntil (const std::function<bool()>& done, int timeoutMs = waitLimitMs) = 0;
    /** A parameter's plain value as the host reads it. */
    virtual double hostValue (const juce::String& id) = 0;
    /** Closes the editor as a host closes its plug-in window, and turns the loop until the
        window has gone; the plug-in stays loaded. */
    virtual bool closeWindow() = 0;

    /** Turns the loop for a while: time for what the plug-in does on later turns. */
    void settle (int ms = 300)
    {
        const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
        loopUntil ([until] { return juce::Time::getMillisecondCounter() >= until; }, ms + 1000);
    }

    HostWindow x { 1, 1 }; // on X11 the test's own connection, for input and for looking
};

/** The VST3 through JUCE's VST3 hosting, in a JUCE host's plug-in window. */
struct HostedVst3Editor : HostedEditor
{
    HostedVst3Editor()
    {
        plugin = loadBuiltVst3();
        if (plugin != nullptr)
            editor.reset (plugin->createEditorIfNeeded());
        if (editor != nullptr)
            frame.embed (*editor);
    }

    ~HostedVst3Editor() override
    {
        editor.reset();
        plugin.reset();
    }

    WindowId window() const override { return frame.pluginWindow(); }
    bool loopUntil (const std::function<bool()>& done, int timeoutMs) override { return pumpUntil (done, timeoutMs); }

    double hostValue (const juce::String& id) override
    {
        const auto& ids = tarvo::parameterIds();
        const auto index = (int) (std::find_if (ids.begin(), ids.end(), [&] (const char* i) { return id == i; }) - ids.begin());
        const auto normalised = plugin->getParameters()[index]->getValue();
        return reference.parameters.getParameter (id)->convertFrom0to1 (normalised);
    }

    bool closeWindow() override
    {
        editor.reset();
        return loopUntil ([this] { return frame.isEmpty(); }, waitLimitMs);
    }

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    Vst3Frame frame;
    std::unique_ptr<juce::AudioProcessorEditor> editor;
    TarvoProcessor reference; // for the parameters' ranges
};

/** The CLAP through its entry, in a bare window as a CLAP host gives it. */
struct HostedClapEditor : HostedEditor
{
    HostedClapEditor()
    {
        editorCreated = host.createPlugin() && host.gui()->create (host.plugin, hostWindowApi, false);
        if (editorCreated)
            embedClapEditor (host, parent);
        loopUntil ([this] { return window() != WindowId {}; }, waitLimitMs);
    }

    ~HostedClapEditor() override
    {
        if (editorCreated)
            host.gui()->destroy (host.plugin);
        host.destroyPlugin();
    }

    WindowId window() const override
    {
        const auto children = parent.children();
        return children.size() == 1 && children[0].viewable && children[0].width == (int) editorWidth
                       && children[0].height == (int) editorHeight
                   ? children[0].id
                   : WindowId {};
    }

    bool loopUntil (const std::function<bool()>& done, int timeoutMs) override
    {
        const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (! done() && juce::Time::getMillisecondCounter() < deadline)
            host.runLoopOnce();
        return done();
    }

    double hostValue (const juce::String& id) override { return host.value (id); }

    bool closeWindow() override
    {
        if (editorCreated)
            host.gui()->destroy (host.plugin);
        editorCreated = false;
        return loopUntil ([this] { return parent.children().empty(); }, waitLimitMs);
    }

    ClapTestHost host;
    HostWindow parent { editorWidth, editorHeight };
    bool editorCreated = false;
};
} // namespace tarvo::test

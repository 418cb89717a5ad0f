#pragma once

// A JUCE host's side of the hosted VST3's editor. Include it after every JUCE header (it uses
// HostWindow.h, whose Xlib and windows.h macros clash with JUCE's names).

#include "HostWindow.h"
#include "support/WaitLimit.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>

namespace tarvo::test
{
/** The editor window's size at 100 %. */
constexpr uint32_t editorWidth = 1040, editorHeight = 360;

/** Turns the test's message loop (which serves the hosted VST3's run loop) until done holds. */
inline bool pumpUntil (const std::function<bool()>& done, int timeoutMs = waitLimitMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
    while (! done() && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    return done();
}

/** A JUCE host's plug-in window: a top-level window of the test display that the hosted VST3's
    editor is put into. */
class Vst3Frame
{
public:
    Vst3Frame()
    {
        frame.setSize ((int) editorWidth, (int) editorHeight);
        frame.addToDesktop (0);
        frame.setVisible (true);
    }

    /** Puts the editor in: JUCE's host attaches the plug-in's view at once. */
    void put (juce::AudioProcessorEditor& editor) { frame.addAndMakeVisible (editor); }

    /** Puts the editor in and waits until the plug-in's own window shows inside, at its size. */
    bool embed (juce::AudioProcessorEditor& editor)
    {
        put (editor);
        return pumpUntil ([this] { return pluginWindow() != WindowId {}; });
    }

    /** The plug-in's own window, below the host's embedding window inside the frame, once it
        shows at its size; 0 before. */
    WindowId pluginWindow() const
    {
        for (const auto& w : x.below (nativeWindow(), 3))
            if (w.depth >= 2 && w.viewable && w.width == (int) editorWidth && w.height == (int) editorHeight)
                return w.id;
        return {};
    }

    bool isEmpty() const { return x.below (nativeWindow(), 3).empty(); }

    /** Destroys the frame's native window behind the framework's back, with the plug-in's
        window inside it, as a host does that tears its window down before closing the editor. */
    void destroyNativeWindow()
    {
       #if JUCE_WINDOWS
        DestroyWindow (nativeWindow());
       #else
        XDestroyWindow (x.display, nativeWindow());
        XSync (x.display, False);
       #endif
    }

private:
    WindowId nativeWindow() const
    {
       #if JUCE_WINDOWS
        return static_cast<WindowId> (frame.getPeer()->getNativeHandle());
       #else
        return (WindowId) (juce::pointer_sized_uint) frame.getPeer()->getNativeHandle();
       #endif
    }

    juce::Component frame;
    HostWindow x { 1, 1 }; // only its look below windows is used
};
} // namespace tarvo::test

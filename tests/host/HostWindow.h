#pragma once

// The host's side of an embedded editor: its own X connection, a top-level window to embed
// into, and a look at the windows that a plug-in placed below a window. Include it after every
// JUCE header: Xlib defines macros that clash with JUCE's names.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tarvo::test
{
/** True when the tests have an X display (tools/run-tests.sh starts one with a window manager). */
inline bool hasDisplay()
{
    return std::getenv ("DISPLAY") != nullptr;
}

/** The host's own X connection with one top-level window to embed into. */
class HostWindow
{
public:
    HostWindow (uint32_t width, uint32_t height)
    {
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~HostWindow()
    {
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    struct Child
    {
        Window id = 0;
        int width = 0, height = 0;
        bool viewable = false;
        int depth = 1; // 1 for a direct child, 2 for a child of a child, ...
    };

    /** The windows directly inside ours. */
    std::vector<Child> children() const { return below (window, 1); }

    /** The windows inside `parent` (any window of the display) down to `levels` levels. */
    std::vector<Child> below (Window parent, int levels) const
    {
        XSync (display, False);
        std::vector<Child> result;
        collect (parent, 1, levels, result);
        return result;
    }

    Display* display = nullptr;
    Window window = 0;

private:
    void collect (Window parent, int depth, int levels, std::vector<Child>& result) const
    {
        Window root = 0, grandParent = 0;
        Window* list = nullptr;
        unsigned int count = 0;
        if (depth > levels || XQueryTree (display, parent, &root, &grandParent, &list, &count) == 0)
            return;
        for (unsigned int i = 0; i < count; ++i)
        {
            XWindowAttributes attributes {};
            if (XGetWindowAttributes (display, list[i], &attributes) == 0)
                continue;
            result.push_back ({ list[i], attributes.width, attributes.height, attributes.map_state == IsViewable, depth });
            collect (list[i], depth + 1, levels, result);
        }
        if (list != nullptr)
            XFree (list);
    }
};

/** Hands the host window to the plug-in's editor and shows it, as a host does. */
inline ::testing::AssertionResult embedClapEditor (const ClapTestHost& host, const HostWindow& parent)
{
    if (parent.display == nullptr)
        return ::testing::AssertionFailure() << "no X connection for the host window";

    clap_window_t window {};
    window.api = CLAP_WINDOW_API_X11;
    window.x11 = parent.window;
    if (! host.gui()->set_parent (host.plugin, &window))
        return ::testing::AssertionFailure() << "set_parent refused";
    if (! host.gui()->show (host.plugin))
        return ::testing::AssertionFailure() << "show refused";
    return ::testing::AssertionSuccess();
}
} // namespace tarvo::test

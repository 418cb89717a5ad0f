#pragma once

// The host's side of an embedded editor: a top-level window to embed into, and a look at the
// windows that a plug-in placed below a window. On Linux the host has its own X connection; on
// Windows its window lives on the test's thread, whose message loop serves it. Include it after
// every JUCE header: Xlib and windows.h define macros that clash with JUCE's names.

#include "ClapTestHost.h"

#include <gtest/gtest.h>

#if JUCE_WINDOWS
 #include "WindowsHeaders.h"
#else
 #include <X11/Xlib.h>
#endif

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace tarvo::test
{
#if JUCE_WINDOWS
using WindowId = HWND;
/** The window API a CLAP host of this platform embeds with, and the other platform's. */
inline const char* const hostWindowApi = CLAP_WINDOW_API_WIN32;
inline const char* const otherWindowApi = CLAP_WINDOW_API_X11;
#else
using WindowId = ::Window;
inline const char* const hostWindowApi = CLAP_WINDOW_API_X11;
inline const char* const otherWindowApi = CLAP_WINDOW_API_WIN32;
#endif

/** True when the tests have a display: tools/run-tests.sh starts an X display with a window
    manager, and so does tools/run-windows-tests.sh for Wine. Windows itself always has one. */
inline bool hasDisplay()
{
   #if JUCE_WINDOWS
    return GetDesktopWindow() != nullptr;
   #else
    return std::getenv ("DISPLAY") != nullptr;
   #endif
}

/** One top-level window of the host's to embed into. */
class HostWindow
{
public:
    HostWindow (uint32_t width, uint32_t height)
    {
       #if JUCE_WINDOWS
        window = CreateWindowExW (0, windowClass(), L"host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                                  (int) width, (int) height, nullptr, nullptr, GetModuleHandleW (nullptr), nullptr);
       #else
        display = XOpenDisplay (nullptr);
        if (display == nullptr)
            return;
        window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, width, height, 0, 0, 0);
        XMapWindow (display, window);
        XSync (display, False);
       #endif
    }

    ~HostWindow()
    {
       #if JUCE_WINDOWS
        if (window != nullptr)
            DestroyWindow (window);
       #else
        if (display == nullptr)
            return;
        XDestroyWindow (display, window);
        XCloseDisplay (display);
       #endif
    }

    HostWindow (const HostWindow&) = delete;
    HostWindow& operator= (const HostWindow&) = delete;

    bool isOpen() const noexcept { return window != WindowId {}; }

    struct Child
    {
        WindowId id {};
        int width = 0, height = 0;
        bool viewable = false;
        int depth = 1; // 1 for a direct child, 2 for a child of a child, ...
    };

    /** The windows directly inside ours. */
    std::vector<Child> children() const { return below (window, 1); }

    /** The windows inside `parent` (any window of the display) down to `levels` levels. */
    std::vector<Child> below (WindowId parent, int levels) const
    {
       #if ! JUCE_WINDOWS
        XSync (display, False);
       #endif
        std::vector<Child> result;
        collect (parent, 1, levels, result);
        return result;
    }

   #if ! JUCE_WINDOWS
    Display* display = nullptr;
   #endif
    WindowId window {};

private:
   #if JUCE_WINDOWS
    static const wchar_t* windowClass()
    {
        static const auto* name = []
        {
            WNDCLASSEXW c {};
            c.cbSize = sizeof (c);
            c.lpfnWndProc = DefWindowProcW;
            c.hInstance = GetModuleHandleW (nullptr);
            c.hbrBackground = (HBRUSH) GetStockObject (BLACK_BRUSH);
            c.lpszClassName = L"TarvoTestHostWindow";
            RegisterClassExW (&c);
            return c.lpszClassName;
        }();
        return name;
    }

    void collect (HWND parent, int depth, int levels, std::vector<Child>& result) const
    {
        if (depth > levels || parent == nullptr)
            return;
        for (auto child = GetWindow (parent, GW_CHILD); child != nullptr; child = GetWindow (child, GW_HWNDNEXT))
        {
            RECT r {};
            GetWindowRect (child, &r);
            result.push_back ({ child, (int) (r.right - r.left), (int) (r.bottom - r.top), IsWindowVisible (child) != FALSE, depth });
            collect (child, depth + 1, levels, result);
        }
    }
   #else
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
   #endif
};

/** Hands the host window to the plug-in's editor and shows it, as a host does. */
inline ::testing::AssertionResult embedClapEditor (const ClapTestHost& host, const HostWindow& parent)
{
    if (! parent.isOpen())
        return ::testing::AssertionFailure() << "no host window";

    clap_window_t window {};
    window.api = hostWindowApi;
   #if JUCE_WINDOWS
    window.win32 = parent.window;
   #else
    window.x11 = parent.window;
   #endif
    if (! host.gui()->set_parent (host.plugin, &window))
        return ::testing::AssertionFailure() << "set_parent refused";
    if (! host.gui()->show (host.plugin))
        return ::testing::AssertionFailure() << "show refused";
    return ::testing::AssertionSuccess();
}
} // namespace tarvo::test

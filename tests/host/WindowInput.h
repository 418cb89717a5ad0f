#pragma once

// Clicks and keys sent to windows of the test display as a user's would reach them. Include it
// after every JUCE header (it uses HostWindow.h, whose Xlib and windows.h macros clash with
// JUCE's names).

#include "HostWindow.h"

#if ! JUCE_WINDOWS
 #include <X11/keysym.h>
#endif

namespace tarvo::test
{
#if JUCE_WINDOWS
/** Input posted straight to windows of this process, as Windows hands a user's clicks and keys
    to the window under the pointer or in focus. Posting to the window itself keeps other tests'
    windows out of the way. */
class WindowInput
{
public:
    explicit WindowInput (const HostWindow&) {}

    /** A press and release of a mouse button (1 left, 3 right) at a point of the window. */
    void click (HWND window, juce::Point<float> at, unsigned int button = 1) const
    {
        const auto position = MAKELPARAM (juce::roundToInt (at.x), juce::roundToInt (at.y));
        const auto left = button == 1;
        PostMessageW (window, WM_MOUSEMOVE, 0, position);
        PostMessageW (window, left ? WM_LBUTTONDOWN : WM_RBUTTONDOWN, left ? MK_LBUTTON : MK_RBUTTON, position);
        PostMessageW (window, left ? WM_LBUTTONUP : WM_RBUTTONUP, 0, position);
    }

    /** A press and release of one key; the message loop's TranslateMessage makes its character. */
    void key (HWND window, UINT virtualKey) const
    {
        const auto scan = (LPARAM) MapVirtualKeyW (virtualKey, MAPVK_VK_TO_VSC) << 16;
        PostMessageW (window, WM_KEYDOWN, virtualKey, 1 | scan);
        PostMessageW (window, WM_KEYUP, virtualKey, 1 | scan | (LPARAM) 0xc0000000);
    }

    /** Types plain letters and spaces. */
    void type (HWND window, const juce::String& text) const
    {
        for (auto c : text)
            PostMessageW (window, WM_CHAR, (WPARAM) c, 1);
    }
};
#else
/** Input sent straight to windows of the test display, as the X server hands a user's clicks
    and keys to the window under the pointer or in focus. Sending to the window itself keeps
    other tests' windows on the same display out of the way. */
class WindowInput
{
public:
    explicit WindowInput (const HostWindow& connection) : display (connection.display) {}

    /** A press and release of a mouse button (1 left, 3 right) at a point of the window. */
    void click (Window window, juce::Point<float> at, unsigned int button = 1) const
    {
        XEvent e {};
        auto& b = e.xbutton;
        b.display = display;
        b.window = window;
        b.root = DefaultRootWindow (display);
        b.x = juce::roundToInt (at.x);
        b.y = juce::roundToInt (at.y);
        Window child = 0;
        XTranslateCoordinates (display, window, b.root, b.x, b.y, &b.x_root, &b.y_root, &child);
        b.same_screen = True;
        b.time = CurrentTime;
        b.button = button;

        b.type = ButtonPress;
        b.state = 0;
        XSendEvent (display, window, True, ButtonPressMask, &e);
        b.type = ButtonRelease;
        b.state = button == 1 ? Button1Mask : Button3Mask;
        XSendEvent (display, window, True, ButtonReleaseMask, &e);
        XFlush (display);
    }

    /** A press and release of one key. */
    void key (Window window, KeySym symbol, unsigned int modifiers = 0) const
    {
        XEvent e {};
        auto& k = e.xkey;
        k.display = display;
        k.window = window;
        k.root = DefaultRootWindow (display);
        k.same_screen = True;
        k.time = CurrentTime;
        k.keycode = XKeysymToKeycode (display, symbol);
        k.state = modifiers;

        k.type = KeyPress;
        XSendEvent (display, window, True, KeyPressMask, &e);
        k.type = KeyRelease;
        XSendEvent (display, window, True, KeyReleaseMask, &e);
        XFlush (display);
    }

    /** Types plain letters and spaces. */
    void type (Window window, const juce::String& text) const
    {
        for (auto c : text)
        {
            const auto upper = juce::CharacterFunctions::isUpperCase (c);
            const auto symbol = c == ' ' ? (KeySym) XK_space : (KeySym) juce::CharacterFunctions::toLowerCase (c);
            key (window, symbol, upper ? ShiftMask : 0);
        }
    }

private:
    Display* display;
};
#endif
} // namespace tarvo::test

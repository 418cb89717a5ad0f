#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace olvo::platform
{
/** Keeps a window's repaints reaching the screen where the display's vertical blank never comes.

    On Windows JUCE holds each repaint of a window until the display's next vertical blank, which a
    thread of its own waits for. Where that wait fails at once, every time (Wine answers it with an
    error), the held repaints never reach the screen: the window shows its first picture and no
    other. While a WindowRepaint lives and the blanks of the window its component is on stop coming,
    a timer draws the held repaints of every opaque window of the plug-in instead, at about the
    display's rate; while they come (as on Windows itself) it only takes note of them. Windows that
    are not opaque (menus, tooltips) are left waiting. Elsewhere it does nothing: there JUCE draws
    from a timer of its own.

    Message thread only. The component must outlive it. */
class WindowRepaint
{
public:
    explicit WindowRepaint (juce::Component& component);
    ~WindowRepaint();

private:
    class Watch;
    std::unique_ptr<Watch> watch;

    JUCE_DECLARE_NON_COPYABLE (WindowRepaint)
};
} // namespace olvo::platform

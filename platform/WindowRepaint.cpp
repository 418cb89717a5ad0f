#include "platform/WindowRepaint.h"

namespace olvo::platform
{
#if JUCE_WINDOWS
namespace
{
// Blanks come about every 17 ms; after this long without one they are taken to have stopped, and
// a window's first few frames may come late.
constexpr juce::uint32 blankOverdueMs = 100;
constexpr int drawPeriodMs = 16;
} // namespace

class WindowRepaint::Watch : private juce::Timer
{
public:
    explicit Watch (juce::Component& component)
        : lastBlankMs (juce::Time::getMillisecondCounter()),
          blanks (&component, [this] { lastBlankMs = juce::Time::getMillisecondCounter(); })
    {
        startTimer (drawPeriodMs);
    }

    ~Watch() override { stopTimer(); }

private:
    void timerCallback() override
    {
        if (juce::Time::getMillisecondCounter() - lastBlankMs < blankOverdueMs)
            return;

        // Every window of the plug-in waits for the same blanks. A window that is not opaque (a
        // menu, a tooltip) would be drawn whole at every turn, and once drawn Wine hands it to the
        // window manager, which may take the focus from the editor and close the menu: those are
        // left as they are. A window that drawing closes is gone from the list before the next
        // index is read.
        for (auto i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            if (auto* peer = juce::ComponentPeer::getPeer (i); peer != nullptr && peer->getComponent().isOpaque())
                peer->performAnyPendingRepaintsNow();
    }

    juce::uint32 lastBlankMs;
    juce::VBlankAttachment blanks;
};
#else
class WindowRepaint::Watch
{
public:
    explicit Watch (juce::Component&) {}
};
#endif

WindowRepaint::WindowRepaint (juce::Component& component) : watch (std::make_unique<Watch> (component)) {}
WindowRepaint::~WindowRepaint() = default;
} // namespace olvo::platform

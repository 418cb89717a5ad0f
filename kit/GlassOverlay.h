#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace olvo
{
/** A modal layer for a large panel: the content sits centred on a rounded frosted-glass panel
    and everything around it is dimmed. A round close key at the panel's top right, a press
    outside the panel and Escape each call `onClose`; the overlay never removes or deletes
    itself, so its owner decides what closing means (and should delete it on a later turn of
    the message loop, not inside the handler that asked).

    The frosted backdrop is taken once, in the constructor, from a snapshot of the host, and is
    drawn stretched over the whole overlay: give the overlay exactly the host's area so that the
    panel shows the blurred part of the host that lies behind it.

    Sizes are logical pixels. Message thread only.
*/
class GlassOverlay : public juce::Component
{
public:
    /** The round close key ("close", tooltip "Close"). */
    class CloseButton : public juce::Button
    {
    public:
        CloseButton();
        ~CloseButton() override;

    protected:
        void paintButton (juce::Graphics& g, bool highlighted, bool down) override;

    private:
        JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CloseButton)
    };

    /** Snapshots `host` for the backdrop (the host is not kept), takes `content` over and shows
        it at `size` (width, height) in the middle of the overlay. An empty `closeCallback` makes
        every way out do nothing. The caller adds the overlay to a parent, sizes it and usually
        gives it the keyboard focus, which it wants so that it hears Escape. */
    GlassOverlay (juce::Component& host, std::unique_ptr<juce::Component> content, juce::Point<int> size,
                  std::function<void()> closeCallback);
    ~GlassOverlay() override;

    /** The frosted host snapshot (a quarter of its size on each axis); null when the snapshot
        failed, for instance for a host of zero size. */
    const juce::Image& getBackdrop() const noexcept { return backdrop; }

    /** The hosted panel. */
    juce::Component* getContent() const noexcept { return content.get(); }

    /** Where the panel lies in the overlay; empty until the first layout. */
    juce::Rectangle<int> getPanelArea() const noexcept { return panel; }

    CloseButton& getCloseButton() noexcept { return closeButton; }

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;
    bool keyPressed (const juce::KeyPress& key) override;
    void resized() override;

private:
    void close();
    void paintShadow (juce::Graphics& g, const juce::Path& shape);

    juce::Image backdrop;
    std::unique_ptr<juce::Component> content;
    juce::Point<int> contentSize;
    juce::Rectangle<int> panel;
    CloseButton closeButton;
    std::function<void()> onClose;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GlassOverlay)
};
} // namespace olvo

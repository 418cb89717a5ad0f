#pragma once

#include "editor/GlassPopup.h"

namespace tarvo::ui
{
/** A message card of the overlay: a title, a wrapped text and an "OK" button, or, with a link,
    "Later" and "Download" buttons. "Download" hands the link to the system's browser through the
    platform launcher. The close box and either button close the card through the overlay.

    The card is 420 px wide and as tall as its text plus 96 px, up to a text height of
    maxTextHeight: a longer text scrolls inside the card, so that the buttons always stay inside
    the window. Message thread only. */
class NoticePopup : public GlassPopup
{
public:
    /** Lays the text out once and sizes the card to it. A link that is not a plain https address
        (Overlay::isAcceptableUpdateLink) is dropped: the card then has a single "OK" button, as
        with an empty link. */
    NoticePopup (Overlay& owner, const juce::String& title, const juce::String& text, const juce::String& link);
    ~NoticePopup() override;

    void mouseDown (const juce::MouseEvent& e) override;
    void paint (juce::Graphics& g) override;

    const juce::String title, text, link;
    /** The body text, laid out at construction. */
    juce::TextLayout layout;

    /** The most text the card shows at once, logical px. The overlay opens a notice 70 px down the
        360 px window; a card of this text height ends 14 px above the window's bottom edge. */
    static constexpr float maxTextHeight = 180.0f;

    /** Where the text shows, in the card's coordinates. */
    juce::Rectangle<int> textArea() const;
    /** True when the text is taller than the card shows, so that it scrolls. */
    bool textScrolls() const;

    /** The button boxes, in the card's coordinates: "OK" or "Download" on the right, "Later" on
        the left. */
    juce::Rectangle<float> rightButtonArea() const;
    juce::Rectangle<float> leftButtonArea() const;

private:
    class Body;
    std::unique_ptr<Body> body;
    juce::Viewport view;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticePopup)
};
} // namespace tarvo::ui

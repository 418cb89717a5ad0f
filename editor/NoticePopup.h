#pragma once

#include "editor/GlassPopup.h"

namespace tarvo::ui
{
/** A message card of the overlay: a title, a wrapped text and an "OK" key, or, with a link,
    "Later" and "Download" keys. "Download" hands the link to the system's browser through the
    platform launcher. Every key closes the card through the overlay. Message thread only. */
class NoticePopup : public GlassPopup
{
public:
    /** Lays the text out once and sizes the card to it: 420 px wide, the text's height + 96. An
        empty link gives the card a single "OK" key. */
    NoticePopup (Overlay& owner, const juce::String& title, const juce::String& text, const juce::String& link);
    ~NoticePopup() override;

    void paint (juce::Graphics& g) override;
    void resized() override;

    const juce::String title, text, link;
    juce::TextLayout layout;

private:
    juce::TextButton leftButton, rightButton;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NoticePopup)
};
} // namespace tarvo::ui

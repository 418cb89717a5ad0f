#include "editor/NoticePopup.h"

#include "editor/Overlay.h"
#include "kit/Glass.h"
#include "kit/Palette.h"
#include "platform/Launcher.h"

#include <cmath>

namespace tarvo::ui
{
namespace
{
    constexpr float textWidth = 380.0f;
    constexpr int scrollBarWidth = 6;
    // Beside a scroll bar the text keeps 6 px clear of it, inside the same 384 px column.
    constexpr float scrollingTextWidth = 384.0f - 2.0f * (float) scrollBarWidth;

    void layOut (juce::TextLayout& layout, const juce::String& text, const juce::Font& font, float width)
    {
        layoutWrappedText (layout, text, font, palette::glassTextBody(), width, 2.0f);
    }
} // namespace

/** The laid-out text, inside the card's scrolling view. */
class NoticePopup::Body : public juce::Component
{
public:
    explicit Body (const juce::TextLayout& textToDraw) : layout (textToDraw) {}

    void paint (juce::Graphics& g) override { layout.draw (g, getLocalBounds().toFloat()); }

private:
    const juce::TextLayout& layout;
};

NoticePopup::NoticePopup (Overlay& ownerToUse, const juce::String& titleToShow, const juce::String& textToShow,
                          const juce::String& linkToOffer)
    : GlassPopup (ownerToUse),
      title (titleToShow),
      text (textToShow),
      // Whatever the caller passes, only a plain https address ever reaches the system's opener.
      link (Overlay::isAcceptableUpdateLink (linkToOffer) ? linkToOffer : juce::String())
{
    const auto font = assets.font ("BR", 12.0f);
    layOut (layout, text, font, textWidth);

    // A text too tall for the card is laid out again beside a scroll bar.
    if (layout.getHeight() > maxTextHeight)
        layOut (layout, text, font, scrollingTextWidth);

    const auto shownHeight = juce::jmin (layout.getHeight(), maxTextHeight);
    setSize (420, juce::jmax (0, (int) shownHeight + 96));

    body = std::make_unique<Body> (layout);
    body->setSize ((int) std::ceil (layout.getWidth()), (int) std::ceil (layout.getHeight()));

    // The overlay keeps the keys (Escape, F1); the text scrolls with the wheel and the bar.
    view.setWantsKeyboardFocus (false);
    view.setScrollBarsShown (true, false);
    view.setScrollBarThickness (scrollBarWidth);
    view.getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId, olvo::hairlineAlpha (0.3f));
    view.getVerticalScrollBar().setColour (juce::ScrollBar::trackColourId, juce::Colours::transparentBlack);
    view.setViewedComponent (body.get(), false);
    view.setBounds (textArea());
    addAndMakeVisible (view);

    // The buttons' hover is painted from the mouse position.
    setRepaintsOnMouseActivity (true);
}

NoticePopup::~NoticePopup() = default;

juce::Rectangle<int> NoticePopup::textArea() const
{
    const auto shownHeight = (int) std::ceil (juce::jmin (layout.getHeight(), maxTextHeight));
    return { 18, 38, 384, shownHeight };
}

bool NoticePopup::textScrolls() const
{
    return layout.getHeight() > maxTextHeight;
}

juce::Rectangle<float> NoticePopup::rightButtonArea() const
{
    return { (float) getWidth() - 100.0f, (float) getHeight() - 40.0f, 82.0f, 28.0f };
}

juce::Rectangle<float> NoticePopup::leftButtonArea() const
{
    return { (float) getWidth() - 188.0f, (float) getHeight() - 40.0f, 82.0f, 28.0f };
}

void NoticePopup::paint (juce::Graphics& g)
{
    GlassPopup::paint (g);
    drawHeader (g, title.toUpperCase(), { 18.0f, 8.0f, 330.0f, 22.0f });
    drawCloseGlyph (g);

    const auto mouse = getMouseXYRelative().toFloat();
    const auto over = isMouseOver (true);
    const auto hovered = [&] (juce::Rectangle<float> area) { return over && area.contains (mouse); };

    if (link.isNotEmpty())
    {
        drawButton (g, leftButtonArea(), "Later", false, hovered (leftButtonArea()));
        drawButton (g, rightButtonArea(), "Download", true, hovered (rightButtonArea()));
    }
    else
    {
        drawButton (g, rightButtonArea(), "OK", true, hovered (rightButtonArea()));
    }
}

void NoticePopup::mouseDown (const juce::MouseEvent& e)
{
    const auto p = e.position;
    const auto onRight = rightButtonArea().contains (p);

    if (link.isNotEmpty() && onRight)
        olvo::Launcher::openAddress (link);

    // dismiss() deletes this card: it is the last thing done here.
    if (closeBoxContains (p) || onRight || leftButtonArea().contains (p))
        owner.dismiss();
}
} // namespace tarvo::ui

#include "editor/NoticePopup.h"

#include "editor/Overlay.h"
#include "kit/Palette.h"
#include "kit/TextDrawing.h"
#include "platform/Launcher.h"

namespace tarvo::ui
{
NoticePopup::NoticePopup (Overlay& ownerToUse, const juce::String& titleToShow, const juce::String& textToShow,
                          const juce::String& linkToOffer)
    : GlassPopup (ownerToUse), title (titleToShow), text (textToShow), link (linkToOffer)
{
    juce::AttributedString body;
    body.setJustification (juce::Justification::left);
    body.setWordWrap (juce::AttributedString::byWord);
    body.setLineSpacing (2.0f);
    olvo::appendText (body, text, assets.font ("BR", 12.0f), palette::glassTextBody());
    layout.createLayout (body, 380.0f, 10000000.0f);

    // Each key closes the card as its last step: dismiss() deletes this component.
    if (link.isNotEmpty())
    {
        leftButton.setButtonText ("Later");
        leftButton.onClick = [this] { owner.dismiss(); };
        addAndMakeVisible (leftButton);

        rightButton.setButtonText ("Download");
        rightButton.onClick = [this]
        {
            olvo::Launcher::openAddress (link);
            owner.dismiss();
        };
    }
    else
    {
        rightButton.setButtonText ("OK");
        rightButton.onClick = [this] { owner.dismiss(); };
    }

    addAndMakeVisible (rightButton);
    setSize (420, juce::jmax (0, (int) layout.getHeight() + 96));
}

NoticePopup::~NoticePopup() = default;

void NoticePopup::resized()
{
    rightButton.setBounds (getWidth() - 100, getHeight() - 40, 82, 28);
    leftButton.setBounds (getWidth() - 188, getHeight() - 40, 82, 28);
}

void NoticePopup::paint (juce::Graphics& g)
{
    GlassPopup::paint (g);

    g.setColour (palette::glassTextSecondary());
    olvo::drawText (g, title.toUpperCase(), { 18.0f, 8.0f, 330.0f, 22.0f }, juce::Justification::centredLeft,
                    assets.font ("B", 11.0f).withExtraKerningFactor (0.18f));
    layout.draw (g, { 18.0f, 38.0f, 384.0f, layout.getHeight() });
}
} // namespace tarvo::ui

/*
 * Declares MenuLook, a look-and-feel derived from OlvoLookAndFeel that overrides JUCE's pop-up
 * menu drawing and sizing hooks.
 */
#pragma once

#include "kit/OlvoLookAndFeel.h"

namespace olvo
{
/** Draws JUCE pop-up menus as dark frosted glass with upper-case condensed labels, a 2 px accent
    bar on ticked items and "▸" for sub-menus. Message thread. */
class MenuLook : public OlvoLookAndFeel
{
public:
    // Sets the JUCE pop-up menu colour ids: a translucent glass background, menu text, cream
    // highlighted text and a faint highlight fill.
    MenuLook();

    void drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                             const juce::PopupMenu::Options& options) override;

    void drawPopupMenuItemWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area, bool isHighlighted,
                                       const juce::PopupMenu::Item& item,
                                       const juce::PopupMenu::Options& options) override;

    void drawPopupMenuSectionHeaderWithOptions (juce::Graphics& g, const juce::Rectangle<int>& area,
                                                const juce::String& sectionName,
                                                const juce::PopupMenu::Options& options) override;

    juce::Font getPopupMenuFont() override;

    // Separators ask for 50 x 9 px; other items ask for a height of 21 px, whatever
    // standardMenuItemHeight is.
    void getIdealPopupMenuItemSizeWithOptions (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                               int& idealWidth, int& idealHeight,
                                               const juce::PopupMenu::Options& options) override;

    // Always returns 10, whatever the options.
    int getPopupMenuBorderSizeWithOptions (const juce::PopupMenu::Options& options) override;
};
} // namespace olvo

#pragma once

#include "core/Processor.h"
#include "core/SettingsTestSupport.h"
#include "editor/Overlay.h"
#include "editor/Panel.h"
#include "editor/SharedAssets.h"
#include "kit/TopBar.h"

#include <gtest/gtest.h>

namespace tarvo::test
{
/** The editor's stack without the editor: top bar, panel and overlay in a 1040 x 360 window,
    on a real processor and skin, with private settings and preset folders, and a hand-stepped
    clock for the hint delay. */
struct OverlayFixture : public ::testing::Test
{
    OverlayFixture()
    {
        window.setBounds (0, 0, 1040, 360);
        window.setVisible (true);
        topBar.setBounds (0, 0, 1040, 40);
        panel.setBounds (0, 40, 1040, 320);
        overlay.setBounds (0, 0, 1040, 360);

        for (juce::Component* c : { (juce::Component*) &topBar, (juce::Component*) &panel, (juce::Component*) &overlay })
            window.addAndMakeVisible (c);

        now = 1000;
        overlay.millisecondCounter = [] { return now; };
        overlay.onCloseGlass = [this] { ++glassClosings; };
    }

    static juce::MouseEvent mouseAt (juce::Component& c, juce::Point<float> position,
                                     juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        const auto time = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, mods, 0.0f, 0.0f, 0.0f,
                                 0.0f, 0.0f, &c, &c, time, position, time, 1, false);
    }

    /** A menu of `rows` plain rows whose actions count into `actionsRun`. */
    juce::Array<tarvo::ui::MenuPopup::Item> rows (int count)
    {
        juce::Array<tarvo::ui::MenuPopup::Item> items;

        for (int i = 0; i < count; ++i)
        {
            tarvo::ui::MenuPopup::Item item;
            item.label = "Row " + juce::String (i);
            item.action = [this] (int) { ++actionsRun; };
            items.add (item);
        }

        return items;
    }

    /** The overlay alone, painted over a transparent image. */
    juce::Image paintOverlay()
    {
        juce::Image image (juce::Image::ARGB, 1040, 360, true);
        juce::Graphics g (image);
        overlay.paintEntireComponent (g, false);
        return image;
    }

    static inline juce::uint32 now = 0;

    ScopedTestFolders folders;
    TarvoProcessor processor;
    std::shared_ptr<tarvo::ui::SharedAssets> holder = tarvo::ui::SharedAssets::get();
    tarvo::ui::SharedAssets& assets = *holder;
    olvo::TopBar topBar { "TARVO Quelm" };
    tarvo::ui::Panel panel { processor, assets };
    tarvo::ui::Overlay overlay { processor, assets, panel, topBar };
    juce::Component window;

    int glassClosings = 0;
    int actionsRun = 0;
};
} // namespace tarvo::test

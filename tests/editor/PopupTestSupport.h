#pragma once

#include "editor/MenuPopup.h"
#include "support/WaitLimit.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tarvo::test
{
/** Pumps the message loop until `done` holds or `ms` have passed; returns `done`. */
template <typename Condition>
bool pumpUntil (Condition done, int ms = waitLimitMs)
{
    for (auto end = juce::Time::getMillisecondCounter() + (juce::uint32) ms;
         ! done() && juce::Time::getMillisecondCounter() < end;)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    return done();
}

/** A pop-up painted alone over a transparent image, at the scale given. */
inline juce::Image paintAlone (juce::Component& c, float scale = 1.0f)
{
    juce::Image image (juce::Image::ARGB, juce::roundToInt ((float) c.getWidth() * scale),
                       juce::roundToInt ((float) c.getHeight() * scale), true);
    juce::Graphics g (image);
    g.addTransform (juce::AffineTransform::scale (scale));
    c.paintEntireComponent (g, false);
    return image;
}

/** Pixels of `area` whose red, green and blue each lie within `tolerance` of `colour`'s. */
inline int pixelsLike (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 24)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);

            if (std::abs (p.getRed() - colour.getRed()) <= tolerance
                && std::abs (p.getGreen() - colour.getGreen()) <= tolerance
                && std::abs (p.getBlue() - colour.getBlue()) <= tolerance)
                ++count;
        }

    return count;
}

/** Pixels of `area` in the accent's warm hue: red well above blue. Grey and blue-grey text
    never counts, however it is blended. */
inline int warmPixels (const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const auto p = image.getPixelAt (x, y);
            count += p.getRed() - p.getBlue() > 60 ? 1 : 0;
        }

    return count;
}

/** The brightest pixel of `area` (0..1). */
inline float brightest (const juce::Image& image, juce::Rectangle<int> area)
{
    auto most = 0.0f;
    area = area.getIntersection (image.getBounds());

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            most = juce::jmax (most, image.getPixelAt (x, y).getBrightness());

    return most;
}

/** Keeps a picture for a look: written next to the test build. */
inline void keepPicture (const juce::Image& image, const juce::String& fileName)
{
    juce::FileOutputStream out (juce::File (TARVO_TEST_BUILD_DIR).getChildFile (fileName));

    if (out.openedOk())
    {
        out.setPosition (0);
        out.truncate();
        juce::PNGImageFormat().writeImageToStream (image, out);
    }
}

/** A row with a label and an action. */
inline tarvo::ui::MenuPopup::Item menuRow (const juce::String& label, std::function<void (int)> action = {})
{
    tarvo::ui::MenuPopup::Item item;
    item.label = label;
    item.action = std::move (action);
    return item;
}
} // namespace tarvo::test

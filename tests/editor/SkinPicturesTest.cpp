#include "editor/SharedAssets.h"

#include <gtest/gtest.h>

#include <cmath>

using tarvo::ui::SharedAssets;

namespace
{
SharedAssets& skin()
{
    // Kept for the whole run: the strips are decoded once for all these tests.
    static auto shared = std::make_shared<SharedAssets>();
    return *shared;
}

/** Alpha of frame `frame` at a point `distance` (fraction of the radius) from the rotation
    centre in direction `degrees` (0 up, clockwise), in picture pixels. */
int alphaAt (const juce::Image& strip, const SharedAssets::KnobSpec& k, int frame, float degrees, float distance)
{
    const auto frameHeight = strip.getHeight() / k.frames;
    const auto centre = (k.centre - k.dest.getPosition()) * 2.0f;
    const auto a = juce::degreesToRadians (degrees);
    const auto r = k.radius * 2.0f * distance;
    const auto x = juce::roundToInt (centre.x + r * std::sin (a));
    const auto y = juce::roundToInt (centre.y - r * std::cos (a));
    return strip.getPixelAt (x, frame * frameHeight + y).getAlpha();
}
} // namespace

TEST (SkinPictures, KnobStripsHaveTheirFramesAndPointersTurnAboutTheCentre)
{
    for (auto& k : skin().knobs)
    {
        SCOPED_TRACE (k.id);
        const auto& strip = skin().image (k.image);
        ASSERT_TRUE (strip.isValid());
        EXPECT_EQ (strip.getWidth(), juce::roundToInt (k.dest.getWidth() * 2));
        EXPECT_EQ (strip.getHeight(), juce::roundToInt (k.dest.getHeight() * 2) * k.frames);

        const auto first = k.angles.isEmpty() ? -135.0f : k.angles.getFirst();
        const auto last = k.angles.isEmpty() ? 135.0f : k.angles.getLast();

        // The pointer of frame 0 lies at the minimum, that of the last frame at the maximum.
        EXPECT_GT (alphaAt (strip, k, 0, first, 0.5f), 200);
        EXPECT_LT (alphaAt (strip, k, 0, last, 0.5f), 20);
        EXPECT_GT (alphaAt (strip, k, k.frames - 1, last, 0.5f), 200);
        EXPECT_LT (alphaAt (strip, k, k.frames - 1, first, 0.5f), 20);

        if (k.angles.isEmpty()) // the middle frames point straight up
            EXPECT_GT (alphaAt (strip, k, 64, 135.0f * (64 * 2 - 127) / 127.0f, 0.5f), 200);
        else
            for (int i = 0; i < k.frames; ++i)
                EXPECT_GT (alphaAt (strip, k, i, k.angles[i], 0.5f), 200) << i;
    }
}

TEST (SkinPictures, LedAndButtonPicturesHaveTheirSizes)
{
    for (auto* name : { "leds_on", "leds_peak" })
    {
        const auto& leds = skin().image (name);
        ASSERT_TRUE (leds.isValid()) << name;
        EXPECT_EQ (leds.getWidth(), 28);
        EXPECT_EQ (leds.getHeight(), 28 * 24);

        for (int i = 0; i < 24; ++i) // every frame lights its lens, and its glow fades out inside the frame
        {
            EXPECT_EQ (leds.getPixelAt (14, i * 28 + 14).getAlpha(), 255) << name << i;
            EXPECT_EQ (leds.getPixelAt (0, i * 28).getAlpha(), 0) << name << i;
        }
    }

    for (auto& b : skin().buttons)
    {
        const auto& lit = skin().image (b.imageOn);
        EXPECT_EQ (lit.getWidth(), 84) << b.id;
        EXPECT_EQ (lit.getHeight(), 84) << b.id;
    }

    EXPECT_EQ (skin().background.getWidth(), 2080);
    EXPECT_EQ (skin().background.getHeight(), 640);
}

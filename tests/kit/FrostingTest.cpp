/*
 * Checks the image helpers behind the frosted backdrop against plain recomputations. boxBlur must
 * match a separable nine-tap mean with clamped edges, byte for byte. downscaleImage must halve by
 * rounded 2 x 2 means and return a separate ARGB image of the requested size. frostedCopy must be
 * that quarter-size downscale followed by three blurs. Seeded random images make every run see the
 * same bytes.
 */
#include "kit/Frosting.h"

#include <gtest/gtest.h>

namespace
{
// Fills all four bytes of each pixel, alpha included, from a generator seeded with seed, so the
// same seed always gives the same picture.
juce::Image randomImage (int w, int h, int seed)
{
    juce::Random random (seed);
    juce::Image image (juce::Image::ARGB, w, h, false, juce::SoftwareImageType());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            auto* p = data.getPixelPointer (x, y);
            for (int i = 0; i < 4; ++i)
                p[i] = (juce::uint8) random.nextInt (256);
        }

    return image;
}

using Bytes = std::vector<int>; // w * h * 4, row by row

// Flattens an image to one int per byte in the bitmap's own order, so two images compare with a
// single vector equality.
Bytes bytesOf (const juce::Image& image)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readOnly);
    Bytes bytes;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            for (int i = 0; i < 4; ++i)
                bytes.push_back (data.getPixelPointer (x, y)[i]);

    return bytes;
}

/** The blur written out plainly: each output byte is the truncated mean of the nine bytes
    around it along the pass direction, with positions outside the image clamped to its edge. */
Bytes referenceBlur (const Bytes& in, int w, int h)
{
    auto at = [w] (const Bytes& b, int x, int y, int i) { return b[(size_t) ((y * w + x) * 4 + i)]; };
    Bytes horizontal (in.size()), vertical (in.size());

    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < 4; ++i)
            {
                int sum = 0;
                for (int j = -4; j <= 4; ++j)
                    sum += at (in, juce::jlimit (0, w - 1, x + j), y, i);
                // Integer division truncates: a tap sum of 17 gives 1, not 2.
                horizontal[(size_t) ((y * w + x) * 4 + i)] = sum / 9;
            }

    // The vertical pass reads the already truncated horizontal results, so a single 9 x 9 mean of
    // the input could differ from this by one.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int i = 0; i < 4; ++i)
            {
                int sum = 0;
                for (int j = -4; j <= 4; ++j)
                    sum += at (horizontal, x, juce::jlimit (0, h - 1, y + j), i);
                vertical[(size_t) ((y * w + x) * 4 + i)] = sum / 9;
            }

    return vertical;
}
} // namespace

TEST (Frosting, BoxBlurMatchesAPlainConvolution)
{
    const std::pair<int, int> sizes[] = { { 13, 7 }, { 1, 1 }, { 1, 12 }, { 20, 2 }, { 3, 3 }, { 40, 33 } };

    for (auto [w, h] : sizes)
    {
        SCOPED_TRACE (juce::String (w) + "x" + juce::String (h));
        // Seeding from the size gives each case its own picture; 13 x 7 uses seed 1307.
        auto image = randomImage (w, h, w * 100 + h);
        const auto expected = referenceBlur (bytesOf (image), w, h);
        olvo::boxBlur (image);
        EXPECT_EQ (bytesOf (image), expected);
    }
}

// A uniform image, or a 1 x 1 image where all nine taps clamp to one pixel, reads the same value v
// at every tap: the sum is 9 v, and 9 v / 9 is v.
TEST (Frosting, BoxBlurLeavesUniformAndSinglePixelImagesAlone)
{
    juce::Image uniform (juce::Image::ARGB, 17, 9, false, juce::SoftwareImageType());
    uniform.clear (uniform.getBounds(), juce::Colour (0xC0406080u));
    const auto before = bytesOf (uniform);
    olvo::boxBlur (uniform);
    EXPECT_EQ (bytesOf (uniform), before);

    auto single = randomImage (1, 1, 5);
    const auto pixel = bytesOf (single);
    olvo::boxBlur (single);
    EXPECT_EQ (bytesOf (single), pixel);
}

TEST (Frosting, DownscaleHalvesExactlyWhenItLandsOnTheTarget)
{
    const auto source = randomImage (1040, 360, 1);
    const auto result = olvo::downscaleImage (source, 260, 90);
    ASSERT_EQ (result.getWidth(), 260);
    ASSERT_EQ (result.getHeight(), 90);

    // Two halvings: each output byte is the rounded mean of the two-step 2 x 2 averages.
    const auto in = bytesOf (source);
    const auto out = bytesOf (result);
    auto src = [&in] (int x, int y, int i) { return in[(size_t) ((y * 1040 + x) * 4 + i)]; };
    // Adding 2 before the shift rounds the mean of four: 1 + 2 + 2 + 2 = 7, and (7 + 2) >> 2 = 2.
    auto half = [&src] (int x, int y, int i)
    { return (src (2 * x, 2 * y, i) + src (2 * x + 1, 2 * y, i) + src (2 * x, 2 * y + 1, i) + src (2 * x + 1, 2 * y + 1, i) + 2) >> 2; };

    for (auto [x, y] : { std::pair { 0, 0 }, std::pair { 259, 89 }, std::pair { 123, 45 } })
        for (int i = 0; i < 4; ++i)
        {
            const auto quarter = (half (2 * x, 2 * y, i) + half (2 * x + 1, 2 * y, i) + half (2 * x, 2 * y + 1, i) + half (2 * x + 1, 2 * y + 1, i) + 2) >> 2;
            EXPECT_EQ (out[(size_t) ((y * 260 + x) * 4 + i)], quarter);
        }
}

TEST (Frosting, DownscaleAlwaysReturnsAFreshArgbImageOfTheTargetSize)
{
    struct Case { int sw, sh, tw, th; };
    // Covers a downscale, an upscale, an equal size and a collapse to one pixel.
    const Case cases[] = { { 1000, 300, 260, 90 }, { 10, 10, 40, 30 }, { 260, 90, 260, 90 }, { 7, 3, 1, 1 } };

    for (auto c : cases)
    {
        auto source = randomImage (c.sw, c.sh, c.sw);
        const auto result = olvo::downscaleImage (source, c.tw, c.th);
        EXPECT_EQ (result.getWidth(), c.tw);
        EXPECT_EQ (result.getHeight(), c.th);
        EXPECT_EQ (result.getFormat(), juce::Image::ARGB);

        // Writing to the result never changes the caller's picture.
        const auto before = source.getPixelAt (0, 0);
        // Copies of a juce::Image share pixels, so this writes into result itself; an unchanged
        // source shows that result does not share the source's pixels.
        juce::Image (result).setPixelAt (0, 0, juce::Colour (0x12345678u));
        EXPECT_EQ (source.getPixelAt (0, 0), before);
    }

    juce::Image rgb (juce::Image::RGB, 8, 8, true);
    EXPECT_EQ (olvo::downscaleImage (rgb, 2, 2).getFormat(), juce::Image::ARGB);
}

TEST (Frosting, FrostedCopyIsAQuarterSizeAndBlurred)
{
    EXPECT_TRUE (olvo::frostedCopy ({}).isNull());

    // A 3 x 3 source has a quarter under one pixel, yet it is expected to come out 1 x 1.
    const auto tiny = olvo::frostedCopy (randomImage (3, 3, 2));
    EXPECT_EQ (tiny.getWidth(), 1);
    EXPECT_EQ (tiny.getHeight(), 1);

    const auto source = randomImage (1040, 360, 3);
    const auto frosted = olvo::frostedCopy (source);
    ASSERT_EQ (frosted.getWidth(), 260);
    ASSERT_EQ (frosted.getHeight(), 90);

    // The frosted copy must equal this chain exactly.
    auto expected = olvo::downscaleImage (source, 260, 90);
    olvo::boxBlur (expected);
    olvo::boxBlur (expected);
    olvo::boxBlur (expected);
    EXPECT_EQ (bytesOf (frosted), bytesOf (expected));
}

/*
 * Implements the skin generator's raster helpers: colour arithmetic on straight float RGBA,
 * deterministic hash noise, a supersampling compositor, a three-round box blur and an image
 * writer. shadeOver calls a Shader at n x n sub-pixel points per pixel, averages the premultiplied
 * samples and blends them source-over onto the existing pixels. softBlur runs row and column
 * running-sum passes directly on the bitmap bytes through shared scratch buffers. save picks the
 * format by extension and ends the process if writing fails.
 */
#include "Raster.h"

#include <cmath>
#include <vector>

namespace skin
{
Rgba Rgba::of (juce::Colour c, float alpha)
{
    // The extra alpha scales the colour's own alpha; a colour at 0.5 with alpha 0.4 gives 0.2.
    return { c.getFloatRed(), c.getFloatGreen(), c.getFloatBlue(), c.getFloatAlpha() * alpha };
}

Rgba Rgba::mixedWith (const Rgba& o, float t) const
{
    // Interpolates all four channels, alpha included: t = 0 gives this colour, t = 1 gives o.
    return { r + (o.r - r) * t, g + (o.g - g) * t, b + (o.b - b) * t, a + (o.a - a) * t };
}

float clamp01 (float x)
{
    return juce::jlimit (0.0f, 1.0f, x);
}

float smoothStep (float edge0, float edge1, float x)
{
    // Maps x onto 0..1 between the edges, then eases it with 3t² − 2t³; t = 0.25 gives 0.15625.
    const auto t = clamp01 ((x - edge0) / (edge1 - edge0));
    return t * t * (3.0f - 2.0f * t);
}

float hashNoise (int x, int y, int seed)
{
    // Unsigned 32-bit arithmetic wraps on overflow, so the hash depends only on x, y and seed.
    auto h = (juce::uint32) x * 374761393u + (juce::uint32) y * 668265263u + (juce::uint32) seed * 2147483647u;
    h = (h ^ (h >> 13)) * 1274126177u;
    h ^= h >> 16;
    // The low 16 bits span 0..65535; dividing by 32767.5 gives 0..2, then subtracting one gives
    // -1..1.
    return (float) (h & 0xFFFFu) / 32767.5f - 1.0f;
}

float smoothNoise1D (float x, int seed)
{
    // Floor rather than truncation keeps negative inputs on the lower lattice point: x = -0.25
    // gives i = -1, f = 0.75.
    const auto i = (int) std::floor (x);
    const auto f = x - (float) i;
    const auto t = f * f * (3.0f - 2.0f * f);
    return hashNoise (i, 0, seed) * (1.0f - t) + hashNoise (i + 1, 0, seed) * t;
}

void shadeOver (juce::Image& image, juce::Rectangle<int> bounds, const Shader& shader, int samples)
{
    // Clipping keeps every BitmapData access inside the image; an empty intersection skips both
    // loops.
    bounds = bounds.getIntersection (image.getBounds());
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto weight = 1.0f / (float) (samples * samples);

    for (int y = bounds.getY(); y < bounds.getBottom(); ++y)
    {
        for (int x = bounds.getX(); x < bounds.getRight(); ++x)
        {
            // Average the premultiplied samples, then composite once.
            float r = 0, g = 0, b = 0, a = 0;

            for (int sy = 0; sy < samples; ++sy)
                for (int sx = 0; sx < samples; ++sx)
                {
                    // Samples sit at sub-cell centres; with samples = 3 the offsets are 1/6, 1/2
                    // and 5/6.
                    const auto c = shader ((float) x + ((float) sx + 0.5f) / (float) samples,
                                           (float) y + ((float) sy + 0.5f) / (float) samples);
                    const auto ca = clamp01 (c.a);
                    r += clamp01 (c.r) * ca;
                    g += clamp01 (c.g) * ca;
                    b += clamp01 (c.b) * ca;
                    a += ca;
                }

            r *= weight, g *= weight, b *= weight, a *= weight;

            // Zero coverage leaves the pixel untouched; for any a above zero, outA is above zero
            // too.
            if (a <= 0.0f)
                continue;

            const auto under = data.getPixelColour (x, y);
            const auto ua = under.getFloatAlpha();
            const auto outA = a + ua * (1.0f - a);
            // The averaged colour is already premultiplied, while the pixel read back is straight,
            // so it is weighted by ua·(1 − a) and the sum is divided by outA to store a straight
            // colour.
            const auto blend = [&] (float top, float bottom) { return (top + bottom * ua * (1.0f - a)) / outA; };

            data.setPixelColour (x, y, juce::Colour::fromFloatRGBA (blend (r, under.getFloatRed()),
                                                                     blend (g, under.getFloatGreen()),
                                                                     blend (b, under.getFloatBlue()), outA));
        }
    }
}

void softBlur (juce::Image& image, int radius)
{
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);
    const auto w = data.width, h = data.height, stride = data.pixelStride;
    // One row buffer sized for the longer side times bytes per pixel serves every row and column
    // pass.
    std::vector<float> line ((size_t) juce::jmax (w, h) * (size_t) stride);
    std::vector<float> out (line.size());

    auto pass = [&] (juce::uint8* start, int length, int step)
    {
        for (int k = 0; k < length; ++k)
            for (int i = 0; i < stride; ++i)
                line[(size_t) (k * stride + i)] = start[(size_t) k * (size_t) step + (size_t) i];

        for (int i = 0; i < stride; ++i)
        {
            float sum = 0;

            // The first window clamps out-of-range indices to the edge pixel; radius 2 sums
            // line[0] three times plus line[1] and line[2].
            for (int j = -radius; j <= radius; ++j)
                sum += line[(size_t) (juce::jlimit (0, length - 1, j) * stride + i)];

            for (int k = 0; k < length; ++k)
            {
                out[(size_t) (k * stride + i)] = sum / (float) (2 * radius + 1);
                // Slides the window from [k−r, k+r] to [k+1−r, k+1+r] by adding the entering
                // sample and removing the leaving one, each clamped to the ends.
                sum += line[(size_t) (juce::jmin (k + radius + 1, length - 1) * stride + i)]
                     - line[(size_t) (juce::jmax (k - radius, 0) * stride + i)];
            }
        }

        for (int k = 0; k < length; ++k)
            for (int i = 0; i < stride; ++i)
                start[(size_t) k * (size_t) step + (size_t) i] = (juce::uint8) juce::roundToInt (out[(size_t) (k * stride + i)]);
    };

    for (int round = 0; round < 3; ++round)
    {
        for (int y = 0; y < h; ++y)
            pass (data.getLinePointer (y), w, stride);

        for (int x = 0; x < w; ++x)
            pass (data.getPixelPointer (x, 0), h, data.lineStride);
    }
}

void save (const juce::Image& image, const juce::File& file, float jpegQuality)
{
    file.getParentDirectory().createDirectory();
    // JUCE's FileOutputStream appends to an existing file, so removing it first makes the output
    // fresh.
    file.deleteFile();
    juce::FileOutputStream stream (file);

    bool written = false;

    if (stream.openedOk())
    {
        // Only a "jpg" extension selects JPEG; any other extension, ".jpeg" included, is written
        // as PNG.
        if (file.hasFileExtension ("jpg"))
        {
            juce::JPEGImageFormat jpeg;
            jpeg.setQuality (jpegQuality);
            written = jpeg.writeImageToStream (image, stream);
        }
        else
        {
            written = juce::PNGImageFormat().writeImageToStream (image, stream);
        }
    }

    if (! written)
    {
        std::fprintf (stderr, "cannot write %s\n", file.getFullPathName().toRawUTF8());
        std::exit (1);
    }
}
} // namespace skin

/*
 * Shrinks a snapshot and blurs it for glass backdrops. downscaleImage makes a private ARGB
 * software copy and halves it by 2 x 2 averaging while both axes are at least twice the target,
 * then resamples whatever size remains. boxBlur runs filterLine in place over each row and then
 * each column. frostedCopy chains the two, and no function keeps state between calls.
 */
#include "kit/Frosting.h"

#include <vector>

namespace olvo
{
namespace
{
    juce::Image halved (const juce::Image& source)
    {
        // Integer halving drops an odd last row or column, so the reads at 2x + 1 and 2y + 1
        // always stay inside the source.
        const auto width = source.getWidth() / 2;
        const auto height = source.getHeight() / 2;
        juce::Image result (juce::Image::ARGB, width, height, false, juce::SoftwareImageType());

        const juce::Image::BitmapData in (source, juce::Image::BitmapData::readOnly);
        const juce::Image::BitmapData out (result, juce::Image::BitmapData::writeOnly);

        for (int y = 0; y < height; ++y)
        {
            for (int x = 0; x < width; ++x)
            {
                const auto* a = in.getPixelPointer (2 * x, 2 * y);
                const auto* b = a + in.pixelStride;
                const auto* c = a + in.lineStride;
                const auto* d = c + in.pixelStride;
                auto* dest = out.getPixelPointer (x, y);

                for (int i = 0; i < 4; ++i)
                    dest[i] = (juce::uint8) ((a[i] + b[i] + c[i] + d[i] + 2) >> 2);
            }
        }

        return result;
    }

    /** One pass of the running-sum box filter along a line of `length` pixels that lie `step`
        bytes apart. `buffer` holds at least 4 x length ints; the line is read whole before it
        is written, so the filter never reads its own output. */
    void filterLine (juce::uint8* line, int length, int step, std::vector<int>& buffer)
    {
        constexpr int radius = 4;
        constexpr int window = 2 * radius + 1;

        auto byteAt = [line, length, step] (int k, int i)
        {
            return (int) line[(size_t) juce::jlimit (0, length - 1, k) * (size_t) step + (size_t) i];
        };

        for (int i = 0; i < 4; ++i)
        {
            int sum = 0;

            // Primes the sum with the nine-pixel window centred on pixel 0; because of the
            // clamping, pixel 0 counts five times.
            for (int j = -radius; j <= radius; ++j)
                sum += byteAt (j, i);

            for (int k = 0; k < length; ++k)
            {
                buffer[(size_t) (4 * k + i)] = sum / window;
                // The window slides one pixel only after the current average is written. The
                // division truncates, so eight bytes of 90 and one of 91 (sum 811) give 90.
                sum += byteAt (k + radius + 1, i) - byteAt (k - radius, i);
            }
        }

        for (int k = 0; k < length; ++k)
            for (int i = 0; i < 4; ++i)
                line[(size_t) k * (size_t) step + (size_t) i] = (juce::uint8) buffer[(size_t) (4 * k + i)];
    }
} // namespace

juce::Image downscaleImage (const juce::Image& source, int targetWidth, int targetHeight)
{
    targetWidth = juce::jmax (1, targetWidth);
    targetHeight = juce::jmax (1, targetHeight);

    // An invalid source yields a cleared, fully transparent image of the target size.
    if (! source.isValid())
        return juce::Image (juce::Image::ARGB, targetWidth, targetHeight, true, juce::SoftwareImageType());

    // A private software copy: the result never shares pixels with the caller's image.
    auto current = juce::SoftwareImageType().convert (source.convertedToFormat (juce::Image::ARGB)).createCopy();

    // Example: 800 x 600 to 300 x 150 halves once to 400 x 300, stops because 400 < 600, and
    // resamples the rest.
    while (current.getWidth() >= 2 * targetWidth && current.getHeight() >= 2 * targetHeight)
        current = halved (current);

    if (current.getWidth() == targetWidth && current.getHeight() == targetHeight)
        return current;

    juce::Image result (juce::Image::ARGB, targetWidth, targetHeight, true, juce::SoftwareImageType());
    juce::Graphics g (result);
    g.setImageResamplingQuality (juce::Graphics::highResamplingQuality);
    g.drawImage (current, juce::Rectangle<float> (0.0f, 0.0f, (float) targetWidth, (float) targetHeight),
                 juce::RectanglePlacement::stretchToFit);
    return result;
}

void boxBlur (juce::Image& image)
{
    if (! image.isValid() || image.getFormat() != juce::Image::ARGB)
        return;

    const juce::Image::BitmapData data (image, juce::Image::BitmapData::readWrite);

    if (data.pixelStride != 4)
        return;

    const auto width = data.width;
    const auto height = data.height;
    // One buffer serves both passes, so it is sized for the longer of the two axes.
    std::vector<int> buffer ((size_t) (4 * juce::jmax (width, height)), 0);

    for (int y = 0; y < height; ++y)
        filterLine (data.getLinePointer (y), width, data.pixelStride, buffer);

    for (int x = 0; x < width; ++x)
        filterLine (data.getPixelPointer (x, 0), height, data.lineStride, buffer);
}

juce::Image frostedCopy (const juce::Image& source)
{
    if (source.isNull())
        return {};

    // Example: 1000 x 600 gives a 250 x 150 target, which two halvings reach exactly, so no
    // resampling runs.
    auto frosted = downscaleImage (source, juce::jmax (1, source.getWidth() / 4), juce::jmax (1, source.getHeight() / 4));

    for (int pass = 0; pass < 3; ++pass)
        boxBlur (frosted);

    return frosted;
}
} // namespace olvo

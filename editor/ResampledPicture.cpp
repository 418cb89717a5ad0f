/*
 * Draws part of an image stretched into a rectangle. When the target lies on whole device pixels,
 * the stretched result is cached so that later paints become a plain copy. draw first skips
 * rectangles outside the clip. It then either draws directly, or rebuilds the cache whenever the
 * picture, the part or the rectangle differs from the last call, and copies it.
 */
#include "editor/ResampledPicture.h"

#include <cmath>

namespace tarvo::ui
{
namespace
{
bool isWhole (float value)
{
    return value == std::floor (value);
}

bool liesOnWholePixels (juce::Graphics& g, juce::Rectangle<float> dest)
{
    // Only an unscaled context with integer position and size qualifies, since the cached image is
    // copied pixel for pixel.
    return g.getInternalContext().getPhysicalPixelScaleFactor() == 1.0f && isWhole (dest.getX()) && isWhole (dest.getY())
           && isWhole (dest.getWidth()) && isWhole (dest.getHeight());
}
} // namespace

void ResampledPicture::draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area,
                             juce::Rectangle<float> dest)
{
    if (! g.clipRegionIntersects (dest.getSmallestIntegerContainer()))
        return;

    if (! liesOnWholePixels (g, dest))
    {
        g.drawImage (picture.getClippedImage (area), dest, juce::RectanglePlacement::stretchToFit);
        return;
    }

    // Any change of picture, part or destination rebuilds the cache; an unchanged call reuses it.
    if (resampled.isNull() || source != picture || sourceArea != area || drawnInto != dest)
    {
        const auto size = dest.getSmallestIntegerContainer();
        resampled = juce::Image (picture.getFormat(), size.getWidth(), size.getHeight(), true);
        juce::Graphics into (resampled);
        into.setImageResamplingQuality (quality);
        into.drawImage (picture.getClippedImage (area), dest.withZeroOrigin(), juce::RectanglePlacement::stretchToFit);
        source = picture;
        sourceArea = area;
        drawnInto = dest;
    }

    // dest has whole coordinates here, so the int casts lose nothing.
    g.drawImageAt (resampled, (int) dest.getX(), (int) dest.getY());
}
} // namespace tarvo::ui

#pragma once

#include <juce_graphics/juce_graphics.h>

/** The frosting pipeline behind glass surfaces: shrink a snapshot, then blur it.
    Message thread (they touch no shared state, so any single thread will do).
*/
namespace olvo
{
/** A new ARGB image of exactly targetWidth x targetHeight pixels: the source is halved by 2 x 2
    averaging while it is at least twice the target on both axes, then resampled (high quality)
    to the target unless the halving ended on it exactly. A smaller source is scaled up. */
juce::Image downscaleImage (const juce::Image& source, int targetWidth, int targetHeight);

/** Blurs an ARGB image in place with one horizontal and one vertical pass of a 9-pixel box
    window, edges clamped. Images of other formats are left alone. */
void boxBlur (juce::Image& image);

/** The frosted backdrop of a snapshot: a quarter of its size on each axis (at least 1 x 1),
    box-blurred three times. A null source gives a null image. */
juce::Image frostedCopy (const juce::Image& source);
} // namespace olvo

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace tarvo::ui
{
/** One part of a skin picture drawn stretched into a rectangle, as Graphics::drawImage draws it,
    for a component that repaints it often.

    The skin's pictures are twice the window's logical size, so each drawing at 100 % resamples
    every pixel anew; the meter refresh, which repaints the threshold knob and the background
    behind the LEDs thirty times a second, spent most of its time there. Where the graphics has
    one device pixel per logical pixel and the rectangle lies on whole pixels, the part is
    resampled once into a picture of the rectangle's size and then copied, which gives what the
    resampling gives; elsewhere (other scales, rectangles on fractions of a pixel) it is drawn
    directly each time. A new picture, part or rectangle is resampled again.

    Message thread, like the component that paints it. */
class ResampledPicture
{
public:
    /** quality: the resampling quality the component paints with. */
    explicit ResampledPicture (juce::Graphics::ResamplingQuality resampling) : quality (resampling) {}

    /** Draws `area` of `picture` stretched into `dest` (logical pixels); nothing when `dest`
        lies outside the area being painted. */
    void draw (juce::Graphics& g, const juce::Image& picture, juce::Rectangle<int> area, juce::Rectangle<float> dest);

private:
    juce::Graphics::ResamplingQuality quality;
    juce::Image source;
    juce::Rectangle<int> sourceArea;
    juce::Rectangle<float> drawnInto;
    juce::Image resampled;
};
} // namespace tarvo::ui

#pragma once

#include "Raster.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The skin's artwork. Sizes are in picture pixels: skin pictures are twice the logical size. */
namespace skin
{
constexpr float scale = 2.0f;

//==============================================================================
/** The records of the layout file that the artwork needs, in logical pixels. */
struct Layout
{
    struct Knob
    {
        juce::String id, label, image;
        int frames = 0;
        juce::Rectangle<float> dest;
        juce::Point<float> centre, labelCentre;
        float radius = 0;
        juce::Array<float> angles;
        float defaultNorm = 0;
        int defaultStep = 0;
    };

    struct Button
    {
        juce::String id, label, imageOn;
        juce::Rectangle<float> dest;
        juce::Point<float> hzReadoutCentre;
    };

    juce::Array<Knob> knobs;
    juce::Array<juce::Rectangle<float>> leds;
    juce::Array<float> ledDb;
    juce::Array<Button> buttons;
    juce::Rectangle<float> readout, logo;

    static Layout read (const juce::File& file);
    const Knob& knob (const juce::String& id) const;
};

//==============================================================================
// Controls (ControlArt.cpp)

/** The fixed body of a knob (everything that does not turn), with its shadow on the panel. */
void drawKnobBody (juce::Image& canvas, juce::Point<float> centre, float radius, bool highContrast);

/** One film-strip frame: only the pointer, turned to angleDegrees (0 up, clockwise), over
    transparency, so it lines up with the body in the background. */
void drawKnobPointer (juce::Image& frame, juce::Point<float> centre, float radius, float angleDegrees, bool accent);

/** An LED lens in its bezel: unlit (for the background), lit or peak-hold (with glow). */
enum class LedState { unlit, lit, peak };
void drawLed (juce::Image& canvas, juce::Point<float> centre, float size, LedState state, float heat);

/** A push button cap with its indicator bar; `lit` adds the glowing bar and halo. */
void drawButtonCap (juce::Image& canvas, juce::Point<float> centre, float size, bool lit, bool highContrast);

//==============================================================================
// Panel (PanelArt.cpp)

struct Logos
{
    std::unique_ptr<juce::Drawable> monogram, wordmark, maker;
};

/** The 2080 x 640 background picture: panel, knob bodies, scales, names, unlit LEDs and buttons,
    readout box and the product logo. */
juce::Image renderBackground (const Layout& layout, const Logos& logos, bool highContrast);

//==============================================================================
// Logos (LogoArt.cpp)

struct SvgFile
{
    juce::String fileName, text;
};

/** The maker's and the product's logos as SVG documents. */
juce::Array<SvgFile> makeLogos();
} // namespace skin

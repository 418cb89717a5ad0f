#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>

/** Per-pixel drawing helpers of the skin generator. Colours are straight (not premultiplied)
    floats in 0..1; all coordinates are image pixels. */
namespace skin
{
struct Rgba
{
    float r = 0, g = 0, b = 0, a = 0;

    static Rgba of (juce::Colour c, float alpha = 1.0f);
    Rgba scaled (float k) const { return { r * k, g * k, b * k, a }; }
    Rgba withAlpha (float alpha) const { return { r, g, b, alpha }; }
    Rgba plus (const Rgba& o, float k = 1.0f) const { return { r + o.r * k, g + o.g * k, b + o.b * k, a }; }
    Rgba mixedWith (const Rgba& o, float t) const;
};

float smoothStep (float edge0, float edge1, float x);
float clamp01 (float x);

/** Deterministic value noise in -1..1. */
float hashNoise (int x, int y, int seed);
float smoothNoise1D (float x, int seed);

/** A shader returns the colour of the surface at a point and its coverage in alpha. */
using Shader = std::function<Rgba (float x, float y)>;

/** Composites `shader` over `image` inside `bounds`, sampling each pixel n x n times. */
void shadeOver (juce::Image& image, juce::Rectangle<int> bounds, const Shader& shader, int samples = 3);

/** Blurs an image in place with three box passes of the given radius (near-Gaussian). */
void softBlur (juce::Image& image, int radius);

/** Writes PNG or JPEG by the file's extension; fails loudly. */
void save (const juce::Image& image, const juce::File& file, float jpegQuality = 0.8f);
} // namespace skin

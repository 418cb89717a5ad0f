#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <vector>

namespace tarvo::test
{
/** Installed as a component's cached image, records the areas that the component and the
    children inside it ask to repaint (in its own coordinates), and stops them there. */
struct RepaintRecorder : juce::CachedComponentImage
{
    void paint (juce::Graphics&) override {}
    bool invalidateAll() override
    {
        areas.push_back ({ 0, 0, 1 << 20, 1 << 20 });
        return false;
    }
    bool invalidate (const juce::Rectangle<int>& area) override
    {
        areas.push_back (area);
        return false;
    }
    void releaseResources() override {}

    int count (juce::Rectangle<int> area) const { return (int) std::count (areas.begin(), areas.end(), area); }

    std::vector<juce::Rectangle<int>> areas;
};
} // namespace tarvo::test

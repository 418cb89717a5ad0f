#pragma once

#include <juce_core/juce_core.h>

namespace bench
{
/** Registers the benchmarks of a large user preset folder: "presetScan/5000", "browserOpen/5000",
    with every preset a favourite "browserOpen/5000/allFavourites" and
    "favouriteStar/5000/allFavourites", and "browserLongLists/5000". The first of them to run
    writes the 5,000 presets into presetFolder (the folder the library scans). Call it in a
    program with the framework's GUI initialised. */
void registerPresetBenchmarks (const juce::File& presetFolder);
} // namespace bench

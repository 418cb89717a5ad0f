/*
 * Defines the two parallel name tables of the product's embedded resources and answers lookups
 * through an EmbeddedCatalogue built over them. Index i in both tables must describe the same
 * entry, so adding or removing a resource means editing both tables in the same place. Both arrays
 * are sized by productResourceCount: extra initialisers fail to compile, and missing ones leave
 * null pointers at the end.
 */
#include "editor/ResourceCatalogue.h"

#include "kit/EmbeddedResources.h"

namespace tarvo::ui
{
// Identifier-style names, in the same order as the file names below.
const char* const productResourceNames[productResourceCount] = {
    "background2x_png",
    "background_hc2x_png",
    "btn_autogain_on2x_png",
    "btn_schpf_on2x_png",
    "knob_attack2x_png",
    "knob_character2x_png",
    "knob_drive2x_png",
    "knob_makeup2x_png",
    "knob_mix2x_png",
    "knob_ratio2x_png",
    "knob_release2x_png",
    "knob_threshold2x_png",
    "layout_json",
    "leds_on2x_png",
    "leds_peak2x_png",
    "olvohorizontalreversed_svg",
    "olvosymbolwhite_svg",
    "panel_blur_jpg",
    "tarvomonogramzeytinsmall_svg",
    "tarvomonogramzeytin_svg",
    "tarvowordmarkkagit_svg",
    "BarlowRegular_ttf",
    "BarlowSemiBold_ttf",
    "BarlowCondensedBlack_ttf",
    "BarlowCondensedSemiBold_ttf",
};

// Original file names, one for each entry above at the same index.
const char* const productResourceFileNames[productResourceCount] = {
    "background@2x.png",
    "background_hc@2x.png",
    "btn_autogain_on@2x.png",
    "btn_schpf_on@2x.png",
    "knob_attack@2x.png",
    "knob_character@2x.png",
    "knob_drive@2x.png",
    "knob_makeup@2x.png",
    "knob_mix@2x.png",
    "knob_ratio@2x.png",
    "knob_release@2x.png",
    "knob_threshold@2x.png",
    "layout.json",
    "leds_on@2x.png",
    "leds_peak@2x.png",
    "olvo-horizontal-reversed.svg",
    "olvo-symbol-white.svg",
    "panel_blur.jpg",
    "tarvo-monogram-zeytin-small.svg",
    "tarvo-monogram-zeytin.svg",
    "tarvo-wordmark-kagit.svg",
    "Barlow-Regular.ttf",
    "Barlow-SemiBold.ttf",
    "BarlowCondensed-Black.ttf",
    "BarlowCondensed-SemiBold.ttf",
};

namespace
{
    // constexpr makes the catalogue constant-initialised, so lookups work even from other static
    // initialisers.
    constexpr olvo::EmbeddedCatalogue productCatalogue { productResourceNames, productResourceFileNames,
                                                         productResourceCount };
}

// Forwards to the catalogue's hash lookup by resource name.
const char* productResource (const char* name, int& numBytes)
{
    return productCatalogue.resource (name, numBytes);
}

// Forwards to the catalogue's lookup by source file name.
const char* productResourceByFileName (const char* fileName, int& numBytes)
{
    return productCatalogue.resourceByFileName (fileName, numBytes);
}
} // namespace tarvo::ui

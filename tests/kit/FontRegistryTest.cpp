/*
 * Tests the font catalogue: looking up embedded font data and file names by resource name, loading
 * typefaces by file name, the shared typeface for each UI face, the tracking factor in uiFont, and
 * the renaming of a catalogue face. The embedded data is checked against the font files in the
 * source tree. Lookups that miss return null and set the size out-parameter to 0. Typefaces from
 * uiTypeface are cached, so repeated calls give the same object.
 */
#include "kit/FontRegistry.h"

#include <gtest/gtest.h>

namespace
{
// The on-disk copy of a catalogue font, used to check the size of the embedded data.
juce::File fontFile (const char* fileName)
{
    return juce::File (TARVO_SOURCE_DIR).getChildFile ("resources/fonts").getChildFile (fileName);
}
} // namespace

TEST (FontRegistry, CatalogueHoldsTheSevenBarlowFilesByNameHash)
{
    // fontResourceNames and fontResourceFileNames are parallel: entry i of one names the file at
    // entry i of the other.
    for (int i = 0; i < 7; ++i)
    {
        SCOPED_TRACE (olvo::fontResourceNames[i]);
        // Starts at -1 so the test can tell that the lookup wrote the size.
        int size = -1;
        const auto* data = olvo::fontResource (olvo::fontResourceNames[i], size);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ ((juce::int64) size, fontFile (olvo::fontResourceFileNames[i]).getSize());
        EXPECT_STREQ (olvo::fontResourceFileName (olvo::fontResourceNames[i]), olvo::fontResourceFileNames[i]);
    }

    EXPECT_STREQ (olvo::fontResourceFileName ("BarlowBold_ttf"), "Barlow-Bold.ttf");
}

TEST (FontRegistry, UnknownEmptyAndNullNamesFindNothing)
{
    // A file name, an empty name or a name outside the catalogue all miss; only resource names key
    // fontResource, and a miss writes 0 to size.
    for (const char* name : { "layout_json", "", "Barlow-Bold.ttf", "DejaVuSans_ttf" })
    {
        SCOPED_TRACE (name);
        int size = -1;
        EXPECT_EQ (olvo::fontResource (name, size), nullptr);
        EXPECT_EQ (size, 0);
        EXPECT_EQ (olvo::fontResourceFileName (name), nullptr);
    }

    int size = -1;
    EXPECT_EQ (olvo::fontResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (olvo::fontResourceFileName (nullptr), nullptr);
}

TEST (FontRegistry, LoadTypefaceFindsCatalogueFilesOnly)
{
    // Loading is by catalogue file name only, so a file name that is not in the catalogue finds
    // nothing, even if a system font of that name exists.
    EXPECT_EQ (olvo::loadTypeface ("Helvetica.ttf"), nullptr);
    EXPECT_EQ (olvo::loadTypeface (""), nullptr);

    auto bold = olvo::loadTypeface ("Barlow-Bold.ttf");
    ASSERT_NE (bold, nullptr);
    EXPECT_EQ (bold->getName(), "Barlow");
    EXPECT_EQ (bold->getStyle(), "Bold");
}

TEST (FontRegistry, EachFaceIsItsOwnCutAndSharedByAllCallers)
{
    const std::pair<olvo::FontFace, const char*> faces[] = {
        { olvo::FontFace::condensedRegular, "Barlow Condensed Regular" },
        { olvo::FontFace::condensedSemiBold, "Barlow Condensed SemiBold" },
        { olvo::FontFace::condensedBold, "Barlow Condensed Bold" },
        { olvo::FontFace::condensedBlack, "Barlow Condensed Black" },
        { olvo::FontFace::regular, "Barlow Regular" },
        { olvo::FontFace::semiBold, "Barlow SemiBold" },
        { olvo::FontFace::bold, "Barlow Bold" },
    };

    for (auto [face, expected] : faces)
    {
        auto typeface = olvo::uiTypeface (face);
        ASSERT_NE (typeface, nullptr) << expected;
        EXPECT_EQ (typeface->getName() + " " + typeface->getStyle(), expected);
        // Comparing raw pointers shows that a second call returns the cached typeface rather than
        // a new one.
        EXPECT_EQ (typeface.get(), olvo::uiTypeface (face).get());
    }
}

TEST (FontRegistry, UiFontTrackingIsTheKerningFactor)
{
    const auto plain = olvo::uiFont (olvo::FontFace::condensedBold, 11.5f, 0.0f);
    EXPECT_FLOAT_EQ (plain.getHeight(), 11.5f);
    EXPECT_EQ (plain.getExtraKerningFactor(), 0.0f);
    EXPECT_EQ (plain.getTypefacePtr().get(), olvo::uiTypeface (olvo::FontFace::condensedBold).get());

    const auto tracked = olvo::uiFont (olvo::FontFace::condensedBold, 11.5f, 0.12f);
    EXPECT_FLOAT_EQ (tracked.getExtraKerningFactor(), 0.12f);

    // Tracking widens every letter by the factor times the height.
    EXPECT_NEAR (tracked.getStringWidthFloat ("ABCD") - plain.getStringWidthFloat ("ABCD"), 4 * 0.12f * 11.5f, 0.01f);
}

TEST (FontRegistry, CatalogueNamesAreTheOnlyChangeToTheSystemFace)
{
    int size = 0;
    const auto* data = olvo::fontResource ("BarlowCondensedBlack_ttf", size);
    ASSERT_NE (data, nullptr);
    // A typeface made directly from the same bytes, without the catalogue, serves as the reference
    // for names and drawing.
    const auto system = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    const auto named = olvo::createCatalogueTypeface (data, (size_t) size, "BarlowCondensed-Black.ttf");
    ASSERT_NE (system, nullptr);
    ASSERT_NE (named, nullptr);
    EXPECT_EQ (named->getName() + " " + named->getStyle(), "Barlow Condensed Black");

    // Another file name keeps the system's names.
    const auto other = olvo::createCatalogueTypeface (data, (size_t) size, "Other.ttf");
    ASSERT_NE (other, nullptr);
    // Only a catalogue file name triggers the rename; any other name leaves the system-derived
    // family and style names.
    EXPECT_EQ (other->getName() + "|" + other->getStyle(), system->getName() + "|" + system->getStyle());

    // What is drawn is the embedded face's, pixel for pixel.
    const auto draw = [] (juce::Typeface::Ptr face)
    {
        juce::Image image (juce::Image::ARGB, 160, 40, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (juce::Font (face).withHeight (24.0f));
        g.drawSingleLineText ("TARVO 4:1", 4, 30);
        return image;
    };

    const auto expected = draw (system), actual = draw (named);
    int differing = 0, inked = 0;

    for (int y = 0; y < expected.getHeight(); ++y)
        for (int x = 0; x < expected.getWidth(); ++x)
        {
            differing += expected.getPixelAt (x, y) != actual.getPixelAt (x, y) ? 1 : 0;
            inked += expected.getPixelAt (x, y).getAlpha() > 0 ? 1 : 0;
        }

    // Requiring more than 100 inked pixels keeps the pixel equality from passing on two blank
    // images.
    EXPECT_GT (inked, 100);
    EXPECT_EQ (differing, 0);
}

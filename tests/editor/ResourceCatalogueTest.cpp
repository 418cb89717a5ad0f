/*
 * Checks the embedded product resource catalogue against the files in the source tree's resources
 * folder and against names it must reject. Names, file names and the lookup results come from
 * parallel arrays sharing one index, so lookups by name and by file name must return the same
 * pointer and size. A failed lookup must return null and set the size to zero, even when the name
 * belongs to a resource embedded elsewhere.
 */
#include "editor/ResourceCatalogue.h"

#include <juce_core/juce_core.h>

#include <cstring>

#include <gtest/gtest.h>

namespace
{
juce::File sourceFileFor (const char* fileName)
{
    const juce::File resources (juce::File (TARVO_SOURCE_DIR).getChildFile ("resources"));
    auto found = resources.findChildFiles (juce::File::findFiles, true, fileName);
    // The search covers the resources folder recursively; a missing or duplicated file name gives
    // a nonexistent File, which fails the existsAsFile assertion.
    return found.size() == 1 ? found.getFirst() : juce::File();
}
} // namespace

TEST (ResourceCatalogue, EveryEntryHoldsTheBytesOfItsSourceFile)
{
    for (int i = 0; i < tarvo::ui::productResourceCount; ++i)
    {
        const auto* fileName = tarvo::ui::productResourceFileNames[i];
        SCOPED_TRACE (fileName);

        const auto file = sourceFileFor (fileName);
        ASSERT_TRUE (file.existsAsFile());
        juce::MemoryBlock expected;
        ASSERT_TRUE (file.loadFileAsData (expected));

        // Starts at -1, so a lookup that never writes the size shows up as a mismatch.
        int size = -1;
        const auto* data = tarvo::ui::productResource (tarvo::ui::productResourceNames[i], size);
        ASSERT_NE (data, nullptr);
        ASSERT_EQ ((size_t) size, expected.getSize());
        EXPECT_EQ (std::memcmp (data, expected.getData(), expected.getSize()), 0);

        int sizeByFile = -1;
        // Both lookups must return the very same pointer, not merely equal bytes.
        EXPECT_EQ (tarvo::ui::productResourceByFileName (fileName, sizeByFile), data);
        EXPECT_EQ (sizeByFile, size);
    }
}

TEST (ResourceCatalogue, UnknownEmptyAndNullNamesFindNothing)
{
    // Names of resources that are embedded but belong to other catalogues count as unknown too.
    for (const char* name : { "", "nothing_png", "DejaVuSans_ttf", "BarlowBold_ttf", "layout.json" })
    {
        SCOPED_TRACE (name);
        int size = -1;
        EXPECT_EQ (tarvo::ui::productResource (name, size), nullptr);
        // Starts at -1 and must come back as 0, so a miss visibly resets the size.
        EXPECT_EQ (size, 0);
    }

    // Name-style strings given as file names miss, and so do file names that are not in this
    // catalogue.
    for (const char* fileName : { "", "background.png", "layout_json", "Barlow-Bold.ttf" })
    {
        SCOPED_TRACE (fileName);
        int size = -1;
        EXPECT_EQ (tarvo::ui::productResourceByFileName (fileName, size), nullptr);
        EXPECT_EQ (size, 0);
    }

    int size = -1;
    EXPECT_EQ (tarvo::ui::productResource (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
    EXPECT_EQ (tarvo::ui::productResourceByFileName (nullptr, size), nullptr);
    EXPECT_EQ (size, 0);
}

TEST (ResourceCatalogue, LookupByFileNameFindsTheParallelName)
{
    int byName = 0, byFile = 0;
    EXPECT_EQ (tarvo::ui::productResourceByFileName ("panel_blur.jpg", byFile),
               tarvo::ui::productResource ("panel_blur_jpg", byName));
    EXPECT_EQ (byFile, byName);
    EXPECT_GT (byName, 0);

    EXPECT_EQ (tarvo::ui::productResourceByFileName ("background@2x.png", byFile),
               tarvo::ui::productResource ("background2x_png", byName));
}

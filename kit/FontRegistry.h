#pragma once

#include <juce_graphics/juce_graphics.h>

namespace olvo
{
/** The kit's catalogue of embedded font files, in catalogue order. */
extern const char* const fontResourceNames[7];
extern const char* const fontResourceFileNames[7];

/** Returns the bytes of the font catalogue entry called `name` (by name hash), with their count
    in `numBytes`; null and 0 for an unknown, null or empty name. Any thread. */
const char* fontResource (const char* name, int& numBytes);

/** Returns the source file name of the catalogue entry called `name` ("BarlowBold_ttf" gives
    "Barlow-Bold.ttf"), or null. Any thread. */
const char* fontResourceFileName (const char* name);

/** Makes a new typeface from the catalogue entry whose source file name is `fileName`; null when
    there is none. The typeface is named as createCatalogueTypeface names it. Any thread. */
juce::Typeface::Ptr loadTypeface (const juce::String& fileName);

/** Makes a typeface from the bytes of a font file, as the system loads it. When `fileName` is
    one of the catalogue's source file names, the typeface reports that file's family and style
    ("Barlow-Bold.ttf" gives "Barlow" and "Bold"), whatever names the system reads from the file
    (GDI reads "Barlow Bold" and no style); its glyphs and metrics stay the system typeface's.
    Any other file name keeps the system's names. Any thread. */
juce::Typeface::Ptr createCatalogueTypeface (const void* data, size_t numBytes, const juce::String& fileName);

/** The seven faces of the registry. */
enum class FontFace
{
    condensedRegular = 0, // BarlowCondensed-Regular.ttf
    condensedSemiBold,    // BarlowCondensed-SemiBold.ttf
    condensedBold,        // BarlowCondensed-Bold.ttf
    condensedBlack,       // BarlowCondensed-Black.ttf
    regular,              // Barlow-Regular.ttf
    semiBold,             // Barlow-SemiBold.ttf
    bold                  // Barlow-Bold.ttf
};

/** The registry's typeface for `face`, shared by the whole process: made on the first call
    (thread-safe) and kept until JUCE shuts down. */
juce::Typeface::Ptr uiTypeface (FontFace face);

/** A font of `face` at `height` logical pixels, with `tracking` extra letter spacing as a
    fraction of the height. Message thread.

    The returned font holds its typeface directly: don't change its style flags (bold, italic),
    since that makes JUCE look the family up among the system's fonts instead. Draw its text with
    olvo::drawText and friends (kit/TextDrawing.h) so that symbols Barlow lacks still show.
*/
juce::Font uiFont (FontFace face, float height, float tracking);
} // namespace olvo

#pragma once

namespace tarvo::ui
{
/** The product's embedded files: skin pictures, layout, logos and the four fonts of the skin.
    Two parallel lists in catalogue order: resource names (as the binary-data generator names
    them) and the source file names they were made from. Any thread. */
constexpr int productResourceCount = 25;
extern const char* const productResourceNames[productResourceCount];
extern const char* const productResourceFileNames[productResourceCount];

/** Returns the bytes of the entry called `name` (selected by name hash), with their count in
    `numBytes`; null and 0 for a null, empty or unknown name. */
const char* productResource (const char* name, int& numBytes);

/** Returns the bytes of the entry made from the source file `fileName`; null and 0 when none. */
const char* productResourceByFileName (const char* fileName, int& numBytes);
} // namespace tarvo::ui

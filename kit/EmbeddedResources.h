#pragma once

namespace olvo
{
/** Lookup rules shared by the catalogues of embedded files (the kit's fonts, the product's skin).

    A catalogue is two parallel lists: resource names (as the binary-data generator names them,
    e.g. "BarlowBold_ttf") and the source file names they were made from ("Barlow-Bold.ttf").
    All functions are pure and may be called from any thread.
*/
struct EmbeddedCatalogue
{
    const char* const* names = nullptr;
    const char* const* fileNames = nullptr;
    int size = 0;

    /** Returns the bytes of the entry whose name has the same hash as `name`, with their count
        in `numBytes`; null and 0 for a null or empty name or an unknown hash. */
    const char* resource (const char* name, int& numBytes) const noexcept;

    /** Returns the source file name of the entry called exactly `name`, or null. */
    const char* fileNameOf (const char* name) const noexcept;

    /** Returns the resource name of the entry made from `fileName`, or null. */
    const char* nameOfFile (const char* fileName) const noexcept;

    /** Returns the bytes of the entry made from `fileName`; null and 0 when there is none. */
    const char* resourceByFileName (const char* fileName, int& numBytes) const noexcept;
};

/** The name hash of the catalogues: h = h * 31 + b over the name's bytes taken as signed 8-bit
    values, wrapping as a signed 32-bit integer. */
int resourceNameHash (const char* name) noexcept;
} // namespace olvo

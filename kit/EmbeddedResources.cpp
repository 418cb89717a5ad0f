/*
 * Looks up embedded binary-data resources through a catalogue of parallel name and file-name
 * lists. resource matches by name hash and fetches the bytes with BinaryData::getNamedResource
 * under the catalogue's stored name. fileNameOf and nameOfFile translate between the lists by
 * exact string comparison, and resourceByFileName chains nameOfFile into resource.
 */
#include "kit/EmbeddedResources.h"

#include <BinaryData.h>

#include <cstdint>
#include <cstring>

namespace olvo
{
int resourceNameHash (const char* name) noexcept
{
    // Unsigned arithmetic wraps exactly as the signed 32-bit rule asks, without overflow.
    std::uint32_t hash = 0;

    if (name != nullptr)
        for (auto* p = name; *p != 0; ++p)
            hash = hash * 31u + (std::uint32_t) (std::int32_t) (signed char) *p;

    return (int) hash;
}

const char* EmbeddedCatalogue::resource (const char* name, int& numBytes) const noexcept
{
    numBytes = 0;

    if (name == nullptr || *name == 0)
        return nullptr;

    const auto hash = resourceNameHash (name);

    // The first entry with an equal hash wins, and its stored name, not the caller's, is passed
    // on.
    for (int i = 0; i < size; ++i)
        if (resourceNameHash (names[i]) == hash)
            return BinaryData::getNamedResource (names[i], numBytes);

    return nullptr;
}

const char* EmbeddedCatalogue::fileNameOf (const char* name) const noexcept
{
    if (name != nullptr)
        for (int i = 0; i < size; ++i)
            if (std::strcmp (names[i], name) == 0)
                return fileNames[i];

    return nullptr;
}

const char* EmbeddedCatalogue::nameOfFile (const char* fileName) const noexcept
{
    if (fileName != nullptr)
        for (int i = 0; i < size; ++i)
            if (std::strcmp (fileNames[i], fileName) == 0)
                return names[i];

    return nullptr;
}

const char* EmbeddedCatalogue::resourceByFileName (const char* fileName, int& numBytes) const noexcept
{
    numBytes = 0;
    return resource (nameOfFile (fileName), numBytes);
}
} // namespace olvo

#include "kit/FontRegistry.h"

#include "kit/EmbeddedResources.h"

#include <array>

namespace olvo
{
const char* const fontResourceNames[7] = {
    "BarlowBold_ttf",
    "BarlowRegular_ttf",
    "BarlowSemiBold_ttf",
    "BarlowCondensedBlack_ttf",
    "BarlowCondensedBold_ttf",
    "BarlowCondensedRegular_ttf",
    "BarlowCondensedSemiBold_ttf",
};

const char* const fontResourceFileNames[7] = {
    "Barlow-Bold.ttf",
    "Barlow-Regular.ttf",
    "Barlow-SemiBold.ttf",
    "BarlowCondensed-Black.ttf",
    "BarlowCondensed-Bold.ttf",
    "BarlowCondensed-Regular.ttf",
    "BarlowCondensed-SemiBold.ttf",
};

namespace
{
    constexpr EmbeddedCatalogue fontCatalogue { fontResourceNames, fontResourceFileNames, 7 };
}

const char* fontResource (const char* name, int& numBytes)
{
    return fontCatalogue.resource (name, numBytes);
}

const char* fontResourceFileName (const char* name)
{
    return fontCatalogue.fileNameOf (name);
}

juce::Typeface::Ptr loadTypeface (const juce::String& fileName)
{
    for (auto* name : fontResourceNames)
    {
        if (fileName != fontResourceFileName (name))
            continue;

        int numBytes = 0;

        if (auto* data = fontResource (name, numBytes); data != nullptr && numBytes > 0)
            return juce::Typeface::createSystemTypefaceFor (data, (size_t) numBytes);

        return {};
    }

    return {};
}

namespace
{
    /** The seven typefaces in FontFace order. Released with JUCE's other shared objects when
        the last user of the framework shuts it down, so no font outlives JUCE's leak checks;
        made again if the framework starts up again in the same module. */
    class TypefaceRegistry : public juce::DeletedAtShutdown
    {
    public:
        TypefaceRegistry()
        {
            static constexpr const char* files[] = {
                "BarlowCondensed-Regular.ttf", "BarlowCondensed-SemiBold.ttf", "BarlowCondensed-Bold.ttf",
                "BarlowCondensed-Black.ttf",   "Barlow-Regular.ttf",           "Barlow-SemiBold.ttf",
                "Barlow-Bold.ttf",
            };

            for (size_t i = 0; i < faces.size(); ++i)
                faces[i] = loadTypeface (files[i]);
        }

        ~TypefaceRegistry() override { clearSingletonInstance(); }

        std::array<juce::Typeface::Ptr, 7> faces;

        JUCE_DECLARE_SINGLETON (TypefaceRegistry, false)
    };

    JUCE_IMPLEMENT_SINGLETON (TypefaceRegistry)
} // namespace

juce::Typeface::Ptr uiTypeface (FontFace face)
{
    const auto& faces = TypefaceRegistry::getInstance()->faces;
    const auto index = (size_t) face;
    jassert (index < faces.size());
    return faces[index];
}

juce::Font uiFont (FontFace face, float height, float tracking)
{
    const auto typeface = uiTypeface (face);
    const auto font = (typeface != nullptr ? juce::Font (typeface) : juce::Font()).withHeight (height);

    if (tracking == 0.0f)
        return font;

    // JUCE's kerning factor is relative to the font's own height, which only differs from the
    // requested one when that was out of range.
    const auto resolvedHeight = font.getHeight() > 0.0f ? font.getHeight() : font.getAscent() + font.getDescent();
    return font.withExtraKerningFactor (tracking * height / resolvedHeight);
}
} // namespace olvo

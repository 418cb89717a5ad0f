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

    struct Cut
    {
        const char* fileName;
        const char* family;
        const char* style;
    };

    constexpr Cut cuts[] = {
        { "Barlow-Bold.ttf", "Barlow", "Bold" },
        { "Barlow-Regular.ttf", "Barlow", "Regular" },
        { "Barlow-SemiBold.ttf", "Barlow", "SemiBold" },
        { "BarlowCondensed-Black.ttf", "Barlow Condensed", "Black" },
        { "BarlowCondensed-Bold.ttf", "Barlow Condensed", "Bold" },
        { "BarlowCondensed-Regular.ttf", "Barlow Condensed", "Regular" },
        { "BarlowCondensed-SemiBold.ttf", "Barlow Condensed", "SemiBold" },
    };

    /** A system typeface under the family and style names of its catalogue file. Each system
        names a face loaded from memory its own way, and fonts, caches and lookups go by these
        names; everything drawn and measured is the system typeface's. */
    class NamedTypeface final : public juce::Typeface
    {
    public:
        NamedTypeface (const Cut& cut, juce::Typeface::Ptr systemFace)
            : juce::Typeface (cut.family, cut.style), face (std::move (systemFace))
        {
        }

        bool isSuitableForFont (const juce::Font& font) const override { return face->isSuitableForFont (font); }
        float getAscent() const override { return face->getAscent(); }
        float getDescent() const override { return face->getDescent(); }
        float getHeightToPointsFactor() const override { return face->getHeightToPointsFactor(); }
        float getStringWidth (const juce::String& text) override { return face->getStringWidth (text); }
        bool getOutlineForGlyph (int glyph, juce::Path& path) override { return face->getOutlineForGlyph (glyph, path); }
        bool isHinted() const override { return face->isHinted(); }

        void getGlyphPositions (const juce::String& text, juce::Array<int>& glyphs, juce::Array<float>& xOffsets) override
        {
            face->getGlyphPositions (text, glyphs, xOffsets);
        }

        juce::EdgeTable* getEdgeTableForGlyph (int glyph, const juce::AffineTransform& transform, float fontHeight) override
        {
            return face->getEdgeTableForGlyph (glyph, transform, fontHeight);
        }

    private:
        const juce::Typeface::Ptr face;
    };
} // namespace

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
            return createCatalogueTypeface (data, (size_t) numBytes, fileName);

        return {};
    }

    return {};
}

juce::Typeface::Ptr createCatalogueTypeface (const void* data, size_t numBytes, const juce::String& fileName)
{
    auto systemFace = juce::Typeface::createSystemTypefaceFor (data, numBytes);

    if (systemFace == nullptr)
        return {};

    for (const auto& cut : cuts)
        if (fileName == cut.fileName)
            return new NamedTypeface (cut, std::move (systemFace));

    return systemFace;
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

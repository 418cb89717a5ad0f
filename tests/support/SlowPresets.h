#pragma once

#include "core/PresetFile.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tarvo::test
{
/** A preset file that is valid XML and just under the size limit, built to make a reader slow
    in one way: a shared preset pack may hold such a file. */
struct SlowPreset
{
    juce::String shape;
    juce::String text;
};

namespace detail
{
/** The preset document with body repeated inside it until the file nears the size limit; body
    gets the repetition's number. */
template <typename Body>
juce::String fillToLimit (const juce::String& before, const juce::String& after, Body&& body)
{
    const auto limit = (size_t) tarvo::PresetFile::maximumFileSize - 64;
    juce::MemoryOutputStream out;
    out << before;

    for (int i = 0;; ++i)
    {
        const auto piece = body (i);
        if (out.getDataSize() + piece.getNumBytesAsUTF8() + after.getNumBytesAsUTF8() > limit)
            break;
        out << piece;
    }

    out << after;
    return out.toUTF8();
}
} // namespace detail

/** Every slow shape, each with the stored value threshold = -20 and the name "Slow <shape>". */
inline std::vector<SlowPreset> slowPresets()
{
    const auto start = [] (const juce::String& shape, const juce::String& rootAttributes = {})
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<TARVOPreset name=\"Slow " + shape + "\" category=\"Mix Bus\""
               + rootAttributes + ">";
    };
    const juce::String values = "<Values threshold=\"-20.0\"/>";
    const juce::String end = "</TARVOPreset>";

    return {
        // Names that are not parameters, each new.
        { "names", detail::fillToLimit (start ("names") + "<Values threshold=\"-20.0\"", "/>" + end,
                                        [] (int i) { return " v" + juce::String (i) + "=\"1\""; }) },
        // The same in the root element, where the preset's texts are looked up by name.
        { "rootNames", detail::fillToLimit (start ("rootNames").dropLastCharacters (1), ">" + values + end,
                                            [] (int i) { return " r" + juce::String (i) + "=\"1\""; }) },
        // One parameter given again and again.
        { "repeats", detail::fillToLimit (start ("repeats") + "<Values", " threshold=\"-20.0\"/>" + end,
                                          [] (int) { return juce::String (" threshold=\"-30\""); }) },
        // Long texts made of references, in an element that is not read and in the notes.
        { "references", detail::fillToLimit (start ("references") + "<Values threshold=\"-20.0\"/><Note text=\"",
                                             "\"/>" + end, [] (int) { return juce::String ("&amp;&#10;&#x41;"); }) },
        { "notes", detail::fillToLimit (start ("notes", " notes=\""), "\">" + values + end,
                                        [] (int) { return juce::String ("&amp;&#10;&#x41;"); }) },
        // Elements, each of a new name.
        { "elements", detail::fillToLimit (start ("elements") + values, end,
                                           [] (int i) { return "<e" + juce::String (i) + "/>"; }) },
        // Tags, a letter each.
        { "tags", detail::fillToLimit (start ("tags", " tags=\""), "\">" + values + end,
                                       [] (int) { return juce::String ("t,"); }) },
        // Elements as deep as a reader takes them, again and again.
        { "nesting", detail::fillToLimit (start ("nesting") + values, end,
                                          [] (int) { return juce::String::repeatedString ("<a>", 60)
                                                            + juce::String::repeatedString ("</a>", 60); }) },
    };
}
} // namespace tarvo::test

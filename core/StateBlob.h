#pragma once

#include <juce_core/juce_core.h>

#include <memory>

/** The framework's binary XML wrapper that holds the plug-in state (a 32-bit magic number, a
    32-bit text length, the XML text in UTF-8 and a zero byte), written and read without trusting
    what a project file hands back.

    Reading refuses text that is not valid UTF-8 (the plug-in writes none), more than maxElements
    elements (the trees built from what is read recurse once per level of nesting: a deep enough
    document runs the host out of stack), a blob that runs into the VST3 wrapper's private-data
    trailer (see read), and what XmlReader refuses (a DTD, a processing instruction past the
    start, a document that is not well formed). The text is read by XmlReader, in time
    proportional to its length whatever it holds, and gives at most maxAttributes attributes.

    Any thread; no shared state. */
class StateBlob
{
public:
    /** Far above the plug-in's own (three levels, under twenty elements) and far below what
        makes the reader slow or runs it out of stack. Every element, and so every level of
        nesting, starts with its own '<' in the text: counting those bounds the depth whatever
        the markup around them, where a count of levels could be fooled by quotes. */
    static constexpr int maxElements = 256;

    /** Far above the plug-in's own (about fifty). The framework's elements look an attribute up
        by walking the element's list, and each distinct name joins a process-wide pool whose
        insertions cost in proportion to its size: a bound keeps both small. */
    static constexpr int maxAttributes = 1024;

    /** The marker that ends the private data JUCE's VST3 wrapper appends to the state. */
    static constexpr const char* vst3TrailerMarker = "JUCEPrivateData";

    /** The parsed document element, or null when the blob is refused.

        A size that overstates the bytes present is survived in one case: JUCE's VST3 wrapper
        takes the size it passes from the private-data trailer at the end of its buffer, and a
        damaged trailer makes it pass a size beyond that end. The bytes are therefore read in
        order and the blob is refused at the first copy of the trailer's marker: the marker
        lies at that end, so no byte past it is read. The writer never puts the marker in a
        blob (see write). */
    static std::unique_ptr<juce::XmlElement> read (const void* data, int sizeInBytes);

    /** Wraps the element as copyXmlToBinary does, with every copy of the trailer's marker in
        attribute values written as a character reference, which reads back as the same text. */
    static void write (const juce::XmlElement& xml, juce::MemoryBlock& destination);

    /** True when the text (up to its first zero byte or length bytes) starts at most
        maxElements elements. One pass, no recursion. */
    static bool hasFewElements (const char* text, int length);
};

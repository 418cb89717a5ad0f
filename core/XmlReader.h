#pragma once

#include <functional>
#include <string>
#include <string_view>

/** A reader of XML text from anywhere (preset files, host states): it reads in one pass, in time
    proportional to the text whatever its shape (many attributes or elements, long values, many
    references), and hands what it meets to a handler as views into the text, decoding nothing
    until asked. The framework's XML reader, by contrast, adds every tag and attribute name it
    meets to a process-wide string pool whose insertions cost in proportion to its size, and
    decodes references by growing a string one reference at a time.

    What it refuses: text before the root element or no root at all, a DOCTYPE or any other "<!"
    declaration before or inside it, a processing instruction anywhere but at the start, elements
    nested over maximumNesting deep, an attribute without a quoted value, and an element, comment
    or CDATA section that the text ends inside. Like the framework's reader, it takes any
    "</...>" as the close of the element it is in, and ignores what follows the root. Text and
    CDATA are passed over.

    Any thread (no shared state). */
namespace tarvo::XmlReader
{
/** The deepest an element may lie, the root being on level 1. */
inline constexpr int maximumNesting = 64;

struct Attribute
{
    std::string_view name;
    /** As written between the quotes: references not decoded. */
    std::string_view rawValue;
};

/** What the reader meets, in document order: an element's start (its tag and level), then its
    attributes, then its children, then its end. Any of them may answer false to refuse the
    document there; one left empty takes what it is given. */
struct Handler
{
    std::function<bool (std::string_view tag, int level)> startElement;
    std::function<bool (const Attribute&)> attribute;
    std::function<bool()> endElement;
};

/** Reads the document in text (UTF-8); false when it is refused, by the reader or the handler. */
bool read (std::string_view text, const Handler& handler);

/** True when a and b are the same name, ASCII letters compared in any case. */
bool sameName (std::string_view a, std::string_view b);

/** bytes as valid UTF-8: a byte sequence that is no UTF-8 character, or that encodes a
    surrogate, becomes U+FFFD, and character 0 is left out. */
std::string validUtf8 (std::string bytes);

/** An attribute's value as valid UTF-8 (see validUtf8): the references &amp; &lt; &gt; &quot;
    &apos; (in any letter case), &#N; and &#xN; decoded; anything else after a "&" left as
    written. A reference to a surrogate or past U+10FFFF becomes U+FFFD, one to character 0 is
    left out. */
std::string decode (std::string_view rawValue);
} // namespace tarvo::XmlReader

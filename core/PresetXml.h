#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/** The reader of a preset file's XML: the root element's tag and attributes, and the attributes
    of the root's first child element called "Values" (in any letter case), handed to a visitor. Everything else in
    the document is checked for being well formed and passed over.

    Preset files come from anywhere, so the reader is made for text built to be slow: it reads
    in one pass, in time proportional to the text whatever its shape (many attributes, many
    elements, long values, many references), keeps views into the text rather than copies, and
    leaves the framework's process-wide string pool alone (its XML reader adds every tag and
    attribute name it meets to that pool, whose insertions cost time in proportion to its size,
    and decodes references by growing a string one reference at a time).

    What it refuses (no document): text before the root element or no root at all, a DOCTYPE or
    any other "<!" declaration before or inside it, a processing instruction anywhere but at the
    start, elements nested over maximumNesting deep, an attribute without a quoted value, and an
    element, comment or CDATA section that the text ends inside. Like the framework's reader, it
    takes any "</...>" as the close of the element it is in, and ignores what follows the root.

    Any thread (no shared state). */
namespace tarvo::PresetXml
{
/** The deepest an element may lie, the root being on level 1. */
inline constexpr int maximumNesting = 64;

struct Attribute
{
    std::string_view name;
    /** As written between the quotes: references not decoded. */
    std::string_view rawValue;
};

struct Document
{
    std::string_view rootTag;
    std::vector<Attribute> rootAttributes;
};

/** Called with each attribute of the first "Values" child, in their order, as the reader meets
    them: a file may give hundreds of thousands, and only a few are wanted. Whether the document
    as a whole is taken is known only once parse returns. */
using ValueVisitor = std::function<void (const Attribute&)>;

/** True when a and b are the same name, ASCII letters compared in any case (as preset files
    name their elements). */
bool sameName (std::string_view a, std::string_view b);

/** The document in text (UTF-8), or nothing when it is refused. The views point into text. */
std::optional<Document> parse (std::string_view text, const ValueVisitor& visitValue = {});

/** bytes as valid UTF-8: a byte sequence that is no UTF-8 character, or that encodes a
    surrogate, becomes U+FFFD, and character 0 is left out. */
std::string validUtf8 (std::string bytes);

/** An attribute's value as valid UTF-8 (see validUtf8): the references &amp; &lt; &gt; &quot; &apos; (in any
    letter case), &#N; and &#xN; decoded; anything else after a "&" left as written. A reference
    to a surrogate or past U+10FFFF becomes U+FFFD, one to character 0 is left out. */
std::string decode (std::string_view rawValue);
} // namespace tarvo::PresetXml

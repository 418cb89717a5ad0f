#pragma once

#include "core/XmlReader.h"

#include <optional>
#include <vector>

/** A preset file's XML as the library reads it, through XmlReader: the root element's tag and
    attributes, and the attributes of the root's first child element called "Values" (in any
    letter case), handed to a visitor. Everything else in the document is checked for being
    well formed and passed over.

    Any thread (no shared state). */
namespace tarvo::PresetXml
{
struct Document
{
    std::string_view rootTag;
    std::vector<XmlReader::Attribute> rootAttributes;
};

/** Called with each attribute of the first "Values" child, in their order, as the reader meets
    them: a file may give hundreds of thousands, and only a few are wanted. Whether the document
    as a whole is taken is known only once parse returns. */
using ValueVisitor = std::function<void (const XmlReader::Attribute&)>;

/** The document in text (UTF-8), or nothing when XmlReader refuses it. The views point into
    text. */
std::optional<Document> parse (std::string_view text, const ValueVisitor& visitValue = {});
} // namespace tarvo::PresetXml

#pragma once

#include "core/XmlReader.h"

#include <optional>

/** A preset file's XML as the library reads it, through XmlReader: the root element's tag, and
    the attributes of the root and of its first child element called "Values" (in any letter
    case), each handed to a visitor. Everything else in the document is checked for being
    well formed and passed over.

    Any thread (no shared state). */
namespace tarvo::PresetXml
{
/** Called with attributes in their order as the reader meets them: a file may give an element
    hundreds of thousands, and only a few are wanted. Whether the document as a whole is taken
    is known only once parse returns. The views point into the text. */
using AttributeVisitor = std::function<void (const XmlReader::Attribute&)>;

/** The root's tag, or nothing when XmlReader refuses the text (UTF-8). The root's attributes go
    to visitRootAttribute, those of its first "Values" child to visitValue. The view points into
    text. */
std::optional<std::string_view> parse (std::string_view text, const AttributeVisitor& visitRootAttribute,
                                       const AttributeVisitor& visitValue);
} // namespace tarvo::PresetXml

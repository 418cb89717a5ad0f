/*
 * Walks a preset document through XmlReader's callbacks. It tracks which element is open so the
 * root's attributes go to one visitor and those of the first level-2 "Values" element go to the
 * other, then returns the root tag unless the reader refuses the text.
 */
#include "core/PresetXml.h"

namespace tarvo::PresetXml
{
std::optional<std::string_view> parse (std::string_view text, const AttributeVisitor& visitRootAttribute,
                                       const AttributeVisitor& visitValue)
{
    std::string_view rootTag;
    // Attributes go to the root's visitor, to the values' one while in the first "Values" child,
    // or nowhere.
    enum class Target { root, values, none } target = Target::none;
    bool valuesFound = false;

    XmlReader::Handler handler;
    handler.startElement = [&] (std::string_view tag, int level)
    {
        // Each new element resets the target, so attributes of deeper or later children reach
        // neither visitor.
        target = Target::none;
        if (level == 1)
        {
            rootTag = tag;
            target = Target::root;
        }
        else if (level == 2 && ! valuesFound && XmlReader::sameName (tag, "Values"))
        {
            // A second "Values" child at level 2 is passed over.
            valuesFound = true;
            target = Target::values;
        }
        return true;
    };
    handler.attribute = [&] (const XmlReader::Attribute& attribute)
    {
        if (target == Target::root && visitRootAttribute)
            visitRootAttribute (attribute);
        else if (target == Target::values && visitValue)
            visitValue (attribute);
        return true;
    };

    if (! XmlReader::read (text, handler))
        return std::nullopt;

    return rootTag;
}
} // namespace tarvo::PresetXml

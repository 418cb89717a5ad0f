#include "core/PresetXml.h"

namespace tarvo::PresetXml
{
std::optional<Document> parse (std::string_view text, const ValueVisitor& visitValue)
{
    Document document;
    // Attributes go to the root's list, to the visitor while in the first "Values" child, or
    // nowhere.
    enum class Target { root, values, none } target = Target::none;
    bool valuesFound = false;

    XmlReader::Handler handler;
    handler.startElement = [&] (std::string_view tag, int level)
    {
        target = Target::none;
        if (level == 1)
        {
            document.rootTag = tag;
            target = Target::root;
        }
        else if (level == 2 && ! valuesFound && XmlReader::sameName (tag, "Values"))
        {
            valuesFound = true;
            target = Target::values;
        }
        return true;
    };
    handler.attribute = [&] (const XmlReader::Attribute& attribute)
    {
        if (target == Target::root)
            document.rootAttributes.push_back (attribute);
        else if (target == Target::values && visitValue)
            visitValue (attribute);
        return true;
    };

    if (! XmlReader::read (text, handler))
        return std::nullopt;

    return document;
}
} // namespace tarvo::PresetXml

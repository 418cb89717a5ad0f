/*
 * Tests the small XML reader used for preset files. parse walks a whole document, hands each root
 * attribute and each attribute of the first Values element directly under the root to two
 * callbacks, and returns the root tag name. It returns nothing for text it refuses. decode turns
 * raw attribute text into valid UTF-8 with references resolved.
 */
#include "core/PresetXml.h"

#include <gtest/gtest.h>

using tarvo::XmlReader::decode;
using tarvo::PresetXml::parse;

namespace
{
// Joins raw, undecoded values, so the expected strings show quotes and brackets exactly as written
// in the source.
std::string names (const std::vector<tarvo::XmlReader::Attribute>& attributes)
{
    std::string result;
    for (const auto& a : attributes)
        result += std::string (a.name) + "=" + std::string (a.rawValue) + ";";
    return result;
}
} // namespace

TEST (PresetXml, TakesWhatWritersWrite)
{
    struct Case
    {
        const char* text;
        const char* root;
        const char* values;
    };
    // In the second case, the Values elements inside the comment, inside CDATA and inside Other
    // are passed over. Only the first direct child named values in any case is reported, so
    // ratio=4 never appears.
    const Case cases[] = {
        // As the framework writes it.
        { "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n<TARVOPreset version=\"1\" name=\"A\">\r\n"
          "  <Values threshold=\"-14.0\"\r\n          ratio=\"1.0\"/>\r\n</TARVOPreset>\r\n",
          "version=1;name=A;", "threshold=-14.0;ratio=1.0;" },
        // Comments, single quotes, a gap after '<', text and CDATA, other children first, any case.
        { "<!-- a --><TARVOPreset name='B \"q\"' ><!-- <Values x='1'/> -->text<![CDATA[<Values x='2'/>]]>"
          "<Other a=\"1\"><Values x=\"3\"/></Other>< values ratio = \"2\" /><Values ratio=\"4\"/></TARVOPreset>",
          "name=B \"q\";", "ratio=2;" },
        // A '>' or '<' inside a quoted value; any end tag closes; what follows the root is ignored.
        { "<TARVOPreset name=\"<a>\"><Values x=\"/>\"></Anything></TARVOPreset>trailing <", "name=<a>;", "x=/>;" },
        { "<TARVOPreset/>", "", "" },
    };

    for (const auto& c : cases)
    {
        std::vector<tarvo::XmlReader::Attribute> root, values;
        const auto tag = parse (c.text, [&root] (const auto& attribute) { root.push_back (attribute); },
                                [&values] (const auto& value) { values.push_back (value); });
        ASSERT_TRUE (tag.has_value()) << c.text;
        EXPECT_EQ (*tag, "TARVOPreset");
        EXPECT_EQ (names (root), c.root) << c.text;
        EXPECT_EQ (names (values), c.values) << c.text;
    }
}

TEST (PresetXml, RefusesWhatIsNoDocumentOrCouldHarm)
{
    // The root and n levels below it.
    const auto nested = [] (int n)
    {
        std::string text = "<TARVOPreset>";
        for (int i = 0; i < n; ++i)
            text += "<a>";
        for (int i = 0; i < n; ++i)
            text += "</a>";
        return text + "</TARVOPreset>";
    };

    // Refused: empty or blank text, a declaration alone, text before the root, DOCTYPE or ENTITY,
    // other processing instructions, badly quoted or valueless attributes, an unclosed root,
    // comment or CDATA, an empty tag, and nesting at the limit.
    const std::string cases[] = {
        "",
        "  \r\n ",
        "<?xml version=\"1.0\"?>",
        "text<TARVOPreset/>",
        "<!DOCTYPE TARVOPreset [<!ENTITY x \"y\">]><TARVOPreset name=\"&x;\"/>",
        "<TARVOPreset><!ENTITY x \"y\"></TARVOPreset>",
        "<?xml version=\"1.0\"?><?other?><TARVOPreset/>",
        "<TARVOPreset><?x?>text</TARVOPreset>",
        "<TARVOPreset name=unquoted/>",
        "<TARVOPreset name=\"open/>",
        "<TARVOPreset name/>",
        "<TARVOPreset><Values a=\"1\"/>",
        "<TARVOPreset><!-- open </TARVOPreset>",
        "<TARVOPreset><![CDATA[ open </TARVOPreset>",
        "<TARVOPreset><></TARVOPreset>",
        "<!-- open <TARVOPreset/>",
        nested (tarvo::XmlReader::maximumNesting),
    };

    for (const auto& text : cases)
        EXPECT_FALSE (parse (text, {}, {}).has_value()) << text;

    // The root with maximumNesting - 1 levels below it is the deepest document accepted.
    EXPECT_TRUE (parse (nested (tarvo::XmlReader::maximumNesting - 1), {}, {}).has_value());
}

TEST (PresetXml, DecodesReferencesToValidText)
{
    struct Case
    {
        std::string raw;
        std::string decoded;
    };
    // Named references match in any case, and numeric ones accept decimal, x and X. Malformed or
    // oversized references stay verbatim. Surrogates, code points past Unicode and each bad UTF-8
    // byte become the replacement character, and NUL is dropped whether raw or written as &#0;.
    const Case cases[] = {
        { "a &amp; b &LT;&gt;&quot;&apos;", "a & b <>\"'" },
        { "&#65;&#x42;&#X43;&#x1F600;&#233;", "ABC\xF0\x9F\x98\x80\xC3\xA9" },
        // What is no reference stays as written.
        { "&undefined; &amp &#; &#x; &#12a; & end &", "&undefined; &amp &#; &#x; &#12a; & end &" },
        { "&#99999999999;", "&#99999999999;" },
        // Lone surrogates, code points past Unicode, broken UTF-8 and character 0.
        { "&#xD800;x&#xDFFF;", "\xEF\xBF\xBDx\xEF\xBF\xBD" },
        { "&#x110000;", "\xEF\xBF\xBD" },
        { "a\xFF" "b\xC3", "a\xEF\xBF\xBD" "b\xEF\xBF\xBD" },
        { "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD" },
        { "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD" },
        { std::string ("a\0b", 3) + "&#0;c", "abc" },
        { "\xE2\x9C\x93 \xF0\x9F\x8E\xB9", "\xE2\x9C\x93 \xF0\x9F\x8E\xB9" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (decode (c.raw), c.decoded) << c.raw;
}

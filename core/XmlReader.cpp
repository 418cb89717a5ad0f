/*
 * Parses XML in one forward pass with a recursive-descent Parser that hands each start tag,
 * attribute and end to the handler's callbacks as views into the text, with no copies. Parser
 * keeps one cursor i into the text. Each method moves it past what it took and answers false to
 * stop the whole read; a handler's false answer stops it the same way. Decoding happens only on
 * request: decode expands references, then validUtf8 turns bad UTF-8 into U+FFFD and drops zero
 * bytes. Content checks the level before it recurses, so nesting is capped at maximumNesting.
 */
#include "core/XmlReader.h"

#include <cstdint>
#include <utility>

namespace tarvo::XmlReader
{
namespace
{
bool isSpace (char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

/** The characters the framework's reader takes in tag and attribute names; every byte of a
    character beyond ASCII counts, as its reader takes letters of any script. */
bool isNameByte (char c)
{
    // The cast makes bytes from 0x80 up compare as 128..255 rather than as negative chars.
    const auto b = (unsigned char) c;
    return (b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')
        || b == '_' || b == '-' || b == ':' || b == '.' || b >= 0x80;
}

class Parser
{
public:
    Parser (std::string_view textToRead, const Handler& eventHandler)
        : text (textToRead), handler (eventHandler) {}

    bool document()
    {
        // After the prolog there must be a '<' that starts neither "<!" nor "<?"; once the root is
        // read, whatever follows it is never looked at.
        return skipProlog() && startsWith ("<") && ! startsWith ("<!") && ! startsWith ("<?") && element (1);
    }

private:
    std::string_view text;
    const Handler& handler;
    size_t i = 0;

    // compare clips the prefix at the text's end, so a prefix cut short by the end compares
    // unequal.
    bool startsWith (std::string_view prefix) const
    {
        return text.compare (i, prefix.size(), prefix) == 0;
    }

    void skipSpace()
    {
        while (i < text.size() && isSpace (text[i]))
            ++i;
    }

    /** Moves past the next end, or answers false when there is none. */
    bool skipPast (std::string_view end)
    {
        const auto found = text.find (end, i);
        if (found == std::string_view::npos)
            return false;

        // On success i lands just past the marker: skipPast ("-->") on "<!--x-->a" from 0 leaves i
        // at 8, on 'a'. On failure i is unchanged.
        i = found + end.size();
        return true;
    }

    /** White space, a declaration at the very start and comments, up to the root element. */
    bool skipProlog()
    {
        skipSpace();
        // Only a declaration right after leading white space is skipped; a later "<?" fails
        // document's check.
        if (startsWith ("<?") && ! skipPast ("?>"))
            return false;

        for (;;)
        {
            skipSpace();
            if (! startsWith ("<!--"))
                return i < text.size();
            if (! skipPast ("-->"))
                return false;
        }
    }

    std::string_view name()
    {
        const auto start = i;
        while (i < text.size() && isNameByte (text[i]))
            ++i;
        return text.substr (start, i - start);
    }

    /** The element at '<' on the given level, with everything inside it. */
    bool element (int level)
    {
        ++i;
        skipSpace(); // the framework's reader allows a gap after the '<'
        const auto tag = name();
        // An empty tag, as in "< >", refuses the element. The handler sees the tag before any of
        // its attributes.
        if (tag.empty() || (handler.startElement && ! handler.startElement (tag, level)))
            return false;

        // Until "/>" or ">", everything must read as an attribute, so a stray character such as a
        // lone '/' refuses the document.
        for (;;)
        {
            skipSpace();
            if (startsWith ("/>"))
            {
                i += 2;
                // A self-closing element reports its end just as one with content does.
                return end();
            }
            if (startsWith (">"))
            {
                ++i;
                return content (level) && end();
            }
            if (! attribute())
                return false;
        }
    }

    bool end()
    {
        // An empty endElement callback counts as accepting.
        return ! handler.endElement || handler.endElement();
    }

    bool attribute()
    {
        const auto attributeName = name();
        if (attributeName.empty())
            return false;

        skipSpace();
        if (! startsWith ("="))
            return false;

        ++i;
        skipSpace();
        // Unquoted values are refused. The test on i keeps text[i] from reading past the end.
        if (i >= text.size() || (text[i] != '"' && text[i] != '\''))
            return false;

        const auto quote = text[i++];
        // The value runs to the next matching quote, so the other quote may sit inside it:
        // title='say "hi"' gives rawValue say "hi".
        const auto close = text.find (quote, i);
        if (close == std::string_view::npos)
            return false;

        const Attribute found { attributeName, text.substr (i, close - i) };
        i = close + 1;
        return ! handler.attribute || handler.attribute (found);
    }

    /** What lies between an element's start and end tags. */
    bool content (int level)
    {
        for (;;)
        {
            // Text between tags is skipped by one find. i becomes npos when no '<' is left,
            // meaning the element never closes, and the read ends at once.
            i = text.find ('<', i);
            if (i == std::string_view::npos)
                return false;

            // Skipping to the next '>' consumes the end tag's name without comparing it.
            if (startsWith ("</"))
                return skipPast (">");

            if (startsWith ("<!--"))
            {
                if (! skipPast ("-->"))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>"))
                    return false;
            }
            else if (startsWith ("<!") || startsWith ("<?") || level >= maximumNesting || ! element (level + 1))
            {
                return false;
            }
        }
    }
};

// Encodes c as one to four UTF-8 bytes: U+00E9 gives 0xC3 0xA9 (0xC0 | 3, 0x80 | 0x29).
void appendCodePoint (std::string& out, uint32_t c)
{
    if (c < 0x80)
    {
        out += (char) c;
    }
    else if (c < 0x800)
    {
        out += (char) (0xC0 | (c >> 6));
        out += (char) (0x80 | (c & 0x3F));
    }
    else if (c < 0x10000)
    {
        out += (char) (0xE0 | (c >> 12));
        out += (char) (0x80 | ((c >> 6) & 0x3F));
        out += (char) (0x80 | (c & 0x3F));
    }
    else
    {
        out += (char) (0xF0 | (c >> 18));
        out += (char) (0x80 | ((c >> 12) & 0x3F));
        out += (char) (0x80 | ((c >> 6) & 0x3F));
        out += (char) (0x80 | (c & 0x3F));
    }
}

constexpr uint32_t replacementCharacter = 0xFFFD;

void appendReferenced (std::string& out, uint32_t c)
{
    if (c == 0)
        return;

    appendCodePoint (out, (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) ? replacementCharacter : c);
}

int hexDigit (char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

/** The character of a numeric reference starting at raw[at] (just past "&#"), and the length of
    what follows the "&#" up to and with its ';'; a length of 0 when it is no such reference. */
size_t numericReference (std::string_view raw, size_t at, uint32_t& c)
{
    const bool hex = at < raw.size() && (raw[at] == 'x' || raw[at] == 'X');
    const size_t first = at + (hex ? 1 : 0);
    // The digit caps keep value far inside uint64_t. A longer run stops at the cap, finds no ';'
    // there and is no reference: "&#00000000065;" is refused.
    const size_t maximumDigits = hex ? 8 : 10;
    uint64_t value = 0;
    size_t j = first;

    for (; j < raw.size() && j - first < maximumDigits; ++j)
    {
        const int digit = hex ? hexDigit (raw[j]) : (raw[j] >= '0' && raw[j] <= '9' ? raw[j] - '0' : -1);
        if (digit < 0)
            break;
        value = value * (hex ? 16 : 10) + (uint64_t) digit;
    }

    // No digits ("&#;"), text ending among the digits, or any other character after them ("&#65x")
    // means no reference.
    if (j == first || j >= raw.size() || raw[j] != ';')
        return 0;

    // Values past U+10FFFF fold to 0x110000 so the cast cannot wrap them: &#4294967361; (2^32 +
    // 65) would otherwise become 'A'. For "&#65;" the length is 3, covering "65;".
    c = value > 0x10FFFF ? 0x110000 : (uint32_t) value;
    return j + 1 - at;
}

/** Decodes the references of raw; bytes outside them are copied as they are. */
std::string expandReferences (std::string_view raw)
{
    // Each name includes its ';', so "&amp" without one is left as written.
    static constexpr std::pair<std::string_view, char> named[] = {
        { "amp;", '&' }, { "lt;", '<' }, { "gt;", '>' }, { "quot;", '"' }, { "apos;", '\'' }
    };

    std::string out;
    out.reserve (raw.size());

    for (size_t i = 0; i < raw.size();)
    {
        const auto amp = raw.find ('&', i);
        out.append (raw.substr (i, amp == std::string_view::npos ? std::string_view::npos : amp - i));
        if (amp == std::string_view::npos)
            break;

        i = amp + 1;
        bool decoded = false;

        for (const auto& [entity, character] : named)
        {
            // substr clips at the end, so a tail too short for the name compares unequal.
            if (sameName (raw.substr (i, entity.size()), entity))
            {
                out += character;
                i += entity.size();
                decoded = true;
                break;
            }
        }

        if (! decoded && i < raw.size() && raw[i] == '#')
        {
            uint32_t c = 0;
            if (const auto length = numericReference (raw, i + 1, c); length > 0)
            {
                appendReferenced (out, c);
                // Skips the '#' and the reference body: "&#65;" with i on '#' moves i by 1 + 3,
                // just past the ';'.
                i += 1 + length;
                decoded = true;
            }
        }

        if (! decoded)
            out += '&';
    }

    return out;
}

/** The length of the UTF-8 character at text[i], or 0 when the bytes there are none (a stray
    or missing continuation byte, an overlong form, a surrogate, a code point past U+10FFFF). */
size_t utf8Length (std::string_view text, size_t i)
{
    const auto b = (unsigned char) text[i];
    auto continuation = [&text] (size_t at, unsigned char low = 0x80, unsigned char high = 0xBF)
    {
        if (at >= text.size())
            return false;
        const auto c = (unsigned char) text[at];
        return c >= low && c <= high;
    };

    if (b < 0x80)
        return 1;
    if (b >= 0xC2 && b <= 0xDF)
        return continuation (i + 1) ? 2 : 0;
    if (b >= 0xE0 && b <= 0xEF)
    {
        // E0 needs A0..BF next to exclude overlong forms; ED needs 80..9F to exclude the
        // surrogates D800..DFFF.
        const unsigned char low = b == 0xE0 ? 0xA0 : 0x80;
        const unsigned char high = b == 0xED ? 0x9F : 0xBF;
        return continuation (i + 1, low, high) && continuation (i + 2) ? 3 : 0;
    }
    if (b >= 0xF0 && b <= 0xF4)
    {
        // F0 needs 90..BF and F4 needs 80..8F, bounding four-byte forms to U+10000..U+10FFFF.
        const unsigned char low = b == 0xF0 ? 0x90 : 0x80;
        const unsigned char high = b == 0xF4 ? 0x8F : 0xBF;
        return continuation (i + 1, low, high) && continuation (i + 2) && continuation (i + 3) ? 4 : 0;
    }
    // C0, C1, F5..FF and a lone continuation byte 80..BF start no character.
    return 0;
}

} // namespace

bool read (std::string_view text, const Handler& handler)
{
    // A fresh Parser for each call holds the only cursor, so calls share no state.
    return Parser (text, handler).document();
}

bool sameName (std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;

    for (size_t i = 0; i < a.size(); ++i)
    {
        auto x = a[i], y = b[i];
        // Only A..Z are lowered; other bytes, including non-ASCII ones, must match exactly.
        if (x >= 'A' && x <= 'Z') x = (char) (x + 32);
        if (y >= 'A' && y <= 'Z') y = (char) (y + 32);
        if (x != y)
            return false;
    }

    return true;
}

std::string validUtf8 (std::string text)
{
    // Character 0 is left out: the framework's strings end at it.
    size_t i = 0;
    // Fast path: text of ASCII bytes with no zero, such as "gain", comes back unchanged.
    while (i < text.size() && (unsigned char) text[i] < 0x80 && text[i] != 0)
        ++i;

    if (i == text.size())
        return text; // plain ASCII, the usual case

    std::string out (text, 0, i);
    out.reserve (text.size() + 16);

    while (i < text.size())
    {
        const auto length = utf8Length (text, i);
        if (length == 0)
        {
            // Only one byte is replaced and skipped: E2 82 followed by 'A' gives two U+FFFD, then
            // 'A'.
            appendCodePoint (out, replacementCharacter);
            ++i;
        }
        else
        {
            // A zero byte is one byte long, so skipping it here drops character 0.
            if (text[i] != 0)
                out.append (text, i, length);
            i += length;
        }
    }

    return out;
}

std::string decode (std::string_view rawValue)
{
    // Expanding first lets validUtf8 check the raw bytes between references; the bytes that
    // references add are already valid and pass unchanged.
    return validUtf8 (expandReferences (rawValue));
}
} // namespace tarvo::XmlReader

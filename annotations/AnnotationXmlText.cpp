#include "annotations/AnnotationModel.h"

#include <cstring>
#include <set>
#include <string_view>

namespace
{
// Annotations > Snapshot > S > SP: no element of the format lies deeper.
constexpr int deepestElement = 4;
// No element of the format has more than 16 attributes, and the whole format has fewer than 64 names.
// JUCE keeps every attribute name in one global sorted pool, so each new name moves all the others: the
// limits keep a file from making parsing quadratic (and from filling the pool for the rest of the process).
constexpr size_t mostAttributes = 64, mostAttributeNames = 256;

/*  Decides, before JUCE's XML parser sees the text, whether that parser can be trusted with it. The
    parser recurses once per nested element without a limit, so deep nesting overflows the stack;
    an entity defined in a document type can expand into itself for ever; and a processing
    instruction followed by text inside an element makes it loop.

    The scan accepts a plain subset of XML that the parser reads exactly as the scan does, so that the
    depth counted here is the depth the parser will reach: an optional prolog of white space, comments
    and processing instructions, then one element with quoted attributes, text, entities, comments
    and CDATA sections, nested at most deepestElement deep, with at most mostAttributes attributes an
    element and mostAttributeNames names in all. Anything outside it (a document type, a
    processing instruction after the prolog, a stray "<" or "&", an unterminated construct, non-ASCII
    where markup is expected, bytes that are not UTF-8) is refused. What follows the root element is never parsed, so
   not scanned.
*/
class MarkupScan
{
public:
    MarkupScan (const char* text, size_t size)
        : p (text)
        , end (text + size)
    {}

    bool accepts()
    {
        if (!isWellFormedUtf8() || !skipProlog() || !startsTag())
            return false;
        int depth = 0;
        for (;;)
        {
            if (depth + 1 > deepestElement)
                return false;
            bool selfClosing = false;
            if (!scanTag (selfClosing))
                return false;
            if (!selfClosing)
                ++depth;
            if (depth == 0)
                return true;
            // Content, up to the next element or the end of the root.
            for (;;)
            {
                if (p == end)
                    return false;
                if (*p == '&')
                {
                    if (!skipEntity())
                        return false;
                    continue;
                }
                if (*p != '<')
                {
                    ++p;
                    continue;
                }
                if (startsWith ("<!--") || startsWith ("<![CDATA["))
                {
                    const bool comment = startsWith ("<!--");
                    p += comment ? 4 : 9;
                    if (!skipPast (comment ? "-->" : "]]>"))
                        return false;
                    continue;
                }
                if (startsWith ("</"))
                {
                    if (!skipPast (">"))
                        return false;
                    if (--depth == 0)
                        return true;
                    continue;
                }
                if (startsTag())
                    break;
                return false;
            }
        }
    }

private:
    const char* p;
    const char* const end;
    // Ordered, not hashed: a crafted file cannot make lookups collide. Each costs a few comparisons of
    // the name, so the set costs at most a small multiple of the text's length.
    std::set<std::string_view> attributeNames;

    // The characters the parser takes into a tag or attribute name (ASCII only here).
    static bool isNameChar (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
               c == ':' || c == '.';
    }

    // JUCE asserts on a name that starts otherwise.
    static bool isNameStart (char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':';
    }

    static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    // A juce::String may hold any bytes. JUCE's parser counts characters with one way of stepping
    // over a multi-byte sequence and moves by that count with another; on a broken sequence the two
    // differ and it reads past the end of the text.
    bool isWellFormedUtf8() const
    {
        for (const auto* byte = reinterpret_cast<const unsigned char*> (p);
             byte != reinterpret_cast<const unsigned char*> (end);)
        {
            // Eight ASCII bytes at a time.
            if (reinterpret_cast<const unsigned char*> (end) - byte >= 8)
            {
                juce::uint64 word;
                std::memcpy (&word, byte, sizeof (word));
                if ((word & 0x8080808080808080ull) == 0)
                {
                    byte += 8;
                    continue;
                }
            }
            const auto lead = *byte++;
            if (lead < 0x80)
                continue;
            // The second byte's range excludes overlong forms, surrogates and code points above U+10FFFF.
            int following = 0;
            unsigned char low = 0x80, high = 0xbf;
            if (lead >= 0xc2 && lead <= 0xdf)
                following = 1;
            else if (lead >= 0xe0 && lead <= 0xef)
                following = 2, low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
            else if (lead >= 0xf0 && lead <= 0xf4)
                following = 3, low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
            else
                return false;
            if (end - reinterpret_cast<const char*> (byte) < following || *byte < low || *byte > high)
                return false;
            for (int i = 1; i < following; ++i)
                if ((byte[i] & 0xc0) != 0x80)
                    return false;
            byte += following;
        }
        return true;
    }

    bool startsWith (const char* prefix) const
    {
        const auto length = std::strlen (prefix);
        return (size_t) (end - p) >= length && std::memcmp (p, prefix, length) == 0;
    }

    bool startsTag() const { return end - p >= 2 && p[0] == '<' && isNameStart (p[1]); }

    void skipSpace()
    {
        while (p != end && isSpace (*p))
            ++p;
    }

    bool skipPast (const char* terminator)
    {
        const auto length = std::strlen (terminator);
        for (; (size_t) (end - p) >= length; ++p)
        {
            if (std::memcmp (p, terminator, length) == 0)
            {
                p += length;
                return true;
            }
        }
        p = end;
        return false;
    }

    // White space, comments and processing instructions (the XML declaration among them).
    bool skipProlog()
    {
        for (;;)
        {
            skipSpace();
            const bool comment = startsWith ("<!--");
            if (!comment && !startsWith ("<?"))
                return true;
            p += comment ? 4 : 2;
            if (!skipPast (comment ? "-->" : "?>"))
                return false;
        }
    }

    // At "<name": the tag with its attributes, up to and including ">" or "/>".
    bool scanTag (bool& selfClosing)
    {
        ++p;
        while (p != end && isNameChar (*p))
            ++p;
        for (size_t attributes = 0;; ++attributes)
        {
            skipSpace();
            if (p == end)
                return false;
            if (*p == '>')
            {
                ++p;
                return true;
            }
            if (*p == '/')
            {
                selfClosing = end - p >= 2 && p[1] == '>';
                p += 2;
                return selfClosing;
            }
            if (!isNameStart (*p) || attributes == mostAttributes)
                return false;
            const auto* name = p;
            while (p != end && isNameChar (*p))
                ++p;
            attributeNames.emplace (name, (size_t) (p - name));
            if (attributeNames.size() > mostAttributeNames)
                return false;
            skipSpace();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const auto quote = *p++;
            while (p != end && *p != quote)
            {
                if (*p == '&')
                {
                    if (!skipEntity())
                        return false;
                }
                else
                {
                    ++p;
                }
            }
            if (p == end)
                return false;
            ++p;
        }
    }

    // "&name;", "&#digits;" or "&#xhex;" naming a Unicode scalar value. (The parser reads a bare "&" up
    // to the next ";" whatever lies between, and parses an expansion that starts with "<" as elements.)
    bool skipEntity()
    {
        ++p;
        if (p != end && *p == '#')
        {
            ++p;
            const bool hex = p != end && (*p == 'x' || *p == 'X');
            if (hex)
                ++p;
            juce::int64 value = 0;
            int digits = 0;
            for (; p != end && *p != ';'; ++p, ++digits)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);
                if (digit < 0 || (!hex && digit > 9) || digits == (hex ? 8 : 12))
                    return false;
                value = value * (hex ? 16 : 10) + digit;
            }
            if (p == end || digits == 0 || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return false;
            ++p;
            return true;
        }
        if (p == end || !isNameStart (*p))
            return false;
        while (p != end && isNameChar (*p))
            ++p;
        if (p == end || *p != ';')
            return false;
        ++p;
        return true;
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> AnnotationModel::parseXml (const juce::String& text)
{
    if (!MarkupScan (text.toRawUTF8(), text.getNumBytesAsUTF8()).accepts())
        return nullptr;
    return juce::XmlDocument (text).getDocumentElement();
}

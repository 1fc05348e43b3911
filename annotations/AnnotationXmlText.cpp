#include "annotations/AnnotationModel.h"
#include "annotations/AnnotationXmlValues.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

namespace
{
// Annotations > Snapshot > S > SP: no element of the format lies deeper.
constexpr int deepestElement = 4;
// No element of the format has more than 16 attributes, and the whole format has fewer than 64 names;
// a text with more is not one of ours.
constexpr size_t mostAttributes = 64, mostAttributeNames = 256;

// The names restoreFromXml reads, sorted for lookup. An element gets only these: JUCE's XmlElement keeps
// every name in a global pool, so a name from the text is never handed to it.
const std::array<std::string_view, 40> attributeNames { {
    "bandCount",
    "bandDrMin",
    "bandId",
    "bandMagnitudes",
    "cap",
    "colour",
    "completed",
    "dB",
    "delta",
    "drMax",
    "drMin",
    "drawingMode",
    "farText",
    "fftLayerVisible",
    "fftMagnitudes",
    "fftSize",
    "freq",
    "frozenDrLower",
    "frozenDrUpper",
    "frozenLevelEdge",
    "id",
    "labelVisible",
    "layersVisible",
    "level",
    "nearIsValue1",
    "nearText",
    "note",
    "opacity",
    "pointScale",
    "rtaLayerVisible",
    "sampleRate",
    "snapshotsOpacity",
    "snapshotsVisible",
    "source",
    "timeline",
    "type",
    "value1",
    "value2",
    "version",
    "visible",
} };

static_assert (attributeNames.size() <= 64, "an element's names and the names met are kept as bits");

const std::array<juce::Identifier, attributeNames.size()>& attributeIdentifiers()
{
    static const auto identifiers = [] {
        std::array<juce::Identifier, attributeNames.size()> result;
        for (size_t i = 0; i < attributeNames.size(); ++i)
            result[i] = juce::Identifier (juce::String (attributeNames[i].data(), attributeNames[i].size()));
        return result;
    }();
    return identifiers;
}

// Where a name is among attributeNames, or -1: a table the names hash into (by length and three of their
// characters), checked by comparing the one name found. Every attribute of a text is looked up.
int attributeIndex (std::string_view name)
{
    constexpr size_t slotCount = 128;
    const auto slotOf = [] (std::string_view text) {
        return (text.size() * 31 + (size_t) (unsigned char) text.front() * 7 +
                (size_t) (unsigned char) text.back() * 3 + (size_t) (unsigned char) text[text.size() / 2]) %
               slotCount;
    };
    static const auto table = [&slotOf] {
        std::array<juce::int8, slotCount> slots;
        slots.fill (-1);
        for (size_t i = 0; i < attributeNames.size(); ++i)
        {
            auto slot = slotOf (attributeNames[i]);
            while (slots[slot] >= 0)
                slot = (slot + 1) % slotCount;
            slots[slot] = (juce::int8) i;
        }
        return slots;
    }();
    if (name.empty())
        return -1;
    for (auto slot = slotOf (name); table[slot] >= 0; slot = (slot + 1) % slotCount)
        if (attributeNames[(size_t) table[slot]] == name)
            return table[slot];
    return -1;
}

// The elements restoreFromXml reads, each only under the parent it is read from.
enum class Tag
{
    other,
    root,
    measurement,
    band,
    modification,
    stroke,
    snapshot,
    point, // "SP"
    rawPoint, // "SS"
    meter, // "M"
    frozenStroke, // "S"
};

Tag tagUnder (Tag parent, std::string_view name)
{
    switch (parent)
    {
        case Tag::root:
            if (name == "Measurement")
                return Tag::measurement;
            if (name == "Band")
                return Tag::band;
            if (name == "Modification")
                return Tag::modification;
            if (name == "Stroke")
                return Tag::stroke;
            if (name == "Snapshot")
                return Tag::snapshot;
            return Tag::other;
        case Tag::stroke:
        case Tag::frozenStroke:
            return name == "SP" ? Tag::point : (name == "SS" ? Tag::rawPoint : Tag::other);
        case Tag::snapshot:
            return name == "M" ? Tag::meter : (name == "S" ? Tag::frozenStroke : Tag::other);
        default:
            return Tag::other;
    }
}

const juce::Identifier& tagIdentifier (Tag tag)
{
    static const juce::Identifier names[] = { "other",  "Annotations", "Measurement", "Band", "Modification",
                                              "Stroke", "Snapshot",    "SP",          "SS",   "M",
                                              "S" };
    return names[(int) tag];
}

// Short values repeat (flags, point scales, colours, the same points in many strokes): each is made once
// and shared while it stays in its slot, as JUCE pools names, so that a text of repeated records does not
// cost a string allocated for every value.
class ValueCache
{
public:
    juce::String get (std::string_view text)
    {
        if (text.empty() || text.size() > longest)
            return juce::String::fromUTF8 (text.data(), (int) text.size());
        // Eight bytes at a time; slots that collide only cost a string made again.
        auto hash = (juce::uint64) text.size();
        for (size_t i = 0; i < text.size(); i += 8)
        {
            juce::uint64 word = 0;
            std::memcpy (&word, text.data() + i, std::min<size_t> (8, text.size() - i));
            hash = (hash ^ word) * 0x9e3779b97f4a7c15ull;
        }
        const auto slot = (size_t) ((hash ^ (hash >> 29)) % slotCount);
        if (lengths[slot] != text.size() || std::memcmp (values[slot].toRawUTF8(), text.data(), text.size()) != 0)
        {
            values[slot] = juce::String::fromUTF8 (text.data(), (int) text.size());
            lengths[slot] = (juce::uint8) text.size();
        }
        return values[slot];
    }

private:
    static constexpr size_t longest = 24, slotCount = 251;
    std::array<juce::String, slotCount> values;
    std::array<juce::uint8, slotCount> lengths {};
};

// The characters a tag or attribute name may start with, and those it may hold: XML's, the ranges JUCE's
// own isValidXmlName takes. Past ASCII the letters of nearly every script start a name; a middle dot,
// combining marks and two joiners may only follow.
constexpr bool isNameStart (juce::uint32 c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == ':' || (c >= 0xc0 && c <= 0xd6) ||
           (c >= 0xd8 && c <= 0xf6) || (c >= 0xf8 && c <= 0x2ff) || (c >= 0x370 && c <= 0x37d) ||
           (c >= 0x37f && c <= 0x1fff) || (c >= 0x200c && c <= 0x200d) || (c >= 0x2070 && c <= 0x218f) ||
           (c >= 0x2c00 && c <= 0x2fef) || (c >= 0x3001 && c <= 0xd7ff) || (c >= 0xf900 && c <= 0xfdcf) ||
           (c >= 0xfdf0 && c <= 0xfffd) || (c >= 0x10000 && c <= 0xeffff);
}

constexpr bool isNameChar (juce::uint32 c)
{
    return isNameStart (c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == 0xb7 ||
           (c >= 0x300 && c <= 0x36f) || (c >= 0x203f && c <= 0x2040);
}

// The same for ASCII, by table: nearly every name is ASCII, and every byte of markup passes here.
template <bool (*test) (juce::uint32)> constexpr std::array<bool, 128> asciiTable()
{
    std::array<bool, 128> table {};
    for (juce::uint32 c = 0; c < 128; ++c)
        table[c] = test (c);
    return table;
}
constexpr auto asciiNameStarts = asciiTable<isNameStart>(), asciiNameChars = asciiTable<isNameChar>();

/*  A strict reader of the subset of XML that the format's texts are made of, in one pass whose time
    and memory follow the text's length: an optional byte-order mark, then a prolog of white space,
    comments and processing instructions (the XML declaration among them), then one root element of any
    name with quoted attributes, text, the five predefined entities, character references, comments and
    CDATA sections, nested at most deepestElement deep, with at most mostAttributes attributes an element
    and mostAttributeNames names in all, each element closed by its own name. Names are XML's, in any
    script. Anything else (a document type, a processing instruction after the prolog, a stray "<" or
    "&", an undefined entity, a reference to no Unicode scalar value, an unterminated construct, a
    character no name may hold where markup is expected, bytes that are not UTF-8) is refused. What
    follows the root element is not read.

    The tree it builds holds what restoreFromXml reads and nothing else: under a root named
    "Annotations" whatever the text calls it, the format's elements under their own parents with the
    format's attributes (the first of repeated ones). Other elements and their contents, other
    attributes and text are checked and passed over.
*/
class TextReader
{
public:
    TextReader (const char* text, size_t size)
        : p (text)
        , end (text + size)
    {}

    std::unique_ptr<juce::XmlElement> read()
    {
        if (!isWellFormedUtf8())
            return nullptr;
        if (startsWith ("\xef\xbb\xbf"))
            p += 3;
        if (!skipProlog() || !startsTag())
            return nullptr;

        std::unique_ptr<juce::XmlElement> root;
        int depth = 0; // elements open
        for (;;)
        {
            if (depth + 1 > deepestElement)
                return nullptr;
            bool selfClosing = false;
            if (!readStartTag (depth, selfClosing))
                return nullptr;
            if (depth == 0)
                root.reset (stack[0].element);
            if (selfClosing)
            {
                if (depth == 0)
                    return root;
                close (depth);
            }
            else
            {
                ++depth;
            }

            // Content, up to the next element or the end of the root.
            for (;;)
            {
                if (p == end)
                    return nullptr;
                if (*p == '&')
                {
                    if (!readReference (nullptr))
                        return nullptr;
                    continue;
                }
                if (*p != '<')
                {
                    const auto* next = static_cast<const char*> (std::memchr (p, '<', (size_t) (end - p)));
                    const auto* entity =
                        static_cast<const char*> (std::memchr (p, '&', (size_t) ((next != nullptr ? next : end) - p)));
                    p = entity != nullptr ? entity : (next != nullptr ? next : end);
                    continue;
                }
                // Tags first: they are nearly all there is between records.
                if (startsTag())
                    break;
                if (startsWith ("</"))
                {
                    if (!readEndTag (stack[(size_t) depth - 1].name))
                        return nullptr;
                    close (--depth);
                    if (depth == 0)
                        return root;
                    continue;
                }
                if (startsWith ("<!--"))
                {
                    p += 4;
                    if (!skipPast ("-->"))
                        return nullptr;
                    continue;
                }
                if (startsWith ("<![CDATA["))
                {
                    p += 9;
                    if (!skipPast ("]]>"))
                        return nullptr;
                    continue;
                }
                return nullptr;
            }
        }
    }

private:
    struct OpenElement
    {
        std::string_view name;
        Tag tag = Tag::other;
        juce::XmlElement* element = nullptr; // null when passed over; owned by its parent's children
        std::vector<std::unique_ptr<juce::XmlElement>> children; // in order, added when it closes
    };

    const char* p;
    const char* const end;
    std::array<OpenElement, deepestElement> stack;
    // The attribute names met, at most mostAttributeNames in all: the format's own as bits of
    // attributeNames, others in a set, ordered rather than hashed so that a text cannot make them collide.
    juce::uint64 formatNamesSeen = 0;
    std::set<std::string_view> otherNamesSeen;
    std::string decoded;
    ValueCache values;

    // The character at `at` and its length in bytes. The whole text was found to be UTF-8 before it is
    // read, and names are read from where markup starts, so a sequence is whole and its lead byte says
    // how long it is.
    static juce::uint32 characterAt (const char* at, size_t& length)
    {
        const auto* byte = reinterpret_cast<const unsigned char*> (at);
        if (byte[0] < 0x80)
        {
            length = 1;
            return byte[0];
        }
        length = byte[0] < 0xe0 ? 2 : (byte[0] < 0xf0 ? 3 : 4);
        auto c = (juce::uint32) (byte[0] & (0x7f >> length));
        for (size_t i = 1; i < length; ++i)
            c = (c << 6) | (byte[i] & 0x3fu);
        return c;
    }

    bool nameStartsAt (const char* at) const
    {
        if (at == end)
            return false;
        if ((unsigned char) *at < 0x80)
            return asciiNameStarts[(size_t) (unsigned char) *at];
        size_t length;
        return isNameStart (characterAt (at, length));
    }

    static bool isSpace (char c) { return c == ' ' || (c >= 9 && c <= 13); }

    // A juce::String may hold any bytes; what is read must be UTF-8 that a juce::String steps through
    // as it was written.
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
            const auto length =
                AnnotationXmlValues::utf8ScalarLength (byte, reinterpret_cast<const unsigned char*> (end));
            if (length == 0)
                return false;
            byte += length;
        }
        return true;
    }

    bool startsWith (std::string_view prefix) const
    {
        return (size_t) (end - p) >= prefix.size() && std::memcmp (p, prefix.data(), prefix.size()) == 0;
    }

    bool startsTag() const { return end - p >= 2 && p[0] == '<' && nameStartsAt (p + 1); }

    void skipSpace()
    {
        while (p != end && isSpace (*p))
            ++p;
    }

    std::string_view readName()
    {
        const auto* start = p;
        while (p != end && (unsigned char) *p < 0x80 && asciiNameChars[(size_t) *p])
            ++p;
        if (p != end && (unsigned char) *p >= 0x80)
            readNameBeyondAscii();
        return { start, (size_t) (p - start) };
    }

    // The rest of a name that goes on past ASCII. Out of line: the loop above is in every tag's path.
    [[gnu::noinline]] void readNameBeyondAscii()
    {
        for (size_t length; p != end && isNameChar (characterAt (p, length));)
            p += length;
    }

    bool skipPast (std::string_view terminator)
    {
        const std::string_view rest (p, (size_t) (end - p));
        const auto found = rest.find (terminator);
        if (found == std::string_view::npos)
        {
            p = end;
            return false;
        }
        p += found + terminator.size();
        return true;
    }

    // White space, comments and processing instructions.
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

    // The element open at `depth` ends: it takes the children collected for it, in order.
    void close (int depth)
    {
        auto& closed = stack[(size_t) depth];
        if (closed.element != nullptr)
            for (auto child = closed.children.rbegin(); child != closed.children.rend(); ++child)
                closed.element->prependChildElement (child->release());
        closed.children.clear();
    }

    // At "<name": the tag of the element at `depth` with its attributes, up to and including ">" or "/>".
    bool readStartTag (int depth, bool& selfClosing)
    {
        auto& open = stack[(size_t) depth];
        ++p;
        open.name = readName();
        open.element = nullptr;
        std::unique_ptr<juce::XmlElement> element;
        if (depth == 0)
        {
            // The root's name is not read: whatever the text calls it, its records are read.
            open.tag = Tag::root;
            element = std::make_unique<juce::XmlElement> (tagIdentifier (Tag::root));
        }
        else
        {
            const auto& parent = stack[(size_t) depth - 1];
            open.tag = parent.element != nullptr ? tagUnder (parent.tag, open.name) : Tag::other;
            if (open.tag != Tag::other)
                element = std::make_unique<juce::XmlElement> (tagIdentifier (open.tag));
        }

        juce::uint64 namesSet = 0;
        for (size_t attributes = 0;; ++attributes)
        {
            skipSpace();
            if (p == end)
                return false;
            if (*p == '>' || *p == '/')
            {
                selfClosing = *p == '/';
                if (selfClosing && (end - p < 2 || p[1] != '>'))
                    return false;
                p += selfClosing ? 2 : 1;
                open.element = element.get();
                if (element != nullptr)
                {
                    if (depth == 0)
                        element.release(); // the caller's root
                    else
                        stack[(size_t) depth - 1].children.push_back (std::move (element));
                }
                return true;
            }
            if (!nameStartsAt (p) || attributes == mostAttributes)
                return false;
            const auto name = readName();
            // The format's own names are counted in a mask; only others go into the set.
            const auto index = attributeIndex (name);
            if (index >= 0)
                formatNamesSeen |= 1ull << index;
            else
                otherNamesSeen.insert (name);
            if (otherNamesSeen.size() + (size_t) std::popcount (formatNamesSeen) > mostAttributeNames)
                return false;
            skipSpace();
            if (p == end || *p != '=')
                return false;
            ++p;
            skipSpace();
            if (p == end || (*p != '"' && *p != '\''))
                return false;
            const auto quote = *p++;
            const bool keep = element != nullptr && index >= 0 && (namesSet & (1ull << index)) == 0;
            if (!readValue (quote, keep))
                return false;
            if (keep)
            {
                namesSet |= 1ull << index;
                element->setAttribute (attributeIdentifiers()[(size_t) index], values.get (decoded));
            }
        }
    }

    // After the opening quote: the value up to and including the closing one, decoded when kept.
    bool readValue (char quote, bool keep)
    {
        decoded.clear();
        for (;;)
        {
            const auto* stop = p;
            while (stop != end && *stop != quote && *stop != '&')
                ++stop;
            if (keep)
                decoded.append (p, (size_t) (stop - p));
            p = stop;
            if (p == end)
                return false;
            if (*p == quote)
            {
                ++p;
                return true;
            }
            if (!readReference (keep ? &decoded : nullptr))
                return false;
        }
    }

    // At "&": one of the five predefined entities, or "&#digits;" or "&#xhex;" naming a Unicode scalar
    // value other than zero, with as many leading zeros as it likes; appended to `out` when given.
    bool readReference (std::string* out)
    {
        ++p;
        if (p != end && *p == '#')
        {
            ++p;
            const bool hex = p != end && (*p == 'x' || *p == 'X');
            if (hex)
                ++p;
            juce::uint32 value = 0;
            int digits = 0;
            for (; p != end && *p != ';'; ++p, ++digits)
            {
                const auto digit = juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) (unsigned char) *p);
                // Past U+10FFFF a reference names nothing, however it goes on.
                if (digit < 0 || (!hex && digit > 9) || value > 0x10ffff)
                    return false;
                value = value * (hex ? 16u : 10u) + (juce::uint32) digit;
            }
            if (p == end || digits == 0 || value == 0 || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff))
                return false;
            ++p;
            if (out != nullptr)
                appendUtf8 (*out, (juce::uint32) value);
            return true;
        }
        static constexpr std::pair<std::string_view, char> entities[] = {
            { "lt;", '<' }, { "gt;", '>' }, { "amp;", '&' }, { "quot;", '"' }, { "apos;", '\'' },
        };
        for (const auto& [entity, character] : entities)
        {
            if (startsWith (entity))
            {
                p += entity.size();
                if (out != nullptr)
                    out->push_back (character);
                return true;
            }
        }
        return false;
    }

    static void appendUtf8 (std::string& out, juce::uint32 c)
    {
        if (c < 0x80)
        {
            out.push_back ((char) c);
        }
        else if (c < 0x800)
        {
            out.push_back ((char) (0xc0 | (c >> 6)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else if (c < 0x10000)
        {
            out.push_back ((char) (0xe0 | (c >> 12)));
            out.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
        else
        {
            out.push_back ((char) (0xf0 | (c >> 18)));
            out.push_back ((char) (0x80 | ((c >> 12) & 0x3f)));
            out.push_back ((char) (0x80 | ((c >> 6) & 0x3f)));
            out.push_back ((char) (0x80 | (c & 0x3f)));
        }
    }

    // At "</": the end tag of the element open, by its own name.
    bool readEndTag (std::string_view name)
    {
        p += 2;
        if (readName() != name)
            return false;
        skipSpace();
        if (p == end || *p != '>')
            return false;
        ++p;
        return true;
    }
};
} // namespace

std::unique_ptr<juce::XmlElement> AnnotationModel::parseXml (const juce::String& text)
{
    return TextReader (text.toRawUTF8(), text.getNumBytesAsUTF8()).read();
}

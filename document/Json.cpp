#include "document/Json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace kestrovane
{
namespace
{
struct ParseError
{
    const char* message;
    const char* location;
};

bool isDigit (char c)
{
    return c >= '0' && c <= '9';
}

bool isBlank (char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

void appendUtf8 (std::string& out, juce::uint32 c)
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

// Estimates of what a built value holds on the heap, generous to JUCE's allocator: a string's
// text with its header, an array's or object's own record, and per element or property its slot
// with the growth margin of juce::Array.
constexpr size_t stringOverhead = 48;
constexpr size_t containerBytes = 80;
constexpr size_t elementBytes = 32;
constexpr size_t propertyBytes = 48;

class Parser
{
public:
    Parser (const char* text, size_t length, const JsonSchema& documentSchema, JsonBudget* parseBudget)
        : p (text)
        , end (text + length)
        , schema (documentSchema)
        , budget (parseBudget)
    {}

    juce::var parseDocument()
    {
        skipBlanks();
        if (p == end || (*p != '{' && *p != '['))
            fail ("Expected '{' or '['", p);
        auto value = parseValue (0, &schema, true);
        skipBlanks();
        if (p != end)
            fail ("Syntax error", p);
        return value;
    }

private:
    [[noreturn]] static void fail (const char* message, const char* location)
    {
        throw ParseError { message, location };
    }

    void skipBlanks()
    {
        while (p != end && isBlank (*p))
            ++p;
    }

    bool nextIs (char c) const { return p != end && *p == c; }

    bool skipPast (char c)
    {
        if (!nextIs (c))
            return false;
        ++p;
        return true;
    }

    // Whether to build at all: asked for, and the budget not spent.
    bool builds (bool build) const { return build && (budget == nullptr || !budget->exceeded); }

    bool charge (size_t bytes) { return budget == nullptr || budget->charge (bytes); }

    // Without `build` the value is checked as thoroughly, and comes back void.
    juce::var parseValue (int depth, const JsonSchema* content, bool build)
    {
        if (p == end)
            fail ("Syntax error", p);
        switch (*p)
        {
            case '{':
                return parseObject (depth + 1, content, build);
            case '[':
                return parseArray (depth + 1, content, build);
            case '"':
            {
                const auto text = parseString();
                if (!builds (build))
                    return {};
                if (text.empty())
                    return juce::String();
                if (!charge (text.size() + stringOverhead))
                    return {};
                return juce::String::fromUTF8 (text.data(), (int) text.size());
            }
            case 't':
                return parseLiteral ("true", true);
            case 'f':
                return parseLiteral ("false", false);
            case 'n':
                return parseLiteral ("null", {});
            default:
                if (*p == '-' || isDigit (*p))
                    return parseNumber();
                fail ("Syntax error", p);
        }
    }

    juce::var parseLiteral (std::string_view word, juce::var value)
    {
        if ((size_t) (end - p) < word.size() || std::string_view (p, word.size()) != word)
            fail ("Syntax error", p);
        p += word.size();
        return value;
    }

    juce::var parseObject (int depth, const JsonSchema* content, bool build)
    {
        const auto* open = p++;
        if (depth > maxJsonDepth)
            fail ("Nesting too deep", open);

        juce::var result;
        juce::NamedValueSet* properties = nullptr;
        if (builds (build) && charge (containerBytes))
        {
            auto* object = new juce::DynamicObject();
            result = object;
            properties = &object->getProperties();
        }

        skipBlanks();
        if (skipPast ('}'))
            return result;
        for (;;)
        {
            skipBlanks();
            if (p == end)
                fail ("Unexpected EOF in object declaration", open);
            if (*p != '"')
                fail ("Expected a property name in double-quotes", p);
            const auto* nameLocation = p;
            const auto name = parseString();
            if (name.empty())
                fail ("Invalid property name", nameLocation);
            const auto* key = findKey (content, name);

            skipBlanks();
            if (!skipPast (':'))
                fail ("Expected ':'", p);
            skipBlanks();
            const auto keeps = properties != nullptr && key != nullptr && builds (true) &&
                               (key->stream != nullptr || !content->onlyStreams);
            juce::var value;
            if (keeps && key->stream != nullptr && nextIs ('['))
                value = parseStreamedArray (depth + 1, *key, result);
            else
                value = parseValue (depth, key != nullptr ? key->content : nullptr, keeps);

            if (keeps && builds (true) && charge (propertyBytes))
            {
                // NamedValueSet::set would keep an old double that is merely close to the new one.
                if (auto* existing = properties->getVarPointer (key->name))
                    *existing = std::move (value);
                else
                    properties->set (key->name, std::move (value));
            }

            skipBlanks();
            if (skipPast (','))
                continue;
            if (skipPast ('}'))
                return result;
            fail ("Expected ',' or '}'", p);
        }
    }

    juce::var parseArray (int depth, const JsonSchema* content, bool build)
    {
        const auto* open = p++;
        if (depth > maxJsonDepth)
            fail ("Nesting too deep", open);

        const auto building = builds (build) && charge (containerBytes);
        juce::Array<juce::var> items;
        skipBlanks();
        if (skipPast (']'))
            return building ? juce::var (items) : juce::var();
        for (;;)
        {
            skipBlanks();
            if (p == end)
                fail ("Unexpected EOF in array declaration", open);
            auto item = parseValue (depth, content, building);
            if (builds (building) && charge (elementBytes))
                items.add (std::move (item));

            skipBlanks();
            if (skipPast (','))
                continue;
            if (skipPast (']'))
                return builds (building) ? juce::var (std::move (items)) : juce::var();
            fail ("Expected ',' or ']'", p);
        }
    }

    // A streamed array: its elements go to the key's stream, and the property is left an empty array.
    juce::var parseStreamedArray (int depth, const JsonSchema::Key& key, const juce::var& holder)
    {
        const auto* open = p++;
        if (depth > maxJsonDepth)
            fail ("Nesting too deep", open);

        const auto& stream = *key.stream;
        const auto* content = key.content;
        auto taking = stream.begin (holder);
        size_t count = 0;
        skipBlanks();
        if (!skipPast (']'))
        {
            for (;;)
            {
                skipBlanks();
                if (p == end)
                    fail ("Unexpected EOF in array declaration", open);
                ++count;
                const auto before = budget != nullptr ? budget->used : 0;
                auto element = parseValue (depth, content, taking);
                if (builds (taking))
                {
                    // What the element cost is given back once it is taken: the taker charges
                    // what it keeps.
                    const auto cost = budget != nullptr ? budget->used - before : 0;
                    taking = stream.take (std::move (element));
                    if (budget != nullptr)
                        budget->release (cost);
                }
                else
                {
                    taking = false;
                }

                skipBlanks();
                if (skipPast (','))
                    continue;
                if (skipPast (']'))
                    break;
                fail ("Expected ',' or ']'", p);
            }
        }
        if (stream.end)
            stream.end (count);
        return juce::Array<juce::var>();
    }

    // The schema's entry for a property name, or null for a name to drop.
    static const JsonSchema::Key* findKey (const JsonSchema* content, std::string_view name)
    {
        if (content == nullptr)
            return nullptr;
        for (const auto& key : content->keys)
        {
            const auto* text = key.name.getCharPointer().getAddress();
            if (text[0] == name[0] && std::strncmp (text, name.data(), name.size()) == 0 && text[name.size()] == 0)
                return &key;
        }
        return nullptr;
    }

    // The decoded bytes of the string at p, which points at its opening quote. The view lies in
    // the text, or in `scratch` when the string has escapes; it lasts until the next string.
    std::string_view parseString()
    {
        const auto* run = ++p;
        while (p != end && *p != '"' && *p != '\\' && (unsigned char) *p >= 0x20)
            ++p;
        if (nextIs ('"'))
            return { run, (size_t) (p++ - run) };

        scratch.assign (run, p);
        for (;;)
        {
            if (p == end)
                fail ("Unexpected EOF in string constant", p);
            const auto c = *p;
            if (c == '"')
            {
                ++p;
                return scratch;
            }
            if ((unsigned char) c < 0x20)
                fail ("Unescaped control character in string", p);
            if (c != '\\')
            {
                scratch += c;
                ++p;
                continue;
            }

            const auto* escape = p++;
            if (p == end)
                fail ("Unexpected EOF in string constant", p);
            switch (*p++)
            {
                case '"':
                    scratch += '"';
                    break;
                case '\\':
                    scratch += '\\';
                    break;
                case '/':
                    scratch += '/';
                    break;
                case 'b':
                    scratch += '\b';
                    break;
                case 'f':
                    scratch += '\f';
                    break;
                case 'n':
                    scratch += '\n';
                    break;
                case 'r':
                    scratch += '\r';
                    break;
                case 't':
                    scratch += '\t';
                    break;
                case 'u':
                    appendUtf8 (scratch, parseEscapedCodePoint (escape));
                    break;
                default:
                    fail ("Invalid escape sequence", escape);
            }
        }
    }

    juce::uint32 parseCodeUnit()
    {
        juce::uint32 unit = 0;
        for (int i = 0; i < 4; ++i)
        {
            const auto digit = p == end ? -1 : juce::CharacterFunctions::getHexDigitValue ((juce::juce_wchar) *p);
            if (digit < 0)
                fail ("Invalid hex character", p);
            unit = (unit << 4) | (juce::uint32) digit;
            ++p;
        }
        return unit;
    }

    // After "\u": one code point, from a pair of escapes when it lies beyond the basic plane.
    juce::uint32 parseEscapedCodePoint (const char* escape)
    {
        const auto first = parseCodeUnit();
        if (first == 0)
            fail ("Escaped NUL character in string", escape);
        if (first < 0xD800 || first > 0xDFFF)
            return first;
        if (first >= 0xDC00)
            fail ("Invalid UTF-16 escape sequence", escape);

        const auto* low = p;
        if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
            fail ("Expected UTF-16 low surrogate", low);
        p += 2;
        const auto second = parseCodeUnit();
        if (second < 0xDC00 || second > 0xDFFF)
            fail ("Expected UTF-16 low surrogate", low);
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }

    juce::var parseNumber()
    {
        const auto* first = p;
        skipPast ('-');
        const auto* digits = p;
        if (!nextIsDigit())
            fail ("Syntax error in number", p);
        if (*p == '0')
            ++p;
        else
            skipDigits();
        const auto integerDigits = p - digits;

        auto isDouble = false;
        if (skipPast ('.'))
        {
            if (!nextIsDigit())
                fail ("Syntax error in number", p);
            skipDigits();
            isDouble = true;
        }
        if (skipPast ('e') || skipPast ('E'))
        {
            if (!skipPast ('+'))
                skipPast ('-');
            if (!nextIsDigit())
                fail ("Syntax error in number", p);
            skipDigits();
            isDouble = true;
        }
        if (p != end && !isBlank (*p) && *p != ',' && *p != '}' && *p != ']')
            fail ("Syntax error in number", p);

        if (isDouble)
        {
            // Correctly rounded, subnormals included; a value beyond the double range is refused.
            double value = 0.0;
            const auto [last, error] = std::from_chars (first, p, value);
            if (error != std::errc() || last != p)
                fail ("Number out of range", first);
            return value;
        }

        // 18 digits stay below 2^63, so the sum cannot overflow.
        if (integerDigits > 18)
            fail ("Integer literal too long", first);
        std::int64_t magnitude = 0;
        for (const auto* d = digits; d != p; ++d)
            magnitude = magnitude * 10 + (*d - '0');
        const auto value = *first == '-' ? -magnitude : magnitude;
        // Like juce::JSON: magnitudes below 2^31 are int vars.
        if (magnitude <= std::numeric_limits<int>::max())
            return (int) value;
        return (juce::int64) value;
    }

    bool nextIsDigit() const { return p != end && isDigit (*p); }

    void skipDigits()
    {
        while (nextIsDigit())
            ++p;
    }

    const char* p;
    const char* const end;
    const JsonSchema& schema;
    JsonBudget* budget;
    std::string scratch;
};

juce::String describe (const char* text, const ParseError& error)
{
    // Counted like juce::JSON: lines by line feeds, columns in code points from 1.
    int line = 1, column = 1;
    for (const auto* c = text; c < error.location; ++c)
    {
        if (*c == '\n')
            ++line, column = 1;
        else if (((unsigned char) *c & 0xC0) != 0x80)
            ++column;
    }
    return juce::String (line) + ":" + juce::String (column) + ": error: " + error.message;
}

void writeString (std::string& out, const juce::String& text)
{
    static constexpr char hex[] = "0123456789abcdef";
    out += '"';
    for (auto c = text.getCharPointer(); !c.isEmpty();)
    {
        // Plain ASCII goes over as it is, a run at a time.
        const auto* run = c.getAddress();
        auto* end = run;
        while (*end >= 0x20 && *end < 0x7f && *end != '"' && *end != '\\')
            ++end;
        if (end != run)
        {
            out.append (run, (size_t) (end - run));
            c = juce::String::CharPointerType (end);
            continue;
        }

        const auto ch = (juce::uint32) c.getAndAdvance();
        switch (ch)
        {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\f':
                out += "\\f";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            default:
                if (ch < 0x20)
                {
                    out += "\\u00";
                    out += hex[ch >> 4];
                    out += hex[ch & 15];
                }
                else if ((ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF)
                {
                    // Not a character: written as U+FFFD, so that the file stays valid UTF-8.
                    appendUtf8 (out, 0xFFFD);
                }
                else
                {
                    appendUtf8 (out, ch);
                }
        }
    }
    out += '"';
}

void writeDouble (std::string& out, double value)
{
    if (!std::isfinite (value))
    {
        out += "null";
        return;
    }
    char buffer[32];
    const auto last = std::to_chars (buffer, buffer + sizeof (buffer), value).ptr;
    out.append (buffer, last);
    if (std::none_of (buffer, last, [] (char c) { return c == '.' || c == 'e'; }))
        out += ".0";
}

void writeValue (JsonWriter& writer, const juce::var& value)
{
    if (value.isString())
    {
        writer.string (value.toString());
    }
    else if (value.isBool())
    {
        writer.boolean ((bool) value);
    }
    else if (value.isInt() || value.isInt64())
    {
        writer.integer ((juce::int64) value);
    }
    else if (value.isDouble())
    {
        writer.number ((double) value);
    }
    else if (const auto* array = value.getArray())
    {
        writer.beginArray();
        for (const auto& item : *array)
            writeValue (writer, item);
        writer.endArray();
    }
    else if (auto* object = value.getDynamicObject())
    {
        const auto& properties = object->getProperties();
        writer.beginObject();
        for (int i = 0; i < properties.size(); ++i)
        {
            writer.name (properties.getName (i));
            writeValue (writer, *properties.getVarPointerAt (i));
        }
        writer.endObject();
    }
    else
    {
        writer.null();
    }
}
} // namespace

bool JsonBudget::charge (size_t bytes)
{
    used += bytes;
    if (used > limit)
        exceeded = true;
    return !exceeded;
}

void JsonBudget::release (size_t bytes)
{
    used -= std::min (used, bytes);
}

juce::Result parseJson (const char* text, size_t length, const JsonSchema& schema, juce::var& result,
                        JsonBudget* budget)
{
    try
    {
        result = Parser (text, length, schema, budget).parseDocument();
        return juce::Result::ok();
    }
    catch (const ParseError& error)
    {
        return juce::Result::fail (describe (text, error));
    }
}

juce::Result parseJson (const char* text, size_t length, std::span<const juce::Identifier> keys, juce::var& result)
{
    // Each name keeps the same names in what it holds.
    JsonSchema everywhere;
    for (const auto& key : keys)
        everywhere.keys.push_back ({ key, &everywhere });
    return parseJson (text, length, everywhere, result);
}

void writeJson (std::string& out, const juce::var& value, JsonLayout layout)
{
    JsonWriter writer (out, layout);
    writeValue (writer, value);
}

JsonWriter::JsonWriter (std::string& text, JsonLayout layout)
    : out (text)
    , compact (layout == JsonLayout::compact)
{
    open.reserve (maxJsonDepth + 1);
}

void JsonWriter::startLine()
{
    if (compact)
        return;
    out += "\r\n";
    out.append (2 * open.size(), ' ');
}

void JsonWriter::beforeValue()
{
    if (open.empty() || open.back().object)
        return;
    if (!open.back().empty)
        out += ',';
    open.back().empty = false;
    startLine();
}

void JsonWriter::beginObject()
{
    beforeValue();
    out += '{';
    open.push_back ({ true, true });
}

// Like juce::JSON, an object closes on a line of its own even when empty, an array only when not.
void JsonWriter::endObject()
{
    open.pop_back();
    startLine();
    out += '}';
}

void JsonWriter::beginArray()
{
    beforeValue();
    out += '[';
    open.push_back ({ false, true });
}

void JsonWriter::endArray()
{
    const auto wasEmpty = open.back().empty;
    open.pop_back();
    if (!wasEmpty)
        startLine();
    out += ']';
}

void JsonWriter::name (const juce::Identifier& key)
{
    if (!open.back().empty)
        out += ',';
    open.back().empty = false;
    startLine();
    writeString (out, key.toString());
    out += compact ? ":" : ": ";
}

void JsonWriter::string (const juce::String& text)
{
    beforeValue();
    writeString (out, text);
}

void JsonWriter::plainString (std::string_view text)
{
    beforeValue();
    out += '"';
    out += text;
    out += '"';
}

void JsonWriter::number (double value)
{
    beforeValue();
    writeDouble (out, value);
}

void JsonWriter::integer (juce::int64 value)
{
    beforeValue();
    char buffer[24];
    out.append (buffer, std::to_chars (buffer, buffer + sizeof (buffer), value).ptr);
}

void JsonWriter::boolean (bool value)
{
    beforeValue();
    out += value ? "true" : "false";
}

void JsonWriter::null()
{
    beforeValue();
    out += "null";
}
} // namespace kestrovane

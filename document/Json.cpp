#include "document/Json.h"

#include "document/JsonText.h"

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
    [[noreturn]] static void fail (const char* message, const char* location) { throwJsonFault (message, location); }

    void skipBlanks() { skipJsonBlanks (p, end); }

    bool nextIs (char c) const { return p != end && *p == c; }

    // Whether to build at all: asked for, and the budget not spent.
    bool builds (bool build) const { return build && (budget == nullptr || !budget->exceeded); }

    bool charge (size_t bytes) { return budget == nullptr || budget->charge (bytes); }

    // Without `build` the value is checked as thoroughly, and comes back void.
    juce::var parseValue (int depth, const JsonSchema* content, bool build)
    {
        // Nothing within a value not built is built either, streams included: it is only checked.
        if (!builds (build))
        {
            skipJsonValue (p, end, depth);
            return {};
        }
        if (p == end)
            fail ("Syntax error", p);
        switch (*p)
        {
            case '{':
                return parseObject (depth, content, build);
            case '[':
                return parseArray (depth, content, build);
            case '"':
            {
                const auto text = scanJsonString (p, end, scratch);
                if (!builds (build))
                    return {};
                if (text.empty())
                    return juce::String();
                if (!charge (text.size() + stringOverhead))
                    return {};
                return juce::String::fromUTF8 (text.data(), (int) text.size());
            }
            case 't':
                scanJsonLiteral (p, end, "true");
                return true;
            case 'f':
                scanJsonLiteral (p, end, "false");
                return false;
            case 'n':
                scanJsonLiteral (p, end, "null");
                return {};
            default:
                if (*p == '-' || isJsonDigit (*p))
                    return numberVar (scanJsonNumber (p, end));
                fail ("Syntax error", p);
        }
    }

    static juce::var numberVar (const JsonNumber& number)
    {
        if (number.isDouble)
            return number.real;
        // Like juce::JSON: magnitudes below 2^31 are int vars.
        if (number.integer >= -std::numeric_limits<int>::max() && number.integer <= std::numeric_limits<int>::max())
            return (int) number.integer;
        return (juce::int64) number.integer;
    }

    // The grammar of objects and arrays is JsonText's, which the document's node reader shares.
    // `depth` is the nesting of what holds the value.
    juce::var parseObject (int depth, const JsonSchema* content, bool build)
    {
        juce::var result;
        juce::NamedValueSet* properties = nullptr;
        if (builds (build) && charge (containerBytes))
        {
            auto* object = new juce::DynamicObject();
            result = object;
            properties = &object->getProperties();
        }

        const auto readName = [&] {
            return scanJsonName (p, end, scratch,
                                 [content] (std::string_view name) { return findKey (content, name); });
        };
        walkJsonObject (p, end, depth, readName, [&] (const JsonSchema::Key* key, int own) {
            const auto keeps = properties != nullptr && key != nullptr && builds (true) &&
                               (key->stream != nullptr || !content->onlyStreams);
            juce::var value;
            if (keeps && key->stream != nullptr && nextIs ('['))
                value = parseStreamedArray (own, *key, result);
            else
                value = parseValue (own, key != nullptr ? key->content : nullptr, keeps);

            if (keeps && builds (true) && charge (propertyBytes))
            {
                // NamedValueSet::set would keep an old double that is merely close to the new one.
                if (auto* existing = properties->getVarPointer (key->name))
                    *existing = std::move (value);
                else
                    properties->set (key->name, std::move (value));
            }
        });
        return result;
    }

    juce::var parseArray (int depth, const JsonSchema* content, bool build)
    {
        const auto building = builds (build) && charge (containerBytes);
        juce::Array<juce::var> items;
        walkJsonArray (p, end, depth, [&] (int own) {
            auto item = parseValue (own, content, building);
            if (builds (building) && charge (elementBytes))
                items.add (std::move (item));
        });
        return builds (building) ? juce::var (std::move (items)) : juce::var();
    }

    // A streamed array: its elements go to the key's stream, and the property is left an empty array.
    juce::var parseStreamedArray (int depth, const JsonSchema::Key& key, const juce::var& holder)
    {
        const auto& stream = *key.stream;
        auto taking = stream.begin (holder);
        size_t count = 0;
        walkJsonArray (p, end, depth, [&] (int own) {
            ++count;
            if (taking)
                parseElement (stream, own, taking);
            else
                skipJsonValue (p, end, own);
        });
        if (stream.end)
            stream.end (count);
        return juce::Array<juce::var>();
    }

    // The stream reads the element itself; where it finds no JSON, the element is parsed again
    // here, for the error to be this parser's own.
    void parseElement (const JsonArrayStream& stream, int depth, bool& more)
    {
        const auto* element = p;
        try
        {
            p = stream.parse (element, end, depth, more);
            return;
        }
        catch (const JsonFault&)
        {}
        p = element;
        parseValue (depth, nullptr, false);
        fail ("Syntax error", element); // the stream refused what parses: never, as they share the grammar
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

    const char* p;
    const char* const end;
    const JsonSchema& schema;
    JsonBudget* budget;
    std::string scratch;
};

juce::String describe (const char* text, const JsonFault& error)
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

// Where the printable ASCII from `p` ends: at a quote, a backslash, a control character, DEL or a
// byte of a longer UTF-8 sequence. Eight bytes at a time.
const char* plainRunEnd (const char* p, const char* end)
{
    using namespace jsonbytes;
    for (; end - p >= 8; p += 8)
    {
        const auto word = load (p);
        const auto stops =
            below (word, 0x20) | (~below (word, 0x7f) & highs) | equalTo (word, '"') | equalTo (word, '\\');
        if (stops != 0)
            return p + first (stops);
    }
    while (p != end && *p >= 0x20 && *p < 0x7f && *p != '"' && *p != '\\')
        ++p;
    return p;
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
    catch (const JsonFault& error)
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
    writer.flush();
}

JsonWriter::JsonWriter (std::string& text, JsonLayout layout, std::vector<Level> levels)
    : out (text)
    , compact (layout == JsonLayout::compact)
    , open (std::move (levels))
{
    open.reserve (maxJsonDepth + 1);
}

void JsonWriter::flush()
{
    out.append (held.data(), heldSize);
    heldSize = 0;
}

void JsonWriter::put (const char* bytes, size_t size)
{
    if (held.size() - heldSize < size)
    {
        flush();
        if (size > held.size())
            return (void) out.append (bytes, size);
    }
    std::memcpy (held.data() + heldSize, bytes, size);
    heldSize += size;
}

char* JsonWriter::room (size_t size)
{
    if (held.size() - heldSize < size)
        flush();
    return held.data() + heldSize;
}

void JsonWriter::putString (const char* text, size_t size)
{
    static constexpr char hex[] = "0123456789abcdef";
    put ('"');
    const auto* end = text + size;
    for (const auto* p = text; p != end;)
    {
        // Plain ASCII goes over as it is, a run at a time.
        if (const auto* runEnd = plainRunEnd (p, end); runEnd != p)
        {
            put (p, (size_t) (runEnd - p));
            p = runEnd;
            continue;
        }

        auto c = juce::CharPointer_UTF8 (p);
        const auto ch = (juce::uint32) c.getAndAdvance();
        p = c.getAddress();
        switch (ch)
        {
            case '"':
                put ("\\\"");
                break;
            case '\\':
                put ("\\\\");
                break;
            case '\b':
                put ("\\b");
                break;
            case '\f':
                put ("\\f");
                break;
            case '\t':
                put ("\\t");
                break;
            case '\r':
                put ("\\r");
                break;
            case '\n':
                put ("\\n");
                break;
            default:
                if (ch < 0x20)
                {
                    const char escaped[] = { '\\', 'u', '0', '0', hex[ch >> 4], hex[ch & 15] };
                    put (escaped, sizeof (escaped));
                }
                else
                {
                    // Not a character: written as U+FFFD, so that the file stays valid UTF-8.
                    std::string bytes;
                    appendUtf8 (bytes, (ch >= 0xD800 && ch <= 0xDFFF) || ch > 0x10FFFF ? 0xFFFD : ch);
                    put (bytes);
                }
        }
    }
    put ('"');
}

void JsonWriter::putDouble (double value)
{
    if (!std::isfinite (value))
        return put ("null");
    auto* first = room (32);
    auto* last = first;
    if (value == std::trunc (value) && std::abs (value) < 1e5)
    {
        // A whole number of up to five digits is written in full, as to_chars would, since its
        // exponent form is no shorter.
        if (std::signbit (value))
            *last++ = '-';
        last = std::to_chars (last, first + 32, (int) std::abs (value)).ptr;
    }
    else
    {
        last = std::to_chars (first, first + 32, value).ptr;
    }
    if (std::none_of (first, last, [] (char c) { return c == '.' || c == 'e'; }))
    {
        *last++ = '.';
        *last++ = '0';
    }
    heldSize += (size_t) (last - first);
}

void JsonWriter::startLine()
{
    // A line end and the indentation of every depth the writer reaches, in one piece.
    static constexpr char lineStart[] = "\r\n                  ";
    static_assert (sizeof (lineStart) == 2 + 2 * (maxJsonDepth + 1) + 1);
    if (compact)
        return;
    if (open.size() <= maxJsonDepth + 1)
        return put (lineStart, 2 + 2 * open.size());
    put ("\r\n");
    for (size_t i = 0; i < open.size(); ++i)
        put ("  ");
}

void JsonWriter::beforeValue()
{
    if (open.empty() || open.back().object)
        return;
    if (!open.back().empty)
        put (',');
    open.back().empty = false;
    startLine();
}

void JsonWriter::beginObject()
{
    beforeValue();
    put ('{');
    open.push_back ({ true, true });
}

// Like juce::JSON, an object closes on a line of its own even when empty, an array only when not.
void JsonWriter::endObject()
{
    open.pop_back();
    startLine();
    put ('}');
}

void JsonWriter::beginArray()
{
    beforeValue();
    put ('[');
    open.push_back ({ false, true });
}

void JsonWriter::endArray()
{
    const auto wasEmpty = open.back().empty;
    open.pop_back();
    if (!wasEmpty)
        startLine();
    put (']');
}

void JsonWriter::name (const juce::Identifier& key)
{
    if (!open.back().empty)
        put (',');
    open.back().empty = false;
    startLine();

    // A document names the same few dozen properties again and again: each one's text as
    // written, quoted and followed by its colon, is made once and kept.
    const auto* text = key.getCharPointer().getAddress();
    const auto size = std::strlen (text);
    const auto separator = compact ? std::string_view (":") : std::string_view (": ");
    auto& known = names[((std::uintptr_t) text / 16) % names.size()];
    if (!known.written.empty() && known.name.size() == size && std::memcmp (known.name.data(), text, size) == 0)
        return put (known.written);
    if (size > 64)
    {
        putString (text, size);
        return put (separator);
    }

    // Written alone in the block, so that it can be kept from there.
    flush();
    putString (text, size);
    put (separator);
    known.name.assign (text, size);
    known.written.assign (held.data(), heldSize);
}

void JsonWriter::string (const juce::String& text)
{
    beforeValue();
    putString (text.toRawUTF8(), std::strlen (text.toRawUTF8()));
}

void JsonWriter::plainString (std::string_view text)
{
    beforeValue();
    put ('"');
    put (text);
    put ('"');
}

void JsonWriter::number (double value)
{
    beforeValue();
    putDouble (value);
}

void JsonWriter::integer (juce::int64 value)
{
    beforeValue();
    auto* first = room (24);
    heldSize += (size_t) (std::to_chars (first, first + 24, value).ptr - first);
}

void JsonWriter::boolean (bool value)
{
    beforeValue();
    put (value ? std::string_view ("true") : std::string_view ("false"));
}

void JsonWriter::null()
{
    beforeValue();
    put ("null");
}
} // namespace kestrovane

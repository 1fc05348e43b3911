#include "document/Json.h"

#include "document/JsonText.h"

#include <algorithm>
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
                // A kept string with a NUL is no string: it would be cut there.
                if (!builds (build) || holdsJsonNul (text, scratch))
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
            return scanJsonName (p, end, scratch, [this, content] (std::string_view name) {
                // A name with a NUL is none the schema has: no identifier holds one.
                return holdsJsonNul (name, scratch) ? nullptr : findKey (content, name);
            });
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
        // The name holds no NUL, so a match of its bytes ends no later than the key's text.
        if (content == nullptr || name.empty())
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
} // namespace kestrovane

#pragma once

#include "document/JsonText.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace kestrovane
{
/*  Strict JSON (RFC 8259) for the document file, in place of juce::JSON.

    juce::JSON::parse also takes single-quoted strings, trailing commas and other forms that the
    file's pre-scan cannot see through, recurses without a depth limit, overflows on integer
    literals of 19 or more digits, and loses precision on some doubles; juce::JSON::toString
    writes doubles with a fixed number of decimals, which does not round-trip.
*/

struct JsonArrayStream;

/*  Which property names an object keeps, and for each what the objects within its value keep
    (its own object, or the objects in an array, however deep). Names not listed are parsed and
    dropped without building their values, so that what a file holds beyond what is read costs
    nothing but the parse.
*/
struct JsonSchema
{
    struct Key
    {
        juce::Identifier name;
        const JsonSchema* content = nullptr; // null: objects within keep no names
        // When set, the elements of an array value go there one by one, and the property is
        // left an empty array, so that a large array is never held whole.
        const JsonArrayStream* stream = nullptr;
    };
    std::vector<Key> keys;
    // Only the streamed names are read; every other value is skipped unbuilt.
    bool onlyStreams = false;
};

// Where the elements of a streamed array go. Streams run only inside objects that are built.
struct JsonArrayStream
{
    // As the array starts, with the object that holds it as parsed so far; false skips its
    // elements without building them.
    std::function<bool (const juce::var& holder)> begin;
    /*  Each element in order, read by the stream itself from its first character, building no
        var: where the element ends. `depth` is the array's. Where the text is no JSON it throws
        JsonFault (JsonText.h), and the parser reads the element again to tell why. Clearing
        `more` leaves the rest of the array to the parser, to be checked unbuilt.
    */
    std::function<const char*(const char* element, const char* end, int depth, bool& more)> parse;
    // As the array ends, with the number of its elements.
    std::function<void (size_t count)> end;
};

/*  What one parse may build, in bytes as estimated from the values built. Past the limit the parse
    goes on checking the text but builds nothing more, and `exceeded` tells that it stopped. A
    stream charges what it builds of its elements itself.
*/
struct JsonBudget
{
    size_t limit = std::numeric_limits<size_t>::max();
    size_t used = 0;
    bool exceeded = false;

    // False, and exceeded, once the charges pass the limit.
    bool charge (size_t bytes);
    void release (size_t bytes);
};

/*  Parses `length` bytes of well-formed UTF-8 without NUL bytes into `result`: objects become
    juce::DynamicObject vars, integers of at most 18 digits int vars (int64 beyond the int range),
    every other number a double var, parsed exactly. Only the property names in the schema are
    kept (so hostile files cannot grow JUCE's identifier pool); a repeated name keeps its last
    value. A string that decodes to a NUL (an escape) becomes a void var, as a juce::String would
    end there. A failure reads like JUCE's ("line:column: error: message"); running out of the
    budget is no failure of the parse.
*/
juce::Result parseJson (const char* text, size_t length, const JsonSchema& schema, juce::var& result,
                        JsonBudget* budget = nullptr);
// The same keeping the names in `keys` at every depth.
juce::Result parseJson (const char* text, size_t length, std::span<const juce::Identifier> keys, juce::var& result);

// How writeJson lays the text out: juce::JSON::toString's multi-line layout (two-space indent,
// CR LF line ends), or the same values without any blank between them.
enum class JsonLayout
{
    multiLine,
    compact
};

/*  Appends `value` as UTF-8 in the layout, with doubles written in the shortest form that reads
    back to the same bits, always with a '.' or an exponent so that they read back as doubles.
*/
void writeJson (std::string& out, const juce::var& value, JsonLayout layout = JsonLayout::multiLine);

/*  Appends JSON text value by value, laid out and written as writeJson writes a var holding the
    same values, for records that are not held as vars: building the vars first costs more than
    writing the text. The caller opens and closes objects and arrays in turn, and names each
    property of an object before its value. The text is gathered in a block of its own and goes
    to `out` a block at a time: it is complete once flush() has run.
*/
class JsonWriter
{
public:
    // An object or an array the writer is in, and whether it holds a value yet.
    struct Level
    {
        bool object, empty;
    };

    // `open`: the objects and arrays, outermost first, in which the text goes on from where
    // another writer left it.
    JsonWriter (std::string& out, JsonLayout layout, std::vector<Level> open = {});
    JsonWriter (const JsonWriter&) = delete;
    JsonWriter& operator= (const JsonWriter&) = delete;

    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void name (const juce::Identifier& key);

    void string (const juce::String& text);
    // Text that is plain ASCII with nothing to escape, written as it is.
    void plainString (std::string_view text);
    void number (double value);
    void integer (juce::int64 value);
    void boolean (bool value);
    void null();

    // A property of the open object: its name, then its value.
    void string (const juce::Identifier& key, const juce::String& text) { name (key), string (text); }
    void plainString (const juce::Identifier& key, std::string_view text) { name (key), plainString (text); }
    void number (const juce::Identifier& key, double value) { name (key), number (value); }
    void integer (const juce::Identifier& key, juce::int64 value) { name (key), integer (value); }
    void boolean (const juce::Identifier& key, bool value) { name (key), boolean (value); }

    // Appends to `out` what the writer still holds.
    void flush();

private:
    // Before a value: in an array, the separator and the line it starts.
    void beforeValue();
    void startLine();

    void put (char c)
    {
        if (heldSize == held.size())
            flush();
        held[heldSize++] = c;
    }
    void put (const char* bytes, size_t size);
    void put (std::string_view bytes) { put (bytes.data(), bytes.size()); }
    // Room for `size` more bytes in the block, which `size` must not exceed.
    char* room (size_t size);
    void putString (const char* text, size_t size);
    void putDouble (double value);

    struct KnownName
    {
        std::string name, written;
    };

    std::string& out;
    const bool compact;
    std::vector<Level> open;
    std::array<char, 1 << 14> held;
    size_t heldSize = 0;
    std::array<KnownName, 64> names;
};
} // namespace kestrovane

#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <span>
#include <string>

namespace kestrovane
{
/*  Strict JSON (RFC 8259) for the document file, in place of juce::JSON.

    juce::JSON::parse also takes single-quoted strings, trailing commas and other forms that the
    file's pre-scan cannot see through, recurses without a depth limit, overflows on integer
    literals of 19 or more digits, and loses precision on some doubles; juce::JSON::toString
    writes doubles with a fixed number of decimals, which does not round-trip.
*/

// Deepest bracket nesting the parser accepts.
constexpr int maxJsonDepth = 8;

/*  Parses `length` bytes of well-formed UTF-8 without NUL bytes into `result`: objects become
    juce::DynamicObject vars, integers of at most 18 digits int vars (int64 beyond the int range),
    every number with a fraction or exponent a double var, parsed exactly. Only the property names
    in `keys` are kept (the others are parsed and dropped, so hostile files cannot grow JUCE's
    identifier pool); a repeated name keeps its last value. A failure reads like JUCE's
    ("line:column: error: message").
*/
juce::Result parseJson (const char* text, size_t length, std::span<const juce::Identifier> keys, juce::var& result);

/*  Hands over the elements of an array-valued property of the top-level object one by one as
    they are parsed, so that a large array is never held whole; the property is left an empty
    array. `begin` is called as each such array starts, with the top-level object parsed so far.
*/
struct JsonArrayStream
{
    juce::Identifier key;
    std::function<void (const juce::var& topLevel)> begin;
    std::function<void (juce::var&& element)> take;
};
juce::Result parseJson (const char* text, size_t length, std::span<const juce::Identifier> keys, juce::var& result,
                        const JsonArrayStream& stream);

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
} // namespace kestrovane

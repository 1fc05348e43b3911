#pragma once

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace kestrovane
{
/*  The pieces of JSON text that the document's parsers share, so that a value parsed into a var
    and a node read straight into its record accept exactly the same text. Each works at `p`,
    leaves it past what it read, and throws JsonFault, with the message and place that the
    parser's error names, where the text is no JSON.
*/
struct JsonFault
{
    const char* message;
    const char* location;
};

// Deepest bracket nesting the parsers accept.
constexpr int maxJsonDepth = 8;

[[noreturn]] void throwJsonFault (const char* message, const char* location);

// Appends a code point (up to U+10FFFF) in UTF-8.
void appendUtf8 (std::string& out, std::uint32_t codePoint);

// The value of a hexadecimal digit in either case, or -1.
int jsonHexDigit (char c);

inline bool isJsonBlank (char c)
{
    // Space, tab, line feed and carriage return as the bits of one word.
    const auto byte = (unsigned char) c;
    return byte <= ' ' && ((0x100002600ull >> byte) & 1) != 0;
}

inline bool isJsonDigit (char c)
{
    return c >= '0' && c <= '9';
}

// Eight bytes at a time, as a word: the high bit of each byte that passes a test, exactly (no
// carry crosses from one byte into the next).
namespace jsonbytes
{
constexpr std::uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull, lows = 0x7f7f7f7f7f7f7f7full;

inline std::uint64_t load (const char* p)
{
    std::uint64_t word;
    std::memcpy (&word, p, 8);
    return word;
}

inline std::uint64_t equalTo (std::uint64_t word, char c)
{
    const auto t = word ^ (ones * (unsigned char) c);
    return ~(((t & lows) + lows) | t) & highs;
}

// Bytes below `n`, for n from 1 to 128.
inline std::uint64_t below (std::uint64_t word, unsigned n)
{
    return ~(((word & lows) + ones * (0x80 - n)) | word) & highs;
}

// The offset of the first flagged byte in memory order; `flags` is not zero.
inline int first (std::uint64_t flags)
{
    if constexpr (std::endian::native == std::endian::little)
        return std::countr_zero (flags) / 8;
    else
        return std::countl_zero (flags) / 8;
}
} // namespace jsonbytes

// The blanks from p on, which is one.
void skipJsonBlankRun (const char*& p, const char* end);

inline void skipJsonBlanks (const char*& p, const char* end)
{
    // Most often none or one, as after a colon.
    if (p == end || !isJsonBlank (*p))
        return;
    if (++p != end && isJsonBlank (*p))
        skipJsonBlankRun (p, end);
}

// The rest of a string with escapes, from the first escape or fault at p; `run` is where its text began.
std::string_view scanEscapedJsonString (const char* run, const char*& p, const char* end, std::string& scratch);

/*  The string whose opening quote is at p, decoded: a view of the text itself, or of `scratch`
    when it has escapes (valid until `scratch` changes). Lone surrogates are faults; an escaped
    NUL is JSON like any other character, for the caller to refuse where it keeps the text
    (see holdsJsonNul).
*/
inline std::string_view scanJsonString (const char*& p, const char* end, std::string& scratch)
{
    using namespace jsonbytes;
    const auto* run = ++p;
    for (; end - p >= 8; p += 8)
    {
        const auto word = load (p);
        if (const auto stops = equalTo (word, '"') | equalTo (word, '\\') | below (word, 0x20); stops != 0)
        {
            p += first (stops);
            break;
        }
    }
    while (p != end && *p != '"' && *p != '\\' && (unsigned char) *p >= 0x20)
        ++p;
    if (p != end && *p == '"')
        return { run, (size_t) (p++ - run) };
    return scanEscapedJsonString (run, p, end, scratch);
}

/*  Whether a string that scanJsonString decoded into `scratch` holds a NUL, which a juce::String
    cannot: it would end the text there. Only escapes make one, so a view of the file's own text
    is never searched.
*/
inline bool holdsJsonNul (std::string_view text, const std::string& scratch)
{
    return text.data() == scratch.data() && text.find ('\0') != std::string_view::npos;
}

// An integer of at most 18 digits (no fraction, no exponent), or any other number, longer
// integers included, as the nearest double; beyond the double range, a fault.
struct JsonNumber
{
    bool isDouble;
    double real;
    std::int64_t integer;
};
JsonNumber scanJsonNumber (const char*& p, const char* end);

// "true", "false" or "null", as `word` says.
void scanJsonLiteral (const char*& p, const char* end, std::string_view word);

// Checks the value at p, building nothing; `depth` is the nesting of what holds it.
void skipJsonValue (const char*& p, const char* end, int depth);

// The property name at p (its opening quote), as `classify` knows it. Any string is a name, the
// empty one and those with a NUL included: no reader uses them, so they classify as unknown.
// The name is classified before its value is read, as the value may reuse `scratch`.
template <typename Classify>
auto scanJsonName (const char*& p, const char* end, std::string& scratch, Classify classify)
{
    return classify (scanJsonString (p, end, scratch));
}

/*  The object at p (its '{'), held at `depth`: for each property, `readName()` reads its name at
    p (see scanJsonName), then `onName (name, depth of the object)` reads the value at p.
*/
template <typename ReadName, typename OnName>
void walkJsonObject (const char*& p, const char* end, int depth, ReadName readName, OnName onName)
{
    const auto own = depth + 1;
    const auto* open = p++;
    if (own > maxJsonDepth)
        throwJsonFault ("Nesting too deep", open);
    skipJsonBlanks (p, end);
    if (p != end && *p == '}')
    {
        ++p;
        return;
    }
    for (;;)
    {
        skipJsonBlanks (p, end);
        if (p == end)
            throwJsonFault ("Unexpected EOF in object declaration", open);
        if (*p != '"')
            throwJsonFault ("Expected a property name in double-quotes", p);
        const auto name = readName();
        skipJsonBlanks (p, end);
        if (p == end || *p != ':')
            throwJsonFault ("Expected ':'", p);
        ++p;
        skipJsonBlanks (p, end);
        if (p == end)
            throwJsonFault ("Syntax error", p);
        onName (name, own);
        skipJsonBlanks (p, end);
        if (p != end && *p == ',')
        {
            ++p;
            continue;
        }
        if (p != end && *p == '}')
        {
            ++p;
            return;
        }
        throwJsonFault ("Expected ',' or '}'", p);
    }
}

// The array at p (its '['), held at `depth`: `onElement (depth of the array)` reads each element at p.
template <typename OnElement> void walkJsonArray (const char*& p, const char* end, int depth, OnElement onElement)
{
    const auto own = depth + 1;
    const auto* open = p++;
    if (own > maxJsonDepth)
        throwJsonFault ("Nesting too deep", open);
    skipJsonBlanks (p, end);
    if (p != end && *p == ']')
    {
        ++p;
        return;
    }
    for (;;)
    {
        skipJsonBlanks (p, end);
        if (p == end)
            throwJsonFault ("Unexpected EOF in array declaration", open);
        onElement (own);
        skipJsonBlanks (p, end);
        if (p != end && *p == ',')
        {
            ++p;
            continue;
        }
        if (p != end && *p == ']')
        {
            ++p;
            return;
        }
        throwJsonFault ("Expected ',' or ']'", p);
    }
}
} // namespace kestrovane

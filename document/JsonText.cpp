/*
 * Scans JSON text between two pointers, one token at a time. A scanner takes the read position by
 * reference and leaves it just past what it accepted; where the text breaks the grammar it throws
 * a JsonFault that carries the offending position, so callers test no return codes. Strings with
 * escapes are decoded to UTF-8 in a buffer the caller lends, and numbers come back as an integer
 * or a double depending on how they are written. Skipping a value runs the same scanners and drops
 * their results, so unwanted text is checked by the same rules as text that is kept.
 */
#include "document/JsonText.h"

#include <charconv>
#include <limits>

namespace kestrovane
{
namespace
{
// Four hex digits, highest first, so "00e9" gives 0xE9. The end of the text counts as a bad digit,
// which keeps `p` from being read there.
std::uint32_t scanCodeUnit (const char*& p, const char* end)
{
    std::uint32_t unit = 0;
    for (int i = 0; i < 4; ++i)
    {
        const auto digit = p == end ? -1 : jsonHexDigit (*p);
        if (digit < 0)
            throwJsonFault ("Invalid hex character", p);
        unit = (unit << 4) | (std::uint32_t) digit;
        ++p;
    }
    return unit;
}

// After "\u": one code point, from a pair of escapes when it lies beyond the basic plane.
std::uint32_t scanEscapedCodePoint (const char*& p, const char* end, const char* escape)
{
    const auto first = scanCodeUnit (p, end);
    if (first < 0xD800 || first > 0xDFFF)
        return first;
    // A low surrogate cannot come first. The fault points at the backslash, since `p` is already
    // past the digits.
    if (first >= 0xDC00)
        throwJsonFault ("Invalid UTF-16 escape sequence", escape);

    // Kept so that both faults below point at where the second escape should begin, even after its
    // digits are read.
    const auto* low = p;
    if (end - p < 2 || p[0] != '\\' || p[1] != 'u')
        throwJsonFault ("Expected UTF-16 low surrogate", low);
    p += 2;
    const auto second = scanCodeUnit (p, end);
    if (second < 0xDC00 || second > 0xDFFF)
        throwJsonFault ("Expected UTF-16 low surrogate", low);
    // Each half carries ten bits: D83D and DE00 give 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
    return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
}

// Leaves `p` alone when `c` is not there, so a caller may ignore the result for an optional
// character.
bool skipPast (const char*& p, const char* end, char c)
{
    if (p == end || *p != c)
        return false;
    ++p;
    return true;
}

bool nextIsDigit (const char* p, const char* end)
{
    return p != end && isJsonDigit (*p);
}

void skipDigits (const char*& p, const char* end)
{
    while (nextIsDigit (p, end))
        ++p;
}

} // namespace

// Surrogates are not refused here; scanEscapedCodePoint never returns one. 0xE9 takes the two-byte
// form: 0xC0 | 3 and 0x80 | 0x29, the bytes C3 A9.
void appendUtf8 (std::string& out, std::uint32_t c)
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

int jsonHexDigit (char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

void skipJsonBlankRun (const char*& p, const char* end)
{
    // A line end and the indentation after it fit in a word or two.
    using namespace jsonbytes;
    // Whole words only while eight bytes remain, so that no load passes `end`; the loop after it
    // takes the tail byte by byte.
    for (; end - p >= 8; p += 8)
    {
        const auto word = load (p);
        const auto blanks = equalTo (word, ' ') | equalTo (word, '\n') | equalTo (word, '\r') | equalTo (word, '\t');
        if (blanks != highs)
        {
            // The first byte not marked as blank tells how far to step: CR, LF, four spaces and
            // then a quote move `p` by 6.
            p += first (~blanks & highs);
            return;
        }
    }
    while (p != end && isJsonBlank (*p))
        ++p;
}

// `location` must point into the text being parsed, as parseJson counts the line and column up to
// it.
void throwJsonFault (const char* message, const char* location)
{
    throw JsonFault { message, location };
}

// The bytes from `run` to `p` are copied unchecked, so the caller must have scanned them already.
// The view returned lies in `scratch` and holds only until that is next changed.
std::string_view scanEscapedJsonString (const char* run, const char*& p, const char* end, std::string& scratch)
{
    scratch.assign (run, p);
    for (;;)
    {
        if (p == end)
            throwJsonFault ("Unexpected EOF in string constant", p);
        const auto c = *p;
        if (c == '"')
        {
            ++p;
            return scratch;
        }
        // Where char is signed, bytes of multi-byte UTF-8 are negative and would pass for control
        // characters without the cast.
        if ((unsigned char) c < 0x20)
            throwJsonFault ("Unescaped control character in string", p);
        if (c != '\\')
        {
            scratch += c;
            ++p;
            continue;
        }

        const auto* escape = p++;
        if (p == end)
            throwJsonFault ("Unexpected EOF in string constant", p);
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
                // An escaped zero puts a NUL byte in the text, which is why the parser asks
                // holdsJsonNul before it builds a string.
                appendUtf8 (scratch, scanEscapedCodePoint (p, end, escape));
                break;
            default:
                throwJsonFault ("Invalid escape sequence", escape);
        }
    }
}

JsonNumber scanJsonNumber (const char*& p, const char* end)
{
    const auto* first = p;
    skipPast (p, end, '-');
    const auto* digits = p;
    if (!nextIsDigit (p, end))
        throwJsonFault ("Syntax error in number", p);
    // A leading zero ends the integer part: in "012" `p` stops at the 1, and the check of the
    // following character refuses it.
    if (*p == '0')
        ++p;
    else
        skipDigits (p, end);
    const auto integerDigits = p - digits;

    auto isDouble = false, hasExponent = false;
    std::ptrdiff_t fractionDigits = 0;
    if (skipPast (p, end, '.'))
    {
        if (!nextIsDigit (p, end))
            throwJsonFault ("Syntax error in number", p);
        const auto* fraction = p;
        skipDigits (p, end);
        fractionDigits = p - fraction;
        isDouble = true;
    }
    if (skipPast (p, end, 'e') || skipPast (p, end, 'E'))
    {
        if (!skipPast (p, end, '+'))
            skipPast (p, end, '-');
        if (!nextIsDigit (p, end))
            throwJsonFault ("Syntax error in number", p);
        skipDigits (p, end);
        isDouble = hasExponent = true;
    }
    // Without this, "1.5x" would yield 1.5 and leave the x to be taken for the next token.
    if (p != end && !isJsonBlank (*p) && *p != ',' && *p != '}' && *p != ']')
        throwJsonFault ("Syntax error in number", p);

    if (isDouble && !hasExponent && integerDigits + fractionDigits <= 15)
    {
        // Up to 15 digits the digits and the power of ten are exact doubles, so one division
        // rounds correctly, as from_chars would (Clinger's fast path).
        static constexpr double powers[] = { 1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15 };
        // "-12.50" gathers 1250 with two fraction digits, and 1250 / 100 is 12.5. The sign is
        // applied last, so "-0.0" stays a negative zero.
        std::int64_t mantissa = 0;
        for (const auto* d = digits; d != p; ++d)
            if (*d != '.')
                mantissa = mantissa * 10 + (*d - '0');
        const auto value = (double) mantissa / powers[fractionDigits];
        return { true, *first == '-' ? -value : value, 0 };
    }
    // More digits than an int64 surely holds: the nearest double, as JavaScript writes 8e19.
    if (isDouble || integerDigits > 18)
    {
        // Correctly rounded, subnormals included; a value beyond the double range is refused.
        double value = 0.0;
        const auto [last, error] = std::from_chars (first, p, value);
        // The conversion must also end exactly where the grammar scan did.
        if (error != std::errc() || last != p)
            throwJsonFault ("Number out of range", first);
        return { true, value, 0 };
    }

    // 18 digits stay below 2^63, so the sum cannot overflow.
    std::int64_t magnitude = 0;
    for (const auto* d = digits; d != p; ++d)
        magnitude = magnitude * 10 + (*d - '0');
    return { false, 0.0, *first == '-' ? -magnitude : magnitude };
}

// The length is compared first, so the view never reaches past `end`. What follows the word is
// left to the caller.
void scanJsonLiteral (const char*& p, const char* end, std::string_view word)
{
    if ((size_t) (end - p) < word.size() || std::string_view (p, word.size()) != word)
        throwJsonFault ("Syntax error", p);
    p += word.size();
}

void skipJsonValue (const char*& p, const char* end, int depth)
{
    if (p == end)
        throwJsonFault ("Syntax error", p);
    switch (*p)
    {
        case '{':
        {
            std::string scratch;
            // The walker wants a value for each name; a skipped object has no use for one, so
            // every name becomes 0.
            const auto readName = [&] { return scanJsonName (p, end, scratch, [] (std::string_view) { return 0; }); };
            walkJsonObject (p, end, depth, readName, [&] (int, int own) { skipJsonValue (p, end, own); });
            return;
        }
        case '[':
            walkJsonArray (p, end, depth, [&] (int own) { skipJsonValue (p, end, own); });
            return;
        case '"':
        {
            std::string scratch;
            scanJsonString (p, end, scratch);
            return;
        }
        case 't':
            scanJsonLiteral (p, end, "true");
            return;
        case 'f':
            scanJsonLiteral (p, end, "false");
            return;
        case 'n':
            scanJsonLiteral (p, end, "null");
            return;
        default:
            if (*p == '-' || isJsonDigit (*p))
            {
                // The result is dropped, but a number out of range is still a fault in a value
                // nobody keeps.
                scanJsonNumber (p, end);
                return;
            }
            throwJsonFault ("Syntax error", p);
    }
}
} // namespace kestrovane

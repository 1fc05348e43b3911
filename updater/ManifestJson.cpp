#include "updater/ManifestJson.h"

#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orv
{
namespace
{
struct Refused
{};

/*  The runs of digits of a number, outside strings, as JUCE's parser gathers them: its integer part in a
    64-bit integer (JSONParser::parseNumber, even where a fraction or an exponent follows); a fraction in
    nothing; an exponent in an int (CharacterFunctions::readDoubleValue), to which 1 is added when the
    integer part has a 19th significant digit, the first it leaves out of the digits it keeps. Leading zeros
    add nothing to either. A run is told by what comes before it: a dot for a fraction, an e or E, alone or
    with a sign, for an exponent. The parser starts a number only after a colon, a comma, a bracket, a
    minus sign or a blank, so an integer part is never taken for either.
*/
class NumberLimits
{
public:
    // The next digit of a run; false where the parser's integer would overflow.
    bool take (juce::juce_wchar digit, juce::juce_wchar last, juce::juce_wchar before)
    {
        if (!inRun)
            start (last, before);
        if (kind == Kind::fraction || (significant == 0 && digit == '0'))
            return true;
        const auto isInteger = kind == Kind::integer;
        // A 20th significant digit is past any 64-bit integer, an 11th past any int.
        if (++significant > (isInteger ? 19 : 10))
            return false;
        value = value * 10 + (juce::uint64) (digit - '0');
        if (isInteger)
        {
            extraExponent = significant > 18 ? 1 : 0;
            return value <= (juce::uint64) std::numeric_limits<juce::int64>::max();
        }
        const auto added = kind == Kind::positiveExponent ? extraExponent : 0;
        return value <= (juce::uint64) (std::numeric_limits<int>::max() - added);
    }

    void end() { inRun = false; }

private:
    enum class Kind
    {
        integer,
        fraction,
        positiveExponent,
        negativeExponent
    };

    void start (juce::juce_wchar last, juce::juce_wchar before)
    {
        const auto isExponent = [] (juce::juce_wchar c) { return c == 'e' || c == 'E'; };
        if (last == '.')
            kind = Kind::fraction;
        else if (isExponent (last) || (last == '+' && isExponent (before)))
            kind = Kind::positiveExponent;
        else if (last == '-' && isExponent (before))
            kind = Kind::negativeExponent;
        else
            kind = Kind::integer;
        if (kind == Kind::integer)
            extraExponent = 0;
        inRun = true;
        significant = 0;
        value = 0;
    }

    bool inRun = false;
    Kind kind = Kind::integer;
    int significant = 0;
    juce::uint64 value = 0;
    // Of the last integer part, which the exponent that follows it belongs to.
    int extraExponent = 0;
};

/*  Reads JSON step for step as juce::JSON::parse does (JSONParser in juce_JSON.cpp), so that it refuses
    what JUCE's parser refuses and gives the values JUCE's would, but of every object it keeps only the
    members named in `names`, and it builds nothing for the others. JUCE's parser puts every member name
    in the process-wide string pool (a sorted array, one insertion each) and looks each member up among
    those before it, so a megabyte of distinct names cost seconds; here a name is compared with the few
    kept ones and forgotten.

    Only for text that isWithinJsonParserLimits accepts: nesting is bounded, a minus sign is followed by a
    digit, and no run of digits overflows the integer it is gathered in.
*/
class KeptMembersReader
{
public:
    KeptMembersReader (const juce::String& text, const juce::StringArray& names)
        : at (text.getCharPointer())
    {
        for (const auto& name : names)
            if (name.isNotEmpty())
                kept.emplace_back (name.toStdString(), juce::Identifier (name));
    }

    // JSONParser::parseObjectOrArray: an empty text reads as void, and what follows the top-level value
    // is not read.
    juce::var read()
    {
        skipWhitespace();
        if (matchIf ('{'))
            return readObject (true);
        if (matchIf ('['))
            return readArray (true);
        if (*at != 0)
            throw Refused {};
        return {};
    }

private:
    using Pointer = juce::String::CharPointerType;

    // JUCE's test of a blank, iswspace, but not asked of printable ASCII, which no locale counts as blank:
    // asking it of every character was half the cost of reading.
    static bool isBlank (juce::juce_wchar c)
    {
        return (c <= ' ' || c >= 0x7f) && juce::CharacterFunctions::isWhitespace (c);
    }

    void skipWhitespace()
    {
        while (isBlank (*at))
            ++at;
    }
    // Like JUCE's readChar, this steps past the text's terminator: there every caller refuses or steps back.
    juce::juce_wchar next() { return at.getAndAdvance(); }

    bool matchIf (char c)
    {
        if (*at != (juce::juce_wchar) c)
            return false;
        ++at;
        return true;
    }

    bool matchString (const char* text)
    {
        while (*text != 0)
            if (!matchIf (*text++))
                return false;
        return true;
    }

    juce::var readAny (bool keep)
    {
        skipWhitespace();
        const auto start = at;
        const auto c = next();
        if (c >= '0' && c <= '9')
        {
            at = start;
            return readNumber (false);
        }
        if (c == '-')
        {
            skipWhitespace();
            return readNumber (true);
        }
        if (c == '{')
            return readObject (keep);
        if (c == '[')
            return readArray (keep);
        if (c == '"' || c == '\'')
            return readString (c, keep);
        if (c == 't' && matchString ("rue"))
            return true;
        if (c == 'f' && matchString ("alse"))
            return false;
        if (c == 'n' && matchString ("ull"))
            return {};
        throw Refused {};
    }

    juce::var readNumber (bool isNegative)
    {
        const auto start = at;
        const auto first = next();
        // JUCE's parser would take anything here for a digit; isWithinJsonParserLimits has refused that.
        if (first < '0' || first > '9')
            throw Refused {};
        juce::int64 value = first - '0';
        for (;;)
        {
            const auto last = at;
            const auto c = next();
            if (c >= '0' && c <= '9')
            {
                value = value * 10 + (c - '0');
                continue;
            }
            if (c == 'e' || c == 'E' || c == '.')
            {
                at = start;
                const auto asDouble = juce::CharacterFunctions::readDoubleValue (at);
                return isNegative ? -asDouble : asDouble;
            }
            if (isBlank (c) || c == ',' || c == '}' || c == ']' || c == 0)
            {
                at = last;
                break;
            }
            throw Refused {};
        }
        const auto corrected = isNegative ? -value : value;
        return (value >> 31) != 0 ? juce::var (corrected) : juce::var ((int) corrected);
    }

    int readHexDigit()
    {
        const auto value = juce::CharacterFunctions::getHexDigitValue (next());
        if (value < 0)
            throw Refused {};
        return value;
    }

    juce::juce_wchar readCodeUnit()
    {
        juce::juce_wchar unit = 0;
        for (int i = 0; i < 4; ++i)
            unit = (unit << 4) | (juce::juce_wchar) readHexDigit();
        return unit;
    }

    // JSONParser::parseEscapeSequence, after \u: one UTF-16 code unit, or a surrogate pair in two escapes.
    juce::juce_wchar readUtf16()
    {
        const auto first = readCodeUnit();
        if (juce::CharacterFunctions::isNonSurrogateCodePoint (first))
            return first;
        if (!juce::CharacterFunctions::isHighSurrogate (first) || next() != '\\' || next() != 'u')
            throw Refused {};
        const auto second = readCodeUnit();
        if (!juce::CharacterFunctions::isLowSurrogate (second))
            throw Refused {};
        return 0x10000 + ((first - 0xD800) << 10) + (second - 0xDC00);
    }

    // What follows a backslash: a letter of these for a control character, u for UTF-16, any other character
    // (a quote, a backslash or a slash among them) for itself.
    juce::juce_wchar readEscaped()
    {
        const auto c = next();
        if (c == 'u')
            return readUtf16();
        constexpr std::string_view letters = "abfnrt", controls = "\a\b\f\n\r\t";
        const auto found = c < 0x80 ? letters.find ((char) c) : std::string_view::npos;
        return found == std::string_view::npos ? c : (juce::juce_wchar) controls[found];
    }

    // JSONParser::parseString, into buffer; a value only when it is kept.
    juce::var readString (juce::juce_wchar quote, bool keep)
    {
        buffer.clear();
        for (;;)
        {
            auto c = next();
            if (c == quote)
                break;
            if (c == '\\')
                c = readEscaped();
            if (c == 0)
                throw Refused {};
            append (c);
        }
        if (!keep)
            return {};
        // A list may repeat one text hundreds of thousands of times: the repeats share the String.
        if (buffer != lastKeptBytes)
        {
            lastKeptBytes = buffer;
            lastKept = juce::String::fromUTF8 (buffer.data(), (int) buffer.size());
        }
        return lastKept;
    }

    void append (juce::juce_wchar c)
    {
        char bytes[4];
        const auto count = juce::CharPointer_UTF8::getBytesRequiredFor (c);
        juce::CharPointer_UTF8 (bytes).write (c);
        buffer.append (bytes, count);
    }

    const juce::Identifier* keptName() const
    {
        for (const auto& [name, identifier] : kept)
            if (name == buffer)
                return &identifier;
        return nullptr;
    }

    // After a member or an element: a comma, and another may follow, or the closing bracket.
    bool moreFollow (char closing)
    {
        skipWhitespace();
        if (matchIf (','))
            return true;
        if (matchIf (closing))
            return false;
        throw Refused {};
    }

    // JSONParser::parseObject; a comma before the closing brace is taken, as there.
    juce::var readObject (bool keep)
    {
        juce::DynamicObject::Ptr object = keep ? new juce::DynamicObject() : nullptr;
        for (;;)
        {
            skipWhitespace();
            const auto c = next();
            if (c == '}')
                break;
            if (c != '"')
                throw Refused {};
            readString ('"', false);
            // An Identifier of nothing is not valid.
            if (buffer.empty())
                throw Refused {};
            const auto* name = object != nullptr ? keptName() : nullptr;
            skipWhitespace();
            if (next() != ':')
                throw Refused {};
            auto value = readAny (name != nullptr);
            if (name != nullptr)
                object->setProperty (*name, std::move (value));
            if (!moreFollow ('}'))
                break;
        }
        return object != nullptr ? juce::var (object.get()) : juce::var();
    }

    // JSONParser::parseArray; a comma before the closing bracket is taken, as there.
    juce::var readArray (bool keep)
    {
        auto result = keep ? juce::var (juce::Array<juce::var>()) : juce::var();
        auto* array = result.getArray();
        for (;;)
        {
            skipWhitespace();
            if (matchIf (']'))
                break;
            if (*at == 0)
                throw Refused {};
            auto value = readAny (keep);
            if (array != nullptr)
                array->add (std::move (value));
            if (!moreFollow (']'))
                break;
        }
        return result;
    }

    Pointer at;
    std::vector<std::pair<std::string, juce::Identifier>> kept;
    std::string buffer;
    std::string lastKeptBytes;
    juce::String lastKept;
};
} // namespace

std::optional<juce::String> manifestTextFrom (const void* data, size_t size)
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    for (size_t i = 0; i < size;)
    {
        const auto lead = bytes[i];
        if (lead == 0)
            return std::nullopt;
        if (lead < 0x80)
        {
            ++i;
            continue;
        }
        const auto length = lead >= 0xC2 && lead <= 0xDF
                                ? 2
                                : (lead >= 0xE0 && lead <= 0xEF ? 3 : (lead >= 0xF0 && lead <= 0xF4 ? 4 : 0));
        if (length == 0 || i + (size_t) length > size)
            return std::nullopt;
        juce::uint32 code = lead & (0x7F >> length);
        for (int k = 1; k < length; ++k)
        {
            const auto next = bytes[i + (size_t) k];
            if ((next & 0xC0) != 0x80)
                return std::nullopt;
            code = (code << 6) | (next & 0x3F);
        }
        const juce::uint32 smallest[] = { 0, 0, 0x80, 0x800, 0x10000 };
        if (code < smallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return std::nullopt;
        i += (size_t) length;
    }
    const auto* text = static_cast<const char*> (data);
    return juce::String (juce::CharPointer_UTF8 (text), juce::CharPointer_UTF8 (text + size));
}

bool isWithinJsonParserLimits (const juce::String& text)
{
    auto p = text.getCharPointer().findEndOfWhitespace();
    // JUCE's parser reads nothing of a text that opens otherwise.
    if (*p != '{' && *p != '[')
        return true;

    // Tells strings from the rest the way JUCE's parser does: either quote opens a string, a backslash
    // escapes the next character. Wherever the two would disagree the parser stops with an error before
    // it goes deeper or reads further digits, so what is counted here is never below what it meets.
    int depth = 0;
    juce::juce_wchar before = 0, last = 0;
    juce::juce_wchar quote = 0;
    NumberLimits number;
    while (!p.isEmpty())
    {
        const auto c = p.getAndAdvance();
        // iswdigit, which JUCE's isDigit asks, is true of these ten alone.
        if (quote == 0 && c >= '0' && c <= '9')
        {
            if (!number.take (c, last, before))
                return false;
        }
        else
        {
            number.end();
        }
        before = std::exchange (last, c);
        if (quote != 0)
        {
            if (c == '\\')
            {
                if (p.isEmpty())
                    break;
                ++p;
            }
            else if (c == quote)
            {
                quote = 0;
            }
        }
        else if (c == '"' || c == '\'')
        {
            quote = c;
        }
        else if (c == '-')
        {
            if (!p.findEndOfWhitespace().isDigit())
                return false;
        }
        else if (c == '[' || c == '{')
        {
            if (++depth > maxManifestDepth)
                return false;
        }
        else if (c == ']' || c == '}')
        {
            // The value read ends here: the parser reads nothing after it.
            if (--depth == 0)
                return true;
        }
    }
    return true;
}

std::optional<juce::var> parseManifestJson (const juce::String& text, const juce::StringArray& names)
{
    if (!isWithinJsonParserLimits (text))
        return std::nullopt;
    try
    {
        return KeptMembersReader (text, names).read();
    }
    catch (const Refused&)
    {
        return std::nullopt;
    }
}
} // namespace orv

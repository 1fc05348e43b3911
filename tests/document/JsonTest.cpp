/*
 * Checks writeJson and parseJson against each other, against JUCE's own writer and against the
 * standard to_chars and from_chars. In the round trips a juce::var is written to text and parsed
 * back, and the new value or its rewritten text is compared with the first. The parser is handed
 * the names it may keep, so a test that needs other names than the helpers' three passes its own
 * list. Random inputs come from fixed seeds, so a failing value comes up again on the next run.
 */
#include "document/Json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <random>

namespace kestrovane
{
namespace
{
// The names kept in tests that go through parse(). A property under another name is missing from
// the result, so a test that needs one must call parseJson with its own list.
const std::vector<juce::Identifier>& testKeys()
{
    static const std::vector<juce::Identifier> keys { "a", "b", "c" };
    return keys;
}

juce::Result parse (const std::string& text, juce::var& result)
{
    return parseJson (text.data(), text.size(), testKeys(), result);
}

// Gives an empty string when the text parses, since a juce::Result that is ok has no message.
juce::String errorOf (const std::string& text)
{
    juce::var result;
    return parse (text, result).getErrorMessage();
}
} // namespace

TEST (Json, DoublesReadBackBitForBit)
{
    // Both zeros, the smallest subnormal with either sign, the ends of the normal range, and
    // neighbours such as 12.000000000000002, the next double above 12.
    std::vector<double> values { 0.0,
                                 -0.0,
                                 5e-324,
                                 -4.9406564584124654e-324,
                                 DBL_MIN,
                                 DBL_MAX,
                                 -DBL_MAX,
                                 1.0,
                                 11.55,
                                 12.000000000000002,
                                 1.5687963267948966,
                                 8.157189695429091e19,
                                 1e16,
                                 123456789.0,
                                 0.1,
                                 1e-5,
                                 0.0012345678901234567,
                                 2.5e-310 };
    std::mt19937_64 random (4);
    // Random bit patterns spread the values over the whole range of exponents. Infinities and NaNs
    // are passed over because JSON has no number for them.
    while (values.size() < 200000)
        if (const auto value = std::bit_cast<double> (random()); std::isfinite (value))
            values.push_back (value);

    for (const auto value : values)
    {
        std::string text;
        // The value sits in an array because the parser refuses a bare number at the top level.
        writeJson (text, juce::var (juce::Array<juce::var> { value }));
        juce::var result;
        ASSERT_TRUE (parse (text, result).wasOk()) << text;
        const auto& read = result[0];
        // Whole values such as 1.0 must come back as doubles too, so their text has to keep a
        // point or an exponent.
        ASSERT_TRUE (read.isDouble()) << text;
        // Bits are compared because 0.0 == -0.0 would let a lost sign through.
        ASSERT_EQ (std::bit_cast<std::uint64_t> ((double) read), std::bit_cast<std::uint64_t> (value)) << text;
    }
}

TEST (Json, LayoutIsJuces)
{
    // Numbers that JUCE writes exactly, so that only the layout is compared.
    auto* object = new juce::DynamicObject();
    juce::var value (object);
    object->setProperty ("text", juce::String::fromUTF8 ("q\"b\\s/\n\t\r\b\f\x01\x1f\xc3\xa9\xf0\x9f\x98\x80"));
    object->setProperty ("numbers", juce::Array<juce::var> { 3, -2, 0.5, 2.0, -3.25, 100.0 });
    object->setProperty ("empty", juce::Array<juce::var>());
    object->setProperty ("flags", juce::Array<juce::var> { true, false, juce::var() });
    auto* inner = new juce::DynamicObject();
    inner->setProperty ("deep", juce::Array<juce::var> { juce::Array<juce::var> { 1 } });
    object->setProperty ("object", juce::var (inner));
    object->setProperty ("none", juce::var (new juce::DynamicObject()));

    std::string text;
    writeJson (text, value);
    EXPECT_EQ (text, juce::JSON::toString (value, false, 17).toStdString());

    // The compact layout: the same values, no blank between them.
    std::string compact;
    writeJson (compact, value, JsonLayout::compact);
    // This works only while no value above contains a plain space; the tab and line breaks in the
    // text value are escaped, so they do not count.
    EXPECT_EQ (compact.find_first_of (" \t\r\n"), std::string::npos) << compact;
    // Nested names are listed too, since the parser drops unlisted names at any depth. Writing the
    // result again in the default layout then shows that the compact text lost nothing.
    const std::vector<juce::Identifier> names { "text", "numbers", "empty", "flags", "object", "deep", "none" };
    juce::var back;
    ASSERT_TRUE (parseJson (compact.data(), compact.size(), names, back).wasOk());
    std::string again;
    writeJson (again, back);
    EXPECT_EQ (again, text);
}

// Names are written from what the writer keeps of each, values past the size of its block
// straight through: the text stays JUCE's, for any name, however often it comes.
TEST (Json, LongTextsAndRepeatedNamesAreWrittenAsJuceWrites)
{
    const juce::String names[] = { "", "a\"b", "tab\t", juce::String::repeatedString ("n", 100), "x", "\xc3\xa9" };
    auto* object = new juce::DynamicObject();
    juce::var value (object);
    juce::Array<juce::var> items;
    for (int i = 0; i < 300; ++i)
    {
        auto* item = new juce::DynamicObject();
        for (const auto& name : names)
            item->setProperty (juce::Identifier (name.isEmpty() ? juce::String ("-") : name), i);
        // Item 7 gets 40000 characters and the others get 10, so the items written after the long
        // value are checked as well.
        item->setProperty ("long", juce::String::repeatedString ("0123456789", i == 7 ? 4000 : 1));
        items.add (juce::var (item));
    }
    object->setProperty ("items", items);

    std::string text;
    writeJson (text, value);
    EXPECT_EQ (text, juce::JSON::toString (value, false, 17).toStdString());
}

// The quick ways through short numbers give what the general ones gave: whole numbers written
// as to_chars writes them, decimals of up to 15 digits read as from_chars reads them.
TEST (Json, ShortNumbersTakeTheQuickWayToTheSameText)
{
    // The expected text is the shortest one to_chars gives, with ".0" added where it would look
    // like an integer: 3 becomes "3.0", while 100000 is "1e+05" and stays so. The shortest form of
    // a double takes at most 24 characters, so the buffer is large enough.
    const auto reference = [] (double value) {
        char buffer[32];
        std::string text (buffer, std::to_chars (buffer, buffer + sizeof (buffer), value).ptr);
        return text.find_first_of (".e") == std::string::npos ? text + ".0" : text;
    };
    std::vector<double> values { 0.0, -0.0, 1e5, -1e5, 1e16, 123456.0, 99999.5, 0.5, -3.25 };
    // The ends of the range matter: 100000 is the first whole number that to_chars writes with an
    // exponent, because "1e+05" is shorter than its digits.
    for (int i = -100000; i <= 100000; ++i)
        values.push_back (i);
    for (const auto value : values)
    {
        std::string text;
        writeJson (text, juce::var (value));
        ASSERT_EQ (text, reference (value)) << value;
    }

    std::mt19937_64 random (8);
    std::vector<std::string> decimals { "0.1", "-0.0", "9999999.99999999", "0.000000000000001", "123456789012345.6" };
    for (int i = 0; i < 100000; ++i)
    {
        const auto whole = std::to_string (random() % 100000000);
        auto fraction = std::to_string (random() % 10000000);
        // to_string gives no leading zeros, so up to three are put in front. With up to 8 digits
        // before the point and 10 after it, some numbers have as many as 18 digits and go past the
        // quick way's 15.
        fraction.insert (0, random() % 4, '0');
        decimals.push_back ((random() % 2 == 0 ? "-" : "") + whole + "." + fraction);
    }
    for (const auto& decimal : decimals)
    {
        double expected = 0.0;
        std::from_chars (decimal.data(), decimal.data() + decimal.size(), expected);
        juce::var result;
        ASSERT_TRUE (parse ("[" + decimal + "]", result).wasOk()) << decimal;
        ASSERT_EQ (std::bit_cast<std::uint64_t> ((double) result[0]), std::bit_cast<std::uint64_t> (expected))
            << decimal;
    }
}

TEST (Json, ParsesOnlyStrictJson)
{
    struct Case
    {
        const char* text;
        const char* error; // empty when the text parses
    };
    // Errors start with line and column, both counted from 1: in {"a": 1,} the stray brace is the
    // ninth character, hence 1:9. An array or object that ends right after its opening bracket is
    // reported at that bracket. Eight levels of nesting pass: the object and seven arrays parse,
    // and the eighth array, at column 14, is refused. 18446744073709551619 is 2^64 + 3, which
    // would wrap to 3 in 64 bits.
    const Case cases[] = {
        { R"({"a": 1, "b": [true, false, null, "x", -0.5e-3]})", "" },
        { R"({"a": 'x'})", "1:7: error: Syntax error" },
        { R"({'a': 1})", "1:2: error: Expected a property name in double-quotes" },
        { R"({"a": 1,})", "1:9: error: Expected a property name in double-quotes" },
        { R"({"a": [1,]})", "1:10: error: Syntax error" },
        { R"({"a": 01})", "1:8: error: Syntax error in number" },
        { R"({"a": 1.})", "1:9: error: Syntax error in number" },
        { R"({"a": .5})", "1:7: error: Syntax error" },
        { R"({"a": - 1})", "1:8: error: Syntax error in number" },
        { R"({"a": 1e})", "1:9: error: Syntax error in number" },
        { R"({"a": 0x10})", "1:8: error: Syntax error in number" },
        { R"({"a": 123456789012345678})", "" },
        { R"({"a": -123456789012345678})", "" },
        { R"({"a": 1234567890123456789})", "" },
        { R"({"a": 18446744073709551619})", "" },
        { R"({"a": 1e400})", "1:7: error: Number out of range" },
        { R"({"a": -1e-400})", "1:7: error: Number out of range" },
        { R"({"a": "\x"})", "1:8: error: Invalid escape sequence" },
        { R"({"a": "\u12g4"})", "1:12: error: Invalid hex character" },
        { R"({"a": "\ud83d"})", "1:14: error: Expected UTF-16 low surrogate" },
        { R"({"a": "\ud83d\u0041"})", "1:14: error: Expected UTF-16 low surrogate" },
        { R"({"a": "\ude00"})", "1:8: error: Invalid UTF-16 escape sequence" },
        { R"({"a": "\u0000"})", "" },
        { "{\"a\": \"tab\there\"}", "1:11: error: Unescaped control character in string" },
        { R"({"a": tru})", "1:7: error: Syntax error" },
        { R"({"": 1})", "" },
        { R"({"a" 1})", "1:6: error: Expected ':'" },
        { R"({"a": 1 "b": 2})", "1:9: error: Expected ',' or '}'" },
        { R"([1 2])", "1:4: error: Expected ',' or ']'" },
        { R"({"a": 1} x)", "1:10: error: Syntax error" },
        { R"( 7 )", "1:2: error: Expected '{' or '['" },
        { R"({"a": [[[[[[[1]]]]]]]})", "" },
        { R"({"a": [[[[[[[[1]]]]]]]]})", "1:14: error: Nesting too deep" },
        { R"({"a": ")", "1:8: error: Unexpected EOF in string constant" },
        { R"({"a": 1)", "1:8: error: Expected ',' or '}'" },
        { R"({"a": [1)", "1:9: error: Expected ',' or ']'" },
        { R"({"a": [)", "1:7: error: Unexpected EOF in array declaration" },
        { R"({)", "1:1: error: Unexpected EOF in object declaration" },
        { "{\r\n  \"\xc3\xa9\": 1,\r\n  \"a\": x}", "3:8: error: Syntax error" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (errorOf (c.text), juce::String (c.error));
    }
}

TEST (Json, DeepNestingHiddenFromAQuoteCountingScanIsRefused)
{
    // Single quotes around double quotes hide these brackets from a scan that knows only double
    // quotes; a recursive parser that took them would run out of stack.
    // Appended in place: GCC 12 warns of bounds it misreads in the concatenation of temporaries.
    std::string text = "{\"a\": '\"', \"b\": ";
    // A scan that counts double quotes takes the one between the single quotes as the start of a
    // string. The quote before b then ends it, and the one after b starts another that seems to
    // hold the brackets.
    text.append (200000, '[').append (200000, ']').append (", \"c\": '\"'}");
    // Column 7 is the first single quote, so the parser stops there, before it reaches a bracket.
    EXPECT_EQ (errorOf (text), "1:7: error: Syntax error");
}

TEST (Json, EscapedSurrogatePairIsOneCharacter)
{
    juce::var result;
    ASSERT_TRUE (parse (R"({"a": "x\ud83d\ude00y\u00e9"})", result).wasOk());
    // d83d and de00 combine to U+1F600, which is four bytes in UTF-8; neither half is a character
    // by itself.
    EXPECT_EQ (result["a"].toString(), juce::String::fromUTF8 ("x\xf0\x9f\x98\x80y\xc3\xa9"));
}

TEST (Json, NumbersBecomeTheVarsJuceMakes)
{
    juce::var result;
    ASSERT_TRUE (parse (R"({"a": [3, -3, 2147483647, 2147483648, -2147483648, 3.0, 3e0, -0.0]})", result).wasOk());
    // 2147483647 is the largest value here that becomes an int. -2147483648 would fit an int as
    // well, yet it is expected as an int64. A point or an exponent makes a double even of a whole
    // value.
    const auto& a = result["a"];
    EXPECT_TRUE (a[0].isInt() && (int) a[0] == 3);
    EXPECT_TRUE (a[1].isInt() && (int) a[1] == -3);
    EXPECT_TRUE (a[2].isInt());
    EXPECT_TRUE (a[3].isInt64() && (juce::int64) a[3] == 2147483648LL);
    EXPECT_TRUE (a[4].isInt64() && (juce::int64) a[4] == -2147483648LL);
    EXPECT_TRUE (a[5].isDouble() && a[6].isDouble());
    EXPECT_TRUE (a[7].isDouble() && std::signbit ((double) a[7]));
}

TEST (Json, KeepsOnlyTheListedNamesAndTheLastOfARepeatedOne)
{
    juce::var result;
    ASSERT_TRUE (parse (R"({"a": 1, "zz": {"deep": [2]}, "b": {"c": 2, "yy": 3}, "a": 4})", result).wasOk());
    // Two properties remain: zz goes together with what it holds, and the second a replaces the
    // first instead of adding an entry.
    const auto& properties = result.getDynamicObject()->getProperties();
    ASSERT_EQ (properties.size(), 2);
    EXPECT_EQ ((int) result["a"], 4);
    EXPECT_EQ (result["b"].getDynamicObject()->getProperties().size(), 1);
}

// Other writers' numbers: an integer too long for an int64 is the nearest double.
TEST (Json, LongIntegersAreTheNearestDoubles)
{
    juce::var result;
    ASSERT_TRUE (
        parse (R"({"a": [1234567890123456789, -18446744073709551619, 80000000000000000000]})", result).wasOk());
    const auto& a = result["a"];
    // This number has 19 digits but is below 2^63, so an int64 could hold it, yet a double is
    // expected.
    EXPECT_TRUE (a[0].isDouble() && (double) a[0] == 1234567890123456789.0);
    EXPECT_TRUE (a[1].isDouble() && (double) a[1] == -18446744073709551619.0);
    EXPECT_TRUE (a[2].isDouble() && (double) a[2] == 8e19);
}

// An empty name and a name with a NUL are names no schema holds; a kept string with a NUL is void,
// as a juce::String would end at the NUL.
TEST (Json, NulsAndEmptyNamesAreNeverKeptAsText)
{
    juce::var result;
    ASSERT_TRUE (
        parse (R"({"a": "x\u0000y", "b": ["\u0000", "\u0041"], "": 1, "c\u0000": 2, "c": {"a": "\u0000z"}})", result)
            .wasOk());
    // A missing property reads as void too; the count of 3 below shows that a is still present,
    // with a void value.
    EXPECT_TRUE (result["a"].isVoid());
    EXPECT_TRUE (result["b"][0].isVoid());
    EXPECT_EQ (result["b"][1], juce::var ("A"));
    EXPECT_TRUE (result["c"]["a"].isVoid());
    EXPECT_EQ (result.getDynamicObject()->getProperties().size(), 3);
    EXPECT_EQ (result["c"].getDynamicObject()->getProperties().size(), 1);
}
} // namespace kestrovane

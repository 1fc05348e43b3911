/*
 * Pins how version texts are ordered, how a manifest becomes an UpdateInfo and how a configured
 * client decides on an update. Manifest bytes first have to become text, the text then has to stay
 * within the limits of JUCE's parser, and what is read is judged for the platform and current
 * version passed in. Many tests are tables of cases that share one loop, with a trace naming the
 * row that failed. Several compare the project's reading with JUCE's own, which may run only on
 * texts that pass the limit check first.
 */
#include "updater/UpdaterClient.h"

#include "tests/updater/JuceJsonReading.h"

#include <gtest/gtest.h>

using orv::UpdaterClient;

namespace
{
// The depth is the number of brackets open around the inner text: nested (2) gives "[[1]]". A
// depth of 0 would leave the inner text alone.
juce::String nested (int depth, const juce::String& inside = "1")
{
    return juce::String::repeatedString ("[", depth) + inside + juce::String::repeatedString ("]", depth);
}

// A manifest whose linux entry holds the given members.
juce::String manifestWith (const juce::String& entry, const juce::String& top = {})
{
    // The entry is given without its braces, and text for the top level must end with its own
    // comma, as none is added before "platforms". The windows version 9.9.9 differs from the linux
    // versions used here, so reading the wrong platform would show in the result.
    return R"({ "product": "kestrovane", "kind": "app", "name": "Kestrovane", "notes_url": "https://example.com/notes",)" +
           top + R"( "platforms": { "windows": { "version": "9.9.9" }, "linux": { )" + entry + " } } }";
}

// Members without a trailing comma, so a test appends more by starting with one. The two-character
// digest is enough here, because parsing hands it on without judging its length.
const juce::String release = R"("version": "0.2.0", "url": "https://example.com/k.zip", "sha256": "ab")";
} // namespace

TEST (VersionComparison, FollowsNumbersThenSuffixes)
{
    struct Case
    {
        const char* a;
        const char* b;
        int expected;
    };
    // Numbers are compared first and the suffix decides a tie, where an empty suffix ranks above a
    // filled one. An empty component is dropped and not read as 0: "1..3" equals "1.3", while
    // 1.0.3 would be older. "1.2.3-alpha-2" splits into 1.2.3 and "alpha-2", which ranks above its
    // own beginning "alpha".
    const Case cases[] = {
        { "1.2", "1.2.0", 0 },
        { "1.10", "1.9", 1 },
        { "1.9", "1.10", -1 },
        { "2", "10", -1 },
        { "1.2-beta", "1.2", -1 },
        { "1.2", "1.2-beta", 1 },
        { "1.2-rc", "1.2-beta", 1 },
        { "1.2-beta", "1.2-Beta", 1 }, // character codes, case-sensitive
        { "1.2.3-alpha-2", "1.2.3-alpha", 1 }, // only the first '-' splits
        { "1..3", "1.3", 0 },
        { "  2.0 ", "2.0", 0 },
        { "v1.5", "1", -1 }, // a leading letter reads as 0
        { "1. 3", "1.3", 0 },
        { "", "0", 0 },
        { "1.2-", "1.2", 0 }, // both suffixes empty
        { "1.2-", "1.2-", 0 },
        { "1.2-", "1.2-beta", 1 }, // as the release itself
        { "2147483648", "2147483647", 1 }, // components beyond 32 bits neither wrap
        { "1.4294967297", "1.1", 1 },
        { "1.99999999999999999999999", "1.99999999999999999999998", 1 }, // nor saturate
        { "1.007", "1.7", 0 },
        { "1.10abc", "1.9", 1 }, // the leading digits count
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.a) + " vs " + c.b);
        EXPECT_EQ (UpdaterClient::compareVersions (c.a, c.b), c.expected);
        // Swapping the operands must give the negated result, so each row tests both directions.
        // The results are exactly -1, 0 or 1, and a row that expects 0 must be equal both ways.
        EXPECT_EQ (UpdaterClient::compareVersions (c.b, c.a), -c.expected);
    }
}

TEST (VersionComparison, NewerNeedsACandidate)
{
    struct Case
    {
        const char* candidate;
        const char* current;
        bool newer;
    };
    // A blank candidate is not newer even when the current version is blank too, whereas 0.0.1 is
    // newer than a blank one. 0.1.3-rc1 ranks below 0.1.3, so an installed release is not offered
    // its own pre-release.
    const Case cases[] = {
        { "", "0.1.3", false },          { "   ", "", false },       { "0.0.1", "", true },
        { "0.0.1", " ", true },          { "0.1.4", "0.1.3", true }, { "0.1.3", "0.1.3", false },
        { "0.1.3-rc1", "0.1.3", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.candidate) + " over " + c.current);
        EXPECT_EQ (UpdaterClient::isNewerVersion (c.candidate, c.current), c.newer);
    }
}

TEST (ManifestParsing, RefusalsNameTheirReason)
{
    struct Case
    {
        const char* what;
        juce::String text;
        juce::String error;
    };
    // The rows follow the stages of reading: text that does not parse, a missing platforms block,
    // no release for the platform, then a bad size or version. The deep row already stands inside
    // three objects (root, platforms, linux), so its maxManifestDepth brackets end three levels
    // past the limit. An exponent of 9 digits gets through parsing and fails as a size, while one
    // too large for an int fails at parsing, hence the different errors.
    const Case cases[] = {
        { "empty", "", "Could not parse the update manifest" },
        { "not JSON", "<html>", "Could not parse the update manifest" },
        { "a bare string", "\"kestrovane\"", "Could not parse the update manifest" },
        { "cut short", manifestWith (release).dropLastCharacters (3), "Could not parse the update manifest" },
        { "a million brackets", nested (1000000), "Could not parse the update manifest" },
        { "nested too deep inside a release",
          manifestWith (release + R"(, "formats": )" + nested (orv::maxManifestDepth)),
          "Could not parse the update manifest" },
        { "a top-level array", "[1, 2]", "Update manifest has no platforms block" },
        { "no platforms", R"({ "product": "kestrovane" })", "Update manifest has no platforms block" },
        { "platforms not an object", R"({ "platforms": 3 })", "Update manifest has no platforms block" },
        { "no linux release", R"({ "platforms": { "windows": { "version": "1" } } })",
          "No release published for platform: linux" },
        { "release not an object", R"({ "platforms": { "linux": "0.2.0" } })",
          "No release published for platform: linux" },
        { "negative size", manifestWith (release + R"(, "size": -1)"), "Update manifest has an invalid size" },
        { "negative size as text", manifestWith (release + R"(, "size": "-12")"),
          "Update manifest has an invalid size" },
        { "size beyond any integer", manifestWith (release + R"(, "size": 1e30)"),
          "Update manifest has an invalid size" },
        // Found by the manifest fuzzer: JUCE's parser overflows a 64-bit integer on the digits.
        { "a number past a 64-bit integer", manifestWith (release + R"(, "size": 9223372036854775808)"),
          "Could not parse the update manifest" },
        { "a fraction behind 20 digits", manifestWith (release + R"(, "formats": [11111111111111111111.5])"),
          "Could not parse the update manifest" },
        // Found by the manifest fuzzer: JUCE's parser gathers an exponent's digits in an int.
        { "an exponent of 10 digits", manifestWith (release + R"(, "size": 1e2147483648)"),
          "Could not parse the update manifest" },
        { "a signed exponent of 10 digits", manifestWith (release + R"(, "formats": [1.5E-2147483648])"),
          "Could not parse the update manifest" },
        { "an exponent of 9 digits", manifestWith (release + R"(, "size": 1e+999999999)"),
          "Update manifest has an invalid size" },
        { "a version with line breaks",
          manifestWith (R"("version": "9.0\n\nSECURITY NOTICE: call this number", "url": "https://x/y")"),
          "Update manifest has an invalid version" },
        { "a version with a tab", manifestWith (R"("version": "9.0\t1")"), "Update manifest has an invalid version" },
        { "a version with a C1 control", manifestWith (R"("version": "9.0\u0085")"),
          "Update manifest has an invalid version" },
        { "a version of 65 characters",
          manifestWith (R"("version": ")" + juce::String::repeatedString ("9", 65) + "\""),
          "Update manifest has an invalid version" },
        { "a version of 500 KB", manifestWith (R"("version": ")" + juce::String::repeatedString ("9.", 250000) + "\""),
          "Update manifest has an invalid version" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto info = UpdaterClient::parseManifest (c.text, "linux", "0.1.3");
        EXPECT_EQ (info.error, c.error);
        EXPECT_FALSE (info.available);
        EXPECT_FALSE (info.isUsable());
        // Platform and current version come from the arguments and not from the manifest, so they
        // are filled in even when nothing could be parsed.
        EXPECT_EQ (info.platform, "linux");
        EXPECT_EQ (info.currentVersion, "0.1.3");
    }
}

TEST (ManifestParsing, DepthIsCountedOutsideStringsOnly)
{
    using orv::maxManifestDepth;
    // The limit itself passes; brackets inside either kind of string do not count.
    EXPECT_TRUE (orv::parseManifestJson (nested (maxManifestDepth), {}).has_value());
    // One level more than the line above, which fixes the limit as inclusive.
    EXPECT_FALSE (orv::parseManifestJson (nested (maxManifestDepth + 1), {}).has_value());
    // The text is an array of two strings, one in double and one in single quotes. The escaped
    // quote must not end the first string: if it did, the real closing quote would open a new
    // string and the brackets that follow would be counted wrongly.
    const auto inString =
        "[\"" + juce::String::repeatedString ("[", 500) + "\\\"\", '" + juce::String::repeatedString ("{", 500) + "']";
    const auto parsed = orv::parseManifestJson (inString, {});
    // An ASSERT leaves the test on failure, which keeps the next line from dereferencing an empty
    // optional.
    ASSERT_TRUE (parsed.has_value());
    EXPECT_EQ (parsed->size(), 2);

    // The same rule through the whole path: unbalanced brackets in a string neither count as depth
    // nor change, and arrive as the installer text.
    const auto withNames = manifestWith (release, R"( "installer": { "linux": "[[[[[[" },)");
    EXPECT_EQ (UpdaterClient::parseManifest (withNames, "linux", "0.1.3").installer, "[[[[[[");
}

// The digit value -4 is the comma's character code 44 less the 48 of '0'. With "-,1" the digits
// gather to -4 * 10 + 1 = -39, and the minus sign turns that into the 39 bytes named at the end of
// the test.
TEST (ManifestParsing, AMinusSignIsFollowedByADigit)
{
    // JUCE's parser takes whatever follows a minus sign, after blanks, for a number's first digit: a quote,
    // then the digits the depth count took for string content, overflowing its 64-bit integer; or a comma,
    // read as a digit of value -4; or the end of the text, read past.
    struct Case
    {
        const char* text;
        bool read;
    };
    // Blanks, tabs and line breaks between the minus sign and its digit are accepted, other
    // characters and the end of the text are not. The last row puts minus signs inside strings,
    // before an escaped quote and before the other kind of quote, where the rule must not apply.
    const Case cases[] = {
        { R"({"a":-"999999999999999999"})", false },
        { R"({"a":-"99999999999999999999"})", false },
        { R"({"a":- '99999999999999999999'})", false },
        { R"({"a":-a999999999999999999})", false },
        { R"({"a":[-,1]})", false },
        { R"({"a":-)", false },
        { R"({"a":- )", false },
        { R"({"a":-})", false },
        { R"({"a":-5})", true },
        { R"({"a":- 5})", true },
        { "{\"a\":-\n\t5}", true },
        { R"({"a":[-0.5, 1e-5, 2E-3, -999999999999999999]})", true },
        { R"({"a":"-\"-'", "b":'-"-'})", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto parsed = orv::parseManifestJson (c.text, { "a" });
        // The optional is tested before it is dereferenced, so a refused text counts as not read.
        // Asking for an object also makes sure that an accepted row gave a real value.
        EXPECT_EQ (parsed && parsed->isObject(), c.read);
    }

    // A release read as 39 bytes.
    EXPECT_EQ (UpdaterClient::parseManifest (manifestWith (release + R"(, "size": -,1)"), "linux", "0.1.3").error,
               "Could not parse the update manifest");
}

TEST (ManifestParsing, NumbersAreRefusedOnlyWhereJucesParserOverflows)
{
    // JUCE's parser gathers a number's integer part in a 64-bit integer, whatever follows it, and hands a
    // fraction or an exponent to its double reader, which gathers the exponent's digits in an int and adds 1
    // to a positive one for a 19th significant digit of the integer part. Each number stands in a member
    // kept, inside an array of a member nothing reads, and in a manifest's members that nothing reads.
    struct Case
    {
        juce::String number;
        bool read;
    };
    // Digits are gathered before the sign is applied, so -9223372036854775808 is refused although
    // a 64-bit integer could hold it; the same goes for the exponent -2147483648. A later exponent
    // does not help either: 92233720368547758070e-1 has a small enough value but too many digits.
    // With 19 significant digits the exponent grows by 1, so 2147483646 just fits and 2147483647
    // does not. Leading zeros are not significant, as the row starting with 000 shows.
    const Case cases[] = {
        { "1734480000000000000", true }, // a timestamp in nanoseconds
        { "9223372036854775807", true },
        { "9223372036854775808", false },
        { "9999999999999999999", false },
        { "-9223372036854775807", true },
        { "-9223372036854775808", false },
        { "- 9223372036854775808", false },
        { "12345678901234567", true },
        { "123456789012345678901", false },
        { "00000000000000000000009223372036854775807", true }, // leading zeros gather nothing
        { "-00000000000000000000009223372036854775808", false },
        { "9223372036854775807.5", true },
        { "9223372036854775808.5", false },
        { "92233720368547758070e-1", false },
        { "0.0000000000000000001", true },
        { "3.141592653589793238462643383279", true },
        { "-0." + juce::String::repeatedString ("0", 300) + "1", true },
        { "1." + juce::String::repeatedString ("9", 1000), true },
        { "1e0000000005", true },
        { "1e2147483647", true },
        { "1E+2147483647", true },
        { "1e2147483648", false },
        { "1e+2147483648", false },
        { "1e-2147483647", true },
        { "1e-2147483648", false },
        { "1e21474836470", false },
        { "1e" + juce::String::repeatedString ("0", 40) + "2147483647", true },
        { "1e" + juce::String::repeatedString ("0", 40) + "2147483648", false },
        { "999999999999999999e2147483647", true }, // 18 significant digits: nothing added
        { "1000000000000000000e2147483646", true },
        { "1000000000000000000e2147483647", false },
        { "0001000000000000000000e2147483647", false },
        { "9223372036854775807.5E2147483647", false },
        { "9223372036854775807e-2147483647", true },
        { "9223372036854775807e-2147483648", false },
        { "0.5e2147483647", true },
    };
    for (const auto& c : cases)
    {
        // Some numbers have hundreds of digits, so the trace is cut to keep a failure readable.
        SCOPED_TRACE (c.number.substring (0, 60));
        // The first text holds the number in the member that is kept, the second in an array under
        // a name that is not, because a number must be judged even where its value is dropped.
        for (const auto& text : { "{\"a\": " + c.number + "}", "{\"x\": [0, " + c.number + ", 0]}" })
        {
            // Eight characters are enough to tell the two texts apart, as they differ in the
            // member's name.
            SCOPED_TRACE (text.substring (0, 8));
            // The limit check and the full reading must agree on each number. If the check let
            // through what the reading refuses, the comparison below could no longer rely on it.
            EXPECT_EQ (orv::isWithinJsonParserLimits (text), c.read);
            const auto read = orv::parseManifestJson (text, { "a" });
            EXPECT_EQ (read.has_value(), c.read);
            if (read)
            {
                // JUCE's own parser runs only on what is read, as beyond that it has undefined behaviour.
                const auto expected = kestrovane::testing::juceReading (text, { "a" });
                // Stops the test before the dereference below if JUCE refuses a text that the
                // project's reader took.
                ASSERT_TRUE (expected.has_value());
                EXPECT_TRUE (kestrovane::testing::sameValue (*read, *expected))
                    << juce::JSON::toString (*read, true) << " beside " << juce::JSON::toString (*expected, true);
            }
        }
        // The number stands once inside the linux release and once at the top level. Neither
        // member ends up in the result, yet a number out of range has to refuse the manifest as a
        // whole.
        const auto manifest =
            manifestWith (release + R"(, "checks": [)" + c.number + "]", R"( "published": )" + c.number + ",");
        const auto info = UpdaterClient::parseManifest (manifest, "linux", "0.1.3");
        EXPECT_EQ (info.error, c.read ? juce::String() : juce::String ("Could not parse the update manifest"));
        EXPECT_EQ (info.available, c.read);
    }
}

TEST (ManifestParsing, NothingAfterTheValueIsJudged)
{
    // JUCE's parser reads one object or array and stops, and reads nothing of a text that opens otherwise.
    const juce::String beyond = "99999999999999999999 1e2147483648 -x " + nested (orv::maxManifestDepth + 1);
    // The tail collects what is refused inside a value: an integer and an exponent too large, a
    // minus sign before a letter and brackets one level too deep. It follows an object after a
    // blank and an array directly. The last two texts open with a digit, so there is no object or
    // array to judge at all.
    for (const auto& text : { manifestWith (release) + " " + beyond, "[1]" + beyond, "5 " + beyond, beyond })
    {
        SCOPED_TRACE (text.substring (0, 20));
        EXPECT_TRUE (orv::isWithinJsonParserLimits (text));
        const auto read = orv::parseManifestJson (text, { "a" });
        const auto expected = kestrovane::testing::juceReading (text, { "a" });
        EXPECT_EQ (read.has_value(), expected.has_value());
        // A mismatch above is reported without leaving the test, so both optionals are checked
        // before either is dereferenced.
        if (read && expected)
        {
            EXPECT_TRUE (kestrovane::testing::sameValue (*read, *expected));
        }
    }
    EXPECT_EQ (UpdaterClient::parseManifest (manifestWith (release) + beyond, "linux", "0.1.3").error, "");
}

TEST (ManifestParsing, ReadsWhatJucesParserReads)
{
    // Beside JUCE's own reading, with what it takes that JSON does not; the first names are kept, "x"
    // is not, and what JUCE refuses anywhere, in a member not kept too, is refused.
    const juce::StringArray names { "a", "b", "version" };
    const char* const texts[] = {
        "",
        " \t\r\n\v\f ",
        "[]",
        "{}",
        R"({"a": 1, "x": 2, "b": [1, {"a": 3, "x": 4}], "x": {"a": 5}})",
        R"({"a": 1, "a": "two", "b": 3, "a": [4]})",
        R"({"x": 1, "x": 2, "a": 3, "x": 4})",
        R"({"a": [1, 2,], "b": {"a": 1,},})",
        R"([1, "a", 'b', true, false, null, -0, -0.0, 0.5, 1e3, 1E-3, 2.5e+2, 007, - 12])",
        "[-\t3, 1\t, 2\n]",
        R"({"a": [2147483647, 2147483648, -2147483647, -2147483648, 999999999999999999, -999999999999999999]})",
        R"({"a": [1.7976931348623157e308, 1e400, -1e400, 4.9e-324, 0.00000000000000001]})",
        R"({"a": "\"\\\/\a\b\f\n\r\t\q\' \u00e9\u20ac\ud83d\ude00 \uFFFF", "b": 'x"y\'z'})",
        R"({"\u0061": 1, "v\u0065rsion": 2, "\x": 3, "\b": 4})",
        "{\"a\": \"r\u00e9sum\u00e9 \u20ac\xf0\x9f\x98\x80\", \"\u00e9t\u00e9\": 1}",
        R"({"a": 1} trailing text, not read)",
        R"([{"a": 1}] {)",
        "{\"a\": \"control characters\t\x01\x7f in a text\"}",
        R"({"a": 1 "b": 2})",
        R"({"a" 1})",
        R"({"": 1})",
        R"({'a': 1})",
        R"({a: 1})",
        R"({"a": 1,, "b": 2})",
        R"({"x": [1 2], "a": 1})",
        R"({"x": tru, "a": 1})",
        R"({"x": nul})",
        R"({"x": "\u12G4"})",
        R"({"x": "\udc00"})",
        R"({"x": "\ud800"})",
        R"({"x": "\ud800\u0041"})",
        R"({"x": "\u0000"})",
        R"({"x": "cut short)",
        R"({"x": [1, 2)",
        R"({"x": 12abc})",
        R"({"x": 1.5.5})",
        R"({"x": .5})",
        R"({"x": +5})",
        R"({"x": 1e})",
        "{\"a\":\u2003 1, \"b\":\u0085 2}",
        "{\"a\":\u00a0 1}",
        R"(["\)",
        R"(5)",
        R"("a")",
    };
    for (const auto* bytes : texts)
    {
        SCOPED_TRACE (bytes);
        // Some texts hold characters beyond ASCII, which String's constructor from a plain char
        // pointer is not meant for, so the bytes are decoded as UTF-8 explicitly.
        const auto text = juce::String::fromUTF8 (bytes);
        // Has to come before juceReading: JUCE's parser has undefined behaviour beyond the limits,
        // so a text outside them ends the test here instead of reaching it.
        ASSERT_TRUE (orv::isWithinJsonParserLimits (text));
        const auto expected = kestrovane::testing::juceReading (text, names);
        const auto read = orv::parseManifestJson (text, names);
        // An ASSERT and not an EXPECT, because the block below checks one optional and
        // dereferences both.
        ASSERT_EQ (read.has_value(), expected.has_value());
        if (read)
        {
            EXPECT_TRUE (kestrovane::testing::sameValue (*read, *expected))
                << juce::JSON::toString (*read, true) << " beside " << juce::JSON::toString (*expected, true);
        }
    }
}

TEST (ManifestParsing, ManyNamesReadAsFew)
{
    // A manifest padded with members that nothing reads, beside the one padded with one name repeated.
    struct Case
    {
        const char* what;
        // Gives the text of the padding member for an index, with its leading comma, so it can be
        // appended after an existing member.
        std::function<juce::String (int)> member;
        // True puts the padding among the platforms, after linux; false puts it at the top level,
        // after the platforms block.
        bool inPlatforms;
    };
    // numbered ("n", 7, "0") gives , "n00007": 0 as text. Padding the index to five digits makes
    // the order of the names as text match the order of the numbers, which the ascending and
    // descending rows need.
    const auto numbered = [] (const char* prefix, int n, const char* value) {
        return juce::String (", \"") + prefix + juce::String (n).paddedLeft ('0', 5) + "\": " + value;
    };
    // The descending row counts from 1000 down to 1 as the index runs from 0 to 999. The padded
    // platforms carry a version "9", higher than the linux one, so a mix-up would change the
    // version that is read.
    const Case cases[] = {
        { "one name repeated", [&] (int) { return numbered ("n", 0, "0"); }, false },
        { "distinct names, ascending", [&] (int i) { return numbered ("n", i, "0"); }, false },
        { "distinct names, descending", [&] (int i) { return numbered ("n", 1000 - i, "0"); }, false },
        { "one platform repeated", [&] (int) { return numbered ("p", 0, "{ \"version\": \"9\" }"); }, true },
        { "distinct platforms", [&] (int i) { return numbered ("p", i, "{ \"version\": \"9\" }"); }, true },
    };
    // Unlike the argument of manifestWith, this is the whole linux member with name and braces,
    // because platform padding has to be placed directly behind it.
    const auto entry = "\"linux\": { " + release + R"(, "size": 12, "formats": ["zip"] })";
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        juce::String padding;
        for (int i = 0; i < 1000; ++i)
            padding << c.member (i);
        const auto text = R"({ "product": "kestrovane", "platforms": { )" + entry + (c.inPlatforms ? padding : "") +
                          " }" + (c.inPlatforms ? "" : padding) + " }";
        // The expectations below are the same for each row: the padding must neither hide nor
        // replace what is read, wherever it stands.
        const auto info = UpdaterClient::parseManifest (text, "linux", "0.1.3");
        EXPECT_EQ (info.error, "");
        EXPECT_EQ (info.product, "kestrovane");
        EXPECT_EQ (info.version, "0.2.0");
        EXPECT_EQ (info.url, "https://example.com/k.zip");
        EXPECT_EQ (info.size, 12);
        EXPECT_EQ (info.formats, juce::StringArray ("zip"));
        EXPECT_TRUE (info.available);
    }
}

TEST (ManifestParsing, ReadsEveryField)
{
    // A size given as text is read as a number, and the number 3 among the formats is read as
    // text. The release sets an empty notes_url although the top level has a filled one, which
    // separates a key that is present but empty from one that is missing.
    const auto text = manifestWith (release + R"(, "notes_url": "", "notes_markdown_url": "https://example.com/n.md",
                                              "size": "12", "formats": ["inflexion", 3])",
                                    R"( "installer": { "linux": "zip", "windows": "exe" },)");
    const auto info = UpdaterClient::parseManifest (text, "linux", "0.1.3");
    EXPECT_EQ (info.error, "");
    EXPECT_TRUE (info.isUsable());
    EXPECT_TRUE (info.available);
    EXPECT_EQ (info.product, "kestrovane");
    EXPECT_EQ (info.kind, "app");
    EXPECT_EQ (info.name, "Kestrovane");
    EXPECT_EQ (info.version, "0.2.0");
    EXPECT_EQ (info.url, "https://example.com/k.zip");
    EXPECT_EQ (info.sha256, "ab");
    EXPECT_EQ (info.notesUrl, "") << "the release's own key, even empty, replaces the top-level one";
    EXPECT_EQ (info.notesMarkdownUrl, "https://example.com/n.md");
    EXPECT_EQ (info.size, 12);
    EXPECT_EQ (info.formats, juce::StringArray ({ "inflexion", "3" }));
    // The installer block is keyed by platform, so linux gives "zip" and the windows value "exe"
    // must not turn up.
    EXPECT_EQ (info.installer, "zip");
}

// Repeats share one text: values that var's own comparison calls equal (1 and "1", 1e-300 and 2e-300, 0 and
// false) must still read as their own texts.
TEST (ManifestParsing, FormatsReadAsJuceGivesTheirTexts)
{
    // Equal values stand next to each other and also return later, such as the 3 at both ends. All
    // 16 entries must come out in order with repeats kept, so sharing a text must not drop or
    // merge an entry.
    const juce::String list =
        R"([3, 3, "3", 1, true, 1, 0, false, 0.0, -0.0, 1e-300, 2e-300, 2e-300, "zip", "zip", 3])";
    juce::StringArray expected;
    const auto parsed = juce::JSON::parse (list);
    // The list is a valid JSON array, so getArray gives a pointer that can be dereferenced. The
    // expected texts come from JUCE itself and are not written out by hand.
    for (const auto& format : *parsed.getArray())
        expected.add (format.toString());

    const auto info =
        UpdaterClient::parseManifest (manifestWith (release + R"(, "formats": )" + list), "linux", "0.1.3");
    EXPECT_EQ (info.error, "");
    EXPECT_EQ (info.formats, expected);
}

TEST (ManifestParsing, OptionalFieldsAndSizes)
{
    struct Case
    {
        const char* what;
        juce::String members;
        juce::int64 size;
        const char* notesUrl;
    };
    // 8589934592 is 2 to the power of 33, whose lower 32 bits are all zero: cut to 32 bits it
    // would look the same as no size. The row with its own notes_url shows it replacing the
    // top-level address that the other rows fall back to.
    const Case cases[] = {
        { "no size", release, 0, "https://example.com/notes" },
        { "zero", release + R"(, "size": 0)", 0, "https://example.com/notes" },
        { "1 GiB", release + R"(, "size": 1073741824)", 1073741824, "https://example.com/notes" },
        { "above 32 bits", release + R"(, "size": 8589934592)", 8589934592LL, "https://example.com/notes" },
        { "own notes", release + R"(, "notes_url": "https://example.com/linux")", 0, "https://example.com/linux" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto info = UpdaterClient::parseManifest (manifestWith (c.members), "linux", "0.1.3");
        EXPECT_EQ (info.error, "");
        EXPECT_EQ (info.size, c.size);
        EXPECT_EQ (info.notesUrl, c.notesUrl);
        EXPECT_TRUE (info.formats.isEmpty());
        EXPECT_EQ (info.installer, "");
    }

    // What was read before a refusal stays.
    const auto refused = UpdaterClient::parseManifest (manifestWith (release + R"(, "size": -5)"), "linux", "0.1.3");
    EXPECT_EQ (refused.version, "0.2.0");
    EXPECT_EQ (refused.product, "kestrovane");
}

namespace
{
// Refuses each update it is asked about and records the version, so an empty record means that the
// client did not ask.
struct Refuse : UpdaterClient::Veto
{
    bool allowsUpdate (const orv::UpdateInfo& info) override
    {
        seen = info.version;
        return false;
    }
    juce::String seen;
};
} // namespace

TEST (ManifestEvaluation, TakesTheConfiguredIdentityAndTheVeto)
{
    const UpdaterClient::Config config { "kestrovane", "linux", "0.1.3", "https://example.com/feed", 86400000 };
    // The quotes limit the replacement to the product's value: the name is spelt with a capital
    // and keeps its text. The manifest now claims a product other than the configured one, and the
    // configured one must win.
    const auto text = manifestWith (release).replace ("\"kestrovane\"", "\"other\"");

    // Without a veto the version comparison alone decides, and 0.2.0 over 0.1.3 is available.
    const UpdaterClient open (config, nullptr);
    const auto info = open.evaluateManifest (text);
    EXPECT_TRUE (info.available);
    EXPECT_EQ (info.product, "kestrovane");
    EXPECT_EQ (info.platform, "linux");
    EXPECT_EQ (info.currentVersion, "0.1.3");

    Refuse veto;
    // The client calls the veto through this pointer while evaluating, so the veto is declared
    // first and outlives the client.
    const UpdaterClient vetoed (config, &veto);
    EXPECT_FALSE (vetoed.evaluateManifest (text).available);
    EXPECT_EQ (veto.seen, "0.2.0");

    // Clears the 0.2.0 recorded by the call before, which would otherwise look like a new
    // question.
    veto.seen = {};
    EXPECT_FALSE (vetoed.evaluateManifest (manifestWith (R"("version": "0.1.3")")).available);
    EXPECT_EQ (veto.seen, "") << "asked only about a newer release";
}

TEST (ManifestAddress, StripsTrailingSlashes)
{
    struct Case
    {
        const char* root;
        const char* url;
    };
    // Blanks have to go before slashes: in the third row the slash is hidden behind a space and a
    // tab until they are trimmed. The slashes after "https:" stay, since stripping works from the
    // end.
    const Case cases[] = {
        { "https://example.com/feed", "https://example.com/feed/kestrovane/update.json" },
        { "https://example.com/feed//", "https://example.com/feed/kestrovane/update.json" },
        { "  https://example.com/feed/ \t", "https://example.com/feed/kestrovane/update.json" },
        { "https://example.com", "https://example.com/kestrovane/update.json" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.root);
        const UpdaterClient client ({ "kestrovane", "linux", "0.1.3", c.root, 0 }, nullptr);
        EXPECT_EQ (client.getManifestUrl(), c.url);
        // The prefix is built from product and platform and does not depend on the root, so it is
        // the same for each row.
        EXPECT_EQ (client.getSettingsKeyPrefix(), "kestrovane.linux.");
    }
}

TEST (ManifestParsing, AVersionIsUpTo64LettersDigitsDotsPlusesAndDashes)
{
    struct Case
    {
        const char* what;
        juce::String version; // as JSON text, inside the quotes: escapes reach the parser
        bool valid;
    };
    // The limit is inclusive: "1." and 62 nines make 64 characters and pass, 63 nines make 65 and
    // fail. Several refused rows hold characters that are invisible or change how their neighbours
    // are displayed, so the version shown could differ from the one compared. Letters beyond ASCII
    // are refused too.
    const Case cases[] = {
        { "plain", "0.2.0", true },
        { "a pre-release with build data", "1.2.3-rc.1+build.5", true },
        { "every letter case", "2.0-Beta.aZ", true },
        { "64 characters", "1." + juce::String::repeatedString ("9", 62), true },
        { "65 characters", "1." + juce::String::repeatedString ("9", 63), false },
        { "a right-to-left override", "9.0.0\\u202e0.1", false },
        { "a zero-width space", "9.0\\u200b.1", false },
        { "a direction isolate", "9.0\\u2066.1\\u2069", false },
        { "stacked combining marks", "9.0\\u0301\\u0301\\u0301\\u0301", false },
        { "a character without a glyph", "9.0\\ue000", false },
        { "a letter beyond ASCII", "2.0-b\\u00eata", false },
        { "a space", "9.0 beta", false },
        { "a slash", "9.0/1", false },
        { "an underscore", "9.0_1", false },
        { "a line break", "9.0\\n1", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto info =
            UpdaterClient::parseManifest (manifestWith (R"("version": ")" + c.version + "\""), "linux", "0.1.3");
        EXPECT_EQ (info.error, c.valid ? juce::String() : juce::String ("Update manifest has an invalid version"));
        // The release here has a version and no url, so availability rests on the version being
        // valid and newer than 0.1.3, which holds for the four valid rows.
        EXPECT_EQ (info.available, c.valid);
    }
}

TEST (ManifestParsing, ASizeIsAWholeNumberOfBytes)
{
    struct Case
    {
        const char* what;
        const char* size; // the JSON value; nullptr: no "size" at all
        juce::int64 bytes; // -1: refused
    };
    // Text counts as a size when it is digits throughout, so "12" passes and "12 bytes" does not.
    // The kind of the value matters as well as its amount: 12.0 is refused although it is whole,
    // and true is not taken for 1.
    const Case cases[] = {
        { "none", nullptr, 0 },
        { "zero", "0", 0 },
        { "1 GiB", "1073741824", 1073741824 },
        { "digits as text", "\"12\"", 12 },
        { "a word", "\"lots\"", -1 },
        { "digits and a word", "\"12 bytes\"", -1 },
        { "empty text", "\"\"", -1 },
        { "an array", "[1, 2]", -1 },
        { "an object", "{ \"bytes\": 12 }", -1 },
        { "a fraction", "0.5", -1 },
        { "a whole number written as a fraction", "12.0", -1 },
        { "true", "true", -1 },
        { "false", "false", -1 },
        { "null", "null", 0 }, // JUCE reads null as void: no size
        { "negative", "-1", -1 },
        { "19 digits", "1734480000000000000", 1734480000000000000LL },
        { "the largest 64-bit integer", "9223372036854775807", 9223372036854775807LL },
        { "the most negative integer read", "-9223372036854775807", -1 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A null pointer leaves the member out altogether, which is a different case from the JSON
        // value null. The text is appended only in the other branch, so the null pointer is never
        // added to a String.
        const auto members = c.size == nullptr ? release : release + R"(, "size": )" + c.size;
        const auto info = UpdaterClient::parseManifest (manifestWith (members), "linux", "0.1.3");
        EXPECT_EQ (info.error, c.bytes >= 0 ? juce::String() : juce::String ("Update manifest has an invalid size"));
        EXPECT_EQ (info.available, c.bytes >= 0);
        // After a refusal the size carries no promise, so it is compared just for the accepted
        // rows.
        if (c.bytes >= 0)
        {
            EXPECT_EQ (info.size, c.bytes);
        }
    }
}

TEST (ManifestText, OnlyWellFormedUtf8BecomesText)
{
    // The first is what the manifest fuzzer found: JUCE's tokeniser ran past the end of the String that
    // these bytes made.
    static const char found[] = "{ \"platforms\": { \"linux\": { \"vers\xae"
                                "ion\": \"1.99999999999\x00"
                                "\x00"
                                "\x00"
                                "999999.3-beta8\x00"
                                "} } }";
    // The length is passed because the bytes contain zeros at which a plain C string would end;
    // the 1 taken off is the literal's own terminator. The rows after it are a lone continuation
    // byte, overlong forms of two and three bytes, a surrogate, a value above U+10FFFF, a sequence
    // cut short and a five-byte form. The last row is valid UTF-8 but contains a zero, which would
    // end a String early.
    const std::string broken[] = {
        std::string (found, sizeof (found) - 1),
        "\xae",
        "\xc0\xaf",
        "\xe0\x80\xaf",
        "\xed\xa0\x80",
        "\xf4\x90\x80\x80",
        "\xe2\x82",
        "\xf8\x88\x80\x80\x80",
        std::string ("a\0b", 3),
    };
    for (const auto& bytes : broken)
    {
        // The bytes are shown as hex, since malformed text could not be printed reliably.
        SCOPED_TRACE (juce::String::toHexString (bytes.data(), (int) bytes.size()));
        EXPECT_FALSE (orv::manifestTextFrom (bytes.data(), bytes.size()).has_value());
    }

    // Empty input is well-formed and becomes an empty text here; it is the parser that refuses it
    // later. The last text has characters of two, three and four bytes.
    for (const std::string text :
         { "", "{ \"name\": \"Kestrovane\" }", "r\xc3\xa9sum\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80" })
    {
        const auto read = orv::manifestTextFrom (text.data(), text.size());
        ASSERT_TRUE (read.has_value());
        // Comparing the bytes again shows that decoding lost and replaced nothing.
        EXPECT_EQ (read->toStdString(), text);
    }
}

/*
 * Feeds texts to parseTypedNumber and compares the optional it returns: a number when the whole
 * trimmed text is one finite decimal within the given bounds, nothing otherwise. A table covers
 * forms and ranges, and further tests cover the length bound, the sign of zero and the process
 * locale.
 */
#include "app/StyleWidgets.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>

TEST (TypedNumber, ReadsOnlyOneFiniteDecimalInRange)
{
    struct Case
    {
        const char* text;
        double minimum, maximum;
        std::optional<double> value;
    };
    // The range includes both ends: 0 and 1 are read within 0 to 1, while -0.0001 and 2 give
    // nothing. 1e-400 gives nothing either, although zero, the double nearest to it, would lie in
    // range.
    const Case cases[] = {
        { " 0.5 ", 0.0, 1.0, 0.5 },
        { "\t1\n", 0.0, 1.0, 1.0 },
        { "0", 0.0, 1.0, 0.0 },
        { "+0.25", 0.0, 1.0, 0.25 },
        { ".5", 0.0, 1.0, 0.5 },
        { "5.", 0.0, 12.0, 5.0 },
        { "2.5e-1", 0.0, 1.0, 0.25 },
        { "-1", -1.0, 1.0, -1.0 },
        { "1E0", -1.0, 1.0, 1.0 },
        { "0,5", 0.0, 1.0, std::nullopt },
        { "1e400", 0.0, 1.0, std::nullopt },
        { "-1e400", -1.0, 1.0, std::nullopt },
        { "1e-400", 0.0, 1.0, std::nullopt },
        { "", 0.0, 1.0, std::nullopt },
        { "   ", 0.0, 1.0, std::nullopt },
        { "2", 0.0, 1.0, std::nullopt },
        { "-0.0001", 0.0, 1.0, std::nullopt },
        { "abc", 0.0, 1.0, std::nullopt },
        { "0x1p-2", 0.0, 1.0, std::nullopt },
        { "inf", 0.0, 1.0, std::nullopt },
        { "nan", 0.0, 1.0, std::nullopt },
        { "1e", 0.0, 1.0, std::nullopt },
        { "0.5.5", 0.0, 1.0, std::nullopt },
        { "--1", -1.0, 1.0, std::nullopt },
        { "+-1", -1.0, 1.0, std::nullopt },
        { "++1", -1.0, 1.0, std::nullopt },
        { "1+", -1.0, 1.0, std::nullopt },
        { "0.5 0.5", 0.0, 1.0, std::nullopt },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (kestrovane::parseTypedNumber (c.text, c.minimum, c.maximum), c.value);
    }
}

TEST (TypedNumber, RefusesTextsLongerThanTheBound)
{
    // The two characters of "0." plus the ones fill the bound exactly. The value stays near 0.111,
    // so the length alone can refuse the longer text.
    const auto atBound = "0." + juce::String::repeatedString ("1", kestrovane::maxTypedNumberLength - 2);
    EXPECT_TRUE (kestrovane::parseTypedNumber (atBound, 0.0, 1.0).has_value());
    EXPECT_FALSE (kestrovane::parseTypedNumber (atBound + "1", 0.0, 1.0).has_value());
    // Padding is trimmed before the length counts.
    EXPECT_TRUE (kestrovane::parseTypedNumber ("   " + atBound + "   ", 0.0, 1.0).has_value());
}

TEST (TypedNumber, NegativeZeroReadsAsZero)
{
    const auto value = kestrovane::parseTypedNumber ("-0", 0.0, 1.0);
    ASSERT_TRUE (value.has_value());
    // -0.0 == 0.0 holds, so a comparison of values could not tell the two apart.
    EXPECT_FALSE (std::signbit (*value));
}

TEST (TypedNumber, ReadsTheSameUnderADecimalCommaLocale)
{
    // A process locale with a decimal comma must not change what a typed number means.
    const auto* changed = std::setlocale (LC_NUMERIC, "de_DE.UTF-8");
    if (changed == nullptr)
        changed = std::setlocale (LC_NUMERIC, "fr_FR.UTF-8");
    if (changed == nullptr)
        GTEST_SKIP() << "no decimal-comma locale is installed";
    EXPECT_EQ (kestrovane::parseTypedNumber ("0.5", 0.0, 1.0), 0.5);
    EXPECT_EQ (kestrovane::parseTypedNumber ("0,5", 0.0, 1.0), std::nullopt);
    // The locale belongs to the whole process, so later tests need it put back.
    std::setlocale (LC_NUMERIC, "C");
}

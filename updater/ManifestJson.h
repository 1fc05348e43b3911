#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace orv
{
// Deepest nesting of arrays and objects that a manifest may have; real manifests need four levels.
constexpr int maxManifestDepth = 64;

// The bytes of a downloaded manifest as text, or nothing when they are not well-formed UTF-8 (overlong
// forms, surrogates, code points above U+10FFFF and zero bytes included). JUCE builds a String from any
// bytes, and walking a String that holds a broken sequence can run past its end.
std::optional<juce::String> manifestTextFrom (const void* data, size_t size);

// Whether juce::JSON::parse can be given text without undefined behaviour. Its parser recurses once per
// level of nesting without a bound (so no more than maxManifestDepth), gathers a number's integer part in
// a 64-bit integer and its exponent in an int (so an integer part may reach 9223372036854775807 and an
// exponent 2147483647, either of either sign, but a positive exponent only 2147483646 behind 19
// significant digits, as the 19th adds 1 to it), and takes whatever follows a minus sign, after blanks,
// for a digit (so a digit must). Any other number is taken, however long its fraction. Only the top-level
// value is looked at, as the parser reads nothing after it. One pass over the text; nothing is parsed.
bool isWithinJsonParserLimits (const juce::String& text);

/*  What juce::JSON::parse reads from text, with only the members named in names kept in each object; or
    nothing when isWithinJsonParserLimits refuses the text or JUCE's parser would refuse it. A text of
    blanks reads as void, as there.

    JUCE's parser gives the same values, but it pools every member name for the whole process (one
    insertion into a sorted array each) and looks each member up among those before it: a megabyte of
    distinct names took seconds. Here the others are read only as far as JUCE's parser would refuse them,
    and nothing is built for them. Any thread.
*/
std::optional<juce::var> parseManifestJson (const juce::String& text, const juce::StringArray& names);
} // namespace orv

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
// level of nesting without a bound (so no more than maxManifestDepth), gathers a number's leading digits
// in a 64-bit integer and an exponent's in an int (so no run of more than 18 digits outside strings, nor
// 9 in an exponent), and takes whatever follows a minus sign, after blanks, for a digit (so a digit must).
// One pass over the text; nothing is parsed.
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

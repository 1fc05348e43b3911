#pragma once

#include <juce_core/juce_core.h>
#include <juce_graphics/juce_graphics.h>

#include <optional>

// How the Annotations format writes and reads one value. Reading is strict: an attribute is its
// default unless its whole text (white space around it aside) is a plain number or flag of the
// right kind and range; JUCE's own readers take "" as 0, "12abc" as 12 and accept "nan" and "inf".
namespace AnnotationXmlValues
{
// A finite decimal number ("12", "-0.5", "1.5e-7"), or nothing.
std::optional<double> parseNumber (const juce::String& text);
// A decimal integer within int, or nothing.
std::optional<int> parseInteger (const juce::String& text);
// "1", "true", "yes" or "0", "false", "no" in any case, or nothing.
std::optional<bool> parseFlag (const juce::String& text);

// The text of a present attribute, or null.
const juce::String* attributeText (const juce::XmlElement& element, juce::StringRef name);

// The readers below from the text of an attribute found already, or null for a missing one.
double readDouble (const juce::String* text, double fallback);
float readFloat (const juce::String* text, float fallback);
int readInt (const juce::String* text, int fallback);
bool readFlag (const juce::String* text, bool fallback);
juce::Colour readColour (const juce::String* text, juce::uint32 fallback);
juce::Uuid readId (const juce::String* text);

double readDouble (const juce::XmlElement& element, juce::StringRef name, double fallback);
// A finite value that a float holds.
float readFloat (const juce::XmlElement& element, juce::StringRef name, float fallback);
// As readFloat, and above zero.
float readFrequency (const juce::XmlElement& element, juce::StringRef name, float fallback);
int readInt (const juce::XmlElement& element, juce::StringRef name, int fallback);
bool readFlag (const juce::XmlElement& element, juce::StringRef name, bool fallback);
// JUCE's lenient hex reading of a present attribute, else the fallback.
juce::Colour readColour (const juce::XmlElement& element, juce::StringRef name, juce::uint32 fallback);
// The uuid of a present attribute, else the null uuid.
juce::Uuid readId (const juce::XmlElement& element, juce::StringRef name);

// The text of a finite double that reads back to the same double.
juce::String doubleText (double value);
// The text with every byte sequence that is not a Unicode scalar value in UTF-8 (a lone surrogate, a
// code point beyond U+10FFFF, a broken or overlong sequence) replaced by U+FFFD: JUCE's writer would put
// such a character down as a reference that no XML reader takes.
juce::String writableText (const juce::String& text);
// Eight lower-case hexadecimal digits, alpha first, zero-padded.
juce::String colourText (juce::Colour colour);

// The length of the well-formed UTF-8 sequence at `byte` (before `end`), or 0: the second byte's range
// excludes overlong forms, surrogates and code points above U+10FFFF. Inline, as the reader steps through
// every character of a text with it.
inline size_t utf8ScalarLength (const unsigned char* byte, const unsigned char* end)
{
    const auto lead = *byte;
    if (lead < 0x80)
        return 1;
    size_t following = 0;
    unsigned char low = 0x80, high = 0xbf;
    if (lead >= 0xc2 && lead <= 0xdf)
        following = 1;
    else if (lead >= 0xe0 && lead <= 0xef)
        following = 2, low = lead == 0xe0 ? 0xa0 : 0x80, high = lead == 0xed ? 0x9f : 0xbf;
    else if (lead >= 0xf0 && lead <= 0xf4)
        following = 3, low = lead == 0xf0 ? 0x90 : 0x80, high = lead == 0xf4 ? 0x8f : 0xbf;
    else
        return 0;
    if ((size_t) (end - byte) <= following || byte[1] < low || byte[1] > high)
        return 0;
    for (size_t i = 2; i <= following; ++i)
        if ((byte[i] & 0xc0) != 0x80)
            return 0;
    return following + 1;
}

// What the writer puts down for a value the reader would not take: the reader's fallback.
inline float finiteOr (float value, float fallback)
{
    return std::isfinite (value) ? value : fallback;
}

inline float positiveOr (float value, float fallback)
{
    return std::isfinite (value) && value > 0.0f ? value : fallback;
}
} // namespace AnnotationXmlValues

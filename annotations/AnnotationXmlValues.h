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

/*
 * Converts attribute text to numbers, flags, colours and ids, and turns values back into text. The
 * number and flag parsers return an empty optional unless the whole trimmed text matches, and the
 * readers that take a string pointer turn that, or a null pointer, into the caller's fallback.
 * Readers that take an element get this pointer from attributeText first. For output, doubleText
 * checks its text with parseNumber, and writableText replaces what is not valid UTF-8.
 */
#include "annotations/AnnotationXmlValues.h"

#include <charconv>
#include <cmath>
#include <string>
#include <string_view>

namespace AnnotationXmlValues
{
namespace
{
// The view points into the bytes of the text passed in, so that string must outlive it.
std::string_view trimmed (const juce::String& text)
{
    std::string_view view (text.toRawUTF8(), text.getNumBytesAsUTF8());
    const auto isSpace = [] (char c) { return c == ' ' || (c >= 9 && c <= 13); };
    while (!view.empty() && isSpace (view.front()))
        view.remove_prefix (1);
    while (!view.empty() && isSpace (view.back()))
        view.remove_suffix (1);
    return view;
}

// Doubles below this round to a finite float (the midpoint between FLT_MAX and 2^128).
constexpr double floatLimit = 0x1.ffffffp127;
} // namespace

std::optional<double> parseNumber (const juce::String& text)
{
    const auto view = trimmed (text);
    double value = 0.0;
    const auto [end, error] = std::from_chars (view.data(), view.data() + view.size(), value);
    // from_chars stops at the first character it cannot use, so "12px" fails the end check. It
    // also accepts "inf" and "nan", which only the isfinite test turns away.
    if (view.empty() || error != std::errc() || end != view.data() + view.size() || !std::isfinite (value))
        return std::nullopt;
    return value;
}

// A fraction or exponent leaves characters unread, so "3.0" is refused, as is a number too large
// for an int.
std::optional<int> parseInteger (const juce::String& text)
{
    const auto view = trimmed (text);
    int value = 0;
    const auto [end, error] = std::from_chars (view.data(), view.data() + view.size(), value);
    if (view.empty() || error != std::errc() || end != view.data() + view.size())
        return std::nullopt;
    return value;
}

std::optional<bool> parseFlag (const juce::String& text)
{
    const auto view = trimmed (text);
    // The view may end before the string does, so its size is passed along; " Yes " becomes "yes".
    const auto word = juce::String::fromUTF8 (view.data(), (int) view.size()).toLowerCase();
    if (word == "1" || word == "true" || word == "yes")
        return true;
    if (word == "0" || word == "false" || word == "no")
        return false;
    return std::nullopt;
}

double readDouble (const juce::String* text, double fallback)
{
    return text != nullptr ? parseNumber (*text).value_or (fallback) : fallback;
}

float readFloat (const juce::String* text, float fallback)
{
    const auto value = readDouble (text, fallback);
    // 1e39 is a finite double but would overflow a float, so the fallback is returned. The
    // fallback also passes through this test, and an infinite or NaN one fails it and comes back
    // unchanged.
    return std::abs (value) < floatLimit ? (float) value : fallback;
}

double readDouble (const juce::XmlElement& element, juce::StringRef name, double fallback)
{
    return readDouble (attributeText (element, name), fallback);
}

float readFloat (const juce::XmlElement& element, juce::StringRef name, float fallback)
{
    return readFloat (attributeText (element, name), fallback);
}

// Zero and negative values also give the fallback, which is itself not checked.
float readFrequency (const juce::XmlElement& element, juce::StringRef name, float fallback)
{
    const auto value = readFloat (element, name, fallback);
    return value > 0.0f ? value : fallback;
}

int readInt (const juce::String* text, int fallback)
{
    return text != nullptr ? parseInteger (*text).value_or (fallback) : fallback;
}

bool readFlag (const juce::String* text, bool fallback)
{
    return text != nullptr ? parseFlag (*text).value_or (fallback) : fallback;
}

// The fallback serves only a missing attribute; text that is present goes to fromString whatever
// it holds.
juce::Colour readColour (const juce::String* text, juce::uint32 fallback)
{
    return text != nullptr ? juce::Colour::fromString (*text) : juce::Colour (fallback);
}

juce::Uuid readId (const juce::String* text)
{
    return text != nullptr ? juce::Uuid (*text) : juce::Uuid::null();
}

int readInt (const juce::XmlElement& element, juce::StringRef name, int fallback)
{
    return readInt (attributeText (element, name), fallback);
}

bool readFlag (const juce::XmlElement& element, juce::StringRef name, bool fallback)
{
    return readFlag (attributeText (element, name), fallback);
}

juce::Colour readColour (const juce::XmlElement& element, juce::StringRef name, juce::uint32 fallback)
{
    return readColour (attributeText (element, name), fallback);
}

juce::Uuid readId (const juce::XmlElement& element, juce::StringRef name)
{
    return readId (attributeText (element, name));
}

// Null means the attribute is missing, while an empty one gives a pointer to empty text. The
// pointer refers to the element's own string, so use it before the element changes or goes away.
const juce::String* attributeText (const juce::XmlElement& element, juce::StringRef name)
{
    return element.hasAttribute (name) ? &element.getStringAttribute (name) : nullptr;
}

juce::String doubleText (double value)
{
    // JUCE's own form where it reads back exactly (it keeps about sixteen digits), else the shortest
    // text that does.
    juce::XmlElement element ("v");
    element.setAttribute ("v", value);
    // An empty optional equals no number, so text that fails to parse also falls through to
    // to_chars. The sum 0.1 + 0.2 needs 0.30000000000000004, since "0.3" reads back as another
    // double.
    if (const auto& text = element.getStringAttribute ("v"); parseNumber (text) == value)
        return text;
    // The shortest form of a double takes at most 24 characters, and to_chars adds no terminating
    // zero, hence the explicit length below.
    char buffer[32];
    const auto result = std::to_chars (buffer, buffer + sizeof (buffer), value);
    return juce::String::fromUTF8 (buffer, (int) (result.ptr - buffer));
}

namespace
{
// How many bytes a sequence that is whole in form but names no scalar value takes (a surrogate or a
// code point beyond U+10FFFF as a juce::String writes them), so that it becomes one U+FFFD; else 1.
size_t invalidLength (const unsigned char* byte, const unsigned char* end)
{
    const auto lead = *byte;
    const size_t length =
        lead >= 0xf0 && lead <= 0xf7 ? 4 : (lead >= 0xe0 && lead <= 0xef ? 3 : (lead >= 0xc0 && lead <= 0xdf ? 2 : 1));
    if ((size_t) (end - byte) < length)
        return 1;
    for (size_t i = 1; i < length; ++i)
        if ((byte[i] & 0xc0) != 0x80)
            return 1;
    return length;
}
} // namespace

juce::String writableText (const juce::String& text)
{
    const auto* begin = reinterpret_cast<const unsigned char*> (text.toRawUTF8());
    const auto* end = begin + text.getNumBytesAsUTF8();
    const auto* byte = begin;
    // Stops at the first invalid sequence, so valid text is returned as it is without building a
    // copy.
    for (size_t length; byte != end && (length = utf8ScalarLength (byte, end)) != 0;)
        byte += length;
    if (byte == end)
        return text;

    std::string written (reinterpret_cast<const char*> (begin), (size_t) (byte - begin));
    while (byte != end)
    {
        if (const auto length = utf8ScalarLength (byte, end); length != 0)
        {
            written.append (reinterpret_cast<const char*> (byte), length);
            byte += length;
        }
        else
        {
            written.append ("\xef\xbf\xbd");
            byte += invalidLength (byte, end);
        }
    }
    return juce::String::fromUTF8 (written.data(), (int) written.size());
}

juce::String colourText (juce::Colour colour)
{
    // Hex text has no leading zeros, so ARGB 0x00ff8000 gives "ff8000" and is padded to
    // "00ff8000", keeping the alpha digits.
    return juce::String::toHexString ((juce::int64) colour.getARGB()).paddedLeft ('0', 8);
}
} // namespace AnnotationXmlValues

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <unordered_map>

namespace kestrovane
{
// Names have no length limit; what is drawn or measured of them is cut to this many characters.
constexpr int maxDisplayCharacters = 120;

// The text itself when it has at most maxCharacters characters, else its start with an ellipsis.
// Costs what the kept part costs, however long the text is.
juce::String displayText (const juce::String& text, int maxCharacters = maxDisplayCharacters);

// A number with fixed decimals that never reads as a negative zero ("-0.00" becomes "0.00").
juce::String fixedText (double value, int decimals);

/*  Widths of single lines of text in pixels (the glyphs' bounding box, white space included), cached
    per font height, style and text: callouts and the depth-path bar measure the same few names on
    every mouse move and refresh. Forgets everything once it holds maxEntries texts, so a document
    with very many names costs memory only for what was measured lately. Message thread only.
*/
class TextWidths
{
public:
    float measure (const juce::Font& font, const juce::String& text);
    // The width rounded up to a whole pixel.
    int measureCeil (const juce::Font& font, const juce::String& text);
    // The sum of the text's characters' own widths: no shaping or kerning, so within a few percent of
    // measure(), at a fraction of its cost. For choosing which of many texts to measure.
    float estimate (const juce::Font& font, const juce::String& text);

    size_t size() const noexcept { return widths.size(); }

    static constexpr size_t maxEntries = 4096;

private:
    struct Key
    {
        float height = 0.0f;
        int styleFlags = 0;
        juce::String text;

        bool operator== (const Key&) const = default;
    };
    struct KeyHash
    {
        size_t operator() (const Key& key) const noexcept
        {
            return (size_t) key.text.hashCode64() ^ (std::hash<float>() (key.height) * 31u) ^ (size_t) key.styleFlags;
        }
    };
    std::unordered_map<Key, float, KeyHash> widths;
    // Character widths of the last font estimated with.
    float characterFontHeight = 0.0f;
    int characterFontStyle = -1;
    std::unordered_map<juce::juce_wchar, float> characterWidths;
};
} // namespace kestrovane

/*
 * Cuts and formats text for display and caches its width in pixels. measure() looks a whole string
 * up by font height, style flags and text and lays it out only on a miss, and measureCeil() rounds
 * that result up. estimate() keeps a separate map of single-character widths that serves one font
 * at a time.
 */
#include "workspace/TextFit.h"

#include <cmath>

namespace kestrovane
{
juce::String displayText (const juce::String& text, int maxCharacters)
{
    const auto start = text.getCharPointer();
    // lengthUpTo stops early: a name of megabytes is never walked to its end.
    if ((int) start.lengthUpTo ((size_t) maxCharacters + 1) <= maxCharacters)
        return text;
    auto end = start;
    // The pointer steps by whole characters, so the cut cannot fall inside a multi-byte one.
    end += maxCharacters;
    return juce::String (start, end) + juce::String::charToString ((juce::juce_wchar) 0x2026);
}

juce::String fixedText (double value, int decimals)
{
    auto text = juce::String (value, decimals);
    // Rounding keeps the sign of a value that rounds to zero.
    if (text.startsWithChar ('-') && text.substring (1).containsOnly ("0."))
        text = text.substring (1);
    return text;
}

float TextWidths::measure (const juce::Font& font, const juce::String& text)
{
    Key key { font.getHeight(), font.getStyleFlags(), text };
    if (const auto found = widths.find (key); found != widths.end())
        return found->second;
    // Tested only after a miss, so a text already in a full map is still served from it.
    if (widths.size() >= maxEntries)
        widths.clear();
    const auto width = juce::GlyphArrangement::getStringWidth (font, text);
    widths.emplace (std::move (key), width);
    return width;
}

float TextWidths::estimate (const juce::Font& font, const juce::String& text)
{
    // A new height or style drops all character widths, so switching between fonts measures them
    // again.
    if (font.getHeight() != characterFontHeight || font.getStyleFlags() != characterFontStyle)
    {
        characterWidths.clear();
        characterFontHeight = font.getHeight();
        characterFontStyle = font.getStyleFlags();
    }
    auto total = 0.0f;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        const auto c = p.getAndAdvance();
        auto found = characterWidths.find (c);
        if (found == characterWidths.end())
            found = characterWidths
                        .emplace (c, juce::GlyphArrangement::getStringWidth (font, juce::String::charToString (c)))
                        .first;
        total += found->second;
    }
    return total;
}

int TextWidths::measureCeil (const juce::Font& font, const juce::String& text)
{
    return (int) std::ceil (measure (font, text));
}
} // namespace kestrovane

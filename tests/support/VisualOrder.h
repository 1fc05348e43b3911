#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace kestrovane::testing
{
/*  The Unicode Bidirectional Algorithm's answer for text shown in a left-to-right paragraph, as libfribidi gives
    it: each line feed ends a paragraph, and each paragraph is one line. Indices count the text's code points.
*/
struct VisualOrder
{
    // For each code point, its position from the left within its paragraph's line.
    std::vector<int> positions;
    // For each code point, its resolved embedding level (odd: right to left).
    std::vector<int> levels;
    // The paragraph (0 for the first) each code point belongs to; a line feed belongs to the one it ends.
    std::vector<int> paragraphs;
};

VisualOrder visualOrderOf (const juce::String& text);

// The text in the order its characters are shown, brackets at odd levels mirrored, wrapped in a left-to-right
// override (U+202D ... U+202C): a text that a correct layout draws with the same glyphs at the same places.
juce::String visualTwinOf (const juce::String& text);

// Explicit embeddings, overrides, isolates and marks: the algorithm gives them no place of their own.
bool isDirectionalFormatting (juce::juce_wchar c);
} // namespace kestrovane::testing

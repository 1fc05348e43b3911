/*
 * Splits text into paragraphs at line feeds, has fribidi resolve and reorder each one as a single
 * line, and stores the outcome by code point in text order. The twin is built from that result:
 * each character goes to its visual place, and the whole is fixed there by an override.
 */
#include "tests/support/VisualOrder.h"

#include <fribidi.h>

namespace kestrovane::testing
{
namespace
{
std::vector<FriBidiChar> codePointsOf (const juce::String& text)
{
    std::vector<FriBidiChar> result;
    for (auto c : text)
        result.push_back ((FriBidiChar) c);
    return result;
}
} // namespace

bool isDirectionalFormatting (juce::juce_wchar c)
{
    // Embeddings, overrides and their pop, then isolates and their pop, then the three single
    // marks.
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069) || c == 0x200e || c == 0x200f || c == 0x061c;
}

VisualOrder visualOrderOf (const juce::String& text)
{
    const auto chars = codePointsOf (text);
    VisualOrder result;
    result.positions.resize (chars.size());
    result.levels.resize (chars.size());
    result.paragraphs.resize (chars.size());

    int paragraph = 0;
    // For "ab", a line feed and "cd", indices 0 to 2 form paragraph 0 and 3 to 4 form paragraph 1.
    for (size_t start = 0; start < chars.size();)
    {
        auto end = start;
        while (end < chars.size() && chars[end] != '\n')
            ++end;
        if (end < chars.size())
            ++end; // the line feed ends its paragraph

        const auto length = (FriBidiStrIndex) (end - start);
        std::vector<FriBidiCharType> types ((size_t) length);
        std::vector<FriBidiBracketType> brackets ((size_t) length);
        std::vector<FriBidiLevel> levels ((size_t) length);
        std::vector<FriBidiStrIndex> map ((size_t) length);
        fribidi_get_bidi_types (chars.data() + start, length, types.data());
        fribidi_get_bracket_types (chars.data() + start, length, types.data(), brackets.data());
        FriBidiParType direction = FRIBIDI_PAR_LTR;
        const auto maxLevel =
            fribidi_get_par_embedding_levels_ex (types.data(), brackets.data(), length, &direction, levels.data());
        // The reordering permutes the map it is given, so it must start as the identity;
        // afterwards it leads from visual to text index.
        for (FriBidiStrIndex i = 0; i < length; ++i)
            map[(size_t) i] = i;
        // Marks after their letters, as a renderer shows them (and as Debian's fribidi prints them); the levels
        // stay in text order, white space at the line's end lowered to the paragraph's level (rule L1).
        const auto reordered = maxLevel == 0 ? 0
                                             : fribidi_reorder_line (FRIBIDI_FLAGS_DEFAULT, types.data(), length, 0,
                                                                     direction, levels.data(), nullptr, map.data());
        // A failure in any paragraph gives empty vectors, not a partly filled result.
        if (reordered == 0)
            return {};

        for (FriBidiStrIndex visual = 0; visual < length; ++visual)
        {
            const auto logical = start + (size_t) map[(size_t) visual];
            result.positions[logical] = (int) visual;
            result.levels[logical] = (int) levels[(size_t) map[(size_t) visual]];
            result.paragraphs[logical] = paragraph;
        }
        ++paragraph;
        start = end;
    }
    return result;
}

juce::String visualTwinOf (const juce::String& text)
{
    // Positions restart at 0 in each paragraph, so a second one would overwrite the first one's
    // places.
    jassert (!text.containsChar ('\n'));
    const auto order = visualOrderOf (text);
    const auto chars = codePointsOf (text);
    std::vector<FriBidiChar> shown (chars.size());
    for (size_t i = 0; i < chars.size(); ++i)
    {
        auto c = chars[i];
        FriBidiChar mirrored = 0;
        // An opening bracket at level 1 is drawn as a closing one, which the override would not do
        // by itself.
        if (order.levels[i] % 2 == 1 && fribidi_get_mirror_char (c, &mirrored))
            c = mirrored;
        shown[(size_t) order.positions[i]] = c;
    }
    auto result = juce::String::charToString ((juce::juce_wchar) 0x202d);
    // Dropped only now, since these characters had to take part in working out the order.
    for (auto c : shown)
        if (!isDirectionalFormatting ((juce::juce_wchar) c))
            result += juce::String::charToString ((juce::juce_wchar) c);
    return result + juce::String::charToString ((juce::juce_wchar) 0x202c);
}
} // namespace kestrovane::testing

#include "workspace/Breadcrumb.h"

#include <gtest/gtest.h>

namespace kestrovane
{
namespace
{
// Chip widths as the view makes them, from a text width of 10 px per character.
int chipWidth (const juce::String& label)
{
    return 10 * label.length() + breadcrumb::chipPadding;
}

// The shown levels, -1 for the "..." chip.
std::vector<int> levelsOf (const BreadcrumbLayout& layout)
{
    std::vector<int> levels;
    for (const auto& chip : layout.chips)
        levels.push_back (chip.level);
    return levels;
}

std::vector<juce::String> labelsOfLength (std::initializer_list<int> lengths)
{
    std::vector<juce::String> labels;
    for (const auto length : lengths)
        labels.push_back (juce::String::repeatedString ("x", length));
    return labels;
}

TEST (Breadcrumb, CollapseRule)
{
    // "..." is 64 px; a label of n characters is 10 n + 34.
    struct Case
    {
        const char* name;
        std::vector<juce::String> labels;
        int available;
        std::vector<int> levels;
    };
    const Case cases[] = {
        { "everything fits", labelsOfLength ({ 3, 3, 3 }), 192, { 0, 1, 2 } },
        { "one pixel short: the middle goes", labelsOfLength ({ 3, 3, 3 }), 191, { 0, -1, 2 } },
        { "as many of the last levels as fit", labelsOfLength ({ 6, 6, 6, 6, 6, 6 }), 400, { 0, -1, 4, 5 } },
        { "the tail stops at the first level that does not fit",
          labelsOfLength ({ 2, 2, 20, 2, 9, 2 }),
          400,
          { 0, -1, 3, 4, 5 } },
        { "nothing of the middle fits", labelsOfLength ({ 10, 30, 10 }), 300, { 0, -1, 2 } },
        { "two levels never collapse", labelsOfLength ({ 40, 40 }), 160, { 0, 1 } },
        { "one level", labelsOfLength ({ 40 }), 160, { 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto layout = layoutBreadcrumb (c.labels, c.available, chipWidth);
        EXPECT_EQ (levelsOf (layout), c.levels);
        EXPECT_EQ (layout.collapsed, std::find (c.levels.begin(), c.levels.end(), -1) != c.levels.end());
        // Chips sit edge to edge from 0, and the content is exactly their sum.
        auto x = 0;
        for (const auto& chip : layout.chips)
        {
            EXPECT_EQ (chip.x, x);
            EXPECT_EQ (chip.width, chip.level < 0 ? chipWidth ("...") : chipWidth (c.labels[(size_t) chip.level]));
            x += chip.width;
        }
        EXPECT_EQ (layout.contentWidth, x);
    }
}

TEST (Breadcrumb, AvailableWidth)
{
    EXPECT_EQ (breadcrumb::availableWidth (360), 160) << "the minimum";
    EXPECT_EQ (breadcrumb::availableWidth (1), 160);
    EXPECT_EQ (breadcrumb::availableWidth (1200), 1000);
}

TEST (Breadcrumb, ADeepPathMeasuresOnlyWhatItShows)
{
    std::vector<juce::String> labels (20000, "Level");
    int measured = 0;
    const auto layout = layoutBreadcrumb (labels, 800, [&] (const juce::String& label) {
        ++measured;
        return chipWidth (label);
    });
    // 84 px chips: the root, "..." (64 px) and the last seven levels in 800 px.
    EXPECT_EQ (levelsOf (layout), (std::vector<int> { 0, -1, 19993, 19994, 19995, 19996, 19997, 19998, 19999 }));
    EXPECT_LT (measured, 40);
}
} // namespace
} // namespace kestrovane

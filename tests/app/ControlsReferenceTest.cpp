/*
 * Checks how the controls reference arranges its help cards: how many columns a width gives, how
 * cards stack in them, how the pages fit the viewport, and when a finished layout is kept. The
 * first two tests drive the pages directly through layoutForWidth, which returns the height and
 * leaves cards and positions to be read afterwards. The others go through the whole component,
 * where sizing it triggers the layout. The last one saves pictures in both appearances.
 */
#include "app/ControlsReference.h"
#include "kit/Theme.h"
#include "tests/app/Screenshots.h"
#include "tests/kit/Painting.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane;
using namespace kestrovane::testing;
} // namespace

TEST (ControlsReference, ColumnsFollowTheWidth)
{
    struct Case
    {
        int width, columns;
    };
    // The widths sit on both sides of each change of column count. Gaps of 24 come off before the
    // division, which rounds down: 760 gives (760 - 48) / 3 = 237.
    for (const auto c : { Case { 519, 1 }, Case { 520, 2 }, Case { 759, 2 }, Case { 760, 3 }, Case { 1400, 3 } })
    {
        SCOPED_TRACE (c.width);
        ControlsReference::Pages pages;
        EXPECT_GT (pages.layoutForWidth (c.width), 0);
        EXPECT_EQ (pages.getColumns(), c.columns);
        EXPECT_EQ (pages.getColumnWidth(), (c.width - 24 * (c.columns - 1)) / c.columns);
        ASSERT_EQ (pages.getCards().size(), helpCards.size());
        // Cards of one column share an x, so the set's size is the number of columns in use.
        std::set<int> lefts;
        for (const auto& p : pages.getPositions())
            lefts.insert (p.x);
        EXPECT_EQ ((int) lefts.size(), c.columns);
        for (auto x : lefts)
            EXPECT_EQ (x % (pages.getColumnWidth() + 24), 0);
    }

    ControlsReference::Pages empty;
    EXPECT_EQ (empty.layoutForWidth (0), 0);
    EXPECT_TRUE (empty.getCards().empty());
    EXPECT_TRUE (empty.getPositions().empty());
}

TEST (ControlsReference, ColumnsAreAsEvenAsTheSplitAllows)
{
    ControlsReference::Pages pages;
    const auto height = pages.layoutForWidth (900);
    const auto& cards = pages.getCards();
    const auto& positions = pages.getPositions();
    std::vector<int> heights;
    for (const auto& card : cards)
        heights.push_back (card.headerHeight + juce::roundToInt (card.bodyLayout.getHeight()) + 4);
    // Each entry is the index of a column's first card; a column ends where the next one starts,
    // the last at the end of the cards.
    const auto starts = splitIntoColumns (heights, 3);
    ASSERT_EQ (starts.size(), 3u);
    // Each column starts at the top and stacks its cards 20 apart; the tallest column is the height.
    auto tallest = 0;
    for (size_t column = 0; column < starts.size(); ++column)
    {
        const auto end = column + 1 < starts.size() ? starts[column + 1] : (int) cards.size();
        auto y = 0;
        for (auto i = starts[column]; i < end; ++i)
        {
            EXPECT_EQ (positions[(size_t) i].y, y);
            y += heights[(size_t) i] + 20;
        }
        // The last card's gap does not count: heights 100 and 50 bring y to 190, and the column is
        // 170 tall.
        tallest = std::max (tallest, y - 20);
    }
    EXPECT_EQ (height, tallest);
}

TEST (ControlsReference, NeverShorterThanItsViewport)
{
    ControlsReference reference;
    reference.setSize (1200, 3000);
    EXPECT_EQ (reference.pages.getHeight(), 3000);
    EXPECT_FALSE (reference.viewport.getVerticalScrollBar().isVisible());
    // The cards now overflow, so the vertical scroll bar takes its thickness from the pages'
    // width.
    reference.setSize (400, 300);
    EXPECT_GT (reference.pages.getHeight(), 300);
    EXPECT_EQ (reference.pages.getWidth(), 400 - reference.viewport.getScrollBarThickness());
}

TEST (ControlsReference, ReusesItsLayoutUntilInvalidated)
{
    ScopedThemeMode theme (Theme::ThemeMode::light);
    ControlsReference reference;
    reference.setSize (900, 600);
    const auto titleColour = [&] {
        // The colour is stored in the text layout when that is built, so it shows which theme was
        // current then.
        return reference.pages.getCards().front().titleLayout.getLine (0).runs.getFirst()->colour;
    };
    const auto lightTitle = titleColour();
    EXPECT_EQ (lightTitle, Theme::textNormal());
    const auto positions = reference.pages.getPositions();

    Theme::setMode (Theme::ThemeMode::dark);
    // Called directly, because setSize with an unchanged size would not trigger it.
    reference.resized();
    // The same width lays nothing out again: the colours are still the light ones.
    EXPECT_EQ (titleColour(), lightTitle);
    EXPECT_EQ (reference.pages.getPositions(), positions);
    reference.relayout();
    EXPECT_EQ (titleColour(), Theme::textNormal());
}

TEST (ControlsReference, ScreenshotsInBothAppearances)
{
    for (const auto mode : bothAppearances())
    {
        // The theme is set before the component exists, so its layouts take this mode's colours.
        ScopedThemeMode theme (mode);
        for (const auto width : { 900, 480 })
        {
            ControlsReference reference;
            reference.setSize (width, 720);
            reference.relayout();
            juce::Image image (juce::Image::ARGB, reference.getWidth(), reference.getHeight(), true);
            juce::Graphics g (image);
            // The dialog's panel shows through the cards.
            g.fillAll (Theme::panelFill (1.0f));
            reference.paintEntireComponent (g, true);
            saveScreenshot (image,
                            "app-controls-reference-" + juce::String (width) + "-" + appearanceName (mode) + ".png");
        }
    }
}

#include "app/MainLayout.h"

#include <gtest/gtest.h>

#include <limits>

namespace kestrovane
{
namespace
{
using R = juce::Rectangle<int>;

MainLayout layoutAt (int width, int height, float progress, int hintWidth = 300, int railLength = 64)
{
    MainLayoutInput in;
    in.width = width;
    in.height = height;
    in.compact = width < MainLayout::compactBelow;
    in.progress = progress;
    // One chip that makes a bar of that width; none for a width without text.
    if (hintWidth > HintWidths::ends)
        in.hints.chips = { (float) (hintWidth - HintWidths::ends) };
    in.railPreferredLength = railLength;
    return computeMainLayout (in);
}

TEST (MainLayout, OpenSidebarAt1200By800)
{
    const auto l = layoutAt (1200, 800, 1.0f);
    EXPECT_FALSE (l.compact);
    EXPECT_EQ (l.menuBar, R (0, 0, 1200, 24));
    EXPECT_EQ (l.view, R (0, 24, 1200, 776));
    EXPECT_EQ (l.slid, 286);
    EXPECT_TRUE (l.panelVisible);
    EXPECT_EQ (l.panel, R (914, 0, 286, 776));
    EXPECT_EQ (l.viewInset, 286);
    EXPECT_EQ (l.leftToolbar, R (0, 0, 36, 776));
    EXPECT_EQ (l.rightToolbar, R (878, 0, 36, 776));
    EXPECT_EQ (l.editBar, R (50, 14, 100, 42));
    EXPECT_EQ (l.viewBar, R (792, 14, 72, 42));
    EXPECT_EQ (l.doneBar, R (780, 720, 84, 42));
    EXPECT_EQ (l.hintBar, R (50, 720, 300, 42));
    EXPECT_FALSE (l.overlay);
    EXPECT_EQ (l.dialogs, R (0, 0, 1200, 776));
}

TEST (MainLayout, ClosedAndHalfwayAt1200By800)
{
    const auto closed = layoutAt (1200, 800, 0.0f);
    EXPECT_FALSE (closed.panelVisible);
    EXPECT_EQ (closed.viewInset, 0);
    EXPECT_EQ (closed.rightToolbar, R (1164, 0, 36, 776));
    EXPECT_EQ (closed.viewBar, R (1078, 14, 72, 42));
    EXPECT_EQ (closed.doneBar, R (1066, 720, 84, 42));

    // The panel keeps its width and slides in from the right edge.
    const auto half = layoutAt (1200, 800, 0.5f);
    EXPECT_EQ (half.slid, 143);
    EXPECT_EQ (half.panel, R (1057, 0, 286, 776));
    EXPECT_EQ (half.rightToolbar, R (1021, 0, 36, 776));
}

TEST (MainLayout, CompactThreshold)
{
    const auto normal = layoutAt (768, 800, 1.0f);
    EXPECT_FALSE (normal.compact);
    EXPECT_FALSE (normal.overlay);
    EXPECT_EQ (normal.viewInset, 286);
    EXPECT_EQ (normal.rightToolbar, R (446, 0, 36, 776));

    // Below 768 the sidebar covers the workspace, with the scrim under it and the page rail beside it.
    const auto compact = layoutAt (767, 800, 1.0f);
    EXPECT_TRUE (compact.compact);
    EXPECT_TRUE (compact.overlay);
    EXPECT_EQ (compact.viewInset, 0);
    EXPECT_EQ (compact.panel, R (481, 0, 286, 776));
    EXPECT_EQ (compact.rightToolbar, R (731, 0, 36, 776));
    EXPECT_EQ (compact.scrim, R (0, 0, 767, 776));
    EXPECT_EQ (compact.rail, R (445, 356, 36, 64));

    EXPECT_FALSE (layoutAt (767, 800, 0.0f).overlay);
}

TEST (MainLayout, Extremes)
{
    // Less than the menu bar's height: the bar takes it all.
    const auto flat = layoutAt (1200, 20, 1.0f);
    EXPECT_EQ (flat.menuBar, R (0, 0, 1200, 20));
    EXPECT_EQ (flat.view.getHeight(), 0);

    // Less free width than one strip: the left strip takes it, the right one is empty at the same edge.
    const auto narrow = layoutAt (300, 600, 0.0f);
    EXPECT_EQ (narrow.leftToolbar.getWidth(), 36);
    const auto tiny = layoutAt (20, 600, 0.0f);
    EXPECT_EQ (tiny.leftToolbar, R (0, 0, 20, 576));
    EXPECT_EQ (tiny.rightToolbar, R (20, 0, 0, 576));

    // A rail longer than the height starts at the top; a hint bar without hints has no width.
    EXPECT_EQ (layoutAt (700, 100, 1.0f, 0, 200).rail.getY(), 0);
    EXPECT_EQ (layoutAt (1200, 800, 1.0f, -5).hintBar.getWidth(), 0);
}

TEST (HintFit, TheLeadingChipsThatFitTheRoom)
{
    // Bars of 1, 2 and 3 chips: 60 + 28 = 88; round (24.3 + 160.6) + 28 = 213; round (48.6 + 240.6) + 28 = 317.
    const HintWidths widths { { 60.4f, 100.2f, 80.0f }, 24.3f };
    struct Case
    {
        int room, count, width;
    };
    const Case cases[] = {
        { std::numeric_limits<int>::max(), 3, 317 },
        { 317, 3, 317 },
        { 316, 2, 213 },
        { 213, 2, 213 },
        { 212, 1, 88 },
        { 88, 1, 88 },
        // Not even the first whole: it alone, shortened to the room, while some text can show.
        { 87, 1, 87 },
        { 29, 1, 29 },
        { 28, 0, 0 },
        { 0, 0, 0 },
        { -40, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.room);
        const auto fit = fitHints (widths, c.room);
        EXPECT_EQ (fit.count, c.count);
        EXPECT_EQ (fit.width, c.width);
    }
    EXPECT_EQ (widths.barWidth (3), 317);
    EXPECT_EQ (widths.barWidth (0), 0);
    EXPECT_EQ (fitHints ({}, 500).width, 0);
}

// The six chips of a selected child (as the 12 px font measures them here: a bar of 577 px) beside the done bar
// with its trash button, which starts 470 px left of the window's right edge less the hint bar's x: the bar keeps
// every chip from 1047 px and drops its last ones below, so that it always ends where the done bar starts.
TEST (MainLayout, TheHintBarGivesWayToTheDoneBarOnlyWhereTheyWouldMeet)
{
    HintWidths child { { 59.43f, 85.38f, 65.64f, 57.23f, 97.70f, 100.66f }, 16.58f };
    const auto layout = [&] (int width, float progress, bool doneShown) {
        MainLayoutInput in;
        in.width = width;
        in.height = 720;
        in.compact = width < MainLayout::compactBelow;
        in.progress = progress;
        in.hints = child;
        in.doneBarShown = doneShown;
        return computeMainLayout (in);
    };
    struct Case
    {
        int width;
        float progress;
        bool doneShown;
        int chips, barWidth;
    };
    const Case cases[] = {
        { 960, 1.0f, true, 5, 460 },
        { 1000, 1.0f, true, 5, 460 },
        { 1040, 1.0f, true, 5, 460 },
        { 1046, 1.0f, true, 5, 460 },
        { 1047, 1.0f, true, 6, 577 },
        { 1200, 1.0f, true, 6, 577 },
        { 2400, 1.0f, true, 6, 577 },
        // No done bar, or the sidebar closed: nothing to meet.
        { 960, 1.0f, false, 6, 577 },
        { 960, 0.0f, true, 6, 577 },
        // Narrower than the window allows: more chips go, then the first is shortened, then none is left.
        { 900, 1.0f, true, 4, 345 },
        { 768, 1.0f, true, 3, 272 },
        { 767, 1.0f, true, 6, 577 },
        { 240, 1.0f, true, 1, 56 },
        { 200, 1.0f, true, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.width) + (c.progress > 0.0f ? " open" : " closed") +
                      (c.doneShown ? " with the done bar" : ""));
        const auto l = layout (c.width, c.progress, c.doneShown);
        EXPECT_EQ (l.hintChips, c.chips);
        EXPECT_EQ (l.hintBar, R (50, 640, c.barWidth, 42));
    }

    for (int width = 960; width <= 2400; ++width)
        for (const auto progress : { 0.0f, 0.37f, 1.0f })
        {
            const auto l = layout (width, progress, true);
            ASSERT_LE (l.hintBar.getRight(), l.doneBar.getX()) << width << " " << progress;
            ASSERT_GE (l.hintChips, 5) << width << " " << progress;
        }
}

// The status line's area sits above the bottom bars and between the toolbars, clear of every bar and of the
// sidebar at every size, open or closed.
TEST (MainLayout, TheStatusLineIsClearOfEveryBar)
{
    for (const auto size : { juce::Point<int> (1200, 800), juce::Point<int> (960, 720), juce::Point<int> (700, 500),
                             juce::Point<int> (2400, 1400) })
        for (const auto progress : { 0.0f, 1.0f })
        {
            SCOPED_TRACE (size.toString() + " " + juce::String (progress));
            const auto l = layoutAt (size.x, size.y, progress);
            EXPECT_EQ (l.statusLine.getHeight(), StatusLine::areaHeight);
            EXPECT_GT (l.statusLine.getWidth(), 0);
            EXPECT_LE (l.statusLine.getWidth(), 720);
            for (const auto& bar : { l.hintBar, l.doneBar, l.editBar, l.viewBar, l.leftToolbar, l.rightToolbar })
                EXPECT_FALSE (l.statusLine.intersects (bar)) << bar.toString();
            if (l.panelVisible && !l.compact)
            {
                EXPECT_FALSE (l.statusLine.intersects (l.panel));
            }
        }
}
} // namespace
} // namespace kestrovane

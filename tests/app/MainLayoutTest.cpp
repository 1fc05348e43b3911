#include "app/MainLayout.h"

#include <gtest/gtest.h>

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
    in.hintIdealWidth = hintWidth;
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

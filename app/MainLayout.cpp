#include "app/MainLayout.h"

#include <limits>

namespace kestrovane
{
namespace
{
// Room kept between the depth-path bar and the floating bars beside it.
constexpr int barGap = 8;
} // namespace

MainLayout computeMainLayout (const MainLayoutInput& in)
{
    MainLayout l;
    l.compact = in.compact;

    const auto barHeight = juce::jmin (MainLayout::menuBarHeight, in.height);
    l.menuBar = { 0, 0, in.width, barHeight };
    l.view = { 0, barHeight, in.width, in.height - barHeight };
    const auto w = l.view.getWidth();
    const auto h = l.view.getHeight();

    l.slid = juce::roundToInt (in.progress * (float) MainLayout::sidebarWidth);
    l.panelVisible = l.slid > 0;
    if (l.panelVisible)
        l.panel = { w - l.slid, 0, MainLayout::sidebarWidth, h };

    // In the compact layout the sidebar covers the workspace instead of narrowing it.
    l.viewInset = l.compact ? 0 : l.slid;

    const auto t = in.toolbarThickness;
    const auto free = w - juce::jmin (w, l.viewInset);
    const auto w1 = juce::jmin (free, t);
    const auto w2 = juce::jmin (free - w1, t);
    const auto x2 = free - w2;
    l.leftToolbar = { 0, 0, w1, h };
    l.rightToolbar = { x2, 0, w2, h };

    l.editBar = { w1 + 14, in.topMargin + 14, 100, 42 };
    l.viewBar = { x2 - 86, in.topMargin + 14, 72, 42 };
    l.doneBar = { x2 - 98, h - 56, 84, 42 };
    l.breadcrumbSpan = { l.editBar.getRight() + barGap,
                         juce::jmax (l.editBar.getRight() + barGap, l.viewBar.getX() - barGap) };
    const auto hints = fitHintBar (in.hints, w1 + 14, l.doneBar, in.doneBarShown);
    l.hintBar = { w1 + 14, h - 56, hints.width, 42 };
    l.hintChips = hints.count;
    // Wide enough for most sentences on one line, narrow enough to read them at a glance.
    const auto statusWidth = juce::jlimit (0, 720, x2 - 14 - (w1 + 14));
    l.statusLine = { w1 + 14, h - 62 - StatusLine::areaHeight, statusWidth, StatusLine::areaHeight };

    l.overlay = l.compact && l.slid > 0;
    if (l.overlay)
    {
        l.scrim = { 0, 0, w, h };
        const auto length = in.railPreferredLength;
        l.rail = { l.panel.getX() - t, juce::jmax (0, (h - length) / 2), t, length };
    }
    l.dialogs = { 0, 0, w, h };
    return l;
}

HintFit fitHintBar (const HintWidths& hints, int x, juce::Rectangle<int> doneBar, bool doneBarShown)
{
    // Nothing may be drawn over the done bar's pill: the hint bar ends where it starts.
    const auto room = doneBarShown ? doneBar.getX() - x : std::numeric_limits<int>::max();
    return fitHints (hints, room);
}
} // namespace kestrovane

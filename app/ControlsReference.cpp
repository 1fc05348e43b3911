/*
 * Lays fixed help texts out as cards in one to three columns and shows them in a scrolling
 * viewport. A resize passes the viewport's width, less the scroll bar, to the page, which measures
 * each card, has the cards split into balanced columns and stores their positions; painting only
 * draws what was stored. The layout is cached by width alone, so a change of colours needs
 * relayout, which drops the cache first.
 */
#include "app/ControlsReference.h"

#include "kit/Theme.h"

#include <algorithm>

namespace kestrovane
{
namespace
{
// Used both in choosing the split and in placing the cards; with two different values the split
// would balance heights that are not the ones shown.
constexpr int cardGap = 20;
constexpr int columnGap = 24;

juce::TextLayout layoutText (const juce::AttributedString& text, int width)
{
    juce::TextLayout layout;
    layout.createLayout (text, (float) width);
    return layout;
}
} // namespace

// Cards run down the columns in this order. The keys are written out by hand and not read from the
// command table, so a changed default key must be changed here too.
const std::array<HelpCard, 9> helpCards { {
    { "Interact Tool", "Q", "Click: Select   Drag: Rotate   Cmd/Ctrl: Zoom   Shift: Pan",
      "Esc in the workspace returns here. Click an inflexion or axis to select. Left-drag a free inflexion on its "
      "dynamic XZ slice, a linked inflexion along its axis, or an axis to rotate it around the slice "
      "circumference. A press decides once what the whole drag means: on a widget it edits, on empty space it "
      "navigates the camera. An edge, having no drag of its own, yields drags to the camera but still selects on "
      "a click. A camera drag sweeping over widgets never disturbs them. During a free drag, X, Y or Z locks the "
      "move to that frame direction and lays the grid along it; press the same key to release. Connected "
      "inflexions give through their edges as you drag: a plain drag lets the neighbourhood follow elastically "
      "against the shape captured at mouse-down, while Shift-drag shrinks the edges and gathers neighbours "
      "toward the inflexion you hold. The first three plotted axes name X, Y and Z; unplotted companions are "
      "implied, and before any axis the housing inflexion's own direction serves as X. Axis rotation carries "
      "its attached inflexions without changing their values. Double-click an inflexion to enter. Leave returns "
      "one level; the breadcrumb jumps to any ancestor." },
    { "Pan, Zoom and Rotate", "W  R  E",
      "Drag: Pan, Zoom or Rotate   Wheel: Rotate   Shift-wheel: Pan   Cmd/Ctrl-wheel: Zoom",
      "Each tool locks the left-drag to its own navigation; Interact also navigates by dragging empty space, with "
      "the same modifiers. On touch, one finger on empty space rotates, two fingers drag to pan and pinch to "
      "zoom. Right-click does not navigate. F centres your selection without changing zoom; H resets the view to "
      "the local origin." },
    { "Inflexion Tool", "Cmd/Ctrl+1", "Click: Place",
      "Places on the camera-oriented XZ slice through the workspace origin. Rotate the view to change its "
      "orientation. During a drag, the slice also passes through the inflexion's starting position and stays "
      "fixed; its grid is visible only while moving an inflexion. If a slice is edge-on, rotate the view before "
      "dragging." },
    { "Snap to Axis", "", "View > Snap to Axis",
      "Places continuously along nearby axes, from -1 to 1 with exact centre 0. Free placement and movement are "
      "continuous; the grid is a visual reference, not a snap target. Dragging a free inflexion does not attach "
      "it: use Link Axis in the inspector. This preference applies across documents." },
    { "Edge and Axis Labels", "", "View > Edge labels   View > Axis labels",
      "The EDGE and AXIS buttons on the left strip also toggle these, naming the connections and polarities of "
      "the entered workspace. Axis labels sign each end + and - at the warped tips. Both preferences apply "
      "across documents." },
    { "Axis Tool", "Cmd/Ctrl+2", "Drag: Draw",
      "Click or drag to choose a diameter around the dynamic slice through the workspace origin. Aims within a "
      "hair of a right angle to an existing axis snap square to it; near-square to two axes, they snap to the "
      "mutual normal. Enter an inflexion to draw axes inside it." },
    { "Edge Tool", "Cmd/Ctrl+3", "Click: Start, then Click: Join   Esc: Cancel",
      "Connects one inflexion to a second with an edge drawn in this workspace. Edges are named, coloured and "
      "styled like axes; select one with the Interact Tool to edit it. A click on empty space also cancels a "
      "pending edge. Deleting an inflexion removes the edges that touched it." },
    { "Style Painter", "P", "Click: Pick up, then Click: Apply   Esc: Drop brush",
      "The first click on an axis, edge or inflexion picks up its colour and line style; further clicks paint "
      "that style onto other elements without touching their names or descriptions. Each painted element is one "
      "undo step. Esc again returns to Interact." },
    { "Open, Import and Export", "Cmd/Ctrl+O",
      "File > Open   File > Import (Shift+Cmd/Ctrl+I)   File > Export (Shift+Cmd/Ctrl+E)",
      "Open makes a file the workspace. Import places it inside the entered inflexion at the last valid "
      "placement point. Export writes the selected inflexion, or the entered one, with all its contents." },
} };

// offsets[k] is where card k would start in a single column, so a column's height is a difference
// of two offsets less the gap after its last card. Heights 100, 50 and 80 give offsets 0, 120, 190
// and 290. In two columns, starting the second at card 1 gives 100 and 150, at card 2 gives 170
// and 80; the taller column is lower in the first, so the result is { 0, 1 }.
std::vector<int> splitIntoColumns (const std::vector<int>& cardHeights, int columns)
{
    const auto count = (int) cardHeights.size();
    std::vector<int> offsets (1, 0);
    for (auto h : cardHeights)
        offsets.push_back (offsets.back() + h + cardGap);
    const auto s = [&offsets] (int k) { return offsets[(size_t) k]; };
    const auto u = s (count);

    if (columns == 2 && count >= 2)
    {
        // Candidates run from 1 to count - 1, so neither column is empty, and the strict
        // comparison keeps the earlier split on a tie.
        auto best = 1;
        for (int k = 2; k < count; ++k)
            if (std::max (s (k) - cardGap, u - s (k) - cardGap) < std::max (s (best) - cardGap, u - s (best) - cardGap))
                best = k;
        return { 0, best };
    }
    if (columns == 3 && count >= 3)
    {
        const auto tallest = [&] (int i, int j) {
            return std::max ({ s (i) - cardGap, s (j) - s (i) - cardGap, u - s (j) - cardGap });
        };
        // Tries each pair with i < j, which leaves at least one card in each column. Four cards of
        // 40 give a tallest column of 100 for all three pairs, so the first, { 0, 1, 2 }, stays.
        auto bestI = 1, bestJ = 2;
        for (int i = 1; i < count; ++i)
            for (int j = i + 1; j < count; ++j)
                if (tallest (i, j) < tallest (bestI, bestJ))
                {
                    bestI = i;
                    bestJ = j;
                }
        return { 0, bestI, bestJ };
    }
    // Also reached when there are fewer cards than columns: everything then goes into the first.
    return { 0 };
}

int ControlsReference::Pages::layoutForWidth (int width)
{
    if (width == cachedWidth)
        return cachedHeight;
    cachedWidth = width;
    cards.clear();
    positions.clear();
    // Without room the page stays empty. This result is cached like any other, and paint finds no
    // cards to draw.
    if (width < 1)
    {
        cachedHeight = 0;
        return 0;
    }

    columns = width < 520 ? 1 : (width < 760 ? 2 : 3);
    // The division rounds down: a width of 800 gives three columns of (800 - 48) / 3 = 250, and
    // the 2 pixels left over stay free at the right.
    columnWidth = (width - columnGap * (columns - 1)) / columns;

    const juce::Font bold (juce::FontOptions (13.0f, juce::Font::bold));
    const juce::Font plain (juce::FontOptions (13.0f));
    std::vector<int> heights;
    for (const auto& help : helpCards)
    {
        Card card;
        juce::AttributedString title;
        title.setWordWrap (juce::AttributedString::byWord);
        title.setJustification (juce::Justification::topLeft);
        title.append (help.title, bold, Theme::textNormal());
        card.titleLayout = layoutText (title, columnWidth);

        juce::AttributedString keys;
        keys.setWordWrap (juce::AttributedString::byWord);
        keys.setJustification (juce::Justification::topRight);
        keys.append (help.keys, bold, Theme::textMuted());
        card.keysLayout = layoutText (keys, columnWidth);

        juce::AttributedString body;
        body.setWordWrap (juce::AttributedString::byWord);
        body.setJustification (juce::Justification::topLeft);
        body.setLineSpacing (2.5f);
        body.append (juce::String (help.gestures) + "\n", plain, Theme::textMuted());
        body.append (help.description, plain, Theme::textSoft());
        card.bodyLayout = layoutText (body, columnWidth);

        // Title and keys share one band, left and right, so the taller of them sets where the body
        // starts. The 4 pixels added below are the space paint leaves under the band.
        card.headerHeight = juce::roundToInt (std::max (card.titleLayout.getHeight(), card.keysLayout.getHeight()));
        heights.push_back (card.headerHeight + juce::roundToInt (card.bodyLayout.getHeight()) + 4);
        cards.push_back (std::move (card));
    }

    const auto starts = splitIntoColumns (heights, columns);
    auto column = -1;
    auto y = 0;
    auto tallest = 0;
    for (int i = 0; i < (int) cards.size(); ++i)
    {
        // starts[0] is 0, so the first card moves column from -1 to 0 before any position is
        // stored. The starts increase strictly, so one step per card is enough.
        if (column + 1 < (int) starts.size() && i == starts[(size_t) column + 1])
        {
            ++column;
            y = 0;
        }
        positions.push_back ({ column * (columnWidth + columnGap), y });
        y += heights[(size_t) i] + cardGap;
        // y already includes the gap after this card, which does not count at the foot of a
        // column.
        tallest = std::max (tallest, y - cardGap);
    }
    cachedHeight = tallest < 1 ? 0 : tallest;
    // Needed when only the colours changed: the size then stays the same, and setting an equal
    // size repaints nothing.
    repaint();
    return cachedHeight;
}

void ControlsReference::Pages::paint (juce::Graphics& g)
{
    for (size_t i = 0; i < cards.size() && i < positions.size(); ++i)
    {
        const auto& card = cards[i];
        const auto x = (float) positions[i].x;
        const auto y = (float) positions[i].y;
        const auto w = (float) columnWidth;
        card.titleLayout.draw (g, { x, y, w, card.titleLayout.getHeight() });
        card.keysLayout.draw (g, { x, y, w, card.keysLayout.getHeight() });
        card.bodyLayout.draw (g, { x, y + (float) card.headerHeight + 4.0f, w, card.bodyLayout.getHeight() });
    }
}

ControlsReference::ControlsReference()
{
    addAndMakeVisible (viewport);
    viewport.setViewedComponent (&pages, false);
    viewport.setScrollBarsShown (true, false);
}

ControlsReference::~ControlsReference()
{
    // pages is declared after viewport and so destroyed before it; the viewport, which does not
    // own it, lets go of it first.
    viewport.setViewedComponent (nullptr, false);
}

void ControlsReference::relayout()
{
    pages.invalidate();
    resized();
}

void ControlsReference::resized()
{
    viewport.setBounds (getLocalBounds());
    // Room for the scroll bar is kept even while it is hidden, so its appearing does not change
    // the text width and wrap the cards anew.
    const auto width = juce::jmax (0, viewport.getWidth() - viewport.getScrollBarThickness());
    // The page is at least as tall as the viewport, and taller only when the cards need it, which
    // is when there is something to scroll.
    pages.setSize (width, juce::jmax (viewport.getHeight(), pages.layoutForWidth (width)));
}
} // namespace kestrovane

/*
 * Lays out, draws and drives the bar that shows the path down to the current workspace, and the
 * drop-down list of its levels. syncBreadcrumb reads the path from the document; if ids, labels or
 * room have changed, it retires the old chips and builds new ones where layoutBreadcrumb puts
 * them, else it only places the bar again. When the path is too wide, levels after the first give
 * way to a "..." chip, whose click opens a DepthPicker with every level. Chips and pickers may be
 * replaced from inside their own callbacks, so they are moved to retired lists and deleted later.
 */
#include "workspace/Breadcrumb.h"

#include "workspace/TextFit.h"
#include "workspace/WorkspaceViewImpl.h"

#include <algorithm>
#include <cmath>

namespace kestrovane
{
namespace breadcrumb
{
juce::Font font()
{
    return juce::Font (juce::FontOptions (fontHeight));
}

int availableWidth (int viewWidth)
{
    // The lower bound can exceed a narrow view; placeBreadcrumb caps the bar at the view's width.
    return std::max (minAvailable, viewWidth - 200);
}
} // namespace breadcrumb

namespace
{
const char* const collapsedLabel = "...";
} // namespace

// Keeps the first and the last level and as many levels before the last as fit. With five chips of
// 50, a "..." of 30 and 200 available, the total of 250 is too wide; room is 200 - 50 - 50 - 30 =
// 70, which takes level 3 but not level 2. The chips are 0, "...", 3, 4, and the content is 180
// wide.
BreadcrumbLayout layoutBreadcrumb (const std::vector<juce::String>& labels, int available,
                                   const std::function<int (const juce::String&)>& chipWidth)
{
    BreadcrumbLayout layout;
    const auto count = labels.size();
    if (count == 0)
        return layout;

    // -1 marks a label not yet measured: each is measured at most once, and those of a long path
    // that are never reached not at all.
    std::vector<int> widths (count, -1);
    const auto width = [&] (size_t i) {
        if (widths[i] < 0)
            widths[i] = chipWidth (labels[i]);
        return widths[i];
    };
    // Only whether the whole path fits matters: stop adding once it does not.
    auto total = 0;
    for (size_t i = 0; i < count && total <= available; ++i)
        total += width (i);

    auto firstKept = (size_t) 1;
    // With one or two levels there is nothing between the ends to leave out, so the chips may be
    // wider than available and the bar scrolls.
    if (available < total && count >= 3)
    {
        // May be negative when the two ends alone are too wide; then no level between them is
        // kept.
        auto room = available - width (0) - width (count - 1) - chipWidth (collapsedLabel);
        firstKept = count - 1;
        // Walks from the current level towards the top and stops at the first that does not fit,
        // so the kept levels have no gap. i is unsigned, but count is at least 3 and the loop ends
        // at 0, so it cannot wrap.
        for (auto i = count - 2; i >= 1; --i)
        {
            if (room < width (i))
                break;
            room -= width (i);
            firstKept = i;
        }
        layout.collapsed = firstKept > 1;
    }

    auto x = 0;
    const auto add = [&] (int level, int w) {
        // Level -1 stands for the "..." chip; syncBreadcrumb recognises it by level < 0.
        layout.chips.push_back ({ level, x, w });
        x += w;
    };
    add (0, width (0));
    if (layout.collapsed)
        add (-1, chipWidth (collapsedLabel));
    for (auto i = layout.collapsed ? firstKept : (size_t) 1; i < count; ++i)
        add ((int) i, width (i));
    layout.contentWidth = x;
    return layout;
}

// --- BreadcrumbToken ---

BreadcrumbToken::BreadcrumbToken (const juce::String& label, bool isCurrent, bool isCollapsed)
    : juce::Button (label)
    , current (isCurrent)
    , collapsed (isCollapsed)
{
    setButtonText (label);
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
    setTooltip (collapsed ? juce::String ("Show the full depth path.")
                : current ? juce::String ("Current inflexion.")
                          : "Travel to " + label);
}

void BreadcrumbToken::paintButton (juce::Graphics& g, bool highlighted, bool down)
{
    const auto bounds = getLocalBounds().toFloat();
    if (highlighted || down || hasKeyboardFocus (false))
    {
        g.setColour (Theme::accent().withAlpha (down ? 0.18f : 0.09f));
        g.fillRoundedRectangle (bounds, 4.0f);
    }
    const auto colour = current || collapsed ? Theme::text() : Theme::textMuted();
    g.setColour (colour);
    g.setFont (breadcrumb::font());
    // In a chip 100 wide the text gets 70, from 7 to 77, and the chevron is centred at 89. A
    // longer label ends in an ellipsis.
    g.drawText (getButtonText(),
                juce::Rectangle<float> (bounds.getX() + 7.0f, bounds.getY(),
                                        std::max (0.0f, bounds.getWidth() - 14.0f - 16.0f), bounds.getHeight()),
                juce::Justification::centredLeft, true);

    const juce::Point<float> c (bounds.getX() + bounds.getWidth() - 11.0f, bounds.getY() + bounds.getHeight() * 0.5f);
    juce::Path chevron;
    // Points down on the current and the "..." chip, and to the right, towards the next level, on
    // the others.
    if (current || collapsed)
    {
        chevron.startNewSubPath (c + juce::Point<float> (-3.0f, -1.5f));
        chevron.lineTo (c + juce::Point<float> (0.0f, 1.5f));
        chevron.lineTo (c + juce::Point<float> (3.0f, -1.5f));
    }
    else
    {
        chevron.startNewSubPath (c + juce::Point<float> (-1.5f, -3.0f));
        chevron.lineTo (c + juce::Point<float> (1.5f, 0.0f));
        chevron.lineTo (c + juce::Point<float> (-1.5f, 3.0f));
    }
    g.strokePath (chevron, juce::PathStrokeType (1.2f));
}

// --- DepthPicker ---

DepthPicker::DepthPicker (std::vector<juce::String> labels, TextWidths& widths)
{
    rows.reserve (labels.size());
    for (size_t i = 0; i < labels.size(); ++i)
        rows.push_back (juce::String ((int) i) + "  " + displayText (labels[i]));
    // The last label is the current level, and the highlight starts there. Without labels both are
    // -1, which means no row.
    current = highlighted = (int) rows.size() - 1;
    // Of the 56, paint uses 34 to the left of the text, where the icon is, and 10 to the right.
    naturalWidth = std::max (120, widestRow (widths)) + 56;
    naturalHeight = (int) rows.size() * breadcrumb::rowHeight + 10;
    setWantsKeyboardFocus (true);
    // Comes after naturalHeight is set: setSize leads to resized, whose scrollTo clamps against
    // it.
    setSize (naturalWidth, naturalHeight);
}

int DepthPicker::widestRow (TextWidths& widths) const
{
    // A deep path has thousands of rows and shaping one costs tens of microseconds. The rows are ranked by
    // an estimate, the widest few are measured, and the rest are bounded by their estimate with room for
    // what shaping may add: exact for every path of up to `measured` levels, never too narrow beyond.
    constexpr size_t measured = 16;
    constexpr float shapingRoom = 1.05f;
    const auto font = breadcrumb::font();
    std::vector<std::pair<float, size_t>> estimates;
    estimates.reserve (rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        estimates.emplace_back (widths.estimate (font, rows[i]), i);
    const auto top = std::min (measured, estimates.size());
    // Puts the widest estimates in front; the index in each pair leads back to its row.
    std::partial_sort (estimates.begin(), estimates.begin() + (std::ptrdiff_t) top, estimates.end(), std::greater<>());
    auto widest = 0;
    for (size_t i = 0; i < top; ++i)
        widest = std::max (widest, widths.measureCeil (font, rows[estimates[i].second]));
    if (estimates.size() > top)
        widest = std::max (widest, (int) std::ceil (estimates[top].first * shapingRoom));
    return widest;
}

void DepthPicker::fitWithin (int viewWidth, int viewHeight)
{
    const auto margin = 2 * breadcrumb::pickerMargin;
    // Keeps the margin on both sides, but never goes below one row in height, even if the view is
    // smaller than that.
    setSize (std::min (naturalWidth, std::max (breadcrumb::rowHeight, viewWidth - margin)),
             std::min (naturalHeight, std::max (breadcrumb::rowHeight + 10, viewHeight - margin)));
    // The smaller height may have left the highlighted row out of sight; in a new picker that is
    // the current level.
    scrollToShow (highlighted);
}

void DepthPicker::resized()
{
    // A taller picker has a smaller maxScroll, so the old offset may now be past the end.
    scrollTo (scroll);
}

int DepthPicker::maxScroll() const noexcept
{
    // 0 when the whole list fits, which pins the scroll there; a natural height of 290 shown in
    // 200 gives 90.
    return std::max (0, naturalHeight - getHeight());
}

// Every change of scroll goes through here, which keeps it within 0 and maxScroll whatever offset
// a caller passes.
void DepthPicker::scrollTo (int offset)
{
    const auto clamped = std::clamp (offset, 0, maxScroll());
    if (clamped != scroll)
    {
        scroll = clamped;
        repaint();
    }
}

void DepthPicker::scrollToShow (int row)
{
    if (row < 0)
        return;
    const auto top = breadcrumb::rowsTop + row * breadcrumb::rowHeight;
    // The last row brings the 5 pixels below it into view too.
    const auto bottom = top + breadcrumb::rowHeight + (row == (int) rows.size() - 1 ? 5 : 0);
    // Scrolls no further than needed, and not at all for a row already in full view. Row 0 gives
    // offset 0, so the strip above it shows again.
    if (top - breadcrumb::rowsTop < scroll)
        scrollTo (top - breadcrumb::rowsTop);
    else if (bottom > scroll + getHeight())
        scrollTo (bottom - getHeight());
}

int DepthPicker::rowAt (float y) const noexcept
{
    const auto content = y + (float) scroll - (float) breadcrumb::rowsTop;
    // Tested before the cast, which rounds towards zero and would turn -0.5 of a row into row 0.
    if (y < 0.0f || y >= (float) getHeight() || content < 0.0f)
        return -1;
    const auto row = (int) (content / (float) breadcrumb::rowHeight);
    // The strip below the last row belongs to no row.
    return row < (int) rows.size() ? row : -1;
}

void DepthPicker::setHighlight (int row)
{
    if (row == highlighted)
        return;
    highlighted = row;
    repaint();
}

void DepthPicker::pick (int row)
{
    // onPick is expected to close the picker; after close nothing more is reported.
    if (!closed && onPick)
        onPick (row);
}

void DepthPicker::dismiss()
{
    // Losing the focus while hideDepthPicker takes the picker off the view also leads here; the
    // closed test keeps that from being reported as a dismissal.
    if (!closed && onDismiss)
        onDismiss();
}

bool DepthPicker::keyPressed (const juce::KeyPress& key)
{
    const auto last = (int) rows.size() - 1;
    if (key.isKeyCode (juce::KeyPress::upKey))
    {
        // Wraps round: from the first row, or from none, up goes to the last.
        setHighlight (highlighted <= 0 ? last : highlighted - 1);
        scrollToShow (highlighted);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::downKey))
    {
        // Likewise, down from the last row or from none goes to the first.
        setHighlight (highlighted < 0 || highlighted >= last ? 0 : highlighted + 1);
        scrollToShow (highlighted);
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::returnKey))
    {
        if (highlighted >= 0)
            pick (highlighted);
        // Taken even with nothing highlighted, so the key does not go on to the parent.
        return true;
    }
    if (key.isKeyCode (juce::KeyPress::escapeKey))
    {
        dismiss();
        return true;
    }
    return false;
}

void DepthPicker::mouseMove (const juce::MouseEvent& e)
{
    // Mouse and arrow keys share one highlight, so moving the mouse replaces what the keys chose.
    setHighlight (rowAt (e.position.y));
}

void DepthPicker::mouseExit (const juce::MouseEvent&)
{
    setHighlight (-1);
}

void DepthPicker::mouseUp (const juce::MouseEvent& e)
{
    // A drag can end outside the picker: x is tested here, y in rowAt.
    if (e.position.x < 0.0f || e.position.x >= (float) getWidth())
        return;
    if (const auto row = rowAt (e.position.y); row >= 0)
        pick (row);
}

void DepthPicker::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // A positive deltaY moves towards the first row; 0.5 scrolls by 70 pixels.
    scrollTo (scroll - juce::roundToInt (wheel.deltaY * 140.0f));
    // The list moved under a pointer that did not, so another row may be beneath it now.
    setHighlight (rowAt (e.position.y));
}

void DepthPicker::focusLost (FocusChangeType)
{
    // This is how a click elsewhere closes the list.
    dismiss();
}

void DepthPicker::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    const auto corner = Theme::cornerRadius();
    juce::Path outline;
    // Rounds every corner but the top left, the one showDepthPicker puts at the chip's left edge
    // where there is room.
    outline.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), corner, corner,
                                 false, true, true, true);
    g.setColour (Theme::panelFill (1.0f));
    g.fillPath (outline);
    g.setColour (Theme::accent().withAlpha (0.09f));
    g.fillPath (outline);
    // Keeps the row bands, which span the full width, inside the rounded corners.
    g.reduceClipRegion (outline);

    const auto width = getWidth();
    const auto font = breadcrumb::font();
    g.setFont (font);
    // Starts at the first row that can be in sight and stops below the last, so a path of
    // thousands of levels costs no more to paint than the rows shown.
    const auto firstRow = std::max (0, (scroll - breadcrumb::rowsTop) / breadcrumb::rowHeight);
    for (auto i = firstRow; i < (int) rows.size(); ++i)
    {
        const auto y = breadcrumb::rowsTop + breadcrumb::rowHeight * i - scroll;
        if (y >= getHeight())
            break;
        const juce::Rectangle<float> band (0.0f, (float) y, (float) width, (float) breadcrumb::rowHeight);
        // The current level's band wins over the highlight, so highlighting that row changes
        // nothing in it.
        if (i == current)
        {
            g.setColour (Theme::panelFill (1.0f));
            g.fillRect (band);
        }
        else if (i == highlighted)
        {
            g.setColour (Theme::text().withAlpha (0.08f));
            g.fillRect (band);
        }
        g.setColour (Theme::text());
        g.drawEllipse (11.0f, (float) y + 7.0f, 14.0f, 14.0f, 1.0f);
        g.drawEllipse (15.0f, (float) y + 7.0f, 6.0f, 14.0f, 1.0f);
        g.setColour (i == current ? Theme::text() : Theme::textMuted());
        g.drawText (rows[(size_t) i],
                    juce::Rectangle<int> (34, y, std::max (0, width - 34 - 10), breadcrumb::rowHeight),
                    juce::Justification::centredLeft, true);
    }

    if (maxScroll() > 0)
    {
        // Where the visible rows lie in the whole list.
        const auto height = (float) getHeight();
        // A height of 200 over a natural 800 gives a thumb of 50; at scroll 300 of 600 its top is
        // 150 * 300 / 600 = 75. The minimum of 12 keeps it visible on very long lists.
        const auto thumb = std::max (12.0f, height * height / (float) naturalHeight);
        const auto top = (height - thumb) * (float) scroll / (float) maxScroll();
        g.setColour (Theme::text().withAlpha (0.25f));
        g.fillRoundedRectangle ((float) width - 5.0f, top + 2.0f, 3.0f, thumb - 4.0f, 1.5f);
    }
}

// --- the view's bar ---

int WorkspaceView::Impl::tokenWidth (const juce::String& label)
{
    // A long name is cut off at maxChipWidth; syncBreadcrumb lifts that cap for the current level.
    return std::min (breadcrumb::maxChipWidth,
                     textWidths.measureCeil (breadcrumb::font(), label) + breadcrumb::chipPadding);
}

void WorkspaceView::Impl::readPath (std::vector<juce::String>& path, std::vector<juce::String>& labels) const
{
    // The workspace path with each level's label, in one walk up the parents (bounded by the node count).
    std::vector<const Document::Node*> nodes;
    // The size test ends the walk even if parents were to form a loop.
    for (const auto* node = document.findNode (document.workspaceId);
         node != nullptr && nodes.size() <= document.state.nodes.size(); node = document.findNode (node->parent))
        nodes.push_back (node);
    path.reserve (nodes.size());
    labels.reserve (nodes.size());
    // The walk went upwards, and the bar needs the top level first. path and labels are filled
    // together, so one index serves both.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it)
    {
        const auto& node = **it;
        path.push_back (node.id);
        if (node.properties.name.isNotEmpty())
            labels.push_back (displayText (node.properties.name));
        else
            labels.push_back (node.parent.isEmpty() ? "Workspace" : "Inflexion");
    }
}

void WorkspaceView::Impl::syncBreadcrumb()
{
    breadcrumbViewport.setVisible (true);
    std::vector<juce::String> path, labels;
    readPath (path, labels);
    const auto available = breadcrumbAvailable();
    // The view or the span may still have moved the bar, so it is placed again, but the user's
    // scroll position is left alone.
    if (path == breadcrumbIds && labels == breadcrumbLabels && available == breadcrumbWidth)
    {
        placeBreadcrumb (false);
        return;
    }

    // An open picker lists the old path.
    hideDepthPicker();
    // A chip's own click may have led here: it is only taken off the bar now and deleted later.
    for (auto& token : breadcrumbTokens)
    {
        breadcrumbContent.removeChildComponent (token.get());
        retiredTokens.push_back (std::move (token));
    }
    breadcrumbTokens.clear();
    // Points into breadcrumbTokens without owning, so it must not outlast the chips just retired.
    collapsedToken = nullptr;
    retire();
    breadcrumbIds = std::move (path);
    breadcrumbLabels = std::move (labels);
    breadcrumbWidth = available;

    auto layout = layoutBreadcrumb (breadcrumbLabels, available,
                                    [this] (const juce::String& label) { return tokenWidth (label); });
    const auto last = (int) breadcrumbIds.size() - 1;
    // The width cap is for the other chips: the current level's name may take the room left over.
    if (!layout.chips.empty() && layout.chips.back().level == last)
    {
        const auto natural =
            textWidths.measureCeil (breadcrumb::font(), breadcrumbLabels.back()) + breadcrumb::chipPadding;
        // A name that needs 300, capped at 180 with 90 to spare, grows to 270. If the chips
        // already overflow, the room is negative and nothing grows.
        const auto grow = std::max (0, std::min (natural - layout.chips.back().width, available - layout.contentWidth));
        layout.chips.back().width += grow;
        layout.contentWidth += grow;
    }
    for (const auto& chip : layout.chips)
    {
        const auto collapsed = chip.level < 0;
        // The "..." has to be the text layoutBreadcrumb measured, or the chip's width would not
        // suit it.
        auto token = std::make_unique<BreadcrumbToken> (
            collapsed ? juce::String ("...") : breadcrumbLabels[(size_t) chip.level], chip.level == last, collapsed);
        const auto id = collapsed ? juce::String() : breadcrumbIds[(size_t) chip.level];
        // Holds the level's id rather than its index, as breadcrumbIds may be replaced later. The
        // view is tested before anything of this object is used. A click on the current level does
        // nothing.
        token->onClick = [this, view = juce::Component::SafePointer<WorkspaceView> (&owner), id, collapsed] {
            if (view == nullptr)
                return;
            if (collapsed)
                showDepthPicker();
            else if (id != document.workspaceId)
                travelTo (id);
        };
        token->setBounds (chip.x, 0, chip.width, breadcrumb::chipHeight);
        breadcrumbContent.addAndMakeVisible (*token);
        if (collapsed)
            collapsedToken = token.get();
        breadcrumbTokens.push_back (std::move (token));
    }
    // May be wider than the bar, which then scrolls over it.
    breadcrumbContent.setSize (layout.contentWidth, breadcrumb::chipHeight);
    placeBreadcrumb (true);
}

int WorkspaceView::Impl::breadcrumbAvailable() const
{
    const auto available = breadcrumb::availableWidth (viewportWidth);
    // A span set for the bar can narrow the usual width but not widen it.
    return breadcrumbSpan.isEmpty() ? available : std::max (1, std::min (available, breadcrumbSpan.getLength()));
}

void WorkspaceView::Impl::placeBreadcrumb (bool scrollToEnd)
{
    const auto contentWidth = breadcrumbContent.getWidth();
    // Never wider than the view either, so that no chip is ever out of reach.
    const auto width = std::max (1, std::min ({ breadcrumbWidth, contentWidth, viewportWidth }));
    // A bar of 400 in a view of 1000 starts at 300; a span from 350 to 900 moves it to 350. If the
    // span is narrower than the bar, its start wins.
    auto x = (viewportWidth - width) / 2;
    // Centred on the view where the span allows, else moved inside it.
    if (!breadcrumbSpan.isEmpty())
        x = std::max (breadcrumbSpan.getStart(), std::min (x, breadcrumbSpan.getEnd() - width));
    breadcrumbViewport.setBounds (x, breadcrumb::barTop, width, breadcrumb::barHeight);
    // Brings the current level, at the right end, into view. It follows setBounds because the view
    // width depends on it.
    if (scrollToEnd)
        breadcrumbViewport.setViewPosition (std::max (0, contentWidth - breadcrumbViewport.getViewWidth()), 0);
}

void WorkspaceView::Impl::showDepthPicker()
{
    settleAnimations();
    resetGesture();
    // At most one picker is open: an earlier one is retired first.
    hideDepthPicker();
    if (breadcrumbTokens.empty() || breadcrumbIds.empty())
        return;

    auto picker = std::make_unique<DepthPicker> (breadcrumbLabels, textWidths);
    // Copies the ids as they are at opening, so a row's index keeps matching the list on show even
    // if breadcrumbIds changes.
    picker->onPick = [this, view = juce::Component::SafePointer<WorkspaceView> (&owner),
                      ids = breadcrumbIds] (int index) {
        if (view == nullptr)
            return;
        // Closed before travelling. The picker that owns this callback is only retired here, so
        // the captured ids are still alive for the next lines.
        hideDepthPicker();
        if (index >= 0 && index < (int) ids.size())
            travelTo (ids[(size_t) index]);
    };
    picker->onDismiss = [this, view = juce::Component::SafePointer<WorkspaceView> (&owner)] {
        if (view != nullptr)
            hideDepthPicker();
    };
    // Sized before it is placed, as the position below depends on its width and height.
    picker->fitWithin (viewportWidth, viewportHeight);

    // Hangs from the "..." chip if there is one, else from the last chip.
    const auto* anchor = collapsedToken != nullptr ? collapsedToken : breadcrumbTokens.back().get();
    const auto area = owner.getLocalArea (anchor, anchor->getLocalBounds());
    const auto margin = breadcrumb::pickerMargin;
    // Follows the chip's left edge, moved left where the picker would cross the right margin, but
    // never past the left one. With a view of 1000, a picker of 300 and a margin of, say, 8, a
    // chip at 900 gives 692.
    const auto x = area.getX() <= margin - 1
                       ? margin
                       : std::min (area.getX(), std::max (margin, viewportWidth - picker->getWidth() - margin));
    // Overlaps the chip by 3 pixels, and moves up in the same way when the view is too low.
    const auto y =
        area.getBottom() - 3 < margin
            ? margin
            : std::min (area.getBottom() - 3, std::max (margin, viewportHeight - picker->getHeight() - margin));
    picker->setTopLeftPosition (x, y);
    owner.addAndMakeVisible (*picker);
    depthPicker = std::move (picker);
    // The arrow keys and closing on lost focus both depend on the picker having the focus, which a
    // component can take only while it is showing.
    if (owner.isShowing())
        depthPicker->grabKeyboardFocus();
}

void WorkspaceView::Impl::hideDepthPicker()
{
    // Also ends a nested call, since depthPicker is emptied before the picker is taken off the
    // view.
    if (depthPicker == nullptr)
        return;
    // Often called from inside the picker's own onPick or onDismiss: it is only closed and taken off the
    // view here, and deleted later.
    auto picker = std::move (depthPicker);
    // Must come before the removal below, which can take the focus away and so call dismiss.
    picker->close();
    // Keys go back to the view when the picker still had them (not when the user clicked elsewhere).
    const auto hadFocus = picker->hasKeyboardFocus (true);
    // The focus had to be asked about before this: once removed, the picker no longer has it.
    owner.removeChildComponent (picker.get());
    retiredPickers.push_back (std::move (picker));
    retire();
    if (hadFocus && owner.isShowing())
        owner.grabKeyboardFocus();
}

void WorkspaceView::Impl::retire()
{
    // Runs after the current callback has returned; several calls before then lead to a single
    // update.
    deferredDeletion.triggerAsyncUpdate();
}

void WorkspaceView::Impl::deleteRetired()
{
    // Destroys the callbacks these components own as well, so this must not run from inside one of
    // them.
    retiredPickers.clear();
    retiredTokens.clear();
}
} // namespace kestrovane

/*
 * Runs the callouts of child nodes, each an arc round the node with a leader and a text box, and
 * lays out the arrows shown while a node is dragged. A callout is a small state machine over a
 * stored start time: waiting, growing, label fading, shown, and retracting until it is dropped.
 * Free functions take the time as an argument and change the animation records; the view's methods
 * choose the hover target, apply it to calloutAnimations and turn the records into drawings.
 * buildOverlays publishes the drawings under sceneMutex, so a changed record shows after the next
 * build.
 */
#include "workspace/Callouts.h"

#include "workspace/EnterHint.h"
#include "workspace/TextFit.h"
#include "workspace/WorkspaceViewImpl.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double twoPi = 2.0 * pi;
constexpr double pulsePeriodMs = 1200.0;
} // namespace

// An Enter hint skips the wait and grows at once. The side is settled here and kept, even when the
// callout later retracts and grows back.
CalloutAnimation makeCallout (const juce::String& nodeId, bool rightSide, double now, bool enterHint)
{
    CalloutAnimation callout;
    callout.nodeId = nodeId;
    callout.state = enterHint ? CalloutState::growing : CalloutState::waiting;
    callout.enterHint = enterHint;
    callout.rightSide = rightSide;
    callout.stateStart = now;
    return callout;
}

// The states are tested in order with plain ifs, so one late call can carry a callout through
// several of them. A second call with the same time changes nothing, which lets callers advance
// freely.
void advanceCallout (CalloutAnimation& c, double now)
{
    if (c.state == CalloutState::waiting)
    {
        if (now < c.stateStart + callout::waitMs)
            return;
        // Adding the wait instead of taking now keeps the schedule exact: a frame that comes 30 ms
        // after the wait ended finds the growth 30 ms in.
        c.stateStart += callout::waitMs;
        c.state = CalloutState::growing;
    }
    if (c.state == CalloutState::growing)
    {
        // Both ends of the arc move together, and the one with the longer way sets the time. An
        // arc caught at 0.2 to 0.6 has 0.4 to go at its end, so it takes 0.4 of fullCircleMs;
        // halfway it spans 0.1 to 0.8. A zero duration counts as finished, which avoids a division
        // by zero.
        const auto duration = callout::fullCircleMs * std::max (1.0 - c.arcEndFrom, c.arcStartFrom);
        const auto e = duration <= 0.0 ? 1.0 : std::clamp ((now - c.stateStart) / duration, 0.0, 1.0);
        c.arcEnd = c.arcEndFrom + (1.0 - c.arcEndFrom) * e;
        c.arcStart = (1.0 - e) * c.arcStartFrom;
        if (e < 1.0)
            return;
        // A callout that grew back may still have its label; the fade goes on from there, so a
        // full label reaches shown within this same call.
        c.labelFrom = c.labelProgress;
        c.state = CalloutState::labelFading;
        c.stateStart += std::max (0.0, duration);
    }
    if (c.state == CalloutState::labelFading)
    {
        c.labelProgress = std::min (1.0, std::max (c.labelFrom, c.labelFrom + (now - c.stateStart) / callout::labelMs));
        if (c.labelProgress >= 1.0)
            c.state = CalloutState::shown;
        return;
    }
    // The arc is eaten from its start towards its end; meeting arcEnd is what marks the callout
    // for removal.
    if (c.state == CalloutState::retracting)
        c.arcStart = std::min (c.arcStartFrom + std::max (0.0, now - c.stateStart) / callout::fullCircleMs, c.arcEnd);
}

void advanceCallouts (std::vector<CalloutAnimation>& callouts, double now)
{
    for (auto& c : callouts)
        advanceCallout (c, now);
    callouts.erase (std::remove_if (callouts.begin(), callouts.end(),
                                    [] (const CalloutAnimation& c) {
                                        return c.state == CalloutState::retracting && c.arcStart >= c.arcEnd;
                                    }),
                    callouts.end());
}

// arcEnd and the label progress stay as they are, so a half-grown arc stops where it is and
// growBack can resume from it.
void startRetracting (CalloutAnimation& c, double now)
{
    c.arcStartFrom = c.arcStart;
    c.stateStart = now;
    c.state = CalloutState::retracting;
}

// Both ends are recorded because growing interpolates from them; without that the arc would jump.
// There is no second wait.
void growBack (CalloutAnimation& c, double now)
{
    c.arcStartFrom = c.arcStart;
    c.arcEndFrom = c.arcEnd;
    c.state = CalloutState::growing;
    c.stateStart = now;
}

// Holds for a retracting callout, whose stateStart is the start of the retraction. An arc from
// 0.25 to 1 needs three quarters of fullCircleMs.
double retractionEnd (const CalloutAnimation& c)
{
    return c.stateStart + callout::fullCircleMs * std::max (0.0, c.arcEnd - c.arcStartFrom);
}

// An empty target retracts the hover callouts. Enter hints are left alone, and a hint on the
// target counts as found, so its node gets no second callout.
void retargetCallouts (std::vector<CalloutAnimation>& callouts, const juce::String& target, double now,
                       bool rightSideForNew)
{
    auto found = false;
    for (auto& c : callouts)
    {
        if (target.isNotEmpty() && c.nodeId == target)
        {
            if (c.state == CalloutState::retracting)
                growBack (c, now);
            found = true;
        }
        else if (!c.enterHint && c.state != CalloutState::retracting)
        {
            startRetracting (c, now);
        }
    }
    if (target.isNotEmpty() && !found)
        callouts.push_back (makeCallout (target, rightSideForNew, now, false));
}

// In an 800 by 600 view, a right-side leader from (400, 300) with text 100 wide and no detail
// gives a box 124 by 30 at (428, 261).
juce::Rectangle<float> calloutBox (juce::Point<float> leaderStart, bool rightSide, float textWidth, bool hasDetail,
                                   int width, int height)
{
    const auto w = (float) width, h = (float) height;
    const auto boxHeight = hasDetail ? 46.0f : 30.0f;
    const auto room = rightSide ? w - leaderStart.x : leaderStart.x;
    // The limits apply from the inside out: text plus padding, then the room on this side, then
    // the view, so in a very narrow view the box may go below 72.
    const auto boxWidth = std::min (std::max (w - 28.0f, 1.0f), std::min (std::clamp (textWidth + 24.0f, 72.0f, 260.0f),
                                                                          std::max (room - 36.0f, 72.0f)));

    auto x = rightSide ? leaderStart.x + 28.0f : leaderStart.x - 28.0f - boxWidth;
    x = std::min (std::max (0.0f, x), std::max (0.0f, w - boxWidth - 14.0f));

    // The box keeps 100 below the top and its bottom 64 above the view's bottom. In a short view
    // lo shrinks and wins over hi: a height of 100 gives 35 for both.
    const auto lo = std::min (100.0f, std::max (0.0f, h * 0.5f - 15.0f));
    const auto hi = std::max (lo, h - 94.0f - (boxHeight - 30.0f));
    // With or without a detail line the bottom edge lands 9 above the leader's start, as the
    // taller box grows upwards.
    const auto wanted = leaderStart.y - 39.0f - (boxHeight - 30.0f);
    const auto y = wanted < lo ? lo : std::min (wanted, hi);
    return { x, y, boxWidth, boxHeight };
}

// --- the view's callouts and movement drawing ---

void WorkspaceView::Impl::advanceAnimations (double now)
{
    advanceCallouts (calloutAnimations, now);
}

// Retracts every callout, Enter hints included, and disarms hovering so that updateCallouts finds
// no target meanwhile.
void WorkspaceView::Impl::settleAnimations()
{
    const auto now = clock();
    advanceAnimations (now);
    for (auto& c : calloutAnimations)
        if (c.state != CalloutState::retracting)
            startRetracting (c, now);
    hoverArmed = false;
    // Drops the callouts whose arc had no length yet; the others play their retraction out.
    advanceAnimations (now);
    updateTimer();
}

void WorkspaceView::Impl::clearCallouts()
{
    calloutAnimations.clear();
}

void WorkspaceView::Impl::retractEnterHints()
{
    const auto now = clock();
    for (auto& c : calloutAnimations)
        if (c.enterHint && c.state != CalloutState::retracting)
            startRetracting (c, now);
}

// A node in the left half, or exactly in the middle, gets its box on the right, where there is
// more room.
bool WorkspaceView::Impl::calloutOnRightSide (const Vec3& centre) const
{
    return projection().toScreen (centre).x <= viewportWidth * 0.5;
}

void WorkspaceView::Impl::updateCallouts (double now)
{
    advanceAnimations (now);
    const auto* workspace = workspaceNode();
    // Callouts of deleted nodes, or of nodes that are not children of the current workspace, go at
    // once without retracting.
    calloutAnimations.erase (std::remove_if (calloutAnimations.begin(), calloutAnimations.end(),
                                             [&] (const CalloutAnimation& c) {
                                                 const auto* node = document.findNode (c.nodeId);
                                                 return node == nullptr || workspace == nullptr ||
                                                        node->parent != workspace->id;
                                             }),
                             calloutAnimations.end());
    buildOverlays();

    juce::String target;
    // A press on a callout still counts as hovering, so it does not retract its own target. A
    // callout under the pointer goes before the hovered node.
    if (hoverArmed && mouseInside && tool == Tool::interact && linkMode == LinkMode::none &&
        (gesture == Gesture::none || gesture == Gesture::calloutPress))
    {
        target = pickCallout (hoverPosition);
        if (target.isEmpty())
            target = hoveredInflexionId;
    }
    const auto* targetNode = target.isNotEmpty() ? document.findNode (target) : nullptr;
    retargetCallouts (calloutAnimations, targetNode != nullptr ? target : juce::String(), now,
                      targetNode != nullptr && calloutOnRightSide (targetNode->position));

    advanceAnimations (now);
    updateTimer();
}

void WorkspaceView::Impl::showEnterHint()
{
    calloutAnimations.clear();
    hoverArmed = false;

    const Document::Node* chosen = nullptr;
    if (const auto* workspace = workspaceNode())
        chosen = document.findNode (chooseEnterHintChild (document, *workspace, projection(), &workspaceChildren()));
    if (chosen != nullptr)
        calloutAnimations.push_back (makeCallout (chosen->id, calloutOnRightSide (chosen->position), clock(), true));

    updateTimer();
    buildOverlays();
    owner.repaint();
    openGLContext.triggerRepaint();
}

bool WorkspaceView::Impl::calloutsAnimating() const
{
    return std::any_of (calloutAnimations.begin(), calloutAnimations.end(),
                        [] (const CalloutAnimation& c) { return c.state != CalloutState::shown; });
}

// Returns now when the node has no retracting callout, so the result is never in the past.
double WorkspaceView::Impl::calloutRetractionEnd (const juce::String& nodeId, double now) const
{
    auto end = now;
    for (const auto& c : calloutAnimations)
        if (c.nodeId == nodeId && c.state == CalloutState::retracting)
            end = std::max (end, retractionEnd (c));
    return end;
}

// The node's share of the radii on its axis: radii 1 and 3 give 25% and 75%. Each share is rounded
// by itself, so three equal nodes show 33% each.
juce::String WorkspaceView::Impl::calloutDetail (const Document::Node& node) const
{
    const auto* parent = document.findNode (node.parent);
    const auto* axis = parent != nullptr && node.axisId.isNotEmpty() ? parent->findAxis (node.axisId) : nullptr;
    if (axis == nullptr || !axis->usePercentage)
        return {};
    auto sum = 0.0;
    for (const auto* sibling : childNodes.of (document, *parent))
        if (sibling->axisId == node.axisId)
            sum += sibling->radius;
    if (!(sum > 0.0))
        return {};
    const auto label = axis->radiusLabel.isEmpty() ? juce::String ("Radius") : displayText (axis->radiusLabel);
    return label + ": " + juce::String (juce::roundToInt (100.0 * node.radius / sum)) + "%";
}

std::shared_ptr<const CalloutList> WorkspaceView::Impl::layoutCallouts()
{
    auto list = std::make_shared<CalloutList>();
    const auto p = projection();
    const auto w = viewportWidth, h = viewportHeight;
    const juce::Font titleFont (juce::FontOptions (13.0f));
    const juce::Font detailFont (juce::FontOptions (11.0f));
    const auto text = Theme::text(), box = Theme::background().withAlpha (0.96f), accent = Theme::accent();

    for (const auto& c : calloutAnimations)
    {
        const auto* node = document.findNode (c.nodeId);
        if (node == nullptr || !(c.arcStart < c.arcEnd))
            continue;
        const auto centre = p.toScreen (node->position);
        const auto sx = (float) centre.x, sy = (float) centre.y;
        const auto H = (float) (p.getScale() * node->radius + 5.0);
        // Skips rings larger than the view's diagonal or wholly outside it. The negated comparison
        // also rejects a NaN radius.
        if (w <= 0 || h <= 0 || !(H <= std::hypot ((float) w, (float) h)) ||
            !juce::Rectangle<float> (sx - H, sy - H, 2.0f * H, 2.0f * H)
                 .intersects (juce::Rectangle<float> (0.0f, 0.0f, (float) w, (float) h)))
            continue;

        CalloutDrawing drawing;
        drawing.nodeId = node->id;
        // Angles run clockwise from the top, so the leader starts 60 degrees to either side: for H
        // = 100, about 87 across and 50 up. The arc starts at that same point.
        const auto k = c.rightSide ? pi / 3.0 : -pi / 3.0;
        drawing.leaderStart = { sx + H * (float) std::sin (k), sy - H * (float) std::cos (k) };
        drawing.arc.addCentredArc (sx, sy, H, H, 0.0f, (float) (k + twoPi * c.arcStart), (float) (k + twoPi * c.arcEnd),
                                   true);

        drawing.title = displayText (node->properties.name);
        drawing.detail = calloutDetail (*node);
        auto textWidth = textWidths.measure (titleFont, drawing.title);
        if (drawing.detail.isNotEmpty())
            textWidth = std::max (textWidth, textWidths.measure (detailFont, drawing.detail));
        drawing.box = calloutBox (drawing.leaderStart, c.rightSide, textWidth, drawing.detail.isNotEmpty(), w, h);

        const auto& b = drawing.box;
        drawing.hovered = mouseInside && tool == Tool::interact && linkMode == LinkMode::none &&
                          hoverPosition.x >= b.getX() && hoverPosition.x < b.getRight() &&
                          hoverPosition.y >= b.getY() && hoverPosition.y < b.getBottom();
        const juce::Point<float> nearEdge (c.rightSide ? b.getX() : b.getRight(), b.getCentreY());
        // The leader grows with the label's progress and touches the box just as labelShown turns
        // true.
        drawing.leaderEnd = drawing.leaderStart + (nearEdge - drawing.leaderStart) * (float) c.labelProgress;
        drawing.labelShown = c.labelProgress >= 1.0;
        drawing.textColour = text;
        drawing.boxColour = box;
        drawing.accentColour = accent;
        list->push_back (std::move (drawing));
    }
    return list;
}

// Adds a pair of opposite arrows, each 12 long, starting at distance from the centre. Screen y
// runs downwards, hence the minus on up.
void WorkspaceView::Impl::addMovementArrows (MovementDrawing& drawing, juce::Point<float> centre, float distance,
                                             const Vec3& direction) const
{
    const auto p = projection();
    const auto& basis = p.getBasis();
    const juce::Point<double> screen (dot (basis.right, direction), -dot (basis.up, direction));
    const auto length = std::hypot (screen.x, screen.y);
    // A direction pointing straight at the viewer has no length on screen; it gets no arrows, and
    // the division below stays valid.
    if (!(length >= 1e-6))
        return;
    const auto u = (screen / length).toFloat();
    for (const auto side : { -1.0f, 1.0f })
        drawing.arrows.emplace_back (centre + u * (side * distance), centre + u * (side * (distance + 12.0f)));
}

std::shared_ptr<const MovementDrawing> WorkspaceView::Impl::layoutMovement() const
{
    auto drawing = std::make_shared<MovementDrawing>();
    const auto now = clock();
    const auto moving = gesture == Gesture::moveAlongAxis || gesture == Gesture::moveInSlice;
    const auto* node = moving && !suppressDrag && dragStartTime >= 0.0 && now >= dragStartTime
                           ? document.findNode (dragNodeId)
                           : nullptr;
    // With nothing moving the result is an empty drawing, not null; publishing it clears the last
    // arrows.
    if (node == nullptr)
        return drawing;

    const auto p = projection();
    const auto centre = p.toScreen (node->position).toFloat();
    // Swings from 0 to 1 and back: 0 at the start, 1 after 600 ms, 0 again at 1200 ms. The arrows
    // thus start 8 to 12 outside the node's edge.
    const auto pulse = 0.5 - 0.5 * std::cos (twoPi * (now - dragStartTime) / pulsePeriodMs);
    const auto d = (float) (p.getScale() * node->radius + 8.0 + 4.0 * pulse);
    drawing->colour = Theme::accent().withAlpha (0.85f);

    // Tested before the gesture, since a resize happens during one of the move gestures.
    if (resizing)
    {
        drawing->resize = true;
        drawing->circle = { centre.x - d + 4.0f, centre.y - d + 4.0f, 2.0f * (d - 4.0f), 2.0f * (d - 4.0f) };
        addMovementArrows (*drawing, centre, d, normalizedVector (p.getBasis().up + p.getBasis().right));
    }
    else if (gesture == Gesture::moveAlongAxis)
    {
        if (const auto* parent = document.findNode (node->parent))
            if (const auto* axis = parent->findAxis (node->axisId))
                addMovementArrows (*drawing, centre, d, axis->direction);
    }
    else if (lockAxis >= 0 && lockAxis <= 2)
    {
        addMovementArrows (*drawing, centre, d, frameAxis (lockAxis));
        drawing->lockLetter = juce::String::charToString ((juce::juce_wchar) ('X' + lockAxis));
        drawing->letterX = centre.x + 0.75f * d;
        drawing->letterY = centre.y - 0.75f * d;
    }
    else
    {
        addMovementArrows (*drawing, centre, d, dragSlice.u);
        addMovementArrows (*drawing, centre, d, dragSlice.v);
    }
    return drawing;
}

// Layout runs before the lock, so sceneMutex is held just for the swaps. The old drawings end up
// in locals declared before the lock and are let go after it is released.
void WorkspaceView::Impl::buildOverlays()
{
    auto nextCallouts = layoutCallouts();
    auto nextMovement = layoutMovement();
    const std::scoped_lock lock (sceneMutex);
    std::swap (callouts, nextCallouts);
    std::swap (movementDrawing, nextMovement);
}

void WorkspaceView::Impl::refreshOverlays()
{
    buildOverlays();
    owner.repaint();
    openGLContext.triggerRepaint();
}
} // namespace kestrovane

/*
 * Plans, evaluates and redirects the camera animation between nested workspaces. travelTo gets the
 * levels to cross from findTravelLevels, lets planLegs turn them into legs, stores these as the
 * running transition and switches the document at once. evaluateTransition then works out the
 * camera for any moment from those legs alone. Both cameras of a leg are in outer coordinates, so
 * they can be blended directly. A request made mid-travel either bends the running leg through
 * replanTransition or waits in queuedTarget.
 */
#include "workspace/Navigation.h"

#include "workspace/WorkspaceViewImpl.h"

#include <algorithm>
#include <cmath>

namespace kestrovane
{
namespace
{
constexpr double twoPi = 6.283185307179586;

double lerp (double a, double b, double f)
{
    return a + (b - a) * f;
}
} // namespace

std::optional<std::vector<juce::String>> findTravelLevels (const Document& document, const juce::String& currentId,
                                                           const juce::String& targetId)
{
    // With A holding B and B holding C, going from C to A gives {B, A}, and from A to C gives {B,
    // C}. An empty list means the target is already current, which is not the same as no value.
    const auto bound = document.state.nodes.size();
    std::vector<juce::String> levels;
    if (currentId == targetId)
        return levels;

    // Going up: the parents of the current workspace, nearest first, up to the target.
    for (const auto* node = document.findNode (currentId);
         node != nullptr && node->parent.isNotEmpty() && levels.size() <= bound;
         node = document.findNode (node->parent))
    {
        levels.push_back (node->parent);
        if (node->parent == targetId)
            return levels;
    }

    // Going down: the target and its parents up to a child of the current workspace, reversed.
    levels.clear();
    for (const auto* node = document.findNode (targetId); node != nullptr && levels.size() <= bound;
         node = document.findNode (node->parent))
    {
        levels.push_back (node->id);
        if (node->parent == currentId)
        {
            std::reverse (levels.begin(), levels.end());
            return levels;
        }
        if (node->parent.isEmpty())
            break;
    }
    return std::nullopt;
}

ViewState toOuterCamera (const ViewState& inner, const Vec3& focus, double levelScale)
{
    auto outer = inner;
    // An inner length is levelScale times as long outside, so the zoom is divided to keep their
    // product. An inner radius of 3 gives a scale of 3 / 12 = 0.25, and an inner zoom of 2 becomes
    // 8.
    outer.zoom = inner.zoom / levelScale;
    outer.pivot = focus + levelScale * inner.pivot;
    return outer;
}

std::vector<TransitionLeg> planLegs (const Document& document, const std::map<juce::String, ViewState>& remembered,
                                     int width, int height, const ViewState& camera, const juce::String& currentId,
                                     const std::vector<juce::String>& levels)
{
    std::vector<TransitionLeg> legs;
    legs.reserve (levels.size());
    auto running = camera;
    auto from = currentId;
    for (const auto& id : levels)
    {
        const auto* node = document.findNode (id);
        const auto up = node == nullptr || node->parent != from;
        const auto* inner = document.findNode (up ? from : id);
        if (inner == nullptr)
            break;

        TransitionLeg leg;
        leg.outerId = up ? id : from;
        leg.innerId = inner->id;
        leg.focus = inner->position;
        // A radius below the document's minimum would make the level scale (and the zoom) degenerate.
        leg.levelScale = std::max (inner->radius, 1e-6) / workspaceRadius;
        const auto target = cameraForWorkspace (document, remembered, id, width, height);
        if (up)
        {
            // Going up, the running camera belongs to the inner workspace and has to be converted,
            // while the target is already in outer coordinates. Going down it is the other way
            // round.
            leg.from = toOuterCamera (running, leg.focus, leg.levelScale);
            leg.to = target;
            leg.blendFrom = 1.0;
            leg.blendTo = 0.0;
        }
        else
        {
            leg.from = running;
            leg.to = toOuterCamera (target, leg.focus, leg.levelScale);
            leg.blendFrom = 0.0;
            leg.blendTo = 1.0;
        }
        legs.push_back (std::move (leg));
        // The unconverted target starts the next leg, since `id` is the workspace that leg sets
        // out from. This is what joins the legs without a jump.
        running = target;
        from = id;
    }
    return legs;
}

FrameCamera evaluateTransition (const Transition& transition, double nowMs, int width, int height)
{
    FrameCamera frame;
    if (transition.legs.empty())
        return frame;

    // With two legs, 375 ms of the 500 give u = 0.75 and b = 1.5, so the second leg is half done.
    // At the end b is 2, and the min keeps index at 1 with f0 = 1, the last leg's final camera.
    const auto u = std::clamp ((nowMs - transition.startMs) / transitionDurationMs, 0.0, 1.0);
    const auto count = transition.legs.size();
    const auto b = (double) count * u;
    const auto index = std::min (count - 1, (size_t) std::floor (b));
    const auto f0 = b - (double) index;
    const auto f = (3.0 - 2.0 * f0) * f0 * f0;

    const auto& leg = transition.legs[index];
    const auto& a = leg.from;
    const auto& z = leg.to;
    auto& camera = frame.camera;
    // The shorter way round: yaws that differ by whole turns look the same, so a plain difference can
    // spin the camera nearly a full turn for a small change of view.
    camera.yaw = std::fmod (a.yaw + std::remainder (z.yaw - a.yaw, twoPi) * f, twoPi);
    camera.pitch = lerp (a.pitch, z.pitch, f);
    // Blending the logarithms changes the zoom by equal factors: halfway from 1 to 4 is 2, not
    // 2.5. Both zooms must be above zero.
    camera.zoom = std::exp (lerp (std::log (a.zoom), std::log (z.zoom), f));
    camera.pivot = a.pivot + (z.pivot - a.pivot) * f;
    camera.pivotNodeId = a.pivotNodeId;

    // The pan that puts the focus node where a straight screen path between its two ends has it now.
    const auto offsetA = Projection (a, width, height).screenOffset (leg.focus);
    const auto offsetB = Projection (z, width, height).screenOffset (leg.focus);
    const auto basis = cameraBasis (camera.yaw, camera.pitch);
    const auto s = viewScale (width, height, camera.zoom);
    const auto d = leg.focus - camera.pivot;
    // The second term is the focus node's offset under the blended camera without pan; taking it
    // off leaves the pan. Its sign flips for y because screen y grows downward.
    camera.panX = lerp (offsetA.x, offsetB.x, f) - s * dot (basis.right, d);
    camera.panY = lerp (offsetA.y, offsetB.y, f) + s * dot (basis.up, d);

    frame.outerId = leg.outerId;
    frame.innerId = leg.innerId;
    frame.blend = lerp (leg.blendFrom, leg.blendTo, f);
    // Fades with u over the whole travel, not with f, so it does not start afresh on each leg.
    frame.highlight = (1.0 - u) * transition.strength;
    frame.levelScale = leg.levelScale;
    return frame;
}

Transition replanTransition (const Transition& running, double nowMs, int width, int height,
                             const juce::String& targetId, const ViewState& targetCamera)
{
    const auto now = evaluateTransition (running, nowMs, width, height);
    // Needs at least one leg. The ids, focus and scale stay; only the two ends and their blends
    // change.
    auto leg = running.legs.front();
    const auto toInner = targetId == leg.innerId;
    leg.from = now.camera;
    leg.to = toInner ? toOuterCamera (targetCamera, leg.focus, leg.levelScale) : targetCamera;
    leg.blendFrom = now.blend;
    leg.blendTo = toInner ? 1.0 : 0.0;

    Transition next;
    next.legs.push_back (std::move (leg));
    // The new leg gets the full duration again, but the fade goes on from its present strength:
    // interrupted at u = 0.5 from strength 1, it restarts at 0.5.
    next.startMs = nowMs;
    next.strength = now.highlight;
    next.selection = running.selection;
    next.hoveredInflexionId = running.hoveredInflexionId;
    return next;
}

// --- the view's travel ---

bool WorkspaceView::Impl::transitionRunning() const
{
    return transition.has_value();
}

void WorkspaceView::Impl::stopTransition()
{
    transition.reset();
    queuedTarget = {};
    updateTimer();
}

bool WorkspaceView::Impl::travelTo (const juce::String& target)
{
    if (target == document.workspaceId)
    {
        // The latest request wins: a travel queued before this one would leave the workspace asked for.
        queuedTarget = {};
        return true;
    }
    if (document.findNode (target) == nullptr)
        return false;
    const auto levels = findTravelLevels (document, document.workspaceId, target);
    if (!levels.has_value() || levels->empty())
        return false;

    const auto now = clock();
    Transition next;
    if (transition.has_value())
    {
        // The document already names the workspace being travelled to, so a target that gets here
        // and is an end of this leg is the one being left: the travel turns back.
        const auto& leg = transition->legs.front();
        if (transition->legs.size() > 1 || (target != leg.outerId && target != leg.innerId))
        {
            // Checked against the workspace the running transition ends in, which is where the queued
            // travel will start: it cannot be refused later for a reason known now.
            queuedTarget = target;
            return true;
        }
        next = replanTransition (*transition, now, viewportWidth, viewportHeight, target, cameraForWorkspace (target));
    }
    else
    {
        next.legs =
            planLegs (document, workspaceCameras, viewportWidth, viewportHeight, camera, document.workspaceId, *levels);
        next.startMs = now;
        next.strength = 1.0;
        next.selection = document.selection;
        next.hoveredInflexionId = hoveredInflexionId;
    }

    resetGesture();
    cancelLinkMode();
    calloutAnimations.clear();
    hoverArmed = false;
    mouseInside = false;
    clearHover();
    edgeStartId = {};

    // Set before setWorkspace, so that anything called from inside it finds the new transition and
    // the navigating flag in place.
    transition = std::move (next);
    queuedTarget = {};

    navigating = true;
    const auto moved = document.setWorkspace (target);
    navigating = false;
    if (!moved)
        transition.reset();
    syncFromDocument();
    updateTimer();
    return moved;
}
} // namespace kestrovane

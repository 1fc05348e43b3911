/*
 * Answers what lies under the mouse and where a new node or axis would go. Callouts are tested
 * directly in screen pixels, axes and edges by the pixel distance to their projected segments, and
 * child nodes by a ray along the view direction. Axes and edges share pickNearest, which settles
 * near ties by depth and then by id. Placement builds on the same pieces: findInsertionPoint uses
 * the picked axis or else the plane facing the viewer, while snapAxisDirection squares a direction
 * to existing axes.
 */
#include "workspace/Picking.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane
{
namespace
{
// For unit vectors the dot product is the sine of the angle away from perpendicular, so it can be
// compared with this (about 0.052) directly.
const double snapTolerance = std::sin (0.05235987755982989); // 3 degrees from a right angle

double squaredLength (juce::Point<double> p)
{
    return p.x * p.x + p.y * p.y;
}

// A candidate segment's squared pixel distance from the mouse and its depth toward the viewer.
struct SegmentMeasure
{
    double distanceSquared = 0.0;
    double depth = 0.0;
    double fraction = 0.5; // of the way from A to B at the point nearest the mouse
};

SegmentMeasure measureSegment (juce::Point<double> mouse, juce::Point<double> a, juce::Point<double> b)
{
    SegmentMeasure m;
    const auto ab = b - a;
    const auto length2 = squaredLength (ab);
    // A segment shorter than a pixel keeps the fraction at 0.5, its middle, which also avoids
    // dividing by zero. Otherwise, from (0, 0) to (10, 0) with the mouse at (4, 3), the fraction
    // is 0.4 and the squared distance 9.
    if (length2 >= 1.0)
        m.fraction = std::clamp (((mouse.x - a.x) * ab.x + (mouse.y - a.y) * ab.y) / length2, 0.0, 1.0);
    m.distanceSquared = squaredLength (mouse - (a + ab * m.fraction));
    return m;
}

// Nearest within reach; within the tie band of the nearest, the deepest (nearer the viewer), then the
// smaller id, so that the choice does not depend on the order of the list. measure (i, out) fills a
// candidate's measure and returns false for items that cannot be picked.
template <typename Items, typename Measure> int pickNearest (const Items& items, Measure measure)
{
    // Distances stay squared throughout, so the tie band is in squared pixels too.
    const auto acceptance = pickReach * pickReach + pickTieBand;
    auto nearest = std::numeric_limits<double>::infinity();
    SegmentMeasure m;
    for (size_t i = 0; i < items.size(); ++i)
        if (measure (i, m) && m.distanceSquared <= acceptance)
            nearest = std::min (nearest, m.distanceSquared);
    if (!std::isfinite (nearest))
        return -1;

    // A second pass is needed because the band is measured from the nearest distance, which is
    // known only once every item has been seen.
    int best = -1;
    auto bestDepth = -std::numeric_limits<double>::max();
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (!measure (i, m) || m.distanceSquared > nearest + pickTieBand)
            continue;
        const auto deeper = m.depth > bestDepth;
        const auto sameDepthSmallerId = m.depth == bestDepth && best >= 0 && items[i].id < items[(size_t) best].id;
        if (best < 0 || deeper || sameDepthSmallerId)
        {
            best = (int) i;
            bestDepth = m.depth;
        }
    }
    return best;
}
} // namespace

Vec3 anyPerpendicular (const Vec3& v)
{
    // Expects a unit vector. The seed is the coordinate axis along which v is shortest, so it is
    // never close to parallel and the projection cannot vanish: for v = (0, 0, 1) the seed and the
    // result are (1, 0, 0).
    const auto ax = std::abs (v.x), ay = std::abs (v.y), az = std::abs (v.z);
    const Vec3 seed = (ax <= ay && ax <= az) ? Vec3 { 1.0, 0.0, 0.0 }
                      : (ay <= az)           ? Vec3 { 0.0, 1.0, 0.0 }
                                             : Vec3 { 0.0, 0.0, 1.0 };
    return normalizedVector (seed - dot (seed, v) * v);
}

Slice makeSlice (const Vec3& normal, const Vec3& hint)
{
    auto u = normalizedVector (hint - dot (hint, normal) * normal);
    // A hint that runs along the normal leaves nothing to normalise; the length test catches that
    // and takes some other direction in the plane. The order of the cross product makes u, v and n
    // right-handed.
    if (vectorLength (u) < 0.5)
        u = anyPerpendicular (normal);
    return { u, normalizedVector (cross (normal, u)), normal };
}

bool isEdgeOn (const Slice& slice, const Vec3& view)
{
    // For unit vectors this is a view within about 3 degrees of the plane itself. intersectSlice
    // refuses planes at the same limit.
    return std::abs (dot (slice.n, view)) < 0.05;
}

juce::String pickCallout (const CalloutList& callouts, juce::Point<float> mouse)
{
    // Backwards, because the callout painted last is on top. Each callout is tried whole (arc,
    // box, leader) before the one beneath it gets a chance.
    for (auto it = callouts.rbegin(); it != callouts.rend(); ++it)
    {
        juce::Path stroke;
        // Wider than the drawn 1.25 px line by 4 px on either side, so a thin arc is easy to hit.
        juce::PathStrokeType (9.25f).createStrokedPath (stroke, it->arc);
        if (stroke.contains (mouse))
            return it->nodeId;

        const auto& box = it->box;
        if (it->labelShown && mouse.x >= box.getX() - 3.0f && mouse.y >= box.getY() - 3.0f &&
            mouse.x < box.getX() - 3.0f + std::max (0.0f, box.getWidth() + 6.0f) &&
            mouse.y < box.getY() - 3.0f + std::max (0.0f, box.getHeight() + 6.0f))
            return it->nodeId;

        const juce::Line<float> leader (it->leaderStart, it->leaderEnd);
        juce::Point<float> nearest;
        if (leader.getLength() > 0.0f && leader.getDistanceFromPoint (mouse, nearest) <= 5.0f)
            return it->nodeId;
    }
    return {};
}

juce::String calloutEnterTarget (const CalloutList& callouts, juce::Point<float> mouse)
{
    for (auto it = callouts.rbegin(); it != callouts.rend(); ++it)
    {
        // Stricter than pickCallout: only the box itself counts, without the 3 px margin. The
        // right and bottom edges are outside, so a box from 100 to 180 takes 100 but not 180.
        const auto& box = it->box;
        if (it->labelShown && box.getX() <= mouse.x && mouse.x < box.getRight() && box.getY() <= mouse.y &&
            mouse.y < box.getBottom())
            return it->nodeId;
    }
    return {};
}

double rayEntry (const Vec3& origin, const Vec3& view, const Document::Node& child)
{
    // The ray runs from origin against `view`, which must have unit length. With origin (0, 0,
    // 10), view (0, 0, 1) and a radius of 2 about zero, along is 10 and disc is 4, so the entry is
    // 8. A sphere that the ray starts inside gives a negative entry and counts as missed.
    const auto rel = origin - child.position;
    const auto along = dot (rel, view);
    const auto offset = rel - along * view;
    const auto disc = child.radius * child.radius - dot (offset, offset);
    // Written as a negation so that a NaN is a miss as well.
    if (!(disc >= 0.0))
        return std::numeric_limits<double>::infinity();
    const auto entry = along - std::sqrt (disc);
    return entry >= 0.0 && std::isfinite (entry) ? entry : std::numeric_limits<double>::infinity();
}

Picker::Picker (const Document& d, const Document::Node& w, const Projection& p, const ChildNodes::List* c)
    : document (d)
    , workspace (w)
    , projection (p)
    , children (c)
{}

juce::String Picker::pickInflexion (juce::Point<double> mouse) const
{
    const auto& view = projection.getBasis().view;
    const auto origin = projection.fromScreen (mouse);
    const Document::Node* best = nullptr;
    auto bestDistance = std::numeric_limits<double>::infinity();
    const auto consider = [&] (const Document::Node& child) {
        // A miss is infinite and never less than the best so far. On equal entries the earlier
        // child stays.
        if (const auto entry = rayEntry (origin, view, child); entry < bestDistance)
        {
            bestDistance = entry;
            best = &child;
        }
    };
    // A list given to the constructor replaces the lookup of each child by id; ids without a node
    // are skipped.
    if (children != nullptr)
        for (const auto* child : *children)
            consider (*child);
    else
        for (const auto& id : workspace.children)
            if (const auto* child = document.findNode (id))
                consider (*child);
    return best != nullptr ? best->id : juce::String();
}

const Document::Axis* Picker::pickAxis (juce::Point<double> mouse, double& along) const
{
    const auto& view = projection.getBasis().view;
    const auto measure = [&] (size_t i, SegmentMeasure& m) {
        const auto d = normalizedVector (workspace.axes[i].direction);
        if (!isFiniteVector (d) || vectorLength (d) < 0.5)
            return false;
        m = measureSegment (mouse, projection.toScreen (-workspaceRadius * d),
                            projection.toScreen (workspaceRadius * d));
        // Rays are parallel, so a fraction on screen is the same fraction along the axis: 0.75
        // lies at 0.5 of workspaceRadius from the centre on the positive side.
        m.depth = (2.0 * m.fraction - 1.0) * workspaceRadius * dot (d, view);
        return true;
    };
    const auto best = pickNearest (workspace.axes, measure);
    if (best < 0)
        return nullptr;
    SegmentMeasure m;
    // pickNearest returns just an index, so the winner is measured again. `along` is written only
    // when an axis is found.
    measure ((size_t) best, m);
    along = (2.0 * m.fraction - 1.0) * workspaceRadius;
    return &workspace.axes[(size_t) best];
}

const Document::Edge* Picker::pickEdge (juce::Point<double> mouse) const
{
    const auto& view = projection.getBasis().view;
    const auto measure = [&] (size_t i, SegmentMeasure& m) {
        const auto& edge = workspace.edges[i];
        const auto* from = document.findNode (edge.from);
        const auto* to = document.findNode (edge.to);
        if (from == nullptr || to == nullptr)
            return false;
        m = measureSegment (mouse, projection.toScreen (from->position), projection.toScreen (to->position));
        // Depth is taken at the point nearest the mouse, not at the edge's middle, so two crossing
        // edges are ordered where they are being pointed at.
        m.depth = dot (view, from->position + m.fraction * (to->position - from->position));
        return true;
    };
    const auto best = pickNearest (workspace.edges, measure);
    return best < 0 ? nullptr : &workspace.edges[(size_t) best];
}

Vec3 Picker::frameAxis (int i) const
{
    const auto& axes = workspace.axes;
    if (i >= 0 && axes.size() > (size_t) i)
        return axes[(size_t) i].direction;

    // Fills in what the workspace's own axes do not supply. With no axes and a position of zero
    // the frame is (1, 0, 0), (0, 1, 0), (0, 0, 1).
    auto seed = axes.empty() ? workspace.position : axes.front().direction;
    if (vectorLength (seed) < 1e-9)
        seed = { 1.0, 0.0, 0.0 };
    const auto x = normalizedVector (seed);
    if (i == 0)
        return x;
    const auto y = axes.size() >= 2 ? axes[1].direction : anyPerpendicular (x);
    if (i == 1)
        return y;
    const auto z = normalizedVector (cross (x, y));
    // The cross product has no direction when the first two axes are parallel; any perpendicular
    // to x then serves.
    return vectorLength (z) < 0.5 ? anyPerpendicular (x) : z;
}

Slice Picker::zRingSlice() const
{
    return makeSlice (frameAxis (1), frameAxis (2));
}

Slice Picker::sliceFrame (const Vec3& direction) const
{
    const auto& [right, up, view] = projection.getBasis();
    Vec3 n = view;
    if (vectorLength (direction) > 1e-10)
    {
        const auto d = normalizedVector (direction);
        // Removing the part along d leaves the normal of the plane that contains d and faces the
        // viewer most. Looking straight along d leaves nothing, so `up` stands in; that plane is
        // edge-on and intersectSlice will refuse it.
        n = view - dot (view, d) * d;
        if (vectorLength (n) < 1e-7)
            n = up - dot (up, d) * d;
        n = normalizedVector (n);
    }
    auto u = right - dot (right, n) * n;
    // `right` vanishes here when it is itself the normal; a vector square to it then gives u.
    if (vectorLength (u) < 1e-7)
    {
        const auto side = cross (view, right);
        u = side - dot (side, n) * n;
    }
    u = normalizedVector (u);
    return { u, normalizedVector (cross (n, u)), n };
}

bool Picker::intersectSlice (juce::Point<double> mouse, const Slice& slice, Vec3& point, double offset) const
{
    const auto& view = projection.getBasis().view;
    const auto m = dot (slice.n, view);
    if (!(std::abs (m) >= 0.05))
        return false;
    const auto origin = projection.fromScreen (mouse);
    // Solves dot (n, origin - t * view) = offset. With n and view both (0, 0, 1), origin at z = 10
    // and offset 2, t is 8 and the hit is at z = 2. `point` is left alone on failure.
    const auto t = (dot (slice.n, origin) - offset) / m;
    const auto hit = origin - t * view;
    if (!isFiniteVector (hit))
        return false;
    point = hit;
    return true;
}

Placement Picker::findInsertionPoint (juce::Point<double> mouse, bool snapToAxis) const
{
    Placement placement;
    double along = 0.0;
    const auto* axis = snapToAxis ? pickAxis (mouse, along) : nullptr;
    if (axis != nullptr)
    {
        const auto g = axis->gamut * axisHalfLength;
        // Warp shortens one half and bias moves the centre between the ends. If g is 10, warp 0.5
        // and bias 0.2, the ends are 10 and -5 and the centre is 2. A mouse at 6 gives h = 4 of a
        // span of 8, so t = 0.5; one at 11 is clamped to t = 1, the end.
        const auto positive = (1.0 + std::min (0.0, axis->warp)) * g;
        const auto negative = (1.0 - std::max (0.0, axis->warp)) * g;
        const auto centre = std::min (positive, std::max (-negative, axis->bias * g));
        const auto h = along - centre;
        const auto span = h >= 0.0 ? positive - centre : negative + centre;
        const auto t = span > 1e-12 ? std::clamp (h / span, -1.0, 1.0) : 0.0;
        const auto sideSpan = t >= 0.0 ? positive - centre : negative + centre;
        placement.axisId = axis->id;
        placement.axisPosition = t;
        placement.point = axis->direction * (centre + t * sideSpan);
    }
    else if (!intersectSlice (mouse, sliceFrame ({}), placement.point))
    {
        return {};
    }

    // The point and axis stay filled in when this is false, so callers have to look at `valid`.
    // The finite test comes first to keep bad coordinates from the later ones.
    placement.valid =
        isFiniteVector (placement.point) && vectorLength (placement.point) <= placementReach &&
        document.canPlaceInflexion (placement.point, placement.axisId, placement.axisPosition, defaultInflexionRadius);
    return placement;
}

Vec3 Picker::snapAxisDirection (const Vec3& direction) const
{
    const Vec3* square[2] {};
    int found = 0;
    for (const auto& axis : workspace.axes)
        if (found < 2 && std::abs (dot (direction, axis.direction)) <= snapTolerance)
            square[found++] = &axis.direction;

    if (found == 1)
    {
        const auto& a = *square[0];
        // Takes out what is left along the axis: near (1, 0, 0), a direction of about (0.05,
        // 0.999, 0) becomes (0, 1, 0).
        const auto p = normalizedVector (direction - dot (direction, a) * a);
        return vectorLength (p) > 0.5 ? p : direction;
    }
    if (found == 2)
    {
        const auto c = normalizedVector (cross (*square[0], *square[1]));
        // The cross product may point either way, so the sign that agrees with the given direction
        // is chosen. Two parallel axes have no usable product, and the direction is returned
        // unchanged.
        if (vectorLength (c) >= 0.5)
            return dot (c, direction) >= 0.0 ? c : -c;
    }
    return direction;
}
} // namespace kestrovane

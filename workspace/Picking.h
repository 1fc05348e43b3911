#pragma once

#include "workspace/Callouts.h"
#include "workspace/Camera.h"
#include "workspace/ChildNodes.h"

namespace kestrovane
{
// How far from an axis or edge, in pixels, the mouse may be and still pick it.
constexpr double pickReach = 9.0;
// Within this many squared pixels of the nearest candidate, the one nearer the viewer wins.
constexpr double pickTieBand = 0.01;
// The largest distance of a placed inflexion's centre from the origin, with rounding slack.
constexpr double placementReach = 11.5500001;

// An origin-centred plane: unit in-plane vectors u and v and the unit normal n (v = n x u).
struct Slice
{
    Vec3 u, v, n;
};

// An insertion point for a new inflexion, free or on an axis.
struct Placement
{
    Vec3 point;
    juce::String axisId; // empty for a free placement
    double axisPosition = 0.0; // -1 .. 1
    bool valid = false;
};

Vec3 anyPerpendicular (const Vec3& unit);
// The slice with that normal and u along the hint (any perpendicular when the hint is parallel to it).
Slice makeSlice (const Vec3& normal, const Vec3& hint);
// A slice is edge-on when it nearly contains the view direction.
bool isEdgeOn (const Slice& slice, const Vec3& view);

// Ids of the topmost callout touched by the mouse, and of the topmost whose shown label contains it.
juce::String pickCallout (const CalloutList& callouts, juce::Point<float> mouse);
juce::String calloutEnterTarget (const CalloutList& callouts, juce::Point<float> mouse);

// How far along the view ray (origin at the ray's start, running along -view) it enters the child's
// sphere; infinity when it misses or the sphere lies behind the start.
double rayEntry (const Vec3& origin, const Vec3& view, const Document::Node& child);

/*  Everything the mouse points at in one workspace under one camera: children, axes, edges, the
    workspace frame and its slices, and the placement ghost. A light value made per query; it reads
    the document's nodes in place and allocates nothing but the ids it returns.
*/
class Picker
{
public:
    // With children, the workspace's child records as ChildNodes gives them (else they are looked up by id).
    Picker (const Document& document, const Document::Node& workspace, const Projection& projection,
            const ChildNodes::List* children = nullptr);

    // The child whose sphere the view ray enters first; the earlier child wins exact ties.
    juce::String pickInflexion (juce::Point<double> mouse) const;
    // The axis nearest the mouse within reach, or null; along = signed units from the origin along the
    // axis to the point nearest the mouse. Candidates within the tie band of the nearest go to the one
    // nearer the viewer, whatever their order.
    const Document::Axis* pickAxis (juce::Point<double> mouse, double& along) const;
    const Document::Edge* pickEdge (juce::Point<double> mouse) const;

    // X, Y or Z of the workspace frame (i = 0, 1, 2): the stored axes, completed from what exists.
    Vec3 frameAxis (int i) const;
    // The plane perpendicular to the frame's Y axis, u along Z: free moves and the axis aim use it.
    Slice zRingSlice() const;
    // The origin-centred slice containing the direction and facing the viewer as far as possible; the
    // view-facing slice for a zero direction.
    Slice sliceFrame (const Vec3& direction) const;
    // The view ray through the mouse against the plane n . p = offset; false when edge-on or not finite.
    bool intersectSlice (juce::Point<double> mouse, const Slice& slice, Vec3& point, double offset = 0.0) const;

    // Where a new inflexion of the default radius would go: on the nearest axis when snapping, else on
    // the view-facing slice; valid only when the document accepts it.
    Placement findInsertionPoint (juce::Point<double> mouse, bool snapToAxis) const;
    // A unit aim snapped square to existing axes within 3 degrees of a right angle.
    Vec3 snapAxisDirection (const Vec3& direction) const;

private:
    const Document& document;
    const Document::Node& workspace;
    const Projection& projection;
    const ChildNodes::List* children;
};
} // namespace kestrovane

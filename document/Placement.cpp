/*
 * Decides whether a child sphere may stand where an edit wants it: its values in range, inside the
 * parent's ball, on its axis if it has one, and clear of its siblings. Node::resolvePlacement
 * checks a single sphere and settles its exact centre, and childrenFitTogether then compares the
 * settled spheres with the siblings. Document::canPlaceInflexion runs the two steps in that order
 * for a new sphere in the workspace. The small predicates above them hold the limits and
 * tolerances they share.
 */
#include "document/Placement.h"

#include "document/DocumentValidation.h"
#include "document/SeededHash.h"
#include "document/SphereGrid.h"

#include <algorithm>
#include <bit>
#include <unordered_set>

namespace kestrovane
{
namespace
{
// 12 plus six units in the last place: absorbs rounding of |c| for spheres that exactly touch the ball.
const double ballBound = std::bit_cast<double> (0x4028000000000006ull);

// Both ends are included, and a NaN or an infinity fails whatever the range.
bool isFiniteIn (double v, double low, double high)
{
    return std::isfinite (v) && v >= low && v <= high;
}
} // namespace

bool isValidRadius (double radius)
{
    return isFiniteIn (radius, 0.01, 12.0);
}
bool isValidGamut (double gamut)
{
    return isFiniteIn (gamut, 0.0, 1.0);
}
bool isValidWarp (double warp)
{
    return isFiniteIn (warp, -1.0, 1.0);
}
bool isValidBias (double bias)
{
    return isFiniteIn (bias, -1.0, 1.0);
}

bool fitsInWorkspace (const Vec3& centre, double radius)
{
    if (!isFiniteVector (centre) || !isValidRadius (radius))
        return false;
    return vectorLength (centre) + radius <= ballBound;
}

bool spheresOverlap (const Vec3& centre1, double radius1, const Vec3& centre2, double radius2)
{
    // Comparing squares avoids a root: radii 1 and 2 with centres 3 apart give 9 > 9, so touching
    // is no overlap. A NaN also compares as no overlap, so coordinates must be checked as finite
    // beforehand.
    const auto d = centre1 - centre2;
    const auto reach = radius1 + radius2;
    return reach * reach > dot (d, d);
}

bool normalizeDirection (const Vec3& vector, Vec3& out)
{
    if (!isFiniteVector (vector))
        return false;
    const auto m = std::max ({ std::abs (vector.x), std::abs (vector.y), std::abs (vector.z) });
    if (m == 0.0)
        return false;
    // Scaling by the largest component first keeps the length from overflowing or underflowing.
    const auto scaled = Vec3 { vector.x / m, vector.y / m, vector.z / m };
    const auto length = vectorLength (scaled);
    // Tests m * length <= 1e-10 in a form that cannot overflow, as length lies between 1 and about
    // 1.73. For (3, 0, 4), m is 4, length 1.25 and the result (0.6, 0, 0.8).
    if (m <= 1e-10 / length)
        return false;
    out = scaled * (1.0 / length);
    return true;
}

bool areParallel (const Vec3& a, const Vec3& b)
{
    // For unit vectors the cross product's length is the sine of the angle between them, near 0
    // for opposite directions too.
    return vectorLength (cross (a, b)) <= 1e-5;
}

bool Document::Node::resolvePlacement (const Vec3& position, const juce::String& axis, double axisPos,
                                       double childRadius, Vec3& resolved) const
{
    if (!isFiniteVector (position) || !isValidRadius (childRadius) || !isFiniteIn (axisPos, -1.0, 1.0))
        return false;

    if (axis.isEmpty())
    {
        // Without an axis the position stands as given, and an axis position other than 0 is
        // refused as contradictory.
        if (axisPos != 0.0 || !fitsInWorkspace (position, childRadius))
            return false;
        resolved = position;
        return true;
    }

    const auto* found = findAxis (axis);
    if (found == nullptr)
        return false;
    const auto onAxis = found->pointAt (axisPos);
    // Both points are tested, since the one on the axis may lie slightly further out than the
    // given one.
    if (!fitsInWorkspace (position, childRadius) || !fitsInWorkspace (onAxis, childRadius))
        return false;
    if (!(vectorLength (position - onAxis) < 1e-5))
        return false;
    // The axis point replaces the given position, so the tolerance never builds up; on failure
    // `resolved` is left unwritten.
    resolved = onAxis;
    return true;
}

bool childrenFitTogether (const Document::Node& parent, const Document::NodeMap& nodes,
                          const std::vector<ChildSphere>& spheres)
{
    if (anySpheresOverlap (spheres))
        return false;

    // A few spheres: each against every untouched child.
    constexpr size_t fewSpheres = 8;
    if (spheres.size() <= fewSpheres)
    {
        for (const auto& childId : parent.children)
        {
            // A replaced child is skipped, or a sphere moved slightly would collide with its own
            // old place. A new sphere's empty id matches no child.
            const auto replaced = std::any_of (spheres.begin(), spheres.end(), [&] (const ChildSphere& s) {
                return s.id.isNotEmpty() && s.id == childId;
            });
            const auto* child = replaced ? nullptr : nodes.find (childId);
            if (child != nullptr && std::any_of (spheres.begin(), spheres.end(), [&] (const ChildSphere& s) {
                    return spheresOverlap (s.centre, s.radius, child->position, child->radius);
                }))
                return false;
        }
        return true;
    }

    // Many (an axis change moves every attached child): the untouched children in a grid, and
    // each sphere against the cells around it.
    std::unordered_set<juce::String, IdHash> replaced;
    for (const auto& sphere : spheres)
        if (sphere.id.isNotEmpty())
            replaced.insert (sphere.id);
    SphereGrid untouched;
    for (const auto& childId : parent.children)
        if (const auto* child = replaced.count (childId) != 0 ? nullptr : nodes.find (childId))
            untouched.add (child->position, child->radius);
    return std::none_of (spheres.begin(), spheres.end(),
                         [&] (const ChildSphere& s) { return untouched.overlapsAny (s.centre, s.radius); });
}

bool Document::canPlaceInflexion (const Vec3& position, const juce::String& axisId, double axisPosition,
                                  double radius) const
{
    const auto& workspace = getWorkspaceNode();
    Vec3 resolved;
    if (!workspace.resolvePlacement (position, axisId, axisPosition, radius, resolved))
        return false;
    // The empty id marks a new sphere, so no existing child is exempt from the comparison.
    return childrenFit (workspace, { { {}, resolved, radius } });
}
} // namespace kestrovane

#include "document/ReopeningAxisPositions.h"

#include "document/DocumentValidation.h"
#include "document/Placement.h"
#include "document/SphereGrid.h"

#include <cmath>
#include <limits>
#include <optional>

namespace kestrovane
{
namespace
{
// The reader's bound on the distance from a written position to the point of its axis position.
constexpr double readerTolerance = 1e-5;
// Rounding needs one or two steps for a pair, one per sphere of a chain; this bounds the rest.
constexpr int maxSteps = 64;

struct Child
{
    const Document::Node* node;
    const Document::Axis* axis; // null for a child that reopens where it stands
    double axisPosition;
    Vec3 centre; // where it reopens
    int direction = 0; // of its steps so far along its axis
    int steps = 0;
};

// The point of `t` on the child's axis, when the reader takes it with the child's position.
std::optional<Vec3> pointIfReadable (const Child& child, double t)
{
    const auto point = child.axis->pointAt (t);
    if (!(vectorLength (child.node->position - point) < readerTolerance) ||
        !fitsInWorkspace (point, child.node->radius))
        return std::nullopt;
    return point;
}

// The nearest axis position whose point lies further along the axis in `direction` (+1 or -1).
std::optional<double> stepAlong (const Child& child, int direction)
{
    const auto& axis = *child.axis;
    const auto along = dot (child.centre, axis.direction);
    // From below a unit in the last place, doubled until the point moves: the positions of an axis
    // lie further apart than those of the distances along it.
    auto delta = std::max (std::abs (along), 1.0) * std::numeric_limits<double>::epsilon() / 4;
    for (int i = 0; i < 64; ++i, delta *= 2)
    {
        const auto t = axis.positionOf (along + direction * delta);
        if (dot (axis.pointAt (t) - child.centre, axis.direction) * direction > 0)
            return t;
    }
    return std::nullopt;
}

struct Step
{
    size_t child;
    int direction;
    double axisPosition;
    Vec3 centre;
    double offset; // from the child's position
};

// The step of `moving` away from `other` along its axis, if it may take one.
std::optional<Step> stepAway (const std::vector<Child>& children, size_t moving, size_t other)
{
    const auto& child = children[moving];
    if (child.axis == nullptr || child.steps == maxSteps)
        return std::nullopt;
    const auto away = dot (child.centre - children[other].centre, child.axis->direction);
    const auto direction = away > 0.0 ? 1 : away < 0.0 ? -1 : child.direction != 0 ? child.direction : 1;
    // One way only: a sphere pushed back and forth between two others would never settle.
    if (child.direction != 0 && child.direction != direction)
        return std::nullopt;
    const auto t = stepAlong (child, direction);
    const auto point = t.has_value() ? pointIfReadable (child, *t) : std::nullopt;
    if (!point.has_value())
        return std::nullopt;
    return Step { moving, direction, *t, *point, vectorLength (child.node->position - *point) };
}
} // namespace

std::vector<std::pair<size_t, double>> reopeningAxisPositions (const Document::Node& parent,
                                                               std::span<const Document::Node* const> nodes)
{
    std::vector<Child> children;
    std::vector<ChildSphere> spheres;
    children.reserve (nodes.size());
    spheres.reserve (nodes.size());
    for (const auto* node : nodes)
    {
        const auto* axis = node->axisId.isEmpty() ? nullptr : parent.findAxis (node->axisId);
        const auto centre = axis == nullptr ? node->position : axis->pointAt (node->axisPosition);
        // A mirror's axis position is its partner's negated, exactly: it keeps it.
        children.push_back ({ node, node->chiralMirrorId.isEmpty() ? axis : nullptr, node->axisPosition, centre });
        spheres.push_back ({ {}, centre, node->radius });
    }
    if (!anySpheresOverlap (spheres))
        return {};

    for (auto& child : children)
    {
        if (child.axis == nullptr || child.centre == child.node->position)
            continue;
        const auto t = child.axis->positionOf (dot (child.node->position, child.axis->direction));
        const auto point = pointIfReadable (child, t);
        if (point.has_value() &&
            vectorLength (child.node->position - *point) < vectorLength (child.node->position - child.centre))
        {
            child.axisPosition = t;
            child.centre = *point;
        }
    }

    SphereGrid grid;
    grid.reserve (children.size());
    for (const auto& child : children)
        grid.add (child.centre, child.node->radius);
    std::vector<char> skipped (children.size(), 0);
    std::vector<size_t> pending (children.size());
    for (size_t i = 0; i < pending.size(); ++i)
        pending[i] = pending.size() - 1 - i;
    while (!pending.empty())
    {
        const auto i = pending.back();
        pending.pop_back();
        skipped[i] = 1;
        const auto j = grid.findOverlap (children[i].centre, children[i].node->radius, &skipped);
        skipped[i] = 0;
        if (j == SphereGrid::none)
            continue;

        // Of the two, the one whose step keeps it nearer its position.
        auto step = stepAway (children, i, j);
        if (const auto other = stepAway (children, j, i); other.has_value() && (!step || other->offset < step->offset))
            step = other;
        if (!step.has_value())
            return {};
        auto& moved = children[step->child];
        moved.axisPosition = step->axisPosition;
        moved.centre = step->centre;
        moved.direction = step->direction;
        ++moved.steps;
        grid.move (step->child, moved.centre, moved.node->radius);
        pending.push_back (j);
        pending.push_back (i);
    }

    std::vector<std::pair<size_t, double>> changed;
    for (size_t i = 0; i < children.size(); ++i)
        if (children[i].axisPosition != children[i].node->axisPosition)
            changed.emplace_back (i, children[i].axisPosition);
    return changed;
}
} // namespace kestrovane

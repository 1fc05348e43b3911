#include "document/ReopeningAxisPositions.h"

#include "document/DocumentValidation.h"
#include "document/Placement.h"
#include "document/SeededHash.h"
#include "document/SphereGrid.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

namespace kestrovane
{
namespace
{
// The reader's bound on the distance from a written position to the point of its axis position.
constexpr double readerTolerance = 1e-5;
// Siblings whose positions stand this close to touching may reopen overlapping, each less than
// the tolerance from its position; a little more for rounding.
constexpr double nearGap = 2.5 * readerTolerance;
// A group of children near each other is searched in orders that start from a few of them, each
// order taking at most this many tries.
constexpr size_t maxStarts = 4;
constexpr long triesPerStart = 1024;
// The axis positions looked at on either side of each end of a clear part, where rounding decides.
constexpr int closeSteps = 512;
constexpr int positionsPerTry = 64;
// What a save may spend for each child of a group that needs other axis positions.
constexpr long triesPerChild = 16;

// A child of a unit; its axis position is the unit's times `sign`.
struct Member
{
    size_t child;
    double sign;
};

// What moves along one axis: a child, or a mirror pair, whose second member keeps the negated axis
// position of the first.
struct Unit
{
    const Document::Axis* axis;
    std::vector<Member> members;
    double own; // the first member's axis position, as held
    double low = 0.0, high = 0.0; // its room: every axis position in between keeps each member readable
    double t = 0.0; // as the search places it
    bool placed = true;
    std::vector<size_t> nearFixed; // children that stay, near enough to overlap
    std::vector<size_t> nearUnits;
};

struct Piece
{
    double low, high;
};

// Of two values, one where `blocked` holds and one where it does not, the value next to the
// boundary on the side where it does not.
template <typename Blocked> double lastClear (double clear, double blocked, const Blocked& isBlocked)
{
    for (;;)
    {
        const auto middle = clear + (blocked - clear) / 2;
        if (middle == clear || middle == blocked)
            return clear;
        (isBlocked (middle) ? blocked : clear) = middle;
    }
}

class Search
{
public:
    Search (const Document::Node& parent, std::span<const Document::Node* const> nodes, AxisLookup& axes)
        : children (nodes)
    {
        axisOf.reserve (children.size());
        centres.reserve (children.size());
        for (const auto* child : children)
        {
            const auto* axis = child->axisId.isEmpty() ? nullptr : axes.find (parent, child->axisId);
            axisOf.push_back (axis);
            centres.push_back (axis == nullptr ? child->position : axis->pointAt (child->axisPosition));
        }
    }

    bool reopensAsHeld() const
    {
        std::vector<ChildSphere> spheres;
        spheres.reserve (children.size());
        for (size_t i = 0; i < children.size(); ++i)
            spheres.push_back ({ {}, centres[i], children[i]->radius });
        return !anySpheresOverlap (spheres);
    }

    std::optional<std::vector<std::pair<size_t, double>>> run (long& tries)
    {
        makeUnits();
        if (!findNeighbours())
            return std::nullopt;

        std::vector<char> searched (units.size(), 0);
        seenInGroup.assign (units.size(), 1);
        for (size_t first = 0; first < units.size(); ++first)
        {
            if (searched[first])
                continue;
            const auto group = walkFrom (first, searched);
            if (!needsSearch (group))
                continue;
            tries += triesPerChild * (long) group.size();
            if (!searchGroup (group, tries))
                return std::nullopt;
        }

        std::vector<std::pair<size_t, double>> changed;
        std::vector<ChildSphere> spheres;
        for (size_t i = 0; i < children.size(); ++i)
            spheres.push_back ({ {}, centres[i], children[i]->radius });
        for (const auto& unit : units)
            for (const auto& member : unit.members)
            {
                const auto t = member.sign * unit.t;
                if (t != children[member.child]->axisPosition)
                    changed.emplace_back (member.child, t);
                spheres[member.child].centre = centreOf (unit, member, unit.t);
            }
        // The reader's own test over every pair: the search looked only at the pairs near each other.
        if (anySpheresOverlap (spheres))
            return std::nullopt;
        return changed;
    }

private:
    const Document::Node& child (size_t i) const { return *children[i]; }

    Vec3 centreOf (const Unit& unit, const Member& member, double t) const
    {
        return unit.axis->pointAt (member.sign * t);
    }

    // Every attached child with its axis moves, a mirror pair as one; the rest stay.
    void makeUnits()
    {
        unitOf.assign (children.size(), -1);
        std::unordered_map<juce::String, size_t, IdHash> indexOf;
        for (size_t i = 0; i < children.size(); ++i)
            if (child (i).chiralMirrorId.isNotEmpty())
                indexOf.emplace (child (i).id, i);

        for (size_t i = 0; i < children.size(); ++i)
        {
            if (axisOf[i] == nullptr || unitOf[i] >= 0)
                continue;
            Unit unit { axisOf[i], { { i, 1.0 } }, child (i).axisPosition };
            if (child (i).chiralMirrorId.isNotEmpty())
            {
                // A mirror pair that is not one as the reader sees it stays as it is.
                const auto partner = indexOf.find (child (i).chiralMirrorId);
                if (partner == indexOf.end() || partner->second == i ||
                    child (partner->second).chiralMirrorId != child (i).id ||
                    child (partner->second).axisId != child (i).axisId ||
                    child (partner->second).axisPosition + child (i).axisPosition != 0.0)
                    continue;
                unit.members.push_back ({ partner->second, -1.0 });
            }
            unit.t = unit.own;
            for (const auto& member : unit.members)
                unitOf[member.child] = (int) units.size();
            units.push_back (std::move (unit));
        }
    }

    // The pairs whose positions stand near enough to overlap as they reopen; false when two
    // children that stay overlap.
    bool findNeighbours()
    {
        const auto anchor = [&] (size_t i) { return unitOf[i] >= 0 ? child (i).position : centres[i]; };
        SphereGrid grid;
        grid.reserve (children.size());
        for (size_t i = 0; i < children.size(); ++i)
            grid.add (anchor (i), child (i).radius);
        auto clash = false;
        for (size_t i = 0; i < children.size(); ++i)
            grid.forEachOverlap (anchor (i), child (i).radius + nearGap, [&] (size_t j) {
                if (j <= i)
                    return;
                const auto a = unitOf[i], b = unitOf[j];
                if (a < 0 && b < 0)
                    clash = clash || spheresOverlap (centres[i], child (i).radius, centres[j], child (j).radius);
                else if (a < 0)
                    units[(size_t) b].nearFixed.push_back (i);
                else if (b < 0)
                    units[(size_t) a].nearFixed.push_back (j);
                else if (a != b)
                {
                    units[(size_t) a].nearUnits.push_back ((size_t) b);
                    units[(size_t) b].nearUnits.push_back ((size_t) a);
                }
            });
        // A mirror pair meets a neighbour once for each of its two children.
        for (auto& unit : units)
            for (auto* list : { &unit.nearFixed, &unit.nearUnits })
            {
                std::sort (list->begin(), list->end());
                list->erase (std::unique (list->begin(), list->end()), list->end());
            }
        return !clash;
    }

    // The units that a walk over neighbours from `first` meets, in that order, among those not yet `seen`.
    std::vector<size_t> walkFrom (size_t first, std::vector<char>& seen) const
    {
        std::vector<size_t> order { first };
        seen[first] = 1;
        for (size_t k = 0; k < order.size(); ++k)
            for (const auto v : units[order[k]].nearUnits)
                if (!std::exchange (seen[v], 1))
                    order.push_back (v);
        return order;
    }

    // Whether the group, placed as held, would reopen overlapping.
    bool needsSearch (const std::vector<size_t>& group) const
    {
        return std::any_of (group.begin(), group.end(), [&] (size_t u) { return clashes (units[u], units[u].own); });
    }

    bool readable (const Unit& unit, double t) const
    {
        if (!(t >= -1.0 && t <= 1.0))
            return false;
        for (const auto& member : unit.members)
        {
            const auto point = centreOf (unit, member, t);
            const auto& node = child (member.child);
            if (!fitsInWorkspace (point, node.radius) || !(vectorLength (node.position - point) < readerTolerance))
                return false;
        }
        return true;
    }

    // The unit's room: from its axis position as held, out past the tolerance each way, then back.
    bool findRoom (Unit& unit) const
    {
        for (const auto& member : unit.members)
            if (!fitsInWorkspace (child (member.child).position, child (member.child).radius))
                return false;
        if (!readable (unit, unit.own))
            return false;
        const auto unreadable = [&] (double t) { return !readable (unit, t); };
        const auto span = std::min (unit.axis->getPositiveSpan(), unit.axis->getNegativeSpan());
        const auto beyond = 4.0 * readerTolerance / std::max (span, 1e-300);
        const auto high = std::min (unit.own + beyond, 1.0), low = std::max (unit.own - beyond, -1.0);
        unit.high = unreadable (high) ? lastClear (unit.own, high, unreadable) : high;
        unit.low = unreadable (low) ? lastClear (unit.own, low, unreadable) : low;
        return true;
    }

    // Calls `visit` with each sphere that the unit must stand clear of as the search stands: the
    // children that stay and the placed units near it.
    template <typename Visit> void forEachObstacle (const Unit& unit, const Visit& visit) const
    {
        for (const auto f : unit.nearFixed)
            visit (centres[f], child (f).radius);
        for (const auto v : unit.nearUnits)
            if (units[v].placed)
                for (const auto& member : units[v].members)
                    visit (centreOf (units[v], member, units[v].t), child (member.child).radius);
    }

    bool clashes (const Unit& unit, double t) const
    {
        auto clash = false;
        for (const auto& member : unit.members)
        {
            const auto centre = centreOf (unit, member, t);
            const auto radius = child (member.child).radius;
            forEachObstacle (unit, [&] (const Vec3& other, double otherRadius) {
                clash = clash || spheresOverlap (centre, radius, other, otherRadius);
            });
        }
        return clash || (unit.members.size() == 2 && clashesWithItself (unit, t));
    }

    bool clashesWithItself (const Unit& unit, double t) const
    {
        return spheresOverlap (centreOf (unit, unit.members[0], t), child (unit.members[0].child).radius,
                               centreOf (unit, unit.members[1], t), child (unit.members[1].child).radius);
    }

    /*  The parts of the unit's room where it stands clear of its obstacles, and the places where
        a part ends. Along an axis a sphere's points overlap another sphere over one run of axis
        positions, around the one nearest that sphere's centre; each run is cut out, its ends found
        by bisection.
    */
    std::vector<Piece> clearRoom (const Unit& unit, std::vector<double>& ends) const
    {
        std::vector<Piece> pieces { { unit.low, unit.high } }, kept;
        ends = { unit.low, unit.high };
        const auto cut = [&] (const auto& blocked, double nearest) {
            kept.clear();
            for (const auto& piece : pieces)
            {
                const auto at = std::clamp (nearest, piece.low, piece.high);
                if (!blocked (at))
                {
                    kept.push_back (piece);
                    continue;
                }
                if (!blocked (piece.low))
                    kept.push_back ({ piece.low, ends.emplace_back (lastClear (piece.low, at, blocked)) });
                if (!blocked (piece.high))
                    kept.push_back ({ ends.emplace_back (lastClear (piece.high, at, blocked)), piece.high });
            }
            std::swap (pieces, kept);
        };
        for (const auto& member : unit.members)
        {
            const auto radius = child (member.child).radius;
            forEachObstacle (unit, [&] (const Vec3& other, double otherRadius) {
                cut ([&] (double t) { return spheresOverlap (centreOf (unit, member, t), radius, other, otherRadius); },
                     member.sign * unit.axis->positionOf (dot (other, unit.axis->direction)));
            });
        }
        // A mirror pair meets itself at the axis position 0.
        if (unit.members.size() == 2)
            cut ([&] (double t) { return clashesWithItself (unit, t); }, 0.0);
        return pieces;
    }

    /*  Where to try the unit: in each clear piece the place nearest its own, and both ends, which
        leave the most room to the units on either side; nearest its own first. Then, when `closer`,
        those of the axis positions around every end where the unit stands clear: where spheres
        touch at a glancing angle, rounding decides the test from one position to the next over
        hundreds of them, and a sphere held between two may fit at one though the runs cut out meet.
    */
    std::vector<double> candidates (const Unit& unit, bool closer, long& budget) const
    {
        std::vector<double> ends, list;
        for (const auto& piece : clearRoom (unit, ends))
            list.insert (list.end(), { std::clamp (unit.own, piece.low, piece.high), piece.low, piece.high });
        std::sort (list.begin(), list.end(), [&] (double a, double b) {
            const auto da = std::abs (a - unit.own), db = std::abs (b - unit.own);
            return da != db ? da < db : a < b;
        });
        list.erase (std::unique (list.begin(), list.end()), list.end());
        if (!closer)
            return list;

        const auto regular = list.size();
        for (const auto end : ends)
        {
            auto below = end, above = end;
            // Looking costs a try for each few positions.
            budget -= 2 * closeSteps / positionsPerTry;
            for (int k = 0; k < closeSteps && budget > 0; ++k)
            {
                below = std::nextafter (below, -2.0);
                above = std::nextafter (above, 2.0);
                for (const auto t : { below, above })
                    if (t >= unit.low && t <= unit.high && !clashes (unit, t) && readable (unit, t))
                        list.push_back (t);
            }
        }
        std::sort (list.begin() + (std::ptrdiff_t) regular, list.end());
        list.erase (std::unique (list.begin() + (std::ptrdiff_t) regular, list.end()), list.end());
        return list;
    }

    bool searchGroup (const std::vector<size_t>& group, long& tries)
    {
        for (const auto u : group)
            if (!findRoom (units[u]))
                return false;

        // Ends of the group first, those held by children that stay before the others.
        auto starts = group;
        std::stable_sort (starts.begin(), starts.end(), [&] (size_t a, size_t b) {
            if (units[a].nearUnits.size() != units[b].nearUnits.size())
                return units[a].nearUnits.size() < units[b].nearUnits.size();
            return units[a].nearFixed.size() > units[b].nearFixed.size();
        });
        starts.resize (std::min (starts.size(), maxStarts));

        // The places just beside the ends only when the others leave nothing.
        for (const auto closer : { false, true })
            for (const auto start : starts)
            {
                for (const auto u : group)
                    units[u].placed = false;
                auto budget = std::min (triesPerStart, tries);
                const auto before = budget;
                const auto found = place (orderFrom (start, group), closer, budget);
                tries -= before - budget;
                if (found)
                    return true;
                if (tries <= 0)
                    return false;
            }
        return false;
    }

    // The group in the order a walk from `start` over neighbours meets it.
    std::vector<size_t> orderFrom (size_t start, const std::vector<size_t>& group)
    {
        for (const auto u : group)
            seenInGroup[u] = 0;
        return walkFrom (start, seenInGroup);
    }

    // Places the units in order, each at one of its candidates, going back to the last unit with
    // candidates left when one has none; a stack, not recursion: a group may be long.
    bool place (const std::vector<size_t>& order, bool closer, long& budget)
    {
        struct Level
        {
            std::vector<double> candidates;
            size_t next = 0;
        };
        std::vector<Level> levels;
        levels.push_back ({ candidates (units[order[0]], closer, budget) });
        while (!levels.empty())
        {
            auto& unit = units[order[levels.size() - 1]];
            auto& level = levels.back();
            unit.placed = false;
            auto placed = false;
            while (!placed && level.next < level.candidates.size())
            {
                if (budget-- <= 0)
                    return false;
                const auto t = level.candidates[level.next++];
                if (readable (unit, t) && !clashes (unit, t))
                {
                    unit.t = t;
                    unit.placed = placed = true;
                }
            }
            if (!placed)
            {
                levels.pop_back();
                continue;
            }
            if (levels.size() == order.size())
                return true;
            levels.push_back ({ candidates (units[order[levels.size()]], closer, budget) });
        }
        return false;
    }

    std::span<const Document::Node* const> children;
    std::vector<const Document::Axis*> axisOf;
    std::vector<Vec3> centres; // where each child reopens with its own axis position
    std::vector<int> unitOf; // -1 for a child that stays
    std::vector<Unit> units;
    std::vector<char> seenInGroup; // 1 outside the group being searched
};
} // namespace

std::optional<std::vector<std::pair<size_t, double>>>
reopeningAxisPositions (const Document::Node& parent, std::span<const Document::Node* const> children, AxisLookup& axes,
                        long& tries)
{
    Search search (parent, children, axes);
    if (search.reopensAsHeld())
        return std::vector<std::pair<size_t, double>>();
    return search.run (tries);
}
} // namespace kestrovane

/*
 * Answers overlap queries for one sphere against many by filing each entry under the cell of its
 * centre, in the grid of its size class. An entry sits in two structures at once: the list of its
 * class in byClass, and a chain through its cell that begins at firstInCell and follows
 * nextInCell. Adding and moving keep both in step through enter and leave. The queries share
 * findNear, which decides for each class whether to walk cells or the whole class list.
 */
#include "document/SphereGrid.h"

#include "document/GridCells.h"
#include "document/Placement.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kestrovane
{
std::uint64_t SphereGrid::keyOf (const Entry& entry) const
{
    const auto size = cellSizeOf (entry.sizeClass);
    return cellKey (entry.sizeClass, cellIndex (entry.centre.x, size), cellIndex (entry.centre.y, size),
                    cellIndex (entry.centre.z, size));
}

namespace
{
constexpr auto endOfCell = std::numeric_limits<std::uint32_t>::max();
} // namespace

void SphereGrid::reserve (size_t count)
{
    entries.reserve (count);
    firstInCell.reserve (count);
}

size_t SphereGrid::add (const Vec3& centre, double radius)
{
    // The slot 0 and the chain end are placeholders that enter overwrites.
    entries.push_back ({ centre, radius, sizeClassOf (radius), 0, endOfCell });
    enter (entries.size() - 1);
    return entries.size() - 1;
}

void SphereGrid::move (size_t index, const Vec3& centre, double radius)
{
    // Must run before the fields change, because leave finds the old cell and class list from the
    // stored centre and size class.
    leave (index);
    entries[index].centre = centre;
    entries[index].radius = radius;
    entries[index].sizeClass = sizeClassOf (radius);
    enter (index);
}

void SphereGrid::enter (size_t index)
{
    auto& entry = entries[index];
    auto& members = byClass[(size_t) entry.sizeClass];
    entry.slotInClass = (std::uint32_t) members.size();
    members.push_back ((std::uint32_t) index);
    // A new cell gets this entry as its head. In an occupied one the entry goes in front: entering
    // 7 where 4 was the head makes 7 the head and 4 its next.
    const auto [cell, isNew] = firstInCell.try_emplace (keyOf (entry), (std::uint32_t) index);
    entry.nextInCell = isNew ? endOfCell : std::exchange (cell->second, (std::uint32_t) index);
}

void SphereGrid::leave (size_t index)
{
    const auto& entry = entries[index];
    auto& members = byClass[(size_t) entry.sizeClass];
    // The last member fills the gap, so removal needs no search: taking 3 out of {3, 8, 5} leaves
    // {5, 8}, and 5 now has slot 0.
    members[entry.slotInClass] = members.back();
    entries[members.back()].slotInClass = entry.slotInClass;
    members.pop_back();

    // Cells hold a handful, so finding the link to the entry costs little.
    const auto cell = firstInCell.find (keyOf (entry));
    if (cell->second == (std::uint32_t) index)
    {
        // A cell is erased with its last entry, so any key found in the map leads to at least one
        // entry.
        if (entry.nextInCell == endOfCell)
            firstInCell.erase (cell);
        else
            cell->second = entry.nextInCell;
        return;
    }
    auto previous = cell->second;
    // There is no test for the end of the chain: the loop relies on enter having linked the entry
    // into this very cell.
    while (entries[previous].nextInCell != (std::uint32_t) index)
        previous = entries[previous].nextInCell;
    entries[previous].nextInCell = entry.nextInCell;
}

bool SphereGrid::overlapsAny (const Vec3& centre, double radius, const std::vector<char>* skipped) const
{
    return findOverlap (centre, radius, skipped) != none;
}

template <typename Accept> size_t SphereGrid::findNear (const Vec3& centre, double radius, Accept&& accept) const
{
    for (int k = 0; k < (int) byClass.size(); ++k)
    {
        const auto& members = byClass[(size_t) k];
        if (members.empty())
            continue;
        // An overlapping entry of this class lies within this reach along each axis; the margin
        // covers rounding in the overlap test.
        const auto reach = (radius + classRadius (k)) * (1.0 + 1e-9) + 1e-12;
        const auto size = cellSizeOf (k);
        std::array<std::int64_t, 3> low, high;
        auto cellCount = 1.0;
        const double at[] = { centre.x, centre.y, centre.z };
        for (size_t d = 0; d < 3; ++d)
        {
            low[d] = cellIndex (at[d] - reach, size);
            high[d] = cellIndex (at[d] + reach, size);
            // Both ends are included: indices 2 to 4 on each axis make 27 cells, which are looked
            // up only if the class holds at least 27 entries.
            cellCount *= (double) (high[d] - low[d] + 1);
        }

        // A large sphere among many small ones looks at each of them rather than at more cells.
        if (cellCount > (double) members.size())
        {
            for (const auto index : members)
                if (accept (index))
                    return index;
            continue;
        }
        for (auto x = low[0]; x <= high[0]; ++x)
            for (auto y = low[1]; y <= high[1]; ++y)
                for (auto z = low[2]; z <= high[2]; ++z)
                {
                    const auto cell = firstInCell.find (cellKey (k, x, y, z));
                    if (cell == firstInCell.end())
                        continue;
                    for (auto i = cell->second; i != endOfCell; i = entries[i].nextInCell)
                        if (accept (i))
                            return i;
                }
    }
    // The search stops at the first accepted entry, in class order, so a result is not necessarily
    // the nearest one.
    return none;
}
size_t SphereGrid::findOverlap (const Vec3& centre, double radius, const std::vector<char>* skipped) const
{
    return findNear (centre, radius, [&] (std::uint32_t index) {
        const auto& entry = entries[index];
        // The flags are read by entry index, so `skipped` needs one for every entry in the grid.
        return (skipped == nullptr || (*skipped)[index] == 0) &&
               spheresOverlap (centre, radius, entry.centre, entry.radius);
    });
}

void SphereGrid::forEachOverlap (const Vec3& centre, double radius, const std::function<void (size_t)>& visit) const
{
    findNear (centre, radius, [&] (std::uint32_t index) {
        const auto& entry = entries[index];
        if (spheresOverlap (centre, radius, entry.centre, entry.radius))
            visit (index);
        // Accepting nothing makes findNear go on through all candidates. `visit` must not add or
        // move entries, as the lists are being walked.
        return false;
    });
}

} // namespace kestrovane

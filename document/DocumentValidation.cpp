#include "document/DocumentValidation.h"

#include "document/GridCells.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <unordered_map>

namespace kestrovane
{
namespace
{
// Reads the first eight bytes once, so that sorting random ids mostly compares these keys and
// leaves the strings themselves alone.
std::uint64_t prefixKey (const juce::String& id)
{
    const auto* text = id.toRawUTF8();
    std::uint64_t key = 0;
    for (int i = 0; i < 8 && text[i] != 0; ++i)
        key |= (std::uint64_t) (unsigned char) text[i] << (56 - 8 * i);
    return key;
}
} // namespace

std::vector<size_t> idOrder (const ReadNodes& nodes)
{
    std::vector<std::pair<std::uint64_t, size_t>> keys;
    keys.reserve (nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        keys.emplace_back (prefixKey (nodes[i]->id), i);
    std::sort (keys.begin(), keys.end(), [&] (const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return std::strcmp (nodes[a.second]->id.toRawUTF8(), nodes[b.second]->id.toRawUTF8()) < 0;
    });

    std::vector<size_t> order;
    order.reserve (keys.size());
    for (const auto& key : keys)
        order.push_back (key.second);
    return order;
}

bool anySpheresOverlap (std::span<const ChildSphere> spheres)
{
    const auto overlap = [] (const ChildSphere& a, const ChildSphere& b) {
        return spheresOverlap (a.centre, a.radius, b.centre, b.radius);
    };

    // Up to a few dozen, testing every pair costs less than building the grid.
    if (spheres.size() <= 48)
    {
        for (size_t i = 0; i < spheres.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (overlap (spheres[i], spheres[j]))
                    return true;
        return false;
    }

    // Largest class first: each sphere then looks only at its own and larger classes, a few
    // cells each, and the spheres entered so far never overlap, so no cell holds more than a
    // packing's worth of them.
    std::vector<int> sizeClass (spheres.size());
    std::vector<std::uint32_t> order (spheres.size());
    for (size_t i = 0; i < spheres.size(); ++i)
    {
        sizeClass[i] = sizeClassOf (spheres[i].radius);
        order[i] = (std::uint32_t) i;
    }
    std::stable_sort (order.begin(), order.end(),
                      [&] (std::uint32_t a, std::uint32_t b) { return sizeClass[a] > sizeClass[b]; });

    constexpr auto endOfCell = std::numeric_limits<std::uint32_t>::max();
    std::unordered_map<std::uint64_t, std::uint32_t, KeyHash> firstInCell;
    firstInCell.reserve (spheres.size());
    std::vector<std::uint32_t> nextInCell (spheres.size(), endOfCell);
    std::vector<int> classesEntered;

    for (const auto i : order)
    {
        const auto& sphere = spheres[i];
        if (classesEntered.empty() || classesEntered.back() != sizeClass[i])
            classesEntered.push_back (sizeClass[i]);

        for (const auto k : classesEntered)
        {
            // Only the cells that a partner's centre can lie in: within the two radii of this centre. A small
            // sphere in large cells reaches one or two of the 27 around it.
            const auto cellSize = cellSizeOf (k);
            const auto reach = (sphere.radius + classRadius (k)) * (1.0 + 1e-9);
            const auto range = [&] (double c) {
                const auto middle = cellIndex (c, cellSize);
                return std::pair { std::max (middle - 1, cellIndex (c - reach, cellSize)),
                                   std::min (middle + 1, cellIndex (c + reach, cellSize)) };
            };
            const auto [x0, x1] = range (sphere.centre.x);
            const auto [y0, y1] = range (sphere.centre.y);
            const auto [z0, z1] = range (sphere.centre.z);
            for (auto x = x0; x <= x1; ++x)
                for (auto y = y0; y <= y1; ++y)
                    for (auto z = z0; z <= z1; ++z)
                    {
                        const auto cell = firstInCell.find (cellKey (k, x, y, z));
                        if (cell == firstInCell.end())
                            continue;
                        for (auto j = cell->second; j != endOfCell; j = nextInCell[j])
                            if (overlap (sphere, spheres[j]))
                                return true;
                    }
        }

        const auto ownCellSize = cellSizeOf (sizeClass[i]);
        const auto key = cellKey (sizeClass[i], cellIndex (sphere.centre.x, ownCellSize),
                                  cellIndex (sphere.centre.y, ownCellSize), cellIndex (sphere.centre.z, ownCellSize));
        const auto [cell, isNew] = firstInCell.try_emplace (key, i);
        if (!isNew)
        {
            nextInCell[i] = cell->second;
            cell->second = i;
        }
    }
    return false;
}

namespace
{
// Parallel unit directions lie less than 1.0000001e-5 apart (or apart from the opposite), so
// they fall in neighbouring cells of this size.
constexpr double directionCell = 2e-5;
constexpr size_t directionsBeforeGrid = 16;

std::array<std::int64_t, 3> directionCellOf (const Vec3& direction)
{
    return { cellIndex (direction.x, directionCell), cellIndex (direction.y, directionCell),
             cellIndex (direction.z, directionCell) };
}
} // namespace

bool AxisDirections::enterUnlessParallel (const Vec3& direction)
{
    if (directions.size() < directionsBeforeGrid)
    {
        for (const auto& entered : directions)
            if (areParallel (entered, direction))
                return false;
    }
    else if (isParallelInCells (direction) || isParallelInCells (-direction))
    {
        return false;
    }

    directions.push_back (direction);
    if (directions.size() == directionsBeforeGrid)
        for (size_t i = 0; i < directions.size(); ++i)
            enterInCell (i);
    else if (directions.size() > directionsBeforeGrid)
        enterInCell (directions.size() - 1);
    return true;
}

bool AxisDirections::isParallelInCells (const Vec3& direction) const
{
    const auto [x, y, z] = directionCellOf (direction);
    for (auto dx = -1; dx <= 1; ++dx)
        for (auto dy = -1; dy <= 1; ++dy)
            for (auto dz = -1; dz <= 1; ++dz)
            {
                const auto cell = cells.find (cellKey (0, x + dx, y + dy, z + dz));
                if (cell != cells.end())
                    for (const auto index : cell->second)
                        if (areParallel (directions[index], direction))
                            return true;
            }
    return false;
}

void AxisDirections::enterInCell (size_t index)
{
    const auto [x, y, z] = directionCellOf (directions[index]);
    cells[cellKey (0, x, y, z)].push_back ((std::uint32_t) index);
}
} // namespace kestrovane

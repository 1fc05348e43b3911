#pragma once

#include <cmath>
#include <cstdint>

namespace kestrovane
{
/*  The cells of the grids that find overlapping spheres near-linearly. Radius classes: class k
    holds radii up to 0.01 * 2^k in cells a little over twice that size, so an overlapping partner
    of a sphere of class k or below lies in one of the 27 cells around it. The margin keeps
    rounding in the cell index from separating a pair that just overlaps.
*/
constexpr int maxSizeClass = 40;
constexpr double smallestCell = 0.02 * (1.0 + 1e-7);
constexpr int cellIndexLimit = 1 << 16;

inline int sizeClassOf (double radius)
{
    int k = 0;
    while (k < maxSizeClass && std::ldexp (0.01, k) < radius)
        ++k;
    return k;
}

// The largest radius of a class.
inline double classRadius (int sizeClass)
{
    return std::ldexp (0.01, sizeClass);
}

inline double cellSizeOf (int sizeClass)
{
    return std::ldexp (smallestCell, sizeClass);
}

inline std::int64_t cellIndex (double coordinate, double cellSize)
{
    // Clamping keeps neighbouring cells neighbouring, so it can only add candidates; NaN clamps too.
    auto index = std::floor (coordinate / cellSize);
    if (!(index > -cellIndexLimit))
        index = -cellIndexLimit;
    if (index > cellIndexLimit)
        index = cellIndexLimit;
    return (std::int64_t) index;
}

inline std::uint64_t cellKey (int sizeClass, std::int64_t x, std::int64_t y, std::int64_t z)
{
    constexpr std::int64_t offset = 1 << 17; // indices and their neighbours stay within 18 bits
    return ((std::uint64_t) sizeClass << 54) | ((std::uint64_t) (x + offset) << 36) |
           ((std::uint64_t) (y + offset) << 18) | (std::uint64_t) (z + offset);
}
} // namespace kestrovane

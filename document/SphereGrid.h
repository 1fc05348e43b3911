#pragma once

#include "document/SeededHash.h"
#include "document/Vec3.h"

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

namespace kestrovane
{
/*  Spheres in grids of cells sized to each radius class, for testing a few spheres against many:
    a query looks at the cells around it in each class that holds spheres, or at every sphere of
    the class where those are fewer. The spheres entered are meant not to overlap each other (the
    children of one node), which keeps every cell to a handful. Entries keep the index that `add`
    gave them. Centres finite, radii within 0.01 to 12.
*/
class SphereGrid
{
public:
    void reserve (size_t count);
    size_t add (const Vec3& centre, double radius);
    void move (size_t index, const Vec3& centre, double radius);
    size_t size() const { return entries.size(); }

    static constexpr size_t none = ~size_t();

    // Whether the sphere overlaps (spheresOverlap) an entry whose flag in `skipped`, if given, is 0.
    bool overlapsAny (const Vec3& centre, double radius, const std::vector<char>* skipped = nullptr) const;
    // The index of one such entry, or `none`.
    size_t findOverlap (const Vec3& centre, double radius, const std::vector<char>* skipped = nullptr) const;
    // Calls `visit` with the index of every entry that the sphere overlaps.
    void forEachOverlap (const Vec3& centre, double radius, const std::function<void (size_t)>& visit) const;

private:
    struct Entry
    {
        Vec3 centre;
        double radius;
        int sizeClass;
        std::uint32_t slotInClass;
        std::uint32_t nextInCell;
    };

    std::uint64_t keyOf (const Entry& entry) const;
    // The first entry near enough to overlap the sphere that `accept` takes, or `none`.
    template <typename Accept> size_t findNear (const Vec3& centre, double radius, Accept&& accept) const;
    void enter (size_t index);
    void leave (size_t index);

    std::vector<Entry> entries;
    std::unordered_map<std::uint64_t, std::uint32_t, KeyHash> firstInCell;
    std::array<std::vector<std::uint32_t>, 41> byClass; // the entries of each radius class
};
} // namespace kestrovane

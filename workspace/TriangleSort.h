#pragma once

#include "workspace/Scene.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace kestrovane
{
/*  The back-to-front order of one scene's triangles: by depth key, ascending, and in emission order
    where the keys are equal, exactly as one stable sort of all of them would put them.

    The triangles are those of the parts laid end to end. Blocks of the last sort that come back, in the
    same order among themselves, keep their places relative to each other (their depths did not change),
    so a frame that draws a few blocks anew only sorts those and merges them in. forget() starts afresh.

    Triangles emitted one after the other with exactly the same key stay together in such a sort, so they
    are sorted as one run: a small sphere's cone or a ring facing the viewer is one entry, not dozens.
    A sort of the float-rounded keys (radix, stable) and an exact pass over the few runs that share a
    float key give the order of the double keys. Keeps its buffers between sorts; one thread.
*/
class TriangleSort
{
public:
    // A run of triangles of one block; a part with a null block (loose triangles) is never kept.
    struct Part
    {
        std::shared_ptr<const MeshBlock> block;
        const MeshBlock* data = nullptr;
        std::uint32_t first = 0, count = 0;
    };

    // Fills order with the triangle numbers from back to front.
    void sort (const std::vector<Part>& parts, TriangleOrder& order);
    void forget();

    // Parts of the last sort taken over from the one before (tests and measurements).
    size_t getKeptParts() const noexcept { return keptParts; }

private:
    void sortFresh (const std::vector<Part>& parts);
    double depthOf (const std::vector<Part>& parts, std::uint32_t number) const;

    // Scratch that is written whole before it is read: grown without zero-filling.
    template <typename T> using Scratch = std::vector<T, DefaultInitAllocator<T>>;

    Scratch<std::uint32_t> offsets; // first triangle number of each part
    // The last sort: its runs in drawing order (float depth bits above the first triangle's number, and
    // how many triangles), its blocks and where their triangles were numbered.
    std::vector<std::uint64_t> previousKeys;
    std::vector<std::uint32_t> previousRunCounts;
    std::vector<std::shared_ptr<const MeshBlock>> previousBlocks;
    Scratch<std::uint32_t> previousOffsets, previousCounts;
    std::vector<std::uint32_t> partOfPrevious;
    Scratch<std::uint32_t> remap;
    std::vector<char> partKept;
    // Runs of the parts drawn anew: keys (float depth bits above the run's index), then sorted.
    Scratch<std::uint64_t> fresh, freshSwap;
    std::vector<std::uint64_t> merged;
    std::vector<double> runDepths;
    std::vector<std::uint32_t> runFirsts, runCounts, mergedCounts;
    std::vector<std::uint32_t> histogram;
    size_t keptParts = 0;
};
} // namespace kestrovane

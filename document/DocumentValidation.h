#pragma once

#include "document/Placement.h"
#include "document/SeededHash.h"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <vector>

namespace kestrovane
{
// The positions of the nodes in id order (juce::String's operator<, which for valid UTF-8 is byte order).
std::vector<size_t> idOrder (const std::vector<Document::Node>& nodes);

/*  The whole-tree checks of a read document, in order: root, placements and child references,
    single parents, edges, chiral mirrors, a walk from the root testing each node's children for
    overlaps, reachability. `nodes` is sorted by id, each id once; on success every position is the stored one
    (the root's exactly zero, every other the resolved placement point, in every version).
*/
juce::Result checkDocumentTree (const juce::String& rootId, std::vector<Document::Node>& nodes);

/*  Whether any two of the spheres overlap (spheresOverlap; ids are ignored). Grids of cells sized
    to each radius class keep the work near-linear in the number of spheres also when their radii
    differ widely. Centres are finite, radii within 0.01 to 12.
*/
bool anySpheresOverlap (std::span<const ChildSphere> spheres);

/*  The unit axis directions of one node, entered one by one. Finds whether a new direction is
    parallel (areParallel) to one entered before; with many axes it looks only at the grid cells
    around the direction and its opposite, so a node with very many axes reads in near-linear time.
*/
class AxisDirections
{
public:
    // False, entering nothing, when the direction is parallel to one entered before.
    bool enterUnlessParallel (const Vec3& direction);

private:
    bool isParallelInCells (const Vec3& direction) const;
    void enterInCell (size_t index);

    std::vector<Vec3> directions;
    std::unordered_map<std::uint64_t, std::vector<std::uint32_t>, KeyHash> cells;
};
} // namespace kestrovane

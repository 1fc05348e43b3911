#pragma once

#include "document/IdTable.h"
#include "document/Placement.h"
#include "document/SeededHash.h"

#include <cstdint>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

namespace kestrovane
{
// The nodes of a file as read, each behind the pointer the document's map will hold it by.
using ReadNodes = std::vector<std::shared_ptr<Document::Node>>;

/*  The ids of a file's nodes as the reader found them, for the checks to look nodes up by: the
    table of every id it claimed, and for each number the table gives an id, its node's place in
    file order plus one, or 0 for the id of an axis or an edge.
*/
struct ReadIds
{
    IdTable table;
    std::vector<std::uint32_t> nodeOfNumber;
};

// The positions of the nodes in id order (juce::String's operator<, which for valid UTF-8 is byte order).
std::vector<size_t> idOrder (const ReadNodes& nodes);

/*  The whole-tree checks of a read document, in order: root, placements and child references,
    single parents, edges, chiral mirrors, a walk from the root testing each node's children for
    overlaps, reachability; the first that fails decides the message. `nodes` come in file order,
    each id once, with the reader's `ids` of them when it gives them; on success they are sorted
    by id, every position the stored one: the root's exactly zero, every other the resolved
    placement point in format versions 2 and 3 and the position as written in version 1.
*/
juce::Result checkDocumentTree (const juce::String& rootId, ReadNodes& nodes, int version,
                                const ReadIds* ids = nullptr);

// The same checks run node by node in id order, as the message is decided; `nodes` sorted by id.
juce::Result checkTreeInIdOrder (const juce::String& rootId, ReadNodes& nodes, int version);

// Whether every one of those checks passes, found in the nodes' own order (looked up by `ids`
// when given); on success every position is the stored one, otherwise the nodes are as they were.
bool treeHolds (const juce::String& rootId, ReadNodes& nodes, int version, const ReadIds* ids = nullptr);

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

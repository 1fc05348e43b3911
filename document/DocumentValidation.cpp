#include "document/DocumentValidation.h"

#include "document/GridCells.h"
#include "document/IdTable.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string_view>
#include <unordered_map>

namespace kestrovane
{
namespace
{
constexpr auto noNode = std::numeric_limits<size_t>::max();

// Nodes sorted by id, looked up by hashing: a binary search over 100,000 nodes misses the cache
// at every step.
class SortedNodes
{
public:
    explicit SortedNodes (std::vector<Document::Node>& n)
        : nodes (n)
        , indices (nodes.size())
    {
        // The ids are distinct, as the reader claimed each, so each node's number is its index.
        for (const auto& node : nodes)
            indices.insert (textOf (node.id));
        jassert (indices.size() == nodes.size());
    }

    size_t indexOf (const juce::String& id) const
    {
        const auto index = indices.indexOf (textOf (id));
        return index == IdTable::none ? noNode : index;
    }

    Document::Node* find (const juce::String& id) const
    {
        const auto index = indexOf (id);
        return index == noNode ? nullptr : &nodes[index];
    }

    std::vector<Document::Node>& nodes;

private:
    static std::string_view textOf (const juce::String& id) { return { id.toRawUTF8(), id.getNumBytesAsUTF8() }; }

    // Views into the nodes' ids, which stay put while the tree is checked.
    IdTable indices;
};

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

// juce::String's == without decoding: equal code points are equal bytes.
bool isSameId (const juce::String& a, const juce::String& b)
{
    return std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0;
}

juce::Result refuse (const char* message)
{
    return juce::Result::fail (message);
}
} // namespace

std::vector<size_t> idOrder (const std::vector<Document::Node>& nodes)
{
    std::vector<std::pair<std::uint64_t, size_t>> keys;
    keys.reserve (nodes.size());
    for (size_t i = 0; i < nodes.size(); ++i)
        keys.emplace_back (prefixKey (nodes[i].id), i);
    std::sort (keys.begin(), keys.end(), [&] (const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        return std::strcmp (nodes[a.second].id.toRawUTF8(), nodes[b.second].id.toRawUTF8()) < 0;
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

    if (spheres.size() <= 16)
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
            const auto cellSize = cellSizeOf (k);
            const auto x = cellIndex (sphere.centre.x, cellSize);
            const auto y = cellIndex (sphere.centre.y, cellSize);
            const auto z = cellIndex (sphere.centre.z, cellSize);
            for (auto dx = -1; dx <= 1; ++dx)
                for (auto dy = -1; dy <= 1; ++dy)
                    for (auto dz = -1; dz <= 1; ++dz)
                    {
                        const auto cell = firstInCell.find (cellKey (k, x + dx, y + dy, z + dz));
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

juce::Result checkDocumentTree (const juce::String& rootId, std::vector<Document::Node>& nodes)
{
    const SortedNodes tree (nodes);

    auto* root = tree.find (rootId);
    if (root == nullptr || root->parent.isNotEmpty() || root->axisId.isNotEmpty() ||
        root->chiralMirrorId.isNotEmpty() || root->axisPosition != 0.0 || !isWithinDistance (root->position, {}, 1e-6))
        return refuse ("The root must be unparented and centred with no axis attachment or chiral mirror.");
    root->position = {};

    // Every node's children as positions in `nodes`, one run per node: found once, used by the walk.
    std::vector<size_t> childIndices, firstChild;
    firstChild.reserve (nodes.size() + 1);
    std::vector<bool> referenced (nodes.size());
    for (auto& node : nodes)
    {
        firstChild.push_back (childIndices.size());
        if (&node != root)
        {
            const auto* parent = tree.find (node.parent);
            Vec3 resolved;
            if (parent == nullptr ||
                !parent->resolvePlacement (node.position, node.axisId, node.axisPosition, node.radius, resolved))
                return refuse ("A node has an invalid parent, position or axis attachment.");
            // Every version stores the axis point: checked as read, a version 1 file could load
            // with touching children that overlap once it is written and read again.
            node.position = resolved;
        }
        for (const auto& childId : node.children)
        {
            const auto index = tree.indexOf (childId);
            if (index == noNode || &nodes[index] == root || !isSameId (nodes[index].parent, node.id) ||
                referenced[index])
                return refuse ("Dangling, duplicate or inconsistent child reference.");
            referenced[index] = true;
            childIndices.push_back (index);
        }
    }
    firstChild.push_back (childIndices.size());

    if (nodes.size() != childIndices.size() + 1)
        return refuse ("Every non-root node must have exactly one parent.");

    // From here every non-root node stands exactly once in its parent's children, so "is a child
    // of N" is "names a node whose parent is N": a lookup instead of a scan of a long list.
    const auto isChildOf = [&] (const juce::String& id, const Document::Node& node) {
        const auto* child = tree.find (id);
        return child != nullptr && child != root && isSameId (child->parent, node.id);
    };
    std::set<std::pair<juce::String, juce::String>> pairs;
    for (const auto& node : nodes)
    {
        pairs.clear();
        for (const auto& edge : node.edges)
        {
            if (!isChildOf (edge.from, node) || !isChildOf (edge.to, node))
                return refuse ("Edge endpoints must be children of the owning inflexion.");
            auto pair = edge.from < edge.to ? std::pair (edge.from, edge.to) : std::pair (edge.to, edge.from);
            if (!pairs.insert (std::move (pair)).second)
                return refuse ("Duplicate edge between the same inflexions.");
        }
    }

    for (const auto& node : nodes)
    {
        if (node.chiralMirrorId.isEmpty())
            continue;
        const auto* partner = tree.find (node.chiralMirrorId);
        if (partner == nullptr || partner->id == node.id || partner->chiralMirrorId != node.id ||
            partner->parent != node.parent || node.axisId.isEmpty() || node.axisId != partner->axisId ||
            node.axisPosition + partner->axisPosition != 0.0)
            return refuse ("Chiral mirrors must be reciprocal siblings on the same axis with inverse positions.");
    }

    std::vector<bool> visited (nodes.size());
    size_t visitedCount = 0;
    std::vector<size_t> stack { (size_t) (root - nodes.data()) };
    std::vector<ChildSphere> spheres;
    while (!stack.empty())
    {
        const auto index = stack.back();
        stack.pop_back();
        if (visited[index])
            return refuse ("The document contains a cycle.");
        visited[index] = true;
        ++visitedCount;

        const auto first = childIndices.begin() + (std::ptrdiff_t) firstChild[index];
        const auto last = childIndices.begin() + (std::ptrdiff_t) firstChild[index + 1];
        spheres.clear();
        for (auto child = first; child != last; ++child)
            spheres.push_back ({ {}, nodes[*child].position, nodes[*child].radius });
        if (anySpheresOverlap (spheres))
            return refuse ("Child spheres overlap.");
        stack.insert (stack.end(), first, last);
    }

    if (visitedCount != nodes.size())
        return refuse ("The document contains unreachable nodes or a cycle.");
    return juce::Result::ok();
}
} // namespace kestrovane

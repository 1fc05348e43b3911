#include "document/DocumentValidation.h"

#include "document/IdTable.h"
#include "document/SeededHash.h"

#include <cstring>
#include <future>
#include <string_view>
#include <unordered_set>

namespace kestrovane
{
namespace
{
constexpr auto noNode = std::numeric_limits<size_t>::max();

const char* const rootFault = "The root must be unparented and centred with no axis attachment or chiral mirror.";
const char* const placementFault = "A node has an invalid parent, position or axis attachment.";
const char* const referenceFault = "Dangling, duplicate or inconsistent child reference.";
const char* const parentsFault = "Every non-root node must have exactly one parent.";

// strlen is the library's vectorised scan; juce::String counts its bytes one by one.
std::string_view bytesOf (const juce::String& id)
{
    return { id.toRawUTF8(), std::strlen (id.toRawUTF8()) };
}

// juce::String's == without decoding: equal code points are equal bytes. The reader most often
// gives a parent the text of its node's id itself.
bool isSameId (const juce::String& a, const juce::String& b)
{
    return a.toRawUTF8() == b.toRawUTF8() || std::strcmp (a.toRawUTF8(), b.toRawUTF8()) == 0;
}

// The nodes' ids, each numbered by its node's place in the list, looked up by hashing: a binary
// search over 100,000 nodes misses the cache at every step. The reader's own table serves, when
// the nodes are in the order it read them.
class NodeIds
{
public:
    // The ids are distinct, as the reader claimed each, so each node's number is its place.
    explicit NodeIds (const ReadNodes& nodes)
        : own (nodes.size())
        , table (own)
    {
        for (const auto& node : nodes)
            own.insert (bytesOf (node->id));
    }

    explicit NodeIds (const ReadIds& read)
        : table (read.table)
        , nodeOfNumber (&read.nodeOfNumber)
    {}

    // `table` may refer to `own`.
    NodeIds (const NodeIds&) = delete;
    NodeIds& operator= (const NodeIds&) = delete;

    size_t indexOf (const juce::String& id) const
    {
        const auto number = table.indexOf (bytesOf (id));
        if (number == IdTable::none || nodeOfNumber == nullptr)
            return number == IdTable::none ? noNode : number;
        const auto node = (*nodeOfNumber)[number];
        return node == 0 ? noNode : node - 1;
    }

private:
    // Views into the nodes' ids, which stay put while the tree is checked.
    IdTable own;
    const IdTable& table;
    const std::vector<std::uint32_t>* nodeOfNumber = nullptr;
};

/*  The tree as its child references make it: each node's children as places in the list, one
    run per node, and each referenced node's parent. Once every reference holds and the count is
    right, every non-root node stands exactly once in its parent's children, so "is a child of N"
    is "names a node whose parent is N": a lookup instead of a scan of a long list.
*/
class TreeLinks
{
public:
    TreeLinks (const ReadNodes& treeNodes, const NodeIds& nodeIds, size_t rootIndex)
        : nodes (treeNodes)
        , ids (nodeIds)
        , root (rootIndex)
        , parentOf (treeNodes.size(), noNode)
    {
        firstChild.reserve (nodes.size() + 1);
        childIndices.reserve (nodes.size());
    }

    // The next node's child references, nodes being entered in list order: each names a node
    // other than the root whose parent is this node, and no node is named twice.
    bool enterChildren (size_t index)
    {
        firstChild.push_back (childIndices.size());
        const auto& node = *nodes[index];
        for (const auto& childId : node.children)
        {
            const auto child = ids.indexOf (childId);
            if (child == noNode || child == root || parentOf[child] != noNode ||
                !isSameId (nodes[child]->parent, node.id))
                return false;
            parentOf[child] = index;
            childIndices.push_back (child);
        }
        return true;
    }

    // After every node was entered: whether each non-root node was named once.
    bool singleParents()
    {
        firstChild.push_back (childIndices.size());
        return nodes.size() == childIndices.size() + 1;
    }

    size_t parentOfNode (size_t index) const { return parentOf[index]; }

    // The checks after the single parents, in order: edges, mirrors, the walk, reachability.
    const char* laterFault() const
    {
        if (const auto* fault = edgeFault())
            return fault;
        if (!mirrorsHold())
            return "Chiral mirrors must be reciprocal siblings on the same axis with inverse positions.";
        return walkFault();
    }

private:
    bool isChildOf (const juce::String& id, size_t parent) const
    {
        const auto index = ids.indexOf (id);
        return index != noNode && index != root && parentOf[index] == parent;
    }

    const char* edgeFault() const
    {
        std::unordered_set<std::uint64_t, KeyHash> pairs;
        for (size_t i = 0; i < nodes.size(); ++i)
        {
            if (nodes[i]->edges.empty())
                continue;
            pairs.clear();
            for (const auto& edge : nodes[i]->edges)
            {
                if (!isChildOf (edge.from, i) || !isChildOf (edge.to, i))
                    return "Edge endpoints must be children of the owning inflexion.";
                const auto from = (std::uint64_t) ids.indexOf (edge.from), to = (std::uint64_t) ids.indexOf (edge.to);
                if (!pairs.insert (std::min (from, to) << 32 | std::max (from, to)).second)
                    return "Duplicate edge between the same inflexions.";
            }
        }
        return nullptr;
    }

    bool mirrorsHold() const
    {
        for (const auto& node : nodes)
        {
            if (node->chiralMirrorId.isEmpty())
                continue;
            const auto partnerIndex = ids.indexOf (node->chiralMirrorId);
            if (partnerIndex == noNode)
                return false;
            const auto& partner = *nodes[partnerIndex];
            if (partner.id == node->id || partner.chiralMirrorId != node->id || partner.parent != node->parent ||
                node->axisId.isEmpty() || node->axisId != partner.axisId ||
                node->axisPosition + partner.axisPosition != 0.0)
                return false;
        }
        return true;
    }

    const char* walkFault() const
    {
        std::vector<bool> visited (nodes.size());
        size_t visitedCount = 0;
        std::vector<size_t> stack { root };
        std::vector<ChildSphere> spheres;
        while (!stack.empty())
        {
            const auto index = stack.back();
            stack.pop_back();
            if (visited[index])
                return "The document contains a cycle.";
            visited[index] = true;
            ++visitedCount;

            const auto first = childIndices.begin() + (std::ptrdiff_t) firstChild[index];
            const auto last = childIndices.begin() + (std::ptrdiff_t) firstChild[index + 1];
            spheres.clear();
            for (auto child = first; child != last; ++child)
                spheres.push_back ({ {}, nodes[*child]->position, nodes[*child]->radius });
            if (anySpheresOverlap (spheres))
                return "Child spheres overlap.";
            stack.insert (stack.end(), first, last);
        }
        if (visitedCount != nodes.size())
            return "The document contains unreachable nodes or a cycle.";
        return nullptr;
    }

    const ReadNodes& nodes;
    const NodeIds& ids;
    const size_t root;
    std::vector<size_t> parentOf, childIndices, firstChild;
};

bool isPlacedRoot (const Document::Node& root)
{
    return root.parent.isEmpty() && root.axisId.isEmpty() && root.chiralMirrorId.isEmpty() &&
           root.axisPosition == 0.0 && isWithinDistance (root.position, {}, 1e-6);
}

juce::Result refuse (const char* message)
{
    return juce::Result::fail (message);
}

void sortBy (ReadNodes& nodes, const std::vector<size_t>& order)
{
    ReadNodes sorted;
    sorted.reserve (nodes.size());
    for (const auto i : order)
        sorted.push_back (std::move (nodes[i]));
    nodes = std::move (sorted);
}

// From this many nodes on, a second thread sorts them while the checks run.
constexpr size_t nodesWorthAThread = 20000;
} // namespace

juce::Result checkTreeInIdOrder (const juce::String& rootId, ReadNodes& nodes, int version)
{
    const NodeIds ids (nodes);
    const auto root = ids.indexOf (rootId);
    if (root == noNode || !isPlacedRoot (*nodes[root]))
        return refuse (rootFault);
    nodes[root]->position = {};

    TreeLinks links (nodes, ids, root);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        auto& node = *nodes[i];
        if (i != root)
        {
            const auto parent = ids.indexOf (node.parent);
            Vec3 resolved;
            if (parent == noNode ||
                !nodes[parent]->resolvePlacement (node.position, node.axisId, node.axisPosition, node.radius, resolved))
                return refuse (placementFault);
            // A version 1 file is judged on its positions as written, which may lie up to 1e-5 off
            // their axis points; the writer gives its copy axis positions that reopen apart.
            if (version >= 2)
                node.position = resolved;
        }
        if (!links.enterChildren (i))
            return refuse (referenceFault);
    }
    if (!links.singleParents())
        return refuse (parentsFault);
    if (const auto* fault = links.laterFault())
        return refuse (fault);
    return juce::Result::ok();
}

bool treeHolds (const juce::String& rootId, ReadNodes& nodes, int version, const ReadIds* readIds)
{
    // The references first: once they hold, each node's parent is known without looking it up.
    const auto ids = readIds != nullptr ? NodeIds (*readIds) : NodeIds (nodes);
    const auto root = ids.indexOf (rootId);
    if (root == noNode || !isPlacedRoot (*nodes[root]))
        return false;
    TreeLinks links (nodes, ids, root);
    for (size_t i = 0; i < nodes.size(); ++i)
        if (!links.enterChildren (i))
            return false;
    if (!links.singleParents())
        return false;

    std::vector<Vec3> read;
    read.reserve (nodes.size());
    for (const auto& node : nodes)
        read.push_back (node->position);
    const auto restore = [&] {
        for (size_t i = 0; i < nodes.size(); ++i)
            nodes[i]->position = read[i];
        return false;
    };

    nodes[root]->position = {};
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        auto& node = *nodes[i];
        Vec3 resolved;
        if (i == root)
            continue;
        if (!nodes[links.parentOfNode (i)]->resolvePlacement (node.position, node.axisId, node.axisPosition,
                                                              node.radius, resolved))
            return restore();
        if (version >= 2)
            node.position = resolved;
    }
    if (links.laterFault() != nullptr)
        return restore();
    return true;
}

juce::Result checkDocumentTree (const juce::String& rootId, ReadNodes& nodes, int version, const ReadIds* ids)
{
    // Most documents pass every check: that is shown in file order, which the cache follows, and
    // only a document that fails one is checked again in id order, which decides the message.
    // The sort reads only the ids, and the checks write only positions, so the two may overlap.
    // Where no thread can be had, the sort waits for the checks.
    std::future<std::vector<size_t>> sorting;
    if (nodes.size() >= nodesWorthAThread)
        sorting = std::async (std::launch::async | std::launch::deferred, [&nodes] { return idOrder (nodes); });
    const auto held = treeHolds (rootId, nodes, version, ids);
    const auto order = sorting.valid() ? sorting.get() : idOrder (nodes);

    sortBy (nodes, order);
    return held ? juce::Result::ok() : checkTreeInIdOrder (rootId, nodes, version);
}
} // namespace kestrovane

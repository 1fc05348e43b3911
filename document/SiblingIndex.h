#pragma once

#include "document/Document.h"
#include "document/Placement.h"
#include "document/SeededHash.h"
#include "document/SphereGrid.h"

#include <string_view>
#include <unordered_map>

namespace kestrovane
{
/*  The children of one node as a grid of spheres, kept by the document between edits, so that an
    edit among many siblings tests the spheres it moves against their neighbours instead of
    looking every sibling up. It describes the tree whose node map had the stamp it was made or
    last kept for; the edits that move children keep it, after anything else it is made again.
*/
class Document::SiblingIndex
{
public:
    SiblingIndex (const Node& parent, const NodeMap& nodes);

    bool describes (const juce::String& parentId, const NodeMap& nodes) const
    {
        return parentId == parent && stamp == nodes.stamp();
    }

    // childrenFitTogether against the indexed children.
    bool fit (const std::vector<ChildSphere>& spheres) const;

    // After an edit stored these spheres of indexed children, and nothing else of them, in `nodes`.
    void keep (const std::vector<ChildSphere>& spheres, const NodeMap& nodes);
    // After an edit added this child to the indexed node.
    void add (const Node& child, const NodeMap& nodes);
    // After an edit changed nothing that the index holds.
    void restamp (const NodeMap& nodes) { stamp = nodes.stamp(); }

    const juce::String& parentId() const { return parent; }

private:
    juce::String parent;
    std::uint64_t stamp;
    SphereGrid grid;
    // Views of the children's ids, which the nodes of every tree the index describes keep alive.
    std::unordered_map<std::string_view, std::uint32_t, BytesHash> indexOf;
    mutable std::vector<char> replaced;
};
} // namespace kestrovane

/*
 * Tells whether moved or new child spheres fit among a parent's other children, using a grid of
 * the children and a map from id to grid slot. The document caches one such index, and childrenFit
 * builds it anew when it no longer describes the parent and the nodes. Changing the nodes changes
 * their stamp, so whether the index is current has to be asked before a change; the answer then
 * goes to one of the keep functions, which brings the index up to the new stamp.
 */
#include "document/SiblingIndex.h"

#include "document/DocumentValidation.h"

#include <cstring>

namespace kestrovane
{
namespace
{
// Borrows the string's bytes, so the view must not outlive that text.
std::string_view textOf (const juce::String& id)
{
    return { id.toRawUTF8(), id.getNumBytesAsUTF8() };
}
} // namespace

Document::SiblingIndex::SiblingIndex (const Node& parentNode, const NodeMap& nodes)
    : parent (parentNode.id)
    , stamp (nodes.stamp())
{
    // Where the children are most of the tree, one walk through it finds them faster than a
    // lookup of each; a child listed but not found that way is looked up.
    std::unordered_map<std::string_view, const Node*, BytesHash> found;
    // With 100 children the walk is taken in a tree of up to 399 nodes; from 400 on each child is
    // looked up.
    if (parentNode.children.size() * 4 > nodes.size())
    {
        found.reserve (parentNode.children.size());
        const auto* parentText = parent.toRawUTF8();
        for (auto node = nodes.begin(); node != nodes.end(); ++node)
            if (std::strcmp (node->parent.toRawUTF8(), parentText) == 0)
                found.emplace (textOf (node->id), &*node);
    }

    indexOf.reserve (parentNode.children.size());
    grid.reserve (parentNode.children.size());
    for (const auto& childId : parentNode.children)
    {
        const auto walked = found.find (textOf (childId));
        const auto* child = walked != found.end() ? walked->second : nodes.find (childId);
        // An id listed twice gets one slot, and one without a node gets none.
        if (child != nullptr && indexOf.count (textOf (child->id)) == 0)
            indexOf.emplace (textOf (child->id), (std::uint32_t) grid.add (child->position, child->radius));
    }
    // One flag per grid slot; all are zero between calls to fit, which relies on it.
    replaced.assign (grid.size(), 0);
}

bool Document::SiblingIndex::fit (const std::vector<ChildSphere>& spheres) const
{
    // The grid test below only sees the stored children, so the given spheres are tested against
    // each other here.
    if (anySpheresOverlap (spheres))
        return false;

    std::vector<std::uint32_t> marked;
    // Marks the slots whose stored spheres are out of date, so that a moved child is not tested
    // against its old place. A sphere with an empty id marks none. A repeated id is marked once,
    // which keeps marked.size() a count of distinct children.
    for (const auto& sphere : spheres)
        if (const auto found = sphere.id.isEmpty() ? indexOf.end() : indexOf.find (textOf (sphere.id));
            found != indexOf.end())
            if (replaced[found->second] == 0)
            {
                replaced[found->second] = 1;
                marked.push_back (found->second);
            }

    // When every child moves (an axis that carries them all), there is nothing to test against.
    const auto fits =
        marked.size() == grid.size() || std::none_of (spheres.begin(), spheres.end(), [&] (const ChildSphere& s) {
            return grid.overlapsAny (s.centre, s.radius, &replaced);
        });
    // Clears just the flags set above, so the cost follows the spheres given, not the number of
    // siblings.
    for (const auto index : marked)
        replaced[index] = 0;
    return fits;
}

void Document::SiblingIndex::add (const Node& child, const NodeMap& nodes)
{
    if (indexOf.count (textOf (child.id)) == 0)
    {
        indexOf.emplace (textOf (child.id), (std::uint32_t) grid.add (child.position, child.radius));
        // Keeps the flags as long as the grid, since fit indexes them by slot.
        replaced.push_back (0);
    }
    stamp = nodes.stamp();
}

// Call after the nodes have changed, so that the stamp taken is that of the new content.
void Document::SiblingIndex::keep (const std::vector<ChildSphere>& spheres, const NodeMap& nodes)
{
    for (const auto& sphere : spheres)
        if (const auto found = indexOf.find (textOf (sphere.id)); found != indexOf.end())
            grid.move (found->second, sphere.centre, sphere.radius);
    stamp = nodes.stamp();
}
} // namespace kestrovane

namespace kestrovane
{
namespace
{
// Below this many children a lookup of each costs less than keeping the index.
constexpr size_t indexedChildren = 64;
} // namespace

bool Document::childrenFit (const Node& parent, const std::vector<ChildSphere>& spheres) const
{
    if (parent.children.size() < indexedChildren)
        return childrenFitTogether (parent, state.nodes, spheres);
    auto& index = siblingCache.index;
    // Just one parent is indexed at a time, so alternating between two large parents rebuilds it
    // at each switch.
    if (index == nullptr || !index->describes (parent.id, state.nodes))
        index = std::make_shared<SiblingIndex> (parent, state.nodes);
    return index->fit (spheres);
}

bool Document::siblingIndexDescribes (const juce::String& parentId) const
{
    const auto& index = siblingCache.index;
    return index != nullptr && index->describes (parentId, state.nodes);
}

void Document::keepSiblingIndex (const juce::String& parentId, const std::vector<ChildSphere>& spheres, bool described)
{
    juce::ignoreUnused (parentId);
    // Otherwise the old stamp stays, and the next childrenFit that needs the index builds a new
    // one.
    if (described)
        siblingCache.index->keep (spheres, state.nodes);
}

bool Document::siblingIndexCurrent() const
{
    const auto& index = siblingCache.index;
    return index != nullptr && index->describes (index->parentId(), state.nodes);
}

// For changes that leave the indexed children's spheres as they were: the grid is kept and only
// the stamp moves on.
void Document::keepSiblingIndex (bool wasCurrent)
{
    if (wasCurrent)
        siblingCache.index->restamp (state.nodes);
}

void Document::keepSiblingIndexAdding (const Node& child, bool wasCurrent)
{
    if (!wasCurrent)
        return;
    // A child of another parent does not alter the indexed siblings, so the new stamp is enough.
    if (child.parent == siblingCache.index->parentId())
        siblingCache.index->add (child, state.nodes);
    else
        siblingCache.index->restamp (state.nodes);
}
} // namespace kestrovane

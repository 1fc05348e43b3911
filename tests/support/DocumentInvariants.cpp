/*
 * Walks a document's node tree and stops at the first broken rule, so a failure names one rule and
 * the id at fault. The state overload works in passes: the root, then ids and parent links, then
 * reachability, then styles, geometry, edges and attachments node by node. The order matters,
 * because later passes look up child and parent ids without a check, relying on the earlier ones
 * to have shown that they exist. The document overload runs the state's rules first and then tests
 * the workspace and the selection.
 */
#include "tests/support/DocumentInvariants.h"

#include "document/Placement.h"

#include <set>

namespace kestrovane::testing
{
namespace
{
::testing::AssertionResult fail (const juce::String& id, const char* rule)
{
    return ::testing::AssertionFailure() << rule << " (at " << id.toStdString() << ")";
}
} // namespace

::testing::AssertionResult satisfiesInvariants (const Document::State& state)
{
    const auto& nodes = state.nodes;
    const auto* root = nodes.find (state.rootId);
    if (root == nullptr)
        return fail (state.rootId, "1: the root exists");
    // Compared exactly, without a tolerance. The root's radius is not tested, here or below, since
    // the last pass leaves the root before it reaches the radius rule.
    if (root->parent.isNotEmpty() || root->axisId.isNotEmpty() || root->chiralMirrorId.isNotEmpty() ||
        root->axisPosition != 0.0 || !(root->position == Vec3 {}))
        return fail (root->id, "1: the root is unparented, centred and free");

    // One set takes the ids of nodes, axes and edges, so an axis that reuses a node's id fails
    // too. The other takes the children of all nodes, so a repeat fails within one list as well as
    // across two.
    std::set<juce::String> ids, named;
    for (const auto& node : nodes)
    {
        if (!ids.insert (node.id).second)
            return fail (node.id, "ids are unique");
        for (const auto& axis : node.axes)
            if (!ids.insert (axis.id).second)
                return fail (axis.id, "ids are unique across kinds");
        for (const auto& edge : node.edges)
            if (!ids.insert (edge.id).second)
                return fail (edge.id, "ids are unique across kinds");
        for (const auto& child : node.children)
        {
            if (!named.insert (child).second)
                return fail (child, "2: no node is named in two children lists");
            // The link is tested from the owner's side only. A node whose parent does not list it
            // passes here and is caught by the reachability count.
            const auto* c = nodes.find (child);
            if (c == nullptr || c->parent != node.id)
                return fail (child, "2: children lists name nodes whose parent is the owner");
        }
    }

    // Reachability and acyclicity from the root.
    std::set<juce::String> visited;
    std::vector<juce::String> stack { state.rootId };
    while (!stack.empty())
    {
        auto id = stack.back();
        stack.pop_back();
        // Besides reporting the second visit, leaving here keeps a loop from running forever.
        if (!visited.insert (id).second)
            return fail (id, "2: no cycles");
        for (const auto& child : nodes.at (id).children)
            stack.push_back (child);
    }
    // Visited ids all exist in the tree and ids are unique, so equal sizes mean equal sets. If a
    // and b list each other as children, apart from the root, they pass the link checks but give 1
    // visited against 3 nodes.
    if (visited.size() != nodes.size())
        return ::testing::AssertionFailure() << "2: every node is reachable from the root";

    for (const auto& node : nodes)
    {
        if (!isValidStyle (node.properties.style))
            return fail (node.id, "8: styles are 0, 1 or 2");
        for (const auto& axis : node.axes)
            if (!isValidStyle (axis.properties.style))
                return fail (axis.id, "8: styles are 0, 1 or 2");
        for (const auto& edge : node.edges)
            if (!isValidStyle (edge.properties.style))
                return fail (edge.id, "8: styles are 0, 1 or 2");

        for (size_t i = 0; i < node.axes.size(); ++i)
        {
            // The tolerance lets rounding from normalisation through; a length of 1.00000001 is
            // already refused.
            if (std::abs (vectorLength (node.axes[i].direction) - 1.0) > 1e-9)
                return fail (node.axes[i].id, "5: axis directions are unit vectors");
            for (size_t j = 0; j < i; ++j)
                if (areParallel (node.axes[i].direction, node.axes[j].direction))
                    return fail (node.axes[i].id, "5: no two axes of a node are parallel");
        }

        std::set<std::pair<juce::String, juce::String>> pairs;
        for (const auto& edge : node.edges)
        {
            if (edge.from == edge.to || !node.hasChild (edge.from) || !node.hasChild (edge.to))
                return fail (edge.id, "6: edges join two different children of their node");
            // Sorting the ends makes edges a-b and b-a give the same key, so the second counts as
            // a duplicate.
            auto key = edge.from < edge.to ? std::pair (edge.from, edge.to) : std::pair (edge.to, edge.from);
            if (!pairs.insert (key).second)
                return fail (edge.id, "6: one edge per pair of children");
        }

        std::vector<const Document::Node*> children;
        for (const auto& childId : node.children)
            children.push_back (&nodes.at (childId));
        for (size_t i = 0; i < children.size(); ++i)
            for (size_t j = 0; j < i; ++j)
                if (spheresOverlap (children[i]->position, children[i]->radius, children[j]->position,
                                    children[j]->radius))
                    return fail (children[i]->id, "4: siblings do not overlap");

        // The root has no parent to look up, so the placement rules below cannot apply to it.
        if (node.id == state.rootId)
            continue;
        const auto& parent = nodes.at (node.parent);
        if (!isValidRadius (node.radius))
            return fail (node.id, "3: radius in range");
        if (node.axisId.isEmpty())
        {
            if (node.axisPosition != 0.0 || !fitsInWorkspace (node.position, node.radius))
                return fail (node.id, "3: a free node lies in its parent's ball with axis position 0");
        }
        else
        {
            const auto* axis = parent.findAxis (node.axisId);
            // Written as a negated range so that NaN, for which both comparisons are false, is
            // refused.
            if (axis == nullptr || !(node.axisPosition >= -1.0 && node.axisPosition <= 1.0))
                return fail (node.id, "3: an attached node names an axis of its parent, in range");
            const auto point = axis->pointAt (node.axisPosition);
            // The stored position may be off by up to 1e-5, but whether the node fits is judged at
            // the computed axis point.
            if (vectorLength (point - node.position) > 1e-5 || !fitsInWorkspace (point, node.radius))
                return fail (node.id, "3: an attached node sits on its axis point inside the ball");
        }

        if (node.chiralMirrorId.isNotEmpty())
        {
            const auto* partner = nodes.find (node.chiralMirrorId);
            // The sum must be exactly 0: 0.25 with -0.25 passes, 0.25 with -0.2500001 does not.
            if (partner == nullptr || partner->chiralMirrorId != node.id || partner->parent != node.parent ||
                node.axisId.isEmpty() || partner->axisId != node.axisId ||
                node.axisPosition + partner->axisPosition != 0.0)
                return fail (node.id, "7: chiral mirrors are reciprocal siblings at inverse positions on one axis");
        }
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult satisfiesInvariants (const Document& document)
{
    if (auto result = satisfiesInvariants (document.state); !result)
        return result;
    const auto* workspace = document.findNode (document.workspaceId);
    if (workspace == nullptr)
        return ::testing::AssertionFailure() << "the workspace exists";
    const auto& s = document.selection;
    using Kind = Selection::Kind;
    const auto* selected = document.findNode (s.id);
    // Kind and id must agree, so a leftover id with kind none fails. An inflexion may be the
    // workspace or its direct child, not a grandchild.
    const auto ok = (s.kind == Kind::none && s.id.isEmpty()) ||
                    (s.kind == Kind::inflexion && selected != nullptr &&
                     (s.id == document.workspaceId || selected->parent == document.workspaceId)) ||
                    (s.kind == Kind::axis && workspace->findAxis (s.id) != nullptr) ||
                    (s.kind == Kind::edge && workspace->findEdge (s.id) != nullptr);
    if (!ok)
        return ::testing::AssertionFailure() << "the selection lies inside the workspace";
    return ::testing::AssertionSuccess();
}
} // namespace kestrovane::testing

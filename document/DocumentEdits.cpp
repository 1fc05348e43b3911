/*
 * Adds, links, mirrors and deletes the elements of a document. An edit makes its checks against
 * the unchanged state and returns as soon as one fails, so a refusal leaves no undo step and sends
 * no notification. After the checks come pushUndo(), the changes through state.nodes and, last,
 * notifyChanged(). The add methods work in the workspace node, while the link and mirror methods
 * start from what findEditableNode() yields. Mirrored siblings name each other in chiralMirrorId,
 * so code that breaks a pair must also clear the side that stays.
 */
#include "document/Document.h"
#include "document/Placement.h"

#include <algorithm>
#include <map>

namespace kestrovane
{
// Returns the id of the new node, which also becomes the selection, or an empty string when the
// placement is refused.
juce::String Document::addInflexion (const Vec3& position, const juce::String& axisId, double axisPosition)
{
    if (!canPlaceInflexion (position, axisId, axisPosition, defaultInflexionRadius))
        return {};
    Node node;
    // The check above has accepted the placement, so this call serves to obtain the resolved
    // position, which is stored in place of the requested one.
    getWorkspaceNode().resolvePlacement (position, axisId, axisPosition, defaultInflexionRadius, node.position);

    auto used = collectUsedIds();
    const auto id = makeUniqueId (used);
    node.id = id;
    node.parent = workspaceId;
    node.axisId = axisId;
    node.axisPosition = axisPosition;
    node.properties.name = "Inflexion";
    // The default comes from a settings file; a bad value there must not make a document the reader refuses.
    node.properties.style = isValidStyle (defaultStyle) ? defaultStyle : 0;

    // Asked before pushUndo() and the first change, because the answer must describe the state
    // that the edit starts from; it is handed on once the edit is made.
    const auto indexCurrent = siblingIndexCurrent();
    pushUndo();
    state.nodes.insert (id, std::move (node));
    // The tie is kept at both ends: the node names its parent, and the parent lists the node among
    // its children.
    state.nodes.edit (workspaceId)->children.push_back (id);
    keepSiblingIndexAdding (state.nodes.at (id), indexCurrent);
    selection = { Selection::Kind::inflexion, id };
    notifyChanged();
    return id;
}

// Stores the normalised direction, not the requested one, because linkAxis() projects onto an axis
// with a plain dot product. A direction that cannot be normalised, or one parallel to an axis
// already there, gives an empty string.
juce::String Document::addAxis (const Vec3& requested)
{
    Vec3 direction;
    if (!normalizeDirection (requested, direction))
        return {};
    const auto& axes = getWorkspaceNode().axes;
    if (std::any_of (axes.begin(), axes.end(), [&] (const Axis& a) { return areParallel (a.direction, direction); }))
        return {};

    auto used = collectUsedIds();
    Axis axis;
    axis.id = makeUniqueId (used);
    axis.direction = direction;
    axis.properties.name = "Axis";
    // Copied now, because the axis is moved into the workspace before its id is selected and
    // returned.
    const auto id = axis.id;

    const auto indexCurrent = siblingIndexCurrent();
    pushUndo();
    state.nodes.edit (workspaceId)->axes.push_back (std::move (axis));
    keepSiblingIndex (indexCurrent);
    selection = { Selection::Kind::axis, id };
    notifyChanged();
    return id;
}

// Both ends must be children of the workspace and differ from each other; otherwise the result is
// an empty string.
juce::String Document::addEdge (const juce::String& fromId, const juce::String& toId)
{
    const auto& workspace = getWorkspaceNode();
    if (fromId.isEmpty() || toId.isEmpty() || fromId == toId || !workspace.hasChild (fromId) ||
        !workspace.hasChild (toId))
        return {};
    // Direction does not count for duplicates: with an edge from a to b in place, a request from b
    // to a is refused as well.
    const auto joins = [&] (const Edge& e) {
        return (e.from == fromId && e.to == toId) || (e.from == toId && e.to == fromId);
    };
    if (std::any_of (workspace.edges.begin(), workspace.edges.end(), joins))
        return {};

    auto used = collectUsedIds();
    Edge edge;
    edge.id = makeUniqueId (used);
    edge.from = fromId;
    edge.to = toId;
    edge.properties.name = "Edge";
    const auto id = edge.id;

    const auto indexCurrent = siblingIndexCurrent();
    pushUndo();
    state.nodes.edit (workspaceId)->edges.push_back (std::move (edge));
    keepSiblingIndex (indexCurrent);
    selection = { Selection::Kind::edge, id };
    notifyChanged();
    return id;
}

// Moves a node that is on no axis onto one of its parent's axes, at the point nearest its centre.
// With the centre at (3, 4, 0) and the direction (1, 0, 0), the dot product is 3, which
// positionOf() turns into the axis position. The move is refused when the node does not fit there.
bool Document::linkAxis (const juce::String& nodeId, const juce::String& axisId)
{
    const auto* node = findEditableNode (nodeId);
    if (node == nullptr || node->axisId.isNotEmpty())
        return false;
    const auto& parent = state.nodes.at (node->parent);
    const auto* axis = parent.findAxis (axisId);
    if (axis == nullptr)
        return false;

    // The centre projected onto the axis, clamped to its tips.
    const auto t = axis->positionOf (dot (node->position, axis->direction));
    // The node's own id goes with the new sphere, so that it stands in for the old one; otherwise
    // a short move would collide with the place the node is leaving.
    Vec3 point;
    if (!parent.resolvePlacement (axis->pointAt (t), axisId, t, node->radius, point) ||
        !childrenFit (parent, { { node->id, point, node->radius } }))
        return false;

    pushUndo();
    auto* linked = state.nodes.edit (node->id);
    linked->axisId = axis->id;
    linked->axisPosition = t;
    linked->position = point;
    notifyChanged();
    return true;
}

// Frees the node from its axis but leaves it where it stands. A mirror pair needs its axis, so
// that link goes too, on both sides; the partner itself stays on the axis.
bool Document::unlinkAxis (const juce::String& nodeId)
{
    const auto* node = findEditableNode (nodeId);
    if (node == nullptr || node->axisId.isEmpty())
        return false;
    const auto id = node->id;
    // Copied, because the node's own link is cleared before the partner is looked up.
    const auto partnerId = node->chiralMirrorId;

    const auto indexCurrent = siblingIndexCurrent();
    pushUndo();
    auto* unlinked = state.nodes.edit (id);
    unlinked->axisId = {};
    unlinked->chiralMirrorId = {};
    unlinked->axisPosition = 0.0;
    if (partnerId.isNotEmpty())
        state.nodes.edit (partnerId)->chiralMirrorId = {};
    keepSiblingIndex (indexCurrent);
    notifyChanged();
    return true;
}

juce::String Document::createChiralMirror (const juce::String& nodeId)
{
    const auto* node = findEditableNode (nodeId);
    if (node == nullptr || node->axisId.isEmpty() || node->chiralMirrorId.isNotEmpty())
        return {};
    const auto& parent = state.nodes.at (node->parent);
    const auto* axis = parent.findAxis (node->axisId);
    if (axis == nullptr)
        return {};

    // The empty id tests the new sphere against the original too, so a node too near the centre has no mirror.
    const auto t = -node->axisPosition;
    Vec3 point;
    if (!parent.resolvePlacement (axis->pointAt (t), node->axisId, t, node->radius, point) ||
        !childrenFit (parent, { { {}, point, node->radius } }))
        return {};

    auto used = collectUsedIds();
    std::map<juce::String, juce::String> renamed;
    std::vector<juce::String> visited;
    // Walks the subtree with an explicit stack and gives new ids to its nodes, axes and edges. The
    // map must be complete before any copy is built, since a copy refers to children that may come
    // later in the walk.
    for (std::vector<juce::String> stack { node->id }; !stack.empty();)
    {
        const auto id = stack.back();
        stack.pop_back();
        visited.push_back (id);
        const auto& original = state.nodes.at (id);
        renamed[id] = makeUniqueId (used);
        for (const auto& a : original.axes)
            renamed[a.id] = makeUniqueId (used);
        for (const auto& e : original.edges)
            renamed[e.id] = makeUniqueId (used);
        stack.insert (stack.end(), original.children.begin(), original.children.end());
    }

    // Every copy is built before the first change, so a lookup that fails cannot leave half a mirror.
    std::vector<Node> copies;
    copies.reserve (visited.size());
    for (const auto& id : visited)
    {
        auto copy = state.nodes.at (id);
        copy.id = renamed.at (id);
        for (auto& a : copy.axes)
            a.id = renamed.at (a.id);
        for (auto& e : copy.edges)
        {
            e.id = renamed.at (e.id);
            e.from = renamed.at (e.from);
            e.to = renamed.at (e.to);
        }
        for (auto& child : copy.children)
            child = renamed.at (child);

        // The top copy keeps its parent and axisId, because both lie outside the subtree and have
        // no entry in the map.
        if (id == node->id)
        {
            copy.position = point;
            copy.axisPosition = t;
            copy.chiralMirrorId = node->id;
        }
        else
        {
            // Below the top, the parent, the axis and the mirror partner are inside the subtree,
            // since partners share a parent, so these references must point to the copies. Left
            // alone, they would tie the copy to the original.
            copy.parent = renamed.at (copy.parent);
            if (copy.axisId.isNotEmpty())
                copy.axisId = renamed.at (copy.axisId);
            if (copy.chiralMirrorId.isNotEmpty())
                copy.chiralMirrorId = renamed.at (copy.chiralMirrorId);
        }
        copies.push_back (std::move (copy));
    }

    // Taken by value before the first change, so that nothing below has to read through `node`.
    const auto originalId = node->id;
    const auto parentId = node->parent;
    const auto mirrorId = renamed.at (originalId);
    pushUndo();
    for (auto& copy : copies)
    {
        // Copied first, since the move on the next line empties the node that holds it.
        const auto id = copy.id;
        state.nodes.insert (id, std::move (copy));
    }
    state.nodes.edit (parentId)->children.push_back (mirrorId);
    state.nodes.edit (originalId)->chiralMirrorId = mirrorId;
    // The original is selected, although the mirror's id is what the caller gets.
    selection = { Selection::Kind::inflexion, originalId };
    notifyChanged();
    return mirrorId;
}

// Pairs two siblings that have no mirror yet. The first must be on an axis and stays put; the
// partner is moved to the opposite position, losing its former place and any axis attachment of
// its own.
bool Document::linkChiralMirror (const juce::String& nodeId, const juce::String& partnerId)
{
    const auto* node = findEditableNode (nodeId);
    const auto* partner = findNode (partnerId);
    if (node == nullptr || partner == nullptr || node->id == partner->id || node->parent != partner->parent ||
        node->axisId.isEmpty() || node->chiralMirrorId.isNotEmpty() || partner->chiralMirrorId.isNotEmpty())
        return false;
    const auto& parent = state.nodes.at (node->parent);
    const auto* axis = parent.findAxis (node->axisId);
    if (axis == nullptr)
        return false;

    // A node at 0.3 sends its partner to -0.3. The fit is tested with the partner's own radius, as
    // the two may differ in size, and under its id, so that its old place does not count as taken.
    const auto t = -node->axisPosition;
    Vec3 point;
    if (!parent.resolvePlacement (axis->pointAt (t), node->axisId, t, partner->radius, point) ||
        !childrenFit (parent, { { partner->id, point, partner->radius } }))
        return false;

    const auto id = node->id;
    const auto axisId = node->axisId;
    const auto mirrorId = partner->id;
    pushUndo();
    auto* mirror = state.nodes.edit (mirrorId);
    mirror->axisId = axisId;
    mirror->axisPosition = t;
    mirror->position = point;
    mirror->chiralMirrorId = id;
    state.nodes.edit (id)->chiralMirrorId = mirrorId;
    notifyChanged();
    return true;
}

// Only the mirror links go: both nodes keep their axis and position, and can be edited apart from
// then on.
bool Document::unlinkChiralMirror (const juce::String& nodeId)
{
    const auto* node = findEditableNode (nodeId);
    if (node == nullptr || node->chiralMirrorId.isEmpty())
        return false;
    const auto id = node->id;
    const auto partnerId = node->chiralMirrorId;

    const auto indexCurrent = siblingIndexCurrent();
    pushUndo();
    state.nodes.edit (id)->chiralMirrorId = {};
    state.nodes.edit (partnerId)->chiralMirrorId = {};
    keepSiblingIndex (indexCurrent);
    notifyChanged();
    return true;
}

// Deletes the selected edge, axis or inflexion of the document. A selection that no longer exists
// is ignored.
void Document::deleteSelection()
{
    // Copied: the selection is cleared while its id is still needed.
    const auto target = selection;
    const auto& workspace = getWorkspaceNode();
    const auto hasTargetId = [&] (const auto& element) { return element.id == target.id; };

    switch (target.kind)
    {
        case Selection::Kind::edge:
        {
            if (workspace.findEdge (target.id) == nullptr)
                return;
            pushUndo();
            std::erase_if (state.nodes.edit (workspaceId)->edges, hasTargetId);
            selection = {};
            break;
        }
        case Selection::Kind::axis:
        {
            if (workspace.findAxis (target.id) == nullptr)
                return;
            // An axis still used by a child is not deleted, because the child's axisId would then
            // name nothing.
            for (const auto& childId : workspace.children)
                if (state.nodes.at (childId).axisId == target.id)
                    return;
            pushUndo();
            std::erase_if (state.nodes.edit (workspaceId)->axes, hasTargetId);
            selection = {};
            repairSelection();
            break;
        }
        case Selection::Kind::inflexion:
        {
            const auto* node = findNode (target.id);
            // The root has no parent to be taken from, and the document cannot be without it.
            if (node == nullptr || node->id == state.rootId)
                return;
            const auto parentId = node->parent;

            pushUndo();
            auto* parent = state.nodes.edit (parentId);
            std::erase (parent->children, target.id);
            // Edges to the deleted node go with it, as an edge must join two existing children.
            std::erase_if (parent->edges, [&] (const Edge& e) { return e.from == target.id || e.to == target.id; });

            // A partner erased earlier in the walk has already cleared this node's link, so every
            // partner still named exists.
            for (std::vector<juce::String> stack { target.id }; !stack.empty();)
            {
                const auto id = stack.back();
                stack.pop_back();
                // A reference into the node about to be erased: its children and its partner have
                // to be read before the erase below.
                const auto& erased = state.nodes.at (id);
                stack.insert (stack.end(), erased.children.begin(), erased.children.end());
                if (erased.chiralMirrorId.isNotEmpty())
                    state.nodes.edit (erased.chiralMirrorId)->chiralMirrorId = {};
                state.nodes.erase (id);
            }

            // The workspace may have been the deleted node or one inside it; the parent of the
            // deleted node is sure to have survived.
            if (findNode (workspaceId) == nullptr)
                workspaceId = parentId;
            selection = {};
            repairSelection();
            break;
        }
        case Selection::Kind::none:
        default:
            return;
    }
    // Reached only when something was deleted, since the refusals above return directly.
    notifyChanged();
}
} // namespace kestrovane

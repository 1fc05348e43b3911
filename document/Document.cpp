/*
 * Keeps the entered workspace and the selection in agreement with the node tree, and answers
 * lookups over that tree. A change of workspace or selection is first checked against the tree,
 * then ends the running gesture, is stored, and is announced through onChange last, so the
 * callback sees the finished state. A refused request returns before anything is touched.
 * repairSelection is for use after the tree itself has changed; it neither ends a gesture nor
 * notifies, which leaves both to its caller.
 */
#include "document/Document.h"

#include <algorithm>

namespace kestrovane
{
Document::Document()
{
    // onChange is still empty here, so this first reset notifies nobody.
    reset();
}

void Document::reset()
{
    endAnyGesture();

    Node root;
    root.id = juce::Uuid().toString();
    root.properties.name = "Workspace";

    state = {};
    state.rootId = root.id;
    // The key comes from state.rootId because root itself is being moved from.
    state.nodes.insert (state.rootId, std::move (root));
    // Replacing the state set its revision to 0, so it takes a new one before savedRevision copies
    // it; the empty document then counts as saved. nextRevision is not rewound, so numbers are not
    // reused after a reset.
    takeNewRevision();
    savedRevision = state.revision;

    file = juce::File();
    storedView.reset();
    workspaceId = state.rootId;
    selection = {};
    undoStack.clear();
    redoStack.clear();
    notifyChanged();
}

void Document::takeNewRevision()
{
    state.revision = nextRevision++;
}

void Document::endAnyGesture()
{
    mergeKey = {};
    merging = false;
}

const Document::Node& Document::getWorkspaceNode() const
{
    // Needs workspaceId to name a node of the tree; after nodes are removed, repairSelection must
    // run before this is called.
    return state.nodes.at (workspaceId);
}

const Document::Node* Document::findNode (const juce::String& id) const
{
    return state.nodes.find (id);
}

const Document::Axis* Document::findAxis (const juce::String& id) const
{
    // Searches the axes of the whole tree, not just the workspace's, so the cost grows with the
    // number of nodes.
    for (const auto& node : state.nodes)
        if (const auto* axis = node.findAxis (id))
            return axis;
    return nullptr;
}

const Document::Edge* Document::findEdge (const juce::String& id) const
{
    for (const auto& node : state.nodes)
        if (const auto* edge = node.findEdge (id))
            return edge;
    return nullptr;
}

std::vector<const Document::Node*> Document::getNonRootNodes() const
{
    std::vector<const Node*> result;
    result.reserve (state.nodes.size());
    for (const auto& node : state.nodes)
        if (node.id != state.rootId)
            result.push_back (&node);
    return result;
}

std::vector<juce::String> Document::getWorkspacePath() const
{
    std::vector<juce::String> path;
    // Bounded by the node count, so a cycle (which the invariants exclude) cannot hang it.
    for (const auto* node = findNode (workspaceId); node != nullptr && path.size() <= state.nodes.size();
         node = findNode (node->parent))
        path.push_back (node->id);
    // The walk went upwards, so B, A, root becomes root, A, B.
    std::reverse (path.begin(), path.end());
    return path;
}

const Document::Properties& Document::getSelectedProperties() const
{
    const auto& workspace = getWorkspaceNode();
    switch (selection.kind)
    {
        case Selection::Kind::inflexion:
            if (const auto* node = findNode (selection.id))
                return node->properties;
            break;
        case Selection::Kind::axis:
            if (const auto* axis = workspace.findAxis (selection.id))
                return axis->properties;
            break;
        case Selection::Kind::edge:
            if (const auto* edge = workspace.findEdge (selection.id))
                return edge->properties;
            break;
        case Selection::Kind::none:
            break;
    }
    // Reached with nothing selected or when the selected element is gone, so callers always get
    // properties to show.
    return workspace.properties;
}

Vec3 Document::getSelectedChildPosition() const
{
    // The workspace's own position is in its parent's frame, not the one its children use, so
    // selecting it gives the zero vector.
    if (selection.kind == Selection::Kind::inflexion && selection.id != workspaceId)
        if (const auto* node = findNode (selection.id))
            return node->position;
    return {};
}

bool Document::isWorkspaceOrChild (const Node& node) const
{
    return node.id == workspaceId || node.parent == workspaceId;
}

const Document::Node* Document::findEditableNode (const juce::String& id) const
{
    const auto* node = findNode (id);
    // The root is refused even while it is the workspace.
    if (node == nullptr || node->id == state.rootId || !isWorkspaceOrChild (*node))
        return nullptr;
    return node;
}

bool Document::hasUnsavedChanges() const
{
    return savedRevision != state.revision;
}

void Document::select (const Selection& requested)
{
    auto accepted = requested;
    const auto& workspace = getWorkspaceNode();
    switch (requested.kind)
    {
        case Selection::Kind::none:
            // An id passed along with kind none is dropped rather than stored.
            accepted.id = {};
            break;
        case Selection::Kind::inflexion:
        {
            const auto* node = findNode (requested.id);
            if (node == nullptr || !isWorkspaceOrChild (*node))
                return;
            break;
        }
        case Selection::Kind::axis:
            if (workspace.findAxis (requested.id) == nullptr)
                return;
            break;
        case Selection::Kind::edge:
            if (workspace.findEdge (requested.id) == nullptr)
                return;
            break;
        default:
            return;
    }

    // Selecting the same element again must not end a running gesture or notify.
    if (accepted == selection)
        return;
    endAnyGesture();
    selection = accepted;
    notifyChanged();
}

void Document::selectWorkspaceNode()
{
    select ({ Selection::Kind::inflexion, workspaceId });
}

bool Document::setWorkspace (const juce::String& id)
{
    if (findNode (id) == nullptr)
        return false;
    if (id == workspaceId)
        return true;

    // A descendant of the workspace, or an ancestor of it; never a node in another branch.
    auto reaches = [this] (const juce::String& from, const juce::String& target) {
        // Climbs the parent links; the step limit ends the walk if they form a cycle.
        size_t steps = 0;
        for (const auto* node = findNode (from); node != nullptr && steps <= state.nodes.size();
             node = findNode (node->parent), ++steps)
            if (node->parent == target)
                return true;
        return false;
    };
    // With root holding A and C, and A holding B: from B, the second call accepts A and root,
    // while C fails both.
    if (!reaches (id, workspaceId) && !reaches (workspaceId, id))
        return false;

    endAnyGesture();
    workspaceId = id;
    selection = {};
    notifyChanged();
    return true;
}

bool Document::leaveWorkspace()
{
    const auto& workspace = getWorkspaceNode();
    // The root's parent is empty, so the root cannot be left.
    if (workspace.parent.isEmpty() || findNode (workspace.parent) == nullptr)
        return false;
    endAnyGesture();
    workspaceId = workspace.parent;
    selection = {};
    notifyChanged();
    return true;
}

void Document::repairSelection()
{
    // The workspace is settled first, because the checks below look the selection up relative to
    // it.
    if (findNode (workspaceId) == nullptr)
        workspaceId = state.rootId;

    const auto& workspace = getWorkspaceNode();
    auto keep = false;
    switch (selection.kind)
    {
        case Selection::Kind::none:
            keep = true;
            break;
        case Selection::Kind::inflexion:
        {
            const auto* node = findNode (selection.id);
            keep = node != nullptr && isWorkspaceOrChild (*node);
            break;
        }
        case Selection::Kind::axis:
            keep = workspace.findAxis (selection.id) != nullptr;
            break;
        case Selection::Kind::edge:
            keep = workspace.findEdge (selection.id) != nullptr;
            break;
    }
    if (!keep)
        selection = {};
}

void Document::notifyChanged()
{
    if (onChange)
        onChange();
}

std::set<juce::String> Document::collectUsedIds() const
{
    // Nodes, axes and edges share one set, so a new id differs from those of all three kinds.
    std::set<juce::String> used;
    for (const auto& node : state.nodes)
    {
        used.insert (node.id);
        for (const auto& axis : node.axes)
            used.insert (axis.id);
        for (const auto& edge : node.edges)
            used.insert (edge.id);
    }
    return used;
}
} // namespace kestrovane

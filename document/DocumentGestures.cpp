#include "document/Document.h"

namespace kestrovane
{
void Document::beginGesture (const juce::String& requestedKey)
{
    // Copied: the caller may pass mergeKey itself, which ending the gesture clears.
    const auto key = requestedKey;
    endAnyGesture();
    gestureEdgeLengths.clear();

    const auto& workspace = getWorkspaceNode();
    if (key != workspaceId && findEditableNode (key) == nullptr && workspace.findAxis (key) == nullptr)
        return;
    mergeKey = key;

    for (const auto& edge : workspace.edges)
    {
        if (edge.from != key && edge.to != key)
            continue;
        const auto* from = findNode (edge.from);
        const auto* to = findNode (edge.to);
        if (from != nullptr && to != nullptr)
            gestureEdgeLengths[edge.id] = vectorLength (from->position - to->position);
    }
}

void Document::endGesture()
{
    endAnyGesture();
}

void Document::relaxEdges (bool gather)
{
    if (mergeKey.isEmpty() || !merging || mergeKey == workspaceId)
        return;
    const auto draggedId = mergeKey;
    const auto* dragged = findNode (draggedId);
    if (dragged == nullptr || dragged->parent != workspaceId)
        return;
    // Nudging rewrites children only, never the workspace node whose edges are walked.
    const auto& edges = getWorkspaceNode().edges;

    auto moved = false;
    for (const auto& edge : edges)
    {
        if (edge.from != draggedId && edge.to != draggedId)
            continue;
        auto rest = 0.0;
        if (!gather)
        {
            const auto recorded = gestureEdgeLengths.find (edge.id);
            if (recorded == gestureEdgeLengths.end())
                continue;
            rest = recorded->second;
        }

        const auto farId = edge.from == draggedId ? edge.to : edge.from;
        const auto* far = findNode (farId);
        // A far end's chiral mirror moves with it; the dragged node must stay where the drag put it.
        if (far == nullptr || far->parent != workspaceId || far->chiralMirrorId == draggedId)
            continue;

        const auto dragPoint = dragged->position;
        const auto length = vectorLength (dragPoint - far->position);
        if (length < 1e-5 || std::abs (length - rest) < 1e-5)
            continue;
        // Five per cent of the way to the rest length: toward the dragged node when stretched, away when compressed.
        const auto k = (length - rest) * 0.05 / length;
        if (nudgeNode (farId, far->position + k * (dragPoint - far->position)))
            moved = true;
    }

    if (moved)
    {
        takeNewRevision();
        notifyChanged();
    }
}
} // namespace kestrovane

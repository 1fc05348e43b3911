/*
 * Changes values of existing nodes, axes and edges without adding or removing any. An edit first
 * looks up its target and tests the new value and the spheres it would move, so a refusal leaves
 * the document as it was. It then records an undo step, writes through the node map's edit, passes
 * on what it knew of the sibling index before the write, and notifies. Numeric and placement edits
 * record with checkpoint, which can merge a running gesture into one step, while property and
 * style edits use pushUndo. The exception is nudgeNode, which runs inside a gesture and neither
 * records nor notifies.
 */
#include "document/Document.h"
#include "document/Placement.h"

#include <algorithm>

namespace kestrovane
{
namespace
{
// Stores a changed copy of a workspace axis that moves no child (a label or a flag), recording or
// coalescing its step under the axis id; true without a step when nothing differs.
template <typename Change> bool changeAxisLabels (Document& document, const juce::String& axisId, Change&& change)
{
    const auto* axis = document.getWorkspaceNode().findAxis (axisId);
    if (axis == nullptr)
        return false;
    // The change is made on a copy, so it can be compared with the stored axis before a step is
    // recorded.
    auto changed = *axis;
    change (changed);
    if (changed == *axis)
        return true;
    // The step must come before the write, because pushUndo saves the state as it stands at that
    // moment.
    document.checkpoint (changed.id);
    *document.state.nodes.edit (document.workspaceId)->findAxis (changed.id) = changed;
    document.notifyChanged();
    return true;
}

// Where a Properties record lives: a node's own, or one of its axes or edges.
struct PropertiesOwner
{
    juce::String nodeId;
    Selection::Kind kind = Selection::Kind::inflexion;
    juce::String elementId; // the axis or edge; unused for a node's own
};

// Returns null when the node, axis or edge does not exist, so callers can use it to test an owner
// before they call editProperties.
const Document::Properties* findProperties (const Document::NodeMap& nodes, const PropertiesOwner& owner)
{
    const auto* node = nodes.find (owner.nodeId);
    if (node == nullptr)
        return nullptr;
    switch (owner.kind)
    {
        case Selection::Kind::axis:
        {
            const auto* axis = node->findAxis (owner.elementId);
            return axis != nullptr ? &axis->properties : nullptr;
        }
        case Selection::Kind::edge:
        {
            const auto* edge = node->findEdge (owner.elementId);
            return edge != nullptr ? &edge->properties : nullptr;
        }
        case Selection::Kind::inflexion:
        case Selection::Kind::none:
        default:
            return &node->properties;
    }
}

// Only after the step is recorded: the writable record must not be shared with the undo stack.
Document::Properties& editProperties (Document::NodeMap& nodes, const PropertiesOwner& owner)
{
    // Nothing here is checked for null: the owner must already have been resolved by
    // findProperties on the same nodes.
    auto* node = nodes.edit (owner.nodeId);
    switch (owner.kind)
    {
        case Selection::Kind::axis:
            return node->findAxis (owner.elementId)->properties;
        case Selection::Kind::edge:
            return node->findEdge (owner.elementId)->properties;
        case Selection::Kind::inflexion:
        case Selection::Kind::none:
        default:
            return node->properties;
    }
}
} // namespace

// The spheres of an attached child moved to axis position t and of its chiral mirror, if any, moved to -t;
// empty when a point does not resolve on the axis or the spheres do not fit among their siblings.
std::vector<ChildSphere> Document::slideAlongAxis (const Node& parent, const Node& node, const Axis& axis,
                                                   double t) const
{
    Vec3 point;
    // The point is resolved with the child's own radius, and the mirror's below with the mirror's,
    // as the two may differ.
    if (!parent.resolvePlacement (axis.pointAt (t), node.axisId, t, node.radius, point))
        return {};
    std::vector<ChildSphere> spheres { { node.id, point, node.radius } };
    if (node.chiralMirrorId.isNotEmpty())
    {
        const auto* mirror = state.nodes.find (node.chiralMirrorId);
        Vec3 mirrorPoint;
        if (mirror == nullptr ||
            !parent.resolvePlacement (axis.pointAt (-t), node.axisId, -t, mirror->radius, mirrorPoint))
            return {};
        // The child stays first and the mirror second; storeSlide tells them apart by this order
        // alone.
        spheres.push_back ({ mirror->id, mirrorPoint, mirror->radius });
    }
    // Both new spheres go into one call, so the pair is judged at its new places together, not one
    // half moved and the other still at its old point.
    if (!childrenFit (parent, spheres))
        return {};
    return spheres;
}

// Stores what slideAlongAxis found: the child at t, its mirror at -t.
void Document::storeSlide (const juce::String& parentId, const std::vector<ChildSphere>& spheres, double t)
{
    // Asked before the first write, since the answer concerns the siblings as they were;
    // keepSiblingIndex receives it once the writes are done.
    const auto described = siblingIndexDescribes (parentId);
    for (size_t i = 0; i < spheres.size(); ++i)
    {
        auto* node = state.nodes.edit (spheres[i].id);
        node->position = spheres[i].centre;
        // With t = 0.3 the child gets 0.3 and its mirror -0.3. The sum is exactly zero, which the
        // tree check demands of mirrored siblings.
        node->axisPosition = i == 0 ? t : -t;
    }
    keepSiblingIndex (parentId, spheres, described);
}

// Stores a changed copy of a workspace axis, recording or coalescing its step under the axis id. When the span
// or direction changed, the children attached to the axis move to their points on the changed axis.
bool Document::storeAxis (const Axis& changed, bool movesChildren)
{
    // The moved spheres are gathered and tested in full before anything is recorded, so one child
    // that does not fit refuses the whole change.
    std::vector<ChildSphere> moved;
    if (movesChildren)
    {
        const auto& workspace = getWorkspaceNode();
        for (const auto& childId : workspace.children)
        {
            const auto& child = state.nodes.at (childId);
            if (child.axisId != changed.id)
                continue;
            // The child keeps its axis position and only its point in space is recomputed.
            // Mirrored children therefore stay at opposite positions without special treatment.
            const auto point = changed.pointAt (child.axisPosition);
            if (!fitsInWorkspace (point, child.radius))
                return false;
            moved.push_back ({ child.id, point, child.radius });
        }
        if (!childrenFit (workspace, moved))
            return false;
    }

    const auto described = siblingIndexDescribes (workspaceId);
    // Keyed by the axis id, so that repeated changes to one axis can merge into a single step
    // while a gesture is running.
    checkpoint (changed.id);
    *state.nodes.edit (workspaceId)->findAxis (changed.id) = changed;
    for (const auto& sphere : moved)
        state.nodes.edit (sphere.id)->position = sphere.centre;
    keepSiblingIndex (workspaceId, moved, described);
    notifyChanged();
    return true;
}

// Shared by the gamut, warp and bias setters: the validator and the member pointer are all that
// differ between them. All three fields feed the axis's centre and spans, so the attached children
// are always moved along.
bool Document::setAxisNumber (const juce::String& axisId, double value, bool (*isValid) (double), double Axis::*field)
{
    const auto* axis = getWorkspaceNode().findAxis (axisId);
    if (axis == nullptr || !isValid (value))
        return false;
    // Setting the value already held counts as success but records no step.
    if (axis->*field == value)
        return true;
    auto changed = *axis;
    changed.*field = value;
    return storeAxis (changed, true);
}

bool Document::setInflexionRadius (const juce::String& id, double radius)
{
    const auto* node = findNode (id);
    if (node == nullptr || !isWorkspaceOrChild (*node) || !isValidRadius (radius))
        return false;
    if (radius == node->radius)
        return true;
    // The root has no geometric check; its children live in its inner frame, which no radius changes.
    const std::vector<ChildSphere> resized { { node->id, node->position, radius } };
    // The root test comes first because the root has no parent to look up.
    if (node->id != state.rootId &&
        (!fitsInWorkspace (node->position, radius) || !childrenFit (state.nodes.at (node->parent), resized)))
        return false;

    // Copied before the edit, for use after it.
    const auto parentId = node->parent;
    const auto described = siblingIndexDescribes (parentId);
    checkpoint (node->id);
    state.nodes.edit (node->id)->radius = radius;
    keepSiblingIndex (parentId, resized, described);
    notifyChanged();
    return true;
}

// Moves a free child only; one attached to an axis is refused here and goes through moveAlongAxis.
bool Document::moveInflexion (const juce::String& id, const Vec3& position)
{
    const auto* node = findEditableNode (id);
    if (node == nullptr || node->axisId.isNotEmpty())
        return false;
    const auto& parent = state.nodes.at (node->parent);
    Vec3 point;
    if (!parent.resolvePlacement (position, {}, 0.0, node->radius, point))
        return false;
    // The comparison uses the resolved point, not the requested one, since the resolved point is
    // what would be stored.
    if (point == node->position)
        return true;
    const std::vector<ChildSphere> moved { { node->id, point, node->radius } };
    if (!childrenFit (parent, moved))
        return false;

    const auto described = siblingIndexDescribes (parent.id);
    checkpoint (node->id);
    state.nodes.edit (node->id)->position = point;
    keepSiblingIndex (parent.id, moved, described);
    notifyChanged();
    return true;
}

bool Document::moveAlongAxis (const juce::String& id, double axisPosition)
{
    const auto* node = findEditableNode (id);
    if (node == nullptr || node->axisId.isEmpty())
        return false;
    const auto& parent = state.nodes.at (node->parent);
    const auto* axis = parent.findAxis (node->axisId);
    Vec3 point;
    // This comes before the test for an unchanged position, so a position that does not resolve is
    // refused rather than reported as success.
    if (axis == nullptr ||
        !parent.resolvePlacement (axis->pointAt (axisPosition), node->axisId, axisPosition, node->radius, point))
        return false;
    if (axisPosition == node->axisPosition)
        return true;
    // Resolves the child again together with its mirror and tests both against the siblings; an
    // empty result means that no move is possible.
    const auto spheres = slideAlongAxis (parent, *node, *axis, axisPosition);
    if (spheres.empty())
        return false;

    checkpoint (node->id);
    storeSlide (parent.id, spheres, axisPosition);
    notifyChanged();
    return true;
}

// Moves a node one step of a drag. False means that nothing moved, whether the target was refused
// or lay too close to the present place, unlike the setters, which return true for an unchanged
// value.
bool Document::nudgeNode (const juce::String& id, const Vec3& target)
{
    const auto* node = findEditableNode (id);
    if (node == nullptr || node->id == workspaceId)
        return false;
    const auto& parent = state.nodes.at (node->parent);

    // Nothing is recorded here: the running gesture's step already holds the state before the drag.
    if (node->axisId.isNotEmpty())
    {
        const auto* axis = parent.findAxis (node->axisId);
        if (axis == nullptr)
            return false;
        // The dot product projects the target onto the axis line, and positionOf clamps the
        // result. A drag past the positive end therefore holds the child at t = 1, provided that
        // side has any length.
        const auto t = axis->positionOf (dot (axis->direction, target));
        if (std::abs (node->axisPosition - t) < 1e-5)
            return false;
        const auto spheres = slideAlongAxis (parent, *node, *axis, t);
        if (spheres.empty())
            return false;
        storeSlide (parent.id, spheres, t);
        return true;
    }

    Vec3 point;
    // The distance is measured to the resolved point, so a target that resolves to almost the same
    // place stores nothing.
    if (!parent.resolvePlacement (target, {}, 0.0, node->radius, point) || vectorLength (point - node->position) < 1e-6)
        return false;
    const std::vector<ChildSphere> moved { { node->id, point, node->radius } };
    if (!childrenFit (parent, moved))
        return false;
    const auto described = siblingIndexDescribes (parent.id);
    state.nodes.edit (node->id)->position = point;
    keepSiblingIndex (parent.id, moved, described);
    return true;
}

bool Document::setAxisDirection (const juce::String& axisId, const Vec3& requested)
{
    const auto& axes = getWorkspaceNode().axes;
    const auto* axis = getWorkspaceNode().findAxis (axisId);
    Vec3 direction;
    if (axis == nullptr || !normalizeDirection (requested, direction))
        return false;
    // 0x1p-50 is about 8.9e-16, so a difference of mere rounding from normalizing again is treated
    // as no change.
    if (vectorLength (axis->direction - direction) < 0x1p-50)
        return true;
    const auto parallelToOther = [&] (const Axis& other) {
        // The axis is left out by address, as it would be parallel to itself. Its own direction
        // can thus be turned slightly or reversed outright; reversing it carries the attached
        // children to the opposite side.
        return &other != axis && areParallel (other.direction, direction);
    };
    if (std::any_of (axes.begin(), axes.end(), parallelToOther))
        return false;

    auto changed = *axis;
    changed.direction = direction;
    return storeAxis (changed, true);
}

bool Document::setAxisGamut (const juce::String& axisId, double value)
{
    return setAxisNumber (axisId, value, isValidGamut, &Axis::gamut);
}

bool Document::setAxisWarp (const juce::String& axisId, double value)
{
    // A positive warp shortens the negative reach and a negative warp the positive one, so a new
    // warp can move children on either side through the centre and spans.
    return setAxisNumber (axisId, value, isValidWarp, &Axis::warp);
}

bool Document::setAxisBias (const juce::String& axisId, double value)
{
    return setAxisNumber (axisId, value, isValidBias, &Axis::bias);
}

bool Document::setAxisRadiusLabel (const juce::String& axisId, const juce::String& label)
{
    // Read before the edit and handed back after it: labels move no sphere, so an index that was
    // current still fits the siblings.
    const auto indexCurrent = siblingIndexCurrent();
    const auto stored = changeAxisLabels (*this, axisId, [&] (Axis& a) { a.radiusLabel = label; });
    keepSiblingIndex (indexCurrent);
    return stored;
}

bool Document::setAxisPolarityLabels (const juce::String& axisId, const juce::String& positiveLabel,
                                      const juce::String& negativeLabel)
{
    const auto indexCurrent = siblingIndexCurrent();
    // Both labels change in one call, so they share a single undo step.
    const auto stored = changeAxisLabels (*this, axisId, [&] (Axis& a) {
        a.positiveLabel = positiveLabel;
        a.negativeLabel = negativeLabel;
    });
    keepSiblingIndex (indexCurrent);
    return stored;
}

bool Document::setAxisUsePercentage (const juce::String& axisId, bool flag)
{
    const auto indexCurrent = siblingIndexCurrent();
    const auto stored = changeAxisLabels (*this, axisId, [&] (Axis& a) { a.usePercentage = flag; });
    keepSiblingIndex (indexCurrent);
    return stored;
}

void Document::setSelectedProperties (const Properties& properties)
{
    // A bad style rejects the whole record, including its name, description and colour.
    if (!isValidStyle (properties.style))
        return;

    // The element that getSelectedProperties designates; the workspace node when nothing resolves.
    PropertiesOwner owner { workspaceId, Selection::Kind::inflexion, {} };
    const auto& workspace = getWorkspaceNode();
    if (selection.kind == Selection::Kind::inflexion && findNode (selection.id) != nullptr)
        owner.nodeId = selection.id;
    else if ((selection.kind == Selection::Kind::axis && workspace.findAxis (selection.id) != nullptr) ||
             (selection.kind == Selection::Kind::edge && workspace.findEdge (selection.id) != nullptr))
        owner = { workspaceId, selection.kind, selection.id };

    // The dereference relies on the owner chosen above: its node, axis or edge was just found, or
    // it is the workspace node itself.
    if (*findProperties (state.nodes, owner) == properties)
        return;
    const auto indexCurrent = siblingIndexCurrent();
    // pushUndo, not checkpoint, ends any running gesture and gives each change of properties its
    // own step.
    pushUndo();
    editProperties (state.nodes, owner) = properties;
    keepSiblingIndex (indexCurrent);
    notifyChanged();
}

// Writes colour and style only, leaving name and description alone. It returns false when both
// already match, so true means that a step was recorded.
bool Document::applyStyle (Selection::Kind kind, const juce::String& id, juce::Colour colour, int style)
{
    if (!isValidStyle (style))
        return false;
    PropertiesOwner owner { workspaceId, kind, id };
    if (kind == Selection::Kind::inflexion)
    {
        // A child of the workspace, never the workspace itself.
        const auto* node = findNode (id);
        if (node == nullptr || node->parent != workspaceId)
            return false;
        // Needed because the owner starts out as the workspace node, whose own properties would
        // otherwise be restyled in place of the child's.
        owner.nodeId = node->id;
    }
    else if (kind != Selection::Kind::axis && kind != Selection::Kind::edge)
        return false;

    const auto* target = findProperties (state.nodes, owner);
    if (target == nullptr || (target->colour == colour && target->style == style))
        return false;

    const auto indexCurrent = siblingIndexCurrent();
    pushUndo();
    // This reference is taken after pushUndo, so the two writes below reach the live state and not
    // the saved one.
    auto& written = editProperties (state.nodes, owner);
    written.colour = colour;
    written.style = style;
    keepSiblingIndex (indexCurrent);
    notifyChanged();
    return true;
}
} // namespace kestrovane

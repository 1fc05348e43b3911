#include "document/Document.h"
#include "document/Placement.h"

#include <algorithm>

namespace kestrovane
{
namespace
{
// The spheres of an attached child moved to axis position t and of its chiral mirror, if any, moved to -t;
// empty when a point does not resolve on the axis or the spheres do not fit among their siblings.
std::vector<ChildSphere> slideAlongAxis (const Document::NodeMap& nodes, const Document::Node& parent,
                                         const Document::Node& node, const Document::Axis& axis, double t)
{
    Vec3 point;
    if (!parent.resolvePlacement (axis.pointAt (t), node.axisId, t, node.radius, point))
        return {};
    std::vector<ChildSphere> spheres { { node.id, point, node.radius } };
    if (node.chiralMirrorId.isNotEmpty())
    {
        const auto* mirror = nodes.find (node.chiralMirrorId);
        Vec3 mirrorPoint;
        if (mirror == nullptr ||
            !parent.resolvePlacement (axis.pointAt (-t), node.axisId, -t, mirror->radius, mirrorPoint))
            return {};
        spheres.push_back ({ mirror->id, mirrorPoint, mirror->radius });
    }
    if (!childrenFitTogether (parent, nodes, spheres))
        return {};
    return spheres;
}

// Stores what slideAlongAxis found: the child at t, its mirror at -t.
void storeSlide (Document::NodeMap& nodes, const std::vector<ChildSphere>& spheres, double t)
{
    for (size_t i = 0; i < spheres.size(); ++i)
    {
        auto* node = nodes.edit (spheres[i].id);
        node->position = spheres[i].centre;
        node->axisPosition = i == 0 ? t : -t;
    }
}

// Stores a changed copy of a workspace axis, recording or coalescing its step under the axis id. When the span
// or direction changed, the children attached to the axis move to their points on the changed axis.
bool storeAxis (Document& document, const Document::Axis& changed, bool movesChildren)
{
    std::vector<ChildSphere> moved;
    if (movesChildren)
    {
        const auto& workspace = document.getWorkspaceNode();
        for (const auto& childId : workspace.children)
        {
            const auto& child = document.state.nodes.at (childId);
            if (child.axisId != changed.id)
                continue;
            const auto point = changed.pointAt (child.axisPosition);
            if (!fitsInWorkspace (point, child.radius))
                return false;
            moved.push_back ({ child.id, point, child.radius });
        }
        if (!childrenFitTogether (workspace, document.state.nodes, moved))
            return false;
    }

    document.checkpoint (changed.id);
    auto* workspace = document.state.nodes.edit (document.workspaceId);
    *workspace->findAxis (changed.id) = changed;
    for (const auto& sphere : moved)
        document.state.nodes.edit (sphere.id)->position = sphere.centre;
    document.notifyChanged();
    return true;
}

// Applies a change to a copy of the workspace axis and stores it; true without a step when nothing differs.
template <typename Change>
bool changeAxis (Document& document, const juce::String& axisId, bool movesChildren, Change&& change)
{
    const auto* axis = document.getWorkspaceNode().findAxis (axisId);
    if (axis == nullptr)
        return false;
    auto changed = *axis;
    change (changed);
    if (changed == *axis)
        return true;
    return storeAxis (document, changed, movesChildren);
}

bool setAxisNumber (Document& document, const juce::String& axisId, double value, bool (*isValid) (double),
                    double Document::Axis::*field)
{
    if (document.getWorkspaceNode().findAxis (axisId) == nullptr || !isValid (value))
        return false;
    return changeAxis (document, axisId, true, [&] (Document::Axis& a) { a.*field = value; });
}

// Where a Properties record lives: a node's own, or one of its axes or edges.
struct PropertiesOwner
{
    juce::String nodeId;
    Selection::Kind kind = Selection::Kind::inflexion;
    juce::String elementId; // the axis or edge; unused for a node's own
};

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

bool Document::setInflexionRadius (const juce::String& id, double radius)
{
    const auto* node = findNode (id);
    if (node == nullptr || !isWorkspaceOrChild (*node) || !isValidRadius (radius))
        return false;
    if (radius == node->radius)
        return true;
    // The root has no geometric check; its children live in its inner frame, which no radius changes.
    if (node->id != state.rootId &&
        (!fitsInWorkspace (node->position, radius) ||
         !childrenFitTogether (state.nodes.at (node->parent), state.nodes, { { node->id, node->position, radius } })))
        return false;

    checkpoint (node->id);
    state.nodes.edit (node->id)->radius = radius;
    notifyChanged();
    return true;
}

bool Document::moveInflexion (const juce::String& id, const Vec3& position)
{
    const auto* node = findEditableNode (id);
    if (node == nullptr || node->axisId.isNotEmpty())
        return false;
    const auto& parent = state.nodes.at (node->parent);
    Vec3 point;
    if (!parent.resolvePlacement (position, {}, 0.0, node->radius, point))
        return false;
    if (point == node->position)
        return true;
    if (!childrenFitTogether (parent, state.nodes, { { node->id, point, node->radius } }))
        return false;

    checkpoint (node->id);
    state.nodes.edit (node->id)->position = point;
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
    if (axis == nullptr ||
        !parent.resolvePlacement (axis->pointAt (axisPosition), node->axisId, axisPosition, node->radius, point))
        return false;
    if (axisPosition == node->axisPosition)
        return true;
    const auto spheres = slideAlongAxis (state.nodes, parent, *node, *axis, axisPosition);
    if (spheres.empty())
        return false;

    checkpoint (node->id);
    storeSlide (state.nodes, spheres, axisPosition);
    notifyChanged();
    return true;
}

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
        const auto t = axis->positionOf (dot (axis->direction, target));
        if (std::abs (node->axisPosition - t) < 1e-5)
            return false;
        const auto spheres = slideAlongAxis (state.nodes, parent, *node, *axis, t);
        if (spheres.empty())
            return false;
        storeSlide (state.nodes, spheres, t);
        return true;
    }

    Vec3 point;
    if (!parent.resolvePlacement (target, {}, 0.0, node->radius, point) ||
        vectorLength (point - node->position) < 1e-6 ||
        !childrenFitTogether (parent, state.nodes, { { node->id, point, node->radius } }))
        return false;
    state.nodes.edit (node->id)->position = point;
    return true;
}

bool Document::setAxisDirection (const juce::String& axisId, const Vec3& requested)
{
    const auto& axes = getWorkspaceNode().axes;
    const auto* axis = getWorkspaceNode().findAxis (axisId);
    Vec3 direction;
    if (axis == nullptr || !normalizeDirection (requested, direction))
        return false;
    if (vectorLength (axis->direction - direction) < 0x1p-50)
        return true;
    const auto parallelToOther = [&] (const Axis& other) {
        return &other != axis && areParallel (other.direction, direction);
    };
    if (std::any_of (axes.begin(), axes.end(), parallelToOther))
        return false;

    auto changed = *axis;
    changed.direction = direction;
    return storeAxis (*this, changed, true);
}

bool Document::setAxisGamut (const juce::String& axisId, double value)
{
    return setAxisNumber (*this, axisId, value, isValidGamut, &Axis::gamut);
}

bool Document::setAxisWarp (const juce::String& axisId, double value)
{
    return setAxisNumber (*this, axisId, value, isValidWarp, &Axis::warp);
}

bool Document::setAxisBias (const juce::String& axisId, double value)
{
    return setAxisNumber (*this, axisId, value, isValidBias, &Axis::bias);
}

bool Document::setAxisRadiusLabel (const juce::String& axisId, const juce::String& label)
{
    return changeAxis (*this, axisId, false, [&] (Axis& a) { a.radiusLabel = label; });
}

bool Document::setAxisPolarityLabels (const juce::String& axisId, const juce::String& positiveLabel,
                                      const juce::String& negativeLabel)
{
    return changeAxis (*this, axisId, false, [&] (Axis& a) {
        a.positiveLabel = positiveLabel;
        a.negativeLabel = negativeLabel;
    });
}

bool Document::setAxisUsePercentage (const juce::String& axisId, bool flag)
{
    return changeAxis (*this, axisId, false, [&] (Axis& a) { a.usePercentage = flag; });
}

void Document::setSelectedProperties (const Properties& properties)
{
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

    if (*findProperties (state.nodes, owner) == properties)
        return;
    pushUndo();
    editProperties (state.nodes, owner) = properties;
    notifyChanged();
}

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
        owner.nodeId = node->id;
    }
    else if (kind != Selection::Kind::axis && kind != Selection::Kind::edge)
        return false;

    const auto* target = findProperties (state.nodes, owner);
    if (target == nullptr || (target->colour == colour && target->style == style))
        return false;

    pushUndo();
    auto& written = editProperties (state.nodes, owner);
    written.colour = colour;
    written.style = style;
    notifyChanged();
    return true;
}
} // namespace kestrovane

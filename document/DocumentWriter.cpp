#include "document/DocumentWriter.h"

#include "document/DocumentKeys.h"
#include "document/Json.h"

namespace kestrovane
{
namespace
{
// The camera bounds of a saved view. The pan bound keeps pan times the largest view scale
// (e^24 zoom on a 2147483647-pixel view) within the float range.
constexpr double maxYaw = 3.141592653589793;
constexpr double maxPitch = 1.5687963267948966;
constexpr double minZoom = 0.01831563888873418;
constexpr double maxZoom = 26489122129.84347;
constexpr double maxPan = 8.157189695429091e19;

juce::String colourText (juce::Colour colour)
{
    static constexpr char hex[] = "0123456789abcdef";
    char digits[8];
    auto argb = colour.getARGB();
    for (int i = 7; i >= 0; --i, argb >>= 4)
        digits[i] = hex[argb & 15];
    return juce::String (digits, 8);
}

juce::var axisToVar (const Document::Axis& axis)
{
    const auto& k = documentKeys();
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.id, axis.id);
    object->setProperty (k.direction, vector3ToVar (axis.direction));
    object->setProperty (k.gamut, axis.gamut);
    object->setProperty (k.warp, axis.warp);
    object->setProperty (k.bias, axis.bias);
    object->setProperty (k.radiusLabel, axis.radiusLabel);
    object->setProperty (k.positiveLabel, axis.positiveLabel);
    object->setProperty (k.negativeLabel, axis.negativeLabel);
    object->setProperty (k.usePercentage, axis.usePercentage);
    object->setProperty (k.properties, propertiesToVar (axis.properties));
    return result;
}

juce::var edgeToVar (const Document::Edge& edge)
{
    const auto& k = documentKeys();
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.id, edge.id);
    object->setProperty (k.from, edge.from);
    object->setProperty (k.to, edge.to);
    object->setProperty (k.properties, propertiesToVar (edge.properties));
    return result;
}

// The saved root is written as a root whatever its place in the document.
juce::var nodeToVar (const Document::Node& node, bool asRoot)
{
    const auto& k = documentKeys();
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.id, node.id);
    object->setProperty (k.parent, asRoot ? juce::String() : node.parent);
    object->setProperty (k.position, vector3ToVar (asRoot ? Vec3 {} : node.position));
    object->setProperty (k.radius, node.radius);
    object->setProperty (k.axisId, asRoot ? juce::String() : node.axisId);
    object->setProperty (k.axisPosition, asRoot ? 0.0 : node.axisPosition);
    object->setProperty (k.chiralMirrorId, asRoot ? juce::String() : node.chiralMirrorId);
    object->setProperty (k.properties, propertiesToVar (node.properties));

    juce::Array<juce::var> axes, edges, children;
    for (const auto& axis : node.axes)
        axes.add (axisToVar (axis));
    for (const auto& edge : node.edges)
        edges.add (edgeToVar (edge));
    for (const auto& child : node.children)
        children.add (child);
    object->setProperty (k.axes, std::move (axes));
    object->setProperty (k.edges, std::move (edges));
    object->setProperty (k.children, std::move (children));
    return result;
}

bool isChildOf (const Document::NodeMap& nodes, const juce::String& id, const juce::String& parentId)
{
    const auto* node = nodes.find (id);
    return node != nullptr && node->parent == parentId;
}

bool selectionResolves (const Selection& selection, const Document::Node& workspace, const Document::NodeMap& nodes)
{
    switch (selection.kind)
    {
        case Selection::Kind::none:
            return selection.id.isEmpty();
        case Selection::Kind::inflexion:
            return selection.id == workspace.id || isChildOf (nodes, selection.id, workspace.id);
        case Selection::Kind::axis:
            return workspace.findAxis (selection.id) != nullptr;
        case Selection::Kind::edge:
            return workspace.findEdge (selection.id) != nullptr;
    }
    return false;
}

// Walking up from the node reaches the root; bounded by the node count, so a cycle cannot hang it.
bool isAtOrBelow (const Document::NodeMap& nodes, const juce::String& id, const juce::String& rootId)
{
    size_t steps = 0;
    for (const auto* node = nodes.find (id); node != nullptr && steps <= nodes.size();
         node = nodes.find (node->parent), ++steps)
        if (node->id == rootId)
            return true;
    return false;
}
} // namespace

const char* selectionKindName (Selection::Kind kind)
{
    switch (kind)
    {
        case Selection::Kind::none:
            return "none";
        case Selection::Kind::inflexion:
            return "inflexion";
        case Selection::Kind::axis:
            return "axis";
        case Selection::Kind::edge:
            return "edge";
    }
    return "";
}

juce::var propertiesToVar (const Document::Properties& properties)
{
    const auto& k = documentKeys();
    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.name, properties.name);
    object->setProperty (k.description, properties.description);
    object->setProperty (k.colour, colourText (properties.colour));
    object->setProperty (k.style, properties.style);
    return result;
}

juce::var vector3ToVar (const Vec3& vector)
{
    return juce::Array<juce::var> { vector.x, vector.y, vector.z };
}

juce::var viewToVar (const DocumentView& view)
{
    const auto& k = documentKeys();
    auto* selection = new juce::DynamicObject();
    juce::var selectionVar (selection);
    selection->setProperty (k.kind, juce::String (selectionKindName (view.selection.kind)));
    selection->setProperty (k.id, view.selection.id);

    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.selection, selectionVar);
    object->setProperty (k.workspace, view.workspace);
    object->setProperty (k.yaw, view.yaw);
    object->setProperty (k.pitch, view.pitch);
    object->setProperty (k.zoom, view.zoom);
    object->setProperty (k.pivot, vector3ToVar (view.pivot));
    object->setProperty (k.pan, juce::Array<juce::var> { view.pan.x, view.pan.y });
    object->setProperty (k.anchor, view.anchor);
    return result;
}

bool isValidView (const DocumentView& view, const Document::NodeMap& nodes, const juce::String& rootId)
{
    const auto within = [] (double value, double bound) { return std::isfinite (value) && std::abs (value) <= bound; };
    if (!within (view.yaw, maxYaw) || !within (view.pitch, maxPitch))
        return false;
    if (!std::isfinite (view.zoom) || view.zoom < minZoom || view.zoom > maxZoom)
        return false;
    if (!isFiniteVector (view.pivot) || vectorLength (view.pivot) > workspaceRadius)
        return false;
    if (!within (view.pan.x, maxPan) || !within (view.pan.y, maxPan))
        return false;

    const auto* workspace = nodes.find (view.workspace);
    if (workspace == nullptr || !selectionResolves (view.selection, *workspace, nodes))
        return false;
    if (view.anchor.isNotEmpty() && !isChildOf (nodes, view.anchor, workspace->id))
        return false;
    return isAtOrBelow (nodes, workspace->id, rootId);
}

juce::var writeDocumentJson (const Document::State& state, const juce::String& rootId,
                             const std::optional<DocumentView>& view)
{
    const auto& k = documentKeys();
    juce::Array<juce::var> nodes;
    std::vector<juce::String> stack { rootId };
    while (!stack.empty())
    {
        const auto id = std::move (stack.back());
        stack.pop_back();
        const auto* node = state.nodes.find (id);
        jassert (node != nullptr); // every child id names a node in a valid document
        if (node == nullptr)
            continue;
        nodes.add (nodeToVar (*node, id == rootId));
        stack.insert (stack.end(), node->children.rbegin(), node->children.rend());
    }

    auto* object = new juce::DynamicObject();
    juce::var result (object);
    object->setProperty (k.format, "Kestrovane.Inflexion");
    object->setProperty (k.version, 3);
    object->setProperty (k.root, rootId);
    object->setProperty (k.nodes, std::move (nodes));
    if (view.has_value())
        object->setProperty (k.view, viewToVar (*view));
    return result;
}

std::string formatDocumentJson (const juce::var& document, JsonLayout layout)
{
    std::string text;
    writeJson (text, document, layout);
    return text;
}
} // namespace kestrovane

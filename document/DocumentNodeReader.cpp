#include "document/DocumentNodeReader.h"

#include "document/DocumentKeys.h"
#include "document/DocumentReader.h"

namespace kestrovane
{
namespace
{
juce::Result refuse (const char* message)
{
    return juce::Result::fail (message);
}

const DocumentKeys& k = documentKeys();
} // namespace

ReadAxis readAxisFields (const juce::var& element)
{
    ReadAxis read;
    auto& axis = read.axis;
    const auto id = readString (element, k.id);
    const auto direction = readVector3 (element[k.direction]);
    const auto properties = readProperties (element[k.properties]);
    if (id && id->isNotEmpty())
        read.id = id;
    read.identityHolds = direction && std::abs (vectorLength (*direction) - 1.0) <= 1e-5 && properties;
    if (!read.identityHolds)
        return read;
    if (read.id)
        axis.id = *read.id;
    // A direction the editor normalized is kept bit for bit: normalizing it again moves a third
    // of them by a unit in the last place, and their attached children with them.
    axis.direction = std::abs (vectorLength (*direction) - 1.0) <= 1e-15 ? *direction : normalizedVector (*direction);
    axis.properties = *properties;

    const auto readRanged = [&] (const juce::Identifier& key, bool (*isValid) (double), double& out) {
        const auto* value = findProperty (element, key);
        if (value == nullptr)
            return true;
        const auto number = readNumber (*value);
        if (!number || !isValid (*number))
            return false;
        out = *number;
        return true;
    };
    const auto readLabel = [&] (const juce::Identifier& key, juce::String& out) {
        const auto* value = findProperty (element, key);
        if (value == nullptr)
            return true;
        if (!value->isString())
            return false;
        out = value->toString();
        return true;
    };

    if (!readRanged (k.gamut, isValidGamut, axis.gamut))
        read.failure = "Invalid axis gamut.";
    else if (!readRanged (k.warp, isValidWarp, axis.warp))
        read.failure = "Invalid axis warp.";
    else if (!readRanged (k.bias, isValidBias, axis.bias))
        read.failure = "Invalid axis bias.";
    else if (!readLabel (k.radiusLabel, axis.radiusLabel))
        read.failure = "Invalid axis radius label.";
    else if (!readLabel (k.positiveLabel, axis.positiveLabel))
        read.failure = "Invalid axis positive polarity label.";
    else if (!readLabel (k.negativeLabel, axis.negativeLabel))
        read.failure = "Invalid axis negative polarity label.";
    else if (const auto* flag = findProperty (element, k.usePercentage))
    {
        if (!flag->isBool())
            read.failure = "Invalid axis percentage flag.";
        else
            axis.usePercentage = (bool) *flag;
    }
    return read;
}

ReadEdge readEdgeFields (const juce::var& element)
{
    ReadEdge read;
    const auto id = readString (element, k.id);
    const auto from = readString (element, k.from);
    const auto to = readString (element, k.to);
    const auto properties = readProperties (element[k.properties]);
    if (id && id->isNotEmpty())
        read.id = id;
    read.fieldsHold = from && to && from->isNotEmpty() && to->isNotEmpty() && *from != *to && properties;
    if (read.fieldsHold)
        read.edge = { read.id.value_or (juce::String()), *from, *to, *properties };
    return read;
}

NodeReader::NodeReader (int formatVersion, size_t expectedIds)
    : version (formatVersion)
{
    used.reserve (expectedIds);
}

bool NodeReader::claim (const std::optional<juce::String>& id)
{
    return id && id->isNotEmpty() && used.insert ({ id->toRawUTF8(), id->getNumBytesAsUTF8() }).second;
}

juce::Result NodeReader::read (const juce::var& element, std::vector<ReadAxis>&& axes, std::vector<ReadEdge>&& edges,
                               Document::Node& node)
{
    const auto id = readString (element, k.id);
    const auto parent = readString (element, k.parent);
    const auto axisId = readString (element, k.axisId);
    const auto position = readVector3 (element[k.position]);
    const auto properties = readProperties (element[k.properties]);
    if (!claim (id) || !parent || !axisId || !position || !properties)
        return refuse ("Invalid node identity, geometry or properties.");
    if (version == 3)
    {
        const auto mirror = readString (element, k.chiralMirrorId);
        if (!mirror)
            return refuse ("Invalid node identity, geometry or properties.");
        node.chiralMirrorId = *mirror;
    }
    node.id = *id;
    node.parent = *parent;
    node.axisId = *axisId;
    node.position = *position;
    node.properties = *properties;

    if (const auto* radius = findProperty (element, k.radius))
    {
        const auto value = readNumber (*radius);
        if (!value || !isValidRadius (*value))
            return refuse ("Invalid inflexion radius.");
        node.radius = *value;
    }

    if (version == 1)
    {
        const auto step = readInt (element[k.axisStep]);
        if (!step)
            return refuse ("Invalid legacy integer axis step.");
        node.axisPosition = *step / axisHalfLength;
    }
    else
    {
        const auto axisPosition = readNumber (element[k.axisPosition]);
        if (!axisPosition)
            return refuse ("Invalid normalized axis position.");
        node.axisPosition = *axisPosition;
    }

    const auto* children = element[k.children].getArray();
    if (!element[k.axes].isArray() || children == nullptr)
        return refuse ("Node axes and children must be arrays.");

    node.axes.reserve (axes.size());
    AxisDirections directions;
    for (auto& axis : axes)
    {
        if (!claim (axis.id) || !axis.identityHolds)
            return refuse ("Invalid axis identity, direction or properties.");
        if (axis.failure != nullptr)
            return refuse (axis.failure);
        if (!directions.enterUnlessParallel (axis.axis.direction))
            return refuse ("Parallel axes describe the same diameter.");
        node.axes.push_back (std::move (axis.axis));
    }

    node.children.reserve ((size_t) children->size());
    for (const auto& child : *children)
    {
        if (!child.isString() || child.toString().isEmpty())
            return refuse ("Child references must be nonempty strings.");
        node.children.push_back (child.toString());
    }

    if (const auto* edgesValue = findProperty (element, k.edges))
    {
        if (!edgesValue->isArray())
            return refuse ("Node edges must be an array.");
        node.edges.reserve (edges.size());
        for (auto& edge : edges)
        {
            if (!claim (edge.id) || !edge.fieldsHold)
                return refuse ("Invalid edge identity, endpoints or properties.");
            node.edges.push_back (std::move (edge.edge));
        }
    }
    return juce::Result::ok();
}

size_t estimatedBytes (const juce::String& text)
{
    const auto size = text.getNumBytesAsUTF8();
    return size == 0 ? 0 : size + 48;
}

namespace
{
size_t propertiesBytes (const Document::Properties& properties)
{
    return estimatedBytes (properties.name) + estimatedBytes (properties.description);
}
} // namespace

size_t estimatedBytes (const Document::Axis& axis)
{
    return sizeof (ReadAxis) + 32 + estimatedBytes (axis.id) + estimatedBytes (axis.radiusLabel) +
           estimatedBytes (axis.positiveLabel) + estimatedBytes (axis.negativeLabel) +
           propertiesBytes (axis.properties);
}

size_t estimatedBytes (const Document::Edge& edge)
{
    return sizeof (ReadEdge) + 96 + estimatedBytes (edge.id) + estimatedBytes (edge.from) + estimatedBytes (edge.to) +
           propertiesBytes (edge.properties);
}

size_t estimatedBytes (const Document::Node& node)
{
    auto bytes = sizeof (Document::Node) + 96 + estimatedBytes (node.id) + estimatedBytes (node.parent) +
                 estimatedBytes (node.axisId) + estimatedBytes (node.chiralMirrorId) +
                 propertiesBytes (node.properties);
    for (const auto& axis : node.axes)
        bytes += estimatedBytes (axis);
    for (const auto& edge : node.edges)
        bytes += estimatedBytes (edge);
    for (const auto& child : node.children)
        bytes += sizeof (juce::String) + estimatedBytes (child);
    return bytes;
}
} // namespace kestrovane

#include "document/DocumentNodeReader.h"

#include "document/DocumentNodeText.h"
#include "document/DocumentValidation.h"
#include "document/IdTable.h"
#include "document/JsonText.h"

#include <cstring>
#include <optional>

namespace kestrovane
{
namespace
{
const char* const identityFault = "Invalid node identity, geometry or properties.";
const char* const axisFault = "Invalid axis identity, direction or properties.";
const char* const edgeFault = "Invalid edge identity, endpoints or properties.";

size_t propertiesBytes (const Document::Properties& properties)
{
    return estimatedBytes (properties.name) + estimatedBytes (properties.description);
}

size_t childBytes (const juce::String& child)
{
    return sizeof (juce::String) + estimatedBytes (child);
}

// A node's own part of estimatedBytes, without its axes, edges and children.
size_t ownBytes (const Document::Node& node)
{
    return sizeof (Document::Node) + 96 + estimatedBytes (node.id) + estimatedBytes (node.parent) +
           estimatedBytes (node.axisId) + estimatedBytes (node.chiralMirrorId) + propertiesBytes (node.properties);
}
} // namespace

struct NodeReader::Impl
{
    Impl (int formatVersion, size_t expectedIds, JsonBudget& budget)
        : version (formatVersion)
        , cost { budget }
        , text (cost)
        , used (expectedIds)
    {
        nodes.reserve (std::min<size_t> (expectedIds, 1 << 16));
    }

    ~Impl() { cost.budget.release (cost.charged); }

    bool building() const { return !failure.has_value() && !cost.spent(); }

    void refuse (const char* message) { failure = juce::Result::fail (message); }

    // A non-empty id not used before by any node, axis or edge of the file; it is then used. The
    // table holds views of the ids' text, which the records read keep alive.
    bool claim (const juce::String& id, size_t bytes) { return bytes != 0 && used.insert ({ id.toRawUTF8(), bytes }); }

    void read (int depth)
    {
        if (!text.atObject())
        {
            text.skip (depth);
            return refuse (identityFault);
        }
        text.readNode (fields, depth);
        // Past the budget the node is incomplete, and the reader's answer is that it ran out.
        if (!cost.spent())
            finish();
    }

    // The node's checks in their fixed order, on the values its names had last.
    void finish()
    {
        const auto& f = fields;
        const auto position = f.position.vector();
        const auto properties = f.properties.properties();
        if (!f.id.isString() || f.id.text.empty() || !f.parent.isString() || !f.axisId.isString() || !position ||
            !properties || (version == 3 && !f.chiralMirrorId.isString()))
            return refuse (identityFault);

        const auto built = std::make_shared<Document::Node>();
        auto& node = *built;
        node.id = f.id.string();
        if (!claim (node.id, f.id.text.size()))
            return refuse (identityFault);
        node.parent = f.parent.string();
        node.axisId = f.axisId.string();
        if (version == 3)
            node.chiralMirrorId = f.chiralMirrorId.string();
        node.position = *position;
        node.properties = *properties;

        if (f.radius.present())
        {
            const auto radius = f.radius.number();
            if (!radius || !isValidRadius (*radius))
                return refuse ("Invalid inflexion radius.");
            node.radius = *radius;
        }

        if (version == 1)
        {
            const auto step = f.axisStep.int32();
            if (!step)
                return refuse ("Invalid legacy integer axis step.");
            node.axisPosition = *step / axisHalfLength;
        }
        else
        {
            const auto axisPosition = f.axisPosition.number();
            if (!axisPosition)
                return refuse ("Invalid normalized axis position.");
            node.axisPosition = *axisPosition;
        }

        if (f.axes.kind != JsonKind::array || f.children.kind != JsonKind::array)
            return refuse ("Node axes and children must be arrays.");

        node.axes.reserve (f.axes.items.size());
        AxisDirections directions;
        for (auto& axis : fields.axes.items)
        {
            if (!axis.holds || !claim (axis.axis.id, axis.idBytes))
                return refuse (axisFault);
            if (axis.failure != nullptr)
                return refuse (axis.failure);
            if (!directions.enterUnlessParallel (axis.axis.direction))
                return refuse ("Parallel axes describe the same diameter.");
            node.axes.push_back (std::move (axis.axis));
        }

        if (!f.children.hold)
            return refuse ("Child references must be nonempty strings.");
        // Moved one by one, so that the list keeps its room for the next node.
        node.children.reserve (f.children.items.size());
        for (auto& child : fields.children.items)
            node.children.push_back (std::move (child));

        if (f.edges.kind != JsonKind::missing)
        {
            if (f.edges.kind != JsonKind::array)
                return refuse ("Node edges must be an array.");
            node.edges.reserve (f.edges.items.size());
            for (auto& edge : fields.edges.items)
            {
                if (!edge.holds || !claim (edge.edge.id, edge.idBytes))
                    return refuse (edgeFault);
                node.edges.push_back (std::move (edge.edge));
            }
        }

        // What the lists cost was charged as they were read; it stays with the node.
        fields.axes.bytes = fields.edges.bytes = fields.children.bytes = 0;
        cost.charge (ownBytes (node));
        nodes.push_back (built);
    }

    const int version;
    BuildCost cost;
    NodeText text;
    IdTable used;
    ReadNodes nodes;
    std::optional<juce::Result> failure;
    NodeFields fields;
};

NodeReader::NodeReader (int formatVersion, size_t expectedIds, JsonBudget& budget)
    : impl (std::make_unique<Impl> (formatVersion, expectedIds, budget))
{}

NodeReader::~NodeReader() = default;

const char* NodeReader::read (const char* element, const char* end, int depth)
{
    auto& text = impl->text;
    text.start (element, end);
    if (impl->building())
        impl->read (depth);
    else
        text.skip (depth);
    return text.position();
}

juce::Result NodeReader::takeNodes (ReadNodes& nodes)
{
    if (impl->failure.has_value())
        return *impl->failure;
    nodes = std::move (impl->nodes);
    return juce::Result::ok();
}

size_t estimatedBytes (const juce::String& text)
{
    const auto size = std::strlen (text.toRawUTF8());
    return size == 0 ? 0 : size + 48;
}

size_t estimatedBytes (const Document::Axis& axis)
{
    return sizeof (Document::Axis) + 96 + 2 * estimatedBytes (axis.id) + estimatedBytes (axis.radiusLabel) +
           estimatedBytes (axis.positiveLabel) + estimatedBytes (axis.negativeLabel) +
           propertiesBytes (axis.properties);
}

size_t estimatedBytes (const Document::Edge& edge)
{
    return sizeof (Document::Edge) + 160 + 2 * estimatedBytes (edge.id) + estimatedBytes (edge.from) +
           estimatedBytes (edge.to) + propertiesBytes (edge.properties);
}

size_t estimatedBytes (const Document::Node& node)
{
    auto bytes = ownBytes (node);
    for (const auto& axis : node.axes)
        bytes += estimatedBytes (axis);
    for (const auto& edge : node.edges)
        bytes += estimatedBytes (edge);
    for (const auto& child : node.children)
        bytes += childBytes (child);
    return bytes;
}
} // namespace kestrovane

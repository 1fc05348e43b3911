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

// A node's own part of estimatedBytes, without its axes, edges and children.
size_t ownBytes (const Document::Node& node)
{
    return sizeof (Document::Node) + 96 + estimatedBytes (node.id) + estimatedBytes (node.parent) +
           estimatedBytes (node.axisId) + estimatedBytes (node.chiralMirrorId) + propertiesBytes (node.properties);
}
} // namespace

struct NodeReader::Impl
{
    struct Claimed
    {
        Document::Node* node;
        size_t nextChild; // of its children, the first that no node read has taken the text of
    };

    Impl (int formatVersion, size_t ids, JsonBudget& budget)
        : version (formatVersion)
        , expectedIds (ids)
        , cost { budget }
        , text (cost)
    {
        claimed.reserve (std::min<size_t> (ids, 1 << 16));
        nodes.reserve (std::min<size_t> (ids, 1 << 16));
    }

    ~Impl() { cost.budget.release (cost.charged); }

    bool building() const { return !failure.has_value() && !cost.spent(); }

    void refuse (const char* message) { failure = juce::Result::fail (message); }

    // A non-empty id not used before by any node, axis or edge of the file; it is then used. The
    // table holds views of the ids' text, which the records read keep alive.
    bool claim (const juce::String& id, size_t bytes, Document::Node* node = nullptr)
    {
        // The table is made at the first id, so that a file refused before one costs nothing.
        if (used.size() == 0)
            used.reserve (expectedIds);
        if (bytes == 0 || !used.insert ({ id.toRawUTF8(), bytes }))
            return false;
        nodeOfId.push_back (node == nullptr ? 0 : (std::uint32_t) claimed.size() + 1);
        if (node != nullptr)
            claimed.push_back ({ node, 0 });
        return true;
    }

    /*  A node named before, by its id's text: a node's parent, in a file written depth first. The
        node's id is then most often the next one its parent names as a child. Such ids share the
        text of the string already made, which saves an allocation for each id and each parent
        when the document is read and when it is freed, and lets the tree checks compare the two
        by their address.
    */
    Claimed* claimedNode (std::string_view id)
    {
        const auto index = used.indexOf (id);
        return index == IdTable::none || nodeOfId[index] == 0 ? nullptr : &claimed[nodeOfId[index] - 1];
    }

    static juce::String shared (Claimed* parent, std::string_view id)
    {
        if (parent != nullptr && parent->nextChild < parent->node->children.size())
        {
            const auto& child = parent->node->children[parent->nextChild];
            if (std::strncmp (child.toRawUTF8(), id.data(), id.size()) == 0 && child.toRawUTF8()[id.size()] == 0)
            {
                ++parent->nextChild;
                return child;
            }
        }
        return stringOf (id);
    }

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
        auto properties = f.properties.properties();
        if (!f.id.isString() || f.id.text.empty() || !f.parent.isString() || !f.axisId.isString() || !position ||
            !properties || (version == 3 && !f.chiralMirrorId.isString()))
            return refuse (identityFault);

        const auto built = std::make_shared<Document::Node>();
        auto& node = *built;
        auto* parent = f.parent.text.empty() ? nullptr : claimedNode (f.parent.text);
        node.id = shared (parent, f.id.text);
        node.parent = parent != nullptr ? parent->node->id : f.parent.string();
        if (!claim (node.id, f.id.text.size(), built.get()))
            return refuse (identityFault);
        node.axisId = f.axisId.string();
        if (version == 3)
            node.chiralMirrorId = f.chiralMirrorId.string();
        node.position = *position;
        node.properties = std::move (*properties);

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

        auto& axes = fields.axes;
        AxisDirections directions;
        for (size_t i = 0; i < axes.items.size(); ++i)
        {
            if (!axes.checks[i].holds || !claim (axes.items[i].id, axes.checks[i].idBytes))
                return refuse (axisFault);
            if (axes.checks[i].failure != nullptr)
                return refuse (axes.checks[i].failure);
            if (!directions.enterUnlessParallel (axes.items[i].direction))
                return refuse ("Parallel axes describe the same diameter.");
        }

        if (!f.children.hold)
            return refuse ("Child references must be nonempty strings.");
        // Moved one by one, so that the list keeps its room for the next node.
        node.children.reserve (f.children.items.size());
        for (auto& child : fields.children.items)
            node.children.push_back (std::move (child));

        auto& edges = fields.edges;
        if (edges.kind != JsonKind::missing)
        {
            if (edges.kind != JsonKind::array)
                return refuse ("Node edges must be an array.");
            for (size_t i = 0; i < edges.items.size(); ++i)
                if (!edges.checks[i].holds || !claim (edges.items[i].id, edges.checks[i].idBytes))
                    return refuse (edgeFault);
        }

        // The records go to the node as they are: the ids claimed above keep their text.
        node.axes = std::move (axes.items);
        node.edges = std::move (edges.items);
        // What the lists cost was charged as they were read; it stays with the node.
        fields.axes.bytes = fields.edges.bytes = fields.children.bytes = 0;
        cost.charge (ownBytes (node));
        references += node.children.size() + node.edges.size() + node.axes.size();
        nodes.push_back (built);
    }

    const int version;
    const size_t expectedIds;
    BuildCost cost;
    NodeText text;
    IdTable used;
    std::vector<Claimed> claimed; // the nodes, in the order read
    // By the number the table gives each id: its node's place in `claimed` plus 1, or 0.
    std::vector<std::uint32_t> nodeOfId;
    ReadNodes nodes;
    size_t references = 0; // children, edges and axes of the nodes read
    std::optional<juce::Result> failure;
    NodeFields fields;
};

NodeReader::NodeReader (int formatVersion, size_t expectedIds, JsonBudget& budget)
    : impl (std::make_unique<Impl> (formatVersion, expectedIds, budget))
{}

NodeReader::~NodeReader() = default;

const char* NodeReader::read (const char* element, const char* end, int depth, bool& more)
{
    auto& text = impl->text;
    text.start (element, end);
    if (impl->building())
        impl->read (depth);
    else
        text.skip (depth);
    more = impl->building();
    return text.position();
}

juce::Result NodeReader::takeNodes (ReadNodes& nodes, size_t& references, ReadIds& ids)
{
    if (impl->failure.has_value())
        return *impl->failure;
    nodes = std::move (impl->nodes);
    references = impl->references;
    ids = { std::move (impl->used), std::move (impl->nodeOfId) };
    return juce::Result::ok();
}

size_t estimatedBytes (const juce::String& text)
{
    const auto size = std::strlen (text.toRawUTF8());
    return size == 0 ? 0 : size + 48;
}

size_t estimatedChildBytes (size_t textBytes)
{
    // Its slot, the list's room to grow and the old slots while the list moves; the text.
    return 3 * sizeof (juce::String) + (textBytes == 0 ? 0 : textBytes + 48);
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
        bytes += estimatedChildBytes (std::strlen (child.toRawUTF8()));
    return bytes;
}
} // namespace kestrovane

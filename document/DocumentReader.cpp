#include "document/DocumentReader.h"

#include "document/DocumentFileAccess.h"
#include "document/DocumentKeys.h"
#include "document/DocumentValidation.h"
#include "document/DocumentWriter.h"
#include "document/Json.h"
#include "document/SeededHash.h"

#include <memory>
#include <string_view>
#include <unordered_set>

namespace kestrovane
{
namespace
{
juce::Result refuse (const char* message)
{
    return juce::Result::fail (message);
}

// The first half of reading: every node, axis, edge and child reference with its field checks.
class NodeReader
{
public:
    // `expectedIds` sizes the set of used ids (a guess; it may be exceeded).
    NodeReader (int formatVersion, size_t expectedIds)
        : version (formatVersion)
    {
        used.reserve (expectedIds);
    }

    juce::Result read (const juce::var& element, Document::Node& node)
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

        const auto* axes = element[k.axes].getArray();
        const auto* children = element[k.children].getArray();
        if (axes == nullptr || children == nullptr)
            return refuse ("Node axes and children must be arrays.");

        node.axes.reserve ((size_t) axes->size());
        AxisDirections directions;
        for (const auto& axisElement : *axes)
        {
            Document::Axis axis;
            if (auto result = readAxis (axisElement, axis); result.failed())
                return result;
            if (!directions.enterUnlessParallel (axis.direction))
                return refuse ("Parallel axes describe the same diameter.");
            node.axes.push_back (std::move (axis));
        }

        node.children.reserve ((size_t) children->size());
        for (const auto& child : *children)
        {
            if (!child.isString() || child.toString().isEmpty())
                return refuse ("Child references must be nonempty strings.");
            node.children.push_back (child.toString());
        }

        if (const auto* edges = findProperty (element, k.edges))
        {
            const auto* array = edges->getArray();
            if (array == nullptr)
                return refuse ("Node edges must be an array.");
            node.edges.reserve ((size_t) array->size());
            for (const auto& edgeElement : *array)
            {
                Document::Edge edge;
                const auto edgeId = readString (edgeElement, k.id);
                const auto from = readString (edgeElement, k.from);
                const auto to = readString (edgeElement, k.to);
                const auto edgeProperties = readProperties (edgeElement[k.properties]);
                if (!claim (edgeId) || !from || !to || from->isEmpty() || to->isEmpty() || *from == *to ||
                    !edgeProperties)
                    return refuse ("Invalid edge identity, endpoints or properties.");
                node.edges.push_back ({ *edgeId, *from, *to, *edgeProperties });
            }
        }
        return juce::Result::ok();
    }

private:
    // A non-empty id not used before by any node, axis or edge of the file; it is then used. The
    // set holds views of the ids' text, which the nodes read keep alive.
    bool claim (const std::optional<juce::String>& id)
    {
        return id && id->isNotEmpty() && used.insert ({ id->toRawUTF8(), id->getNumBytesAsUTF8() }).second;
    }

    juce::Result readAxis (const juce::var& element, Document::Axis& axis)
    {
        const auto id = readString (element, k.id);
        const auto direction = readVector3 (element[k.direction]);
        const auto properties = readProperties (element[k.properties]);
        if (!claim (id) || !direction || !(std::abs (vectorLength (*direction) - 1.0) <= 1e-5) || !properties)
            return refuse ("Invalid axis identity, direction or properties.");
        axis.id = *id;
        // A direction the editor normalized is kept bit for bit: normalizing it again moves a third
        // of them by a unit in the last place, and their attached children with them.
        axis.direction =
            std::abs (vectorLength (*direction) - 1.0) <= 1e-15 ? *direction : normalizedVector (*direction);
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
            return refuse ("Invalid axis gamut.");
        if (!readRanged (k.warp, isValidWarp, axis.warp))
            return refuse ("Invalid axis warp.");
        if (!readRanged (k.bias, isValidBias, axis.bias))
            return refuse ("Invalid axis bias.");
        if (!readLabel (k.radiusLabel, axis.radiusLabel))
            return refuse ("Invalid axis radius label.");
        if (!readLabel (k.positiveLabel, axis.positiveLabel))
            return refuse ("Invalid axis positive polarity label.");
        if (!readLabel (k.negativeLabel, axis.negativeLabel))
            return refuse ("Invalid axis negative polarity label.");
        if (const auto* flag = findProperty (element, k.usePercentage))
        {
            if (!flag->isBool())
                return refuse ("Invalid axis percentage flag.");
            axis.usePercentage = (bool) *flag;
        }
        return juce::Result::ok();
    }

    const DocumentKeys& k = documentKeys();
    const int version;
    std::unordered_set<std::string_view, BytesHash> used;
};
/*  Reads the node objects while the text is parsed, so that the parsed form of a large file is
    never held whole. It needs the version before the nodes, where the writer puts it; when the
    file is otherwise (no version yet, a second nodes array) it gives up, and the caller reads the
    nodes from a whole parse instead.
*/
class StreamedNodes
{
public:
    // `textSize` guesses the number of nodes: the writer's node takes a few hundred bytes.
    explicit StreamedNodes (size_t textSize)
        : expectedNodes (textSize / 400)
    {}

    JsonArrayStream stream()
    {
        return { documentKeys().nodes, [this] (const juce::var& document) { begin (document); },
                 [this] (juce::var&& element) { take (element); } };
    }

    // The nodes in file order, when they were read with `version` and the stream held.
    std::optional<juce::Result> result (int version, const juce::var& nodesValue, std::vector<Document::Node>& out)
    {
        if (reader == nullptr || !usable || readVersion != version || !nodesValue.isArray())
            return std::nullopt;
        if (count == 0)
            return refuse ("The document must contain a root node.");
        if (failure.has_value())
            return failure;
        out = std::move (nodes);
        return juce::Result::ok();
    }

    bool wasStarted() const { return started; }

private:
    void begin (const juce::var& document)
    {
        usable = !started;
        started = true;
        readVersion = readInt (document[documentKeys().version]).value_or (0);
        if (readVersion >= 1 && readVersion <= 3)
        {
            reader = std::make_unique<NodeReader> (readVersion, expectedNodes);
            nodes.reserve (expectedNodes);
        }
        else
            usable = false;
    }

    void take (const juce::var& element)
    {
        ++count;
        if (!usable || failure.has_value())
            return;
        Document::Node node;
        if (auto read = reader->read (element, node); read.failed())
            failure = read;
        else
            nodes.push_back (std::move (node));
    }

    const size_t expectedNodes;
    bool started = false, usable = false;
    int readVersion = 0;
    size_t count = 0;
    std::unique_ptr<NodeReader> reader;
    std::vector<Document::Node> nodes;
    std::optional<juce::Result> failure;
};
} // namespace

juce::Result readDocumentBytes (const char* data, size_t size, juce::String& rootId, Document::NodeMap& nodes,
                                std::optional<DocumentView>* view)
{
    if (size < 1 || size > maxDocumentBytes)
        return refuse ("The document is empty or exceeds the 64 MiB file limit.");
    if (!isWellFormedUtf8 (data, size))
        return refuse ("The document must contain UTF-8 JSON text.");
    if (!isFlatJsonObject (data, size))
        return refuse ("Expected a flat Inflexion JSON document.");

    const auto& k = documentKeys();
    juce::var document;
    StreamedNodes streamed (size);
    if (auto parsed = parseJson (data, size, k.all, document, streamed.stream()); parsed.failed())
        return parsed;

    const auto format = readString (document, k.format);
    const auto version = readInt (document[k.version]);
    const auto fileRoot = readString (document, k.root);
    if (!format || *format != "Kestrovane.Inflexion" || !version || *version < 1 || *version > 3 || !fileRoot ||
        fileRoot->isEmpty())
        return refuse ("Unsupported Inflexion format or version.");

    std::vector<Document::Node> inFileOrder;
    if (const auto read = streamed.result (*version, document[k.nodes], inFileOrder); read.has_value())
    {
        if (read->failed())
            return *read;
    }
    else
    {
        // The text parsed once already, so it parses again.
        if (streamed.wasStarted())
            parseJson (data, size, k.all, document);
        const auto* elements = document[k.nodes].getArray();
        if (elements == nullptr || elements->isEmpty())
            return refuse ("The document must contain a root node.");

        inFileOrder.resize ((size_t) elements->size());
        NodeReader reader (*version, (size_t) elements->size());
        for (size_t i = 0; i < inFileOrder.size(); ++i)
            if (auto result = reader.read (elements->getReference ((int) i), inFileOrder[i]); result.failed())
                return result;
    }

    std::vector<Document::Node> inIdOrder;
    inIdOrder.reserve (inFileOrder.size());
    for (const auto i : idOrder (inFileOrder))
        inIdOrder.push_back (std::move (inFileOrder[i]));
    inFileOrder = {};

    if (auto checked = checkDocumentTree (*fileRoot, inIdOrder); checked.failed())
        return checked;

    auto tree =
        Document::NodeMap::fromSorted (std::move (inIdOrder), [] (const Document::Node& node) { return node.id; });

    std::optional<DocumentView> fileView;
    if (view != nullptr)
    {
        if (const auto* viewValue = findProperty (document, k.view))
        {
            DocumentView read;
            if (!readView (*viewValue, read) || !isValidView (read, tree, *fileRoot))
                return refuse ("Invalid workspace view, camera or local references.");
            fileView = read;
        }
    }

    rootId = *fileRoot;
    nodes = std::move (tree);
    if (view != nullptr)
        *view = std::move (fileView);
    return juce::Result::ok();
}

namespace
{
juce::Result readFromFile (const juce::File& file, juce::String& rootId, Document::NodeMap& nodes,
                           std::optional<DocumentView>* view)
{
    juce::MemoryBlock data;
    if (auto result = readRegularFile (file, maxDocumentBytes, data); result.failed())
        return result;
    return readDocumentBytes (static_cast<const char*> (data.getData()), data.getSize(), rootId, nodes, view);
}
} // namespace

juce::Result readDocumentFile (const juce::File& file, juce::String& rootId, Document::NodeMap& nodes,
                               std::optional<DocumentView>& view)
{
    return readFromFile (file, rootId, nodes, &view);
}

juce::Result readDocumentFile (const juce::File& file, juce::String& rootId, Document::NodeMap& nodes)
{
    return readFromFile (file, rootId, nodes, nullptr);
}
} // namespace kestrovane

#include "document/DocumentReader.h"

#include "document/DocumentFileAccess.h"
#include "document/DocumentKeys.h"
#include "document/DocumentNodeReader.h"
#include "document/DocumentValidation.h"
#include "document/DocumentWriter.h"
#include "document/Json.h"

#include <algorithm>
#include <memory>

namespace kestrovane
{
namespace
{
juce::Result refuse (const char* message)
{
    return juce::Result::fail (message);
}

// What one file may make the reader build, as estimated from what it builds: a small multiple of
// the file's size, and enough for any small file. The writer's documents stay far below it.
constexpr size_t maxReadBytesPerFileByte = 8;
constexpr size_t minReadBudget = 16 << 20;

// The format version of a document object whose header is complete and valid.
std::optional<int> headerVersion (const juce::var& document)
{
    const auto& k = documentKeys();
    const auto format = readString (document, k.format);
    const auto version = readInt (document[k.version]);
    const auto root = readString (document, k.root);
    if (!format || *format != "Kestrovane.Inflexion" || !version || *version < 1 || *version > 3 || !root ||
        root->isEmpty())
        return std::nullopt;
    return version;
}

// What the whole-tree checks add: the nodes sorted by id, the lookups, the walk, the edge pairs.
constexpr size_t checkBytesPerNode = 2 * sizeof (Document::Node) + 256;
constexpr size_t checkBytesPerReference = 96;

/*  Reads the node objects while the text is parsed, straight from the text into records, so that
    the parsed form of a large file is never held at all. Builds no node before the header it
    depends on is known: an array met before a complete header is skipped unbuilt, for a second
    pass over the text to read. Every array of "nodes" starts afresh, since the last one is the
    one that counts.
*/
class StreamedNodes
{
public:
    // In a second pass, only the `onlyArray`-th array is read, with the version the header gave.
    StreamedNodes (size_t textSize, JsonBudget& readBudget, int fixedVersion = 0, size_t onlyArray = 0)
        : expectedIds (textSize / 400)
        , budget (readBudget)
        , givenVersion (fixedVersion)
        , wantedArray (onlyArray)
    {
        const auto& k = documentKeys();
        nodesStream = { [this] (const juce::var& document) { return begin (document); },
                        [this] (const char* element, const char* end, int depth, bool& more) {
                            return reader->read (element, end, depth, more);
                        },
                        [this] (size_t n) { count = n; } };

        schema.selection.keys = { { k.kind }, { k.id } };
        schema.view.keys = { { k.selection, &schema.selection },
                             { k.workspace },
                             { k.yaw },
                             { k.pitch },
                             { k.zoom },
                             { k.pivot },
                             { k.pan },
                             { k.anchor } };
        schema.document.keys = {
            { k.format }, { k.version }, { k.root }, { k.nodes, nullptr, &nodesStream }, { k.view, &schema.view }
        };
        schema.document.onlyStreams = givenVersion != 0;
    }

    StreamedNodes (const StreamedNodes&) = delete;
    StreamedNodes& operator= (const StreamedNodes&) = delete;

    // What the parser reads with: the names the reader looks at, each where it looks for it.
    const JsonSchema& documentSchema() const { return schema.document; }

    size_t arrays() const { return arrayCount; }

    // Whether the last array was read, with this version.
    bool readLastWith (int version) const { return reader != nullptr && readVersion == version; }

    // The nodes of the last array in file order, or the first refusal among them.
    juce::Result result (ReadNodes& out, size_t& references, ReadIds& ids)
    {
        if (count == 0 || reader == nullptr)
            return refuse ("The document must contain a root node.");
        return reader->takeNodes (out, references, ids);
    }

private:
    bool begin (const juce::var& document)
    {
        ++arrayCount;
        reader.reset();
        count = 0;

        if (givenVersion != 0)
            readVersion = arrayCount == wantedArray ? givenVersion : 0;
        else
            readVersion = headerVersion (document).value_or (0);
        if (readVersion == 0)
            return false;
        reader = std::make_unique<NodeReader> (readVersion, expectedIds, budget);
        return true;
    }

    const size_t expectedIds;
    JsonBudget& budget;
    const int givenVersion;
    const size_t wantedArray;
    JsonArrayStream nodesStream;
    struct
    {
        JsonSchema document, view, selection;
    } schema;
    size_t arrayCount = 0, count = 0;
    int readVersion = 0;
    std::unique_ptr<NodeReader> reader;
};

juce::Result refuseForMemory()
{
    return refuse ("Not enough memory to read the document.");
}

juce::Result refuseAsNotFlat()
{
    return refuse ("Expected a flat Inflexion JSON document.");
}

juce::Result readBytes (const char* data, size_t size, juce::String& rootId, Document::NodeMap& nodes,
                        std::optional<DocumentView>* view)
{
    if (size < 1 || size > maxDocumentBytes)
        return refuse ("The document is empty or exceeds the 64 MiB file limit.");
    if (!isWellFormedUtf8 (data, size))
        return refuse ("The document must contain UTF-8 JSON text.");
    // A text that parses is flat exactly when it is an object, as the parser keeps the same depth
    // limit: the scan for flatness runs only to tell which sentence a text that does not parse gets.
    const auto* first =
        std::find_if_not (data, data + size, [] (char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
    if (first == data + size || *first != '{')
        return refuseAsNotFlat();

    const auto& k = documentKeys();
    JsonBudget budget;
    budget.limit = maxReadBytesPerFileByte * size + minReadBudget;
    juce::var document;
    StreamedNodes streamed (size, budget);
    if (auto parsed = parseJson (data, size, streamed.documentSchema(), document, &budget); parsed.failed())
        return isFlatJsonObject (data, size) ? parsed : refuseAsNotFlat();
    if (budget.exceeded)
        return refuseForMemory();

    const auto version = headerVersion (document);
    const auto fileRoot = readString (document, k.root);
    if (!version.has_value())
        return refuse ("Unsupported Inflexion format or version.");
    if (!document[k.nodes].isArray())
        return refuse ("The document must contain a root node.");

    ReadNodes read;
    size_t references = 0;
    ReadIds ids;
    if (streamed.readLastWith (*version))
    {
        if (auto result = streamed.result (read, references, ids); result.failed())
            return result;
    }
    else
    {
        // The header came after the nodes (or changed after them): read them again, knowing it.
        StreamedNodes again (size, budget, *version, streamed.arrays());
        juce::var ignored;
        parseJson (data, size, again.documentSchema(), ignored, &budget);
        if (budget.exceeded)
            return refuseForMemory();
        if (auto result = again.result (read, references, ids); result.failed())
            return result;
    }

    if (!budget.charge (read.size() * checkBytesPerNode + references * checkBytesPerReference))
        return refuseForMemory();

    if (auto checked = checkDocumentTree (*fileRoot, read, *version, &ids); checked.failed())
        return checked;
    auto tree = Document::NodeMap::fromSorted (std::move (read), [] (const Document::Node& node) { return node.id; });

    std::optional<DocumentView> fileView;
    if (view != nullptr)
    {
        if (const auto* viewValue = findProperty (document, k.view))
        {
            DocumentView readValue;
            if (!readView (*viewValue, readValue) || !isValidView (readValue, tree, *fileRoot))
                return refuse ("Invalid workspace view, camera or local references.");
            fileView = readValue;
        }
    }

    rootId = *fileRoot;
    nodes = std::move (tree);
    if (view != nullptr)
        *view = std::move (fileView);
    return juce::Result::ok();
}
} // namespace

juce::Result readDocumentBytes (const char* data, size_t size, juce::String& rootId, Document::NodeMap& nodes,
                                std::optional<DocumentView>* view)
{
    // Whatever runs out of memory on the way, the reader answers with a sentence.
    try
    {
        return readBytes (data, size, rootId, nodes, view);
    }
    catch (const std::bad_alloc&)
    {
        return refuseForMemory();
    }
    catch (const std::length_error&)
    {
        return refuseForMemory();
    }
}

namespace
{
juce::Result readFromFile (const juce::File& file, juce::String& rootId, Document::NodeMap& nodes,
                           std::optional<DocumentView>* view)
{
    FileBuffer data;
    try
    {
        if (auto result = readRegularFile (file, maxDocumentBytes, data); result.failed())
            return result;
    }
    catch (const std::bad_alloc&)
    {
        return refuseForMemory();
    }
    return readDocumentBytes (data.data(), data.size(), rootId, nodes, view);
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

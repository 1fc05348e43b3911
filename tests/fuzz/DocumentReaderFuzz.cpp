// Arbitrary bytes into the document reader: it must refuse or accept without crashing, hanging
// or undefined behaviour. What it accepts from a version 2 or 3 file must also survive the writer:
// written again in either layout, it reads back to the same tree and view, and writes the same
// text. A version 1 file keeps its positions as written, up to 1e-5 off their axis points, and its
// copy reopens on axis points within 1e-5 of each, and from there on exactly; or, only where
// siblings stand within 2e-5 of touching, there is no copy and a save writes nothing. The reader reads
// its nodes straight from the text, and the parser of vars, keeping nothing, judges what is JSON
// (an empty name, an escaped NUL and a long integer included): where that parser refuses a text,
// the reader gives its message, or says the text is no flat document where the scan finds it is
// none (cut short included); where it parses, the reader gives no parse error.

#include "document/DocumentKeys.h"
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "document/Json.h"

#include <cstdio>
#include <cstdlib>

namespace
{
using namespace kestrovane;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "document reader: %s\n", what);
    std::abort();
}

void checkParseErrors (const char* text, size_t size, const juce::String& answer)
{
    const auto isParseError = answer.contains (": error: ");
    if (size < 1 || size > maxDocumentBytes)
    {
        if (isParseError)
            fail ("a parse error for a text the parser never saw");
        return;
    }
    // Bytes that are no UTF-8 (a copy cut inside a character too), or a text that does not open
    // with the object (a byte-order mark first too), are never parsed.
    if (!isWellFormedUtf8 (text, size))
    {
        if (answer != "The document must contain UTF-8 JSON text.")
            fail ("bytes that are no UTF-8 get another sentence than theirs");
        return;
    }
    const auto* first = text;
    while (first != text + size && (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r'))
        ++first;
    if (first == text + size || *first != '{')
    {
        if (answer != "Expected a flat Inflexion JSON document.")
            fail ("a text that does not open with the object gets another sentence than its own");
        return;
    }
    juce::var ignored;
    const auto parsed = parseJson (text, size, std::span<const juce::Identifier>(), ignored);
    const auto flat = isFlatJsonObject (text, size);
    if (parsed.wasOk())
    {
        if (isParseError)
            fail ("a parse error for a text that parses");
        if (!flat)
            fail ("an object that parses is no flat object to the scan");
        return;
    }
    // The scan decides first: a text that is no flat object, cut short or not, is said to be none.
    const auto expected = flat ? parsed.getErrorMessage() : juce::String ("Expected a flat Inflexion JSON document.");
    if (answer != expected)
        fail ("a text that does not parse gets another sentence than its own");
}

void checkRoundTrip (const juce::String& rootId, const Document::NodeMap& nodes,
                     const std::optional<DocumentView>& view)
{
    Document::State state;
    state.rootId = rootId;
    state.nodes = nodes;
    const auto document = writeDocumentJson (state, rootId, view);
    const auto written = formatDocumentJson (document);

    // Both layouts, the compact one being what a save near the file limit writes.
    for (const auto& text : { written, formatDocumentJson (document, JsonLayout::compact) })
    {
        juce::String rootAgain;
        Document::NodeMap nodesAgain;
        std::optional<DocumentView> viewAgain;
        if (readDocumentBytes (text.data(), text.size(), rootAgain, nodesAgain, &viewAgain).failed())
            fail ("the written text does not read");
        if (rootAgain != rootId || !(nodesAgain == nodes) || viewAgain != view)
            fail ("the tree or view changed");
        state.nodes = nodesAgain;
        if (formatDocumentJson (writeDocumentJson (state, rootAgain, viewAgain)) != written)
            fail ("the text changed");
    }
}

int versionOf (const char* text, size_t size)
{
    juce::var document;
    if (parseJson (text, size, documentKeys().all, document).failed())
        return 0;
    return readInt (document[documentKeys().version]).value_or (0);
}

// Whether two children of one node stand closer than `gap` to touching, or overlap.
bool anyNearlyTouching (const Document::NodeMap& nodes, double gap)
{
    for (const auto& parent : nodes)
        for (size_t i = 0; i < parent.children.size(); ++i)
            for (size_t j = 0; j < i; ++j)
            {
                const auto* a = nodes.find (parent.children[i]);
                const auto* b = nodes.find (parent.children[j]);
                if (vectorLength (a->position - b->position) < a->radius + b->radius + gap)
                    return true;
            }
    return false;
}

// The copy reopens, within 1e-5 of each position, and from there on exactly. Only where two
// siblings stand within 2e-5 of touching (each reopens less than 1e-5 from where it stood) may
// there be no such copy: the save then refuses, writing nothing.
void checkVersionOneCopy (const juce::String& rootId, const Document::NodeMap& nodes,
                          const std::optional<DocumentView>& view)
{
    Document::State state;
    state.rootId = rootId;
    state.nodes = nodes;
    if (!nodesToWrite (state, rootId).has_value())
    {
        if (!anyNearlyTouching (nodes, 2e-5))
            fail ("no copy of a version 1 file whose siblings stand apart");
        return;
    }
    const auto written = formatDocumentJson (writeDocumentJson (state, rootId, view));
    juce::String rootAgain;
    Document::NodeMap nodesAgain;
    std::optional<DocumentView> viewAgain;
    if (readDocumentBytes (written.data(), written.size(), rootAgain, nodesAgain, &viewAgain).failed())
        fail ("the copy of a version 1 file does not read");
    if (rootAgain != rootId || viewAgain != view || nodesAgain.size() != nodes.size())
        fail ("the copy of a version 1 file has another root, view or count of nodes");
    for (const auto& node : nodes)
    {
        const auto* again = nodesAgain.find (node.id);
        if (again == nullptr || !(vectorLength (again->position - node.position) < 1e-5))
            fail ("a node of a version 1 file reopens away from where it stood");
        auto copy = *again;
        copy.position = node.position;
        copy.axisPosition = node.axisPosition;
        if (!(copy == node))
            fail ("a node of a version 1 file changed more than its place on its axis");
    }
    checkRoundTrip (rootAgain, nodesAgain, viewAgain);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    juce::String rootId;
    Document::NodeMap nodes;
    std::optional<DocumentView> view;
    const auto result = readDocumentBytes (text, size, rootId, nodes, &view);
    checkParseErrors (text, size, result.getErrorMessage());
    if (result.wasOk() && versionOf (text, size) == 1)
        checkVersionOneCopy (rootId, nodes, view);
    else if (result.wasOk())
        checkRoundTrip (rootId, nodes, view);
    return 0;
}

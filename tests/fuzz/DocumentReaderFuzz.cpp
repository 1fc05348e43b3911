// Arbitrary bytes into the document reader: it must refuse or accept without crashing, hanging
// or undefined behaviour. What it accepts, from a file of any version, must also survive the
// writer: written again in either layout, it reads back to the same tree and view, and writes the
// same text.

#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"

#include <cstdio>
#include <cstdlib>

namespace
{
using namespace kestrovane;

[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "round trip broken: %s\n", what);
    std::abort();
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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    juce::String rootId;
    Document::NodeMap nodes;
    std::optional<DocumentView> view;
    if (readDocumentBytes (text, size, rootId, nodes, &view).wasOk())
        checkRoundTrip (rootId, nodes, view);
    return 0;
}

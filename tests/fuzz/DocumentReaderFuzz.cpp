// Arbitrary bytes into the document reader: it must refuse or accept without crashing, hanging
// or undefined behaviour. What it accepts, from a file of any version, must also survive the
// writer: written again in either layout, it reads back to the same tree and view, and writes the
// same text. The reader reads its nodes straight from the text, and the parser of vars, keeping
// nothing, judges what is JSON (an empty name, an escaped NUL and a long integer included): where
// that parser refuses a text, the reader gives its message, or says the text is no flat document
// where the scan finds it is none (cut short included); where it parses, the reader gives no parse
// error.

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
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);
    juce::String rootId;
    Document::NodeMap nodes;
    std::optional<DocumentView> view;
    const auto result = readDocumentBytes (text, size, rootId, nodes, &view);
    checkParseErrors (text, size, result.getErrorMessage());
    if (result.wasOk())
        checkRoundTrip (rootId, nodes, view);
    return 0;
}

// Arbitrary bytes into the document reader: it must refuse or accept without crashing, hanging
// or undefined behaviour. What it accepts, from a file of any version, must also survive the
// writer: written again in either layout, it reads back to the same tree and view, and writes the
// same text. The reader reads its nodes straight from the text, and the parser of vars, keeping
// nothing, judges what is JSON (an empty name, an escaped NUL and a long integer included): where
// that parser refuses a text, the reader gives its message, or says the text is no flat document
// where the scan finds it could never be one; where it parses, the reader gives no parse error. A
// text cut inside a character is judged by the whole characters before the cut.

#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "document/Json.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
    const auto neverParsed = [&] {
        if (isParseError)
            fail ("a parse error for a text the parser never saw");
    };
    if (size < 1 || size > maxDocumentBytes)
        return neverParsed();
    // Cut inside a character, the text is judged by what it holds whole, when that ends inside the
    // object; bytes with any other fault are never parsed.
    size_t cutTail = 0;
    if (!isWellFormedUtf8 (text, size))
    {
        cutTail = cutUtf8Tail (text, size);
        if (cutTail == 0 || !isWellFormedUtf8 (text, size - cutTail))
            return neverParsed();
        size -= cutTail;
    }
    // A byte-order mark is passed over, and places are counted after it.
    if (size >= 3 && std::memcmp (text, "\xef\xbb\xbf", 3) == 0)
        text += 3, size -= 3;
    if (cutTail > 0 && scanFlatJsonObject (text, size) != FlatScan::endsInside)
    {
        if (answer != "The document must contain UTF-8 JSON text.")
            fail ("bytes cut inside a character after the object get another sentence than theirs");
        return;
    }
    const auto* first = text;
    while (first != text + size && (*first == ' ' || *first == '\t' || *first == '\n' || *first == '\r'))
        ++first;
    if (first == text + size || *first != '{')
    {
        if (isParseError)
            fail ("a parse error for a text the parser never saw");
        return;
    }
    juce::var ignored;
    const auto parsed = parseJson (text, size, std::span<const juce::Identifier>(), ignored);
    const auto scan = scanFlatJsonObject (text, size);
    if (parsed.wasOk())
    {
        if (isParseError)
            fail ("a parse error for a text that parses");
        if (scan != FlatScan::flat)
            fail ("an object that parses is no flat object to the scan");
        return;
    }
    // One cut short, or with a fault before its end, gets the parser's sentence; one that could
    // never be a flat object is said to be none.
    const auto expected =
        scan == FlatScan::other ? juce::String ("Expected a flat Inflexion JSON document.") : parsed.getErrorMessage();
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

#include "document/DocumentKeys.h"
#include "document/DocumentReader.h"
#include "document/Json.h"
#include "tests/document/DocumentSamples.h"

#include <gtest/gtest.h>

// What a cut copy and the files of other tools get: a copy cut short is no flat document, or no
// UTF-8 text where the cut falls inside a character, and so is a text after a byte-order mark; the
// forms of JSON that other writers use inside the object read.

namespace kestrovane
{
namespace
{
using testing::nodeWithId;
using testing::Read;
using testing::readText;
using testing::sampleDocumentVar;
using testing::setField;
using testing::textOf;

const DocumentKeys& k = documentKeys();
const char* const notFlat = "Expected a flat Inflexion JSON document.";
const char* const noText = "The document must contain UTF-8 JSON text.";
const std::string bom = "\xef\xbb\xbf";

// What the parser says of a text that is no JSON.
juce::String parseErrorOf (const std::string& text)
{
    juce::var ignored;
    return parseJson (text.data(), text.size(), std::span<const juce::Identifier>(), ignored).getErrorMessage();
}

std::string replaced (std::string text, const std::string& from, const std::string& to)
{
    for (auto at = text.find (from); at != std::string::npos; at = text.find (from, at + to.size()))
        text.replace (at, from.size(), to);
    return text;
}

// The sample's text with marker strings set by `mark` replaced by JSON text: "@NUL@" inside a string
// becomes an escaped NUL, the string "@EMPTY@" an empty string, and "@TEXT@" the literal `literal`.
std::string sampleWith (const std::function<void (juce::var&)>& mark, const std::string& literal = {}, int version = 3)
{
    auto document = sampleDocumentVar (version);
    mark (document);
    auto text = replaced (textOf (document), "@NUL@", "\\u0000");
    text = replaced (text, "\"@EMPTY@\"", "\"\"");
    return replaced (text, "\"@TEXT@\"", literal);
}

void expectSample (const Read& read)
{
    ASSERT_TRUE (read.result.wasOk()) << read.result.getErrorMessage();
    EXPECT_EQ (read.rootId, "a-root");
    EXPECT_EQ (read.nodes, testing::sampleState().nodes);
    EXPECT_EQ (read.view, testing::sampleView());
}
} // namespace

// A copy cut short, wherever it stops, is no flat document: the scan for one runs before the parser.
// Cut inside a character of a name, its bytes are no UTF-8 text, which is tested first.
TEST (CutAndForeignFiles, ACutDocumentIsNoFlatDocument)
{
    const auto named = replaced (textOf (sampleDocumentVar()), "\"Workspace\"",
                                 "\"Caf\xc3\xa9 \xce\xa9 \xe6\x97\xa5 \xf0\x9f\x8c\x8d\"");
    const auto isContinuation = [] (char c) { return ((unsigned char) c & 0xC0) == 0x80; };
    int insideACharacter = 0;
    for (size_t size = 1; size < named.size(); ++size)
    {
        const auto inside = isContinuation (named[size]);
        insideACharacter += inside ? 1 : 0;
        SCOPED_TRACE (size);
        ASSERT_EQ (readText (named.substr (0, size)).result.getErrorMessage(),
                   juce::String (inside ? noText : notFlat));
    }
    EXPECT_EQ (insideACharacter, 1 + 1 + 2 + 3);

    const struct
    {
        std::string text;
        juce::String message;
    } cases[] = {
        { "{\r\n  \"format\": \"Kest", notFlat },
        { "{\"nodes\": [{\"id\": \"a\"}, {", notFlat },
        // A fault before the cut: the scan still decides first.
        { "{\"a\": x, \"b\": [", notFlat },
        // Whole, the same fault is the parser's.
        { "{\"a\": x, \"b\": []}", "1:7: error: Syntax error" },
        { "{\"a\": \"\xe6\x97", noText },
        { "{\"a\": [1, \xc3", noText },
        { bom + "{\"a\": \"\xf0\x9f\x8c", noText },
        { "{\"a\": \"x\"}\xc3", noText },
        { "{\"a\": \"x\"}\n\xe6\x97", noText },
        { "[\"\xc3", noText },
        { "{\"a\": \"\xed\xa0", noText },
        { "{\"a\": \"\xe0\x80", noText },
        { "{\"a\": \"\xf4\x90", noText },
        { "{\"a\": \"\x80", noText },
        { "{\"a\": \"\xc0", noText },
        { "{\"a\": \"\xf5", noText },
        { "{\"a\": \"\xc3\x28\", \"b\": \"\xc3", noText },
        { "\xc3", noText },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        EXPECT_EQ (readText (c.text).result.getErrorMessage(), c.message);
    }
}

// Complete JSON of another shape keeps its sentence, and so does a text that could never have
// been a document, cut or not. A byte-order mark is a character before the object like any other,
// whatever follows it.
TEST (CutAndForeignFiles, OtherShapesAreNoFlatDocument)
{
    const auto document = textOf (sampleDocumentVar());
    for (const std::string& text : std::vector<std::string> {
             "7", "\"text\"", "null", "[1, 2]", "[{\"a\": 1}]", "[1, 2", "{} {}", "{} {", "{\"a\": [}", bom,
             bom + bom + "{}", " " + bom + "{}", "\f{}", bom + document, bom + "\r\n" + document + "\r\n",
             bom + textOf (sampleDocumentVar (1)), bom + "{\"a\": x}", bom + "{}" })
    {
        SCOPED_TRACE (text.substr (0, 40));
        EXPECT_EQ (readText (text).result.getErrorMessage(), notFlat);
    }
}

// JavaScript writes large whole doubles without a fraction: such a literal is the nearest double,
// held to the range of its field as any number is.
TEST (CutAndForeignFiles, LongIntegerLiteralsAreNumbers)
{
    using V = juce::var;
    const auto pan = [] (V& d) { setField (d[k.view], k.pan, juce::Array<V> { V ("@TEXT@"), V (-20.0) }); };
    struct Case
    {
        const char* what;
        std::function<void (V&)> mark;
        const char* literal;
        int version;
        const char* message;
        double panX;
    };
    const Case cases[] = {
        { "pan 8e19", pan, "80000000000000000000", 3, "", 8e19 },
        { "pan -8e19", pan, "-80000000000000000000", 3, "", -8e19 },
        { "pan of 19 digits", pan, "1234567890123456789", 3, "", 1234567890123456789.0 },
        { "pan 9e19", pan, "90000000000000000000", 3, "Invalid workspace view, camera or local references.", 0 },
        { "unknown field", [] (V& d) { setField (d, "comment", "@TEXT@"); }, "123456789012345678901234567890", 3, "",
          10.0 },
        { "radius", [] (V& d) { setField (nodeWithId (d, "d-free"), k.radius, "@TEXT@"); }, "10000000000000000000", 3,
          "Invalid inflexion radius.", 0 },
        { "version", [] (V& d) { setField (d, k.version, "@TEXT@"); }, "30000000000000000000", 3,
          "Unsupported Inflexion format or version.", 0 },
        { "style", [] (V& d) { setField (nodeWithId (d, "d-free")[k.properties], k.style, "@TEXT@"); },
          "10000000000000000000", 3, "Invalid node identity, geometry or properties.", 0 },
        { "axis step", [] (V& d) { setField (nodeWithId (d, "b-attached"), k.axisStep, "@TEXT@"); },
          "60000000000000000000", 1, "Invalid legacy integer axis step.", 0 },
        { "position",
          [] (V& d) {
              setField (nodeWithId (d, "d-free"), k.position, juce::Array<V> { V (0), V ("@TEXT@"), V (0) });
          },
          "50000000000000000000", 3, "A node has an invalid parent, position or axis attachment.", 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto read = readText (sampleWith (c.mark, c.literal, c.version));
        EXPECT_EQ (read.result.getErrorMessage(), juce::String (c.message));
        if (read.result.wasOk())
        {
            ASSERT_TRUE (read.view.has_value());
            EXPECT_EQ (read.view->pan.x, c.panX);
        }
    }

    // Beyond the range of a double, as 1e400 is.
    const auto huge = sampleWith (pan, "1" + std::string (400, '0'));
    EXPECT_EQ (readText (huge).result.getErrorMessage(), parseErrorOf (huge));
    EXPECT_TRUE (parseErrorOf (huge).endsWith (": error: Number out of range"));
}

// An empty name or an escaped NUL is JSON: where the reader keeps nothing of it, it is passed over;
// a string the reader would keep cannot hold a NUL, and the field that holds it is refused.
TEST (CutAndForeignFiles, EmptyNamesAndNulsCountOnlyWhereTheyAreKept)
{
    using V = juce::var;
    const auto d = [] (V& document, const char* id) { return nodeWithId (document, id); };
    const std::function<void (V&)> passedOver[] = {
        [] (V& doc) { setField (doc, "@EMPTY@", 1); },
        [] (V& doc) {
            auto* extra = new juce::DynamicObject();
            extra->setProperty ("@EMPTY@", "@NUL@");
            extra->setProperty ("list", juce::Array<V> { V ("@NUL@"), V (new juce::DynamicObject()) });
            setField (doc, "extra", V (extra));
        },
        [] (V& doc) { setField (doc, "root@NUL@", "nobody"); },
        [&] (V& doc) { setField (d (doc, "d-free"), "@EMPTY@", "x"); },
        [&] (V& doc) { setField (d (doc, "d-free"), "note", "a@NUL@b"); },
        [&] (V& doc) { setField (d (doc, "d-free"), "id@NUL@", "other"); },
        [&] (V& doc) { setField (d (doc, "e-inner")[k.properties], "@EMPTY@", "@NUL@"); },
        [&] (V& doc) { setField (d (doc, "d-free")[k.axes][0], "hint", "@NUL@"); },
        [&] (V& doc) { setField (d (doc, "a-root")[k.edges][0], "@EMPTY@", 2); },
        [] (V& doc) { setField (doc[k.view], "@EMPTY@", 1); },
        [] (V& doc) { setField (doc[k.view], "note@NUL@", "@NUL@"); },
        [] (V& doc) { setField (doc[k.view][k.selection], "@EMPTY@", "@NUL@"); },
    };
    for (size_t i = 0; i < std::size (passedOver); ++i)
    {
        SCOPED_TRACE (i);
        expectSample (readText (sampleWith (passedOver[i])));
    }

    struct Case
    {
        const char* what;
        std::function<void (V&)> mark;
        const char* message;
    };
    const Case kept[] = {
        { "format", [] (V& doc) { setField (doc, k.format, "Kestrovane.Inflexion@NUL@"); },
          "Unsupported Inflexion format or version." },
        { "node id", [&] (V& doc) { setField (d (doc, "e-inner"), k.id, "e-inner@NUL@"); },
          "Invalid node identity, geometry or properties." },
        { "node name", [&] (V& doc) { setField (d (doc, "e-inner")[k.properties], k.name, "a@NUL@b"); },
          "Invalid node identity, geometry or properties." },
        { "child", [&] (V& doc) { d (doc, "d-free")[k.children].getArray()->set (0, "e-inner@NUL@"); },
          "Child references must be nonempty strings." },
        { "axis label", [&] (V& doc) { setField (d (doc, "d-free")[k.axes][0], k.radiusLabel, "@NUL@"); },
          "Invalid axis radius label." },
        { "edge end", [&] (V& doc) { setField (d (doc, "a-root")[k.edges][0], k.to, "d-free@NUL@"); },
          "Invalid edge identity, endpoints or properties." },
        { "view anchor", [] (V& doc) { setField (doc[k.view], k.anchor, "e-inner@NUL@"); },
          "Invalid workspace view, camera or local references." },
    };
    for (const auto& c : kept)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (readText (sampleWith (c.mark)).result.getErrorMessage(), juce::String (c.message));
    }
}
} // namespace kestrovane

/*
 * Tests the reader from text or file to root id, nodes and view. Many cases start from the sample
 * document as a var tree: readMutated changes it, writes it out as text and reads that back, and a
 * table pairs the change with the expected message or with a check of the values read. Other tests
 * put the text together by hand, replace the read call through fileAccessSeam, or use large and
 * random documents. Where the values matter, the result is compared with the sample state or the
 * generated one, as an empty message shows only that the text was accepted.
 */
#include "document/DocumentFileAccess.h"
#include "document/DocumentKeys.h"
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "tests/document/DocumentSamples.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane
{
namespace
{
using testing::eraseField;
using testing::nodeWithId;
using testing::Read;
using testing::readText;
using testing::sampleDocumentVar;
using testing::setField;
using testing::textOf;

const DocumentKeys& k = documentKeys();

// The sample is written in the form of the given version first and changed afterwards. A juce::var
// that holds an object shares it with its copies, so setting a field on what nodeWithId returns
// changes the document itself.
Read readMutated (const std::function<void (juce::var&)>& mutate, int version = 3)
{
    auto document = sampleDocumentVar (version);
    mutate (document);
    return readText (textOf (document));
}

// Gives the node's first axis, so the node needs at least one. The object is shared with the
// document, which lets a case pass the result straight to setField.
juce::var axisOf (const juce::var& document, const char* nodeId)
{
    return nodeWithId (document, nodeId)[k.axes][0];
}

// What versions 1 and 2 are expected to give: the same nodes with both ends of the link between
// b-attached and c-mirror cleared. The map is taken by value, so the caller's stays as it is.
Document::NodeMap withoutMirrors (Document::NodeMap nodes)
{
    for (const auto* id : { "b-attached", "c-mirror" })
        nodes.edit (id)->chiralMirrorId = {};
    return nodes;
}
} // namespace

// Version 1 stores an integer step along the axis where later versions store a position, yet it
// must give the same nodes as version 2.
TEST (Reader, ReadsTheSampleInEveryVersion)
{
    const auto sample = testing::sampleState();
    for (const auto version : { 1, 2, 3 })
    {
        SCOPED_TRACE (version);
        const auto read = readMutated ([] (juce::var&) {}, version);
        ASSERT_TRUE (read.result.wasOk()) << read.result.getErrorMessage();
        EXPECT_EQ (read.rootId, "a-root");
        EXPECT_EQ (read.nodes, version == 3 ? sample.nodes : withoutMirrors (sample.nodes));
        EXPECT_EQ (read.view, testing::sampleView());
    }
}

TEST (Reader, EachRefusalComesFromItsOwnCheck)
{
    // Gathers the expected messages to show that no two cases share one; a repeated message would
    // leave the set smaller than the table.
    std::set<juce::String> messages;
    for (const auto& c : testing::messageCases())
    {
        SCOPED_TRACE (c.message);
        const auto read = readMutated (c.mutate);
        EXPECT_EQ (read.result.getErrorMessage(), juce::String (c.message));
        // A refusal must leave nothing half read, even when the fault is found late, as in the
        // view.
        EXPECT_TRUE (read.nodes.empty() && read.rootId.isEmpty() && !read.view.has_value());
        messages.insert (c.message);
    }
    EXPECT_EQ (messages.size(), testing::messageCases().size());
}

TEST (Reader, RefusesTextThatIsNoFlatDocument)
{
    const auto valid = textOf (sampleDocumentVar());
    // One object around depth - 1 arrays, so the object counts as a level. nested (8) has seven
    // arrays and gets as far as the header check; nested (9) has eight and is refused as not flat.
    // The depth must be at least 1, or the unsigned count wraps round.
    const auto nested = [] (int depth) {
        return "{\"a\": " + std::string ((size_t) depth - 1, '[') + std::string ((size_t) depth - 1, ']') + "}";
    };
    struct Case
    {
        std::string text;
        const char* message;
    };
    // Size is checked first, then UTF-8, outline, JSON syntax and header. The malformed bytes are
    // an overlong form, a surrogate, a value past U+10FFFF, a lone continuation byte, a cut
    // sequence and an impossible lead byte. The text with a zero byte needs its length of 10
    // given, or it would end there. A byte order mark is valid UTF-8, so it falls to the outline
    // check. Brackets inside a string do not count as depth. The version 18446744073709551619 is
    // 2^64 + 3 and must not wrap round to 3.
    const Case cases[] = {
        { "", "The document is empty or exceeds the 64 MiB file limit." },
        { std::string ("{\"a\": \"\0\"}", 10), "The document must contain UTF-8 JSON text." },
        { "{\"a\": \"\xc0\xaf\"}", "The document must contain UTF-8 JSON text." },
        { "{\"a\": \"\xed\xa0\x80\"}", "The document must contain UTF-8 JSON text." },
        { "{\"a\": \"\xf4\x90\x80\x80\"}", "The document must contain UTF-8 JSON text." },
        { "{\"a\": \"\x80\"}", "The document must contain UTF-8 JSON text." },
        { "{\"a\": \"\xe2\x82\"}", "The document must contain UTF-8 JSON text." },
        { "{\"a\": \"\xf5\x80\x80\x80\"}", "The document must contain UTF-8 JSON text." },
        { "\xef\xbb\xbf" + valid, "Expected a flat Inflexion JSON document." },
        { "[1, 2, 3]", "Expected a flat Inflexion JSON document." },
        { "{} {}", "Expected a flat Inflexion JSON document." },
        { valid + " x", "Expected a flat Inflexion JSON document." },
        { "{\"a\": [}", "Expected a flat Inflexion JSON document." },
        { "{\"a\": \"open}", "Expected a flat Inflexion JSON document." },
        { "\f{}", "Expected a flat Inflexion JSON document." },
        { nested (9), "Expected a flat Inflexion JSON document." },
        { nested (8), "Unsupported Inflexion format or version." },
        { "{\"a\": \"[[[[[[[[[\\\"]]]]]]]]]\"}", "Unsupported Inflexion format or version." },
        { " \r\n\t" + valid + "\r\n ", "" },
        { "{'a': 1}", "1:2: error: Expected a property name in double-quotes" },
        { "{\"version\": 18446744073709551619}", "Unsupported Inflexion format or version." },
    };
    for (const auto& c : cases)
    {
        // Cases built from the valid text are long, so the trace shows their first 60 bytes.
        SCOPED_TRACE (c.text.substr (0, 60));
        EXPECT_EQ (readText (c.text).result.getErrorMessage(), juce::String (c.message));
    }
}

TEST (Reader, RefusesTheEdgeCases)
{
    using V = juce::var;
    struct Case
    {
        const char* what;
        std::function<void (V&)> mutate;
        int version;
        const char* message;
    };
    // Some rules are exact and others have slack. An axis position without an axis must be exactly
    // zero: 1e-9 on the root and 1e-300 on a free node are refused. A version must be an integer,
    // so 3.0 and the string "3" both fail. Ids are unique across nodes and axes, and the element
    // read later is the one refused.
    const Case cases[] = {
        { "version 3.0", [] (V& d) { setField (d, k.version, 3.0); }, 3, "Unsupported Inflexion format or version." },
        { "version \"3\"", [] (V& d) { setField (d, k.version, "3"); }, 3, "Unsupported Inflexion format or version." },
        { "empty root", [] (V& d) { setField (d, k.root, ""); }, 3, "Unsupported Inflexion format or version." },
        { "other format", [] (V& d) { setField (d, k.format, "Inflexion"); }, 3,
          "Unsupported Inflexion format or version." },
        { "nodes not an array", [] (V& d) { setField (d, k.nodes, 1); }, 3, "The document must contain a root node." },
        { "version 3 without mirror field", [] (V& d) { eraseField (nodeWithId (d, "d-free"), k.chiralMirrorId); }, 3,
          "Invalid node identity, geometry or properties." },
        { "repeated node id", [] (V& d) { setField (nodeWithId (d, "e-inner"), k.id, "b-attached"); }, 3,
          "Invalid node identity, geometry or properties." },
        { "axis id used by a node", [] (V& d) { setField (axisOf (d, "d-free"), k.id, "b-attached"); }, 3,
          "Invalid axis identity, direction or properties." },
        { "seven-digit colour", [] (V& d) { setField (nodeWithId (d, "d-free")[k.properties], k.colour, "ff75c8d"); },
          3, "Invalid node identity, geometry or properties." },
        { "colour with g", [] (V& d) { setField (axisOf (d, "a-root")[k.properties], k.colour, "ff75c8dg"); }, 3,
          "Invalid axis identity, direction or properties." },
        { "style 3", [] (V& d) { setField (nodeWithId (d, "a-root")[k.edges][0][k.properties], k.style, 3); }, 3,
          "Invalid edge identity, endpoints or properties." },
        { "style -1", [] (V& d) { setField (nodeWithId (d, "d-free")[k.properties], k.style, -1); }, 3,
          "Invalid node identity, geometry or properties." },
        { "edge to itself", [] (V& d) { setField (nodeWithId (d, "a-root")[k.edges][0], k.to, "b-attached"); }, 3,
          "Invalid edge identity, endpoints or properties." },
        { "axis step 6.5", [] (V& d) { setField (nodeWithId (d, "d-free"), k.axisStep, 6.5); }, 1,
          "Invalid legacy integer axis step." },
        { "root axis position 1e-9", [] (V& d) { setField (nodeWithId (d, "a-root"), k.axisPosition, 1e-9); }, 3,
          "The root must be unparented and centred with no axis attachment or chiral mirror." },
        { "missing root", [] (V& d) { setField (d, k.root, "nobody"); }, 3,
          "The root must be unparented and centred with no axis attachment or chiral mirror." },
        { "free node with axis position", [] (V& d) { setField (nodeWithId (d, "d-free"), k.axisPosition, 1e-300); }, 3,
          "A node has an invalid parent, position or axis attachment." },
        { "attached 2e-5 off its axis",
          [] (V& d) {
              // The node belongs at 6.0 along the x axis, and the y part moves it off. The next
              // test accepts 8e-6 in the same place, so the tolerance lies between the two.
              setField (nodeWithId (d, "b-attached"), k.position, vector3ToVar ({ 6.0, 2e-5, 0.0 }));
          },
          3, "A node has an invalid parent, position or axis attachment." },
        { "child of two nodes", [] (V& d) { nodeWithId (d, "d-free")[k.children].getArray()->add ("c-mirror"); }, 3,
          "Dangling, duplicate or inconsistent child reference." },
        { "mirrors 0.5 and -0.4999999999",
          [] (V& d) {
              // Position and axis position change together, so that both nodes still lie where
              // their axis puts them and pass as attached. What remains is 0.5 against
              // -0.4999999999: a difference of 1e-10 already counts as not inverse.
              const auto axis = testing::sampleState().nodes.at ("a-root").axes[0];
              setField (nodeWithId (d, "b-attached"), k.axisPosition, 0.5);
              setField (nodeWithId (d, "b-attached"), k.position, vector3ToVar (axis.pointAt (0.5)));
              setField (nodeWithId (d, "c-mirror"), k.axisPosition, -0.4999999999);
              setField (nodeWithId (d, "c-mirror"), k.position, vector3ToVar (axis.pointAt (-0.4999999999)));
          },
          3, "Chiral mirrors must be reciprocal siblings on the same axis with inverse positions." },
        { "spheres 0.999 apart",
          [] (V& d) {
              // With radii of 0.5 the two spheres touch at a distance of 1.0, so 0.999 makes them
              // overlap.
              setField (nodeWithId (d, "e-inner"), k.radius, 0.5);
              // A plain copy of the var would share the object, and the new id and position would
              // land on e-inner as well.
              auto second = nodeWithId (d, "e-inner").clone();
              setField (second, k.id, "f-inner");
              setField (second, k.position, vector3ToVar ({ 0.0, 0.999, 3.0 }));
              // The new node must be in the node list and among its parent's children. With the
              // first missing the reference would dangle, with the second missing the node would
              // have no parent, and the spheres would not be what is refused.
              d[k.nodes].getArray()->add (second);
              nodeWithId (d, "d-free")[k.children].getArray()->add ("f-inner");
          },
          3, "Child spheres overlap." },
        { "view selecting a grandchild",
          [] (V& d) {
              // The workspace moves up to the root while the selection stays as the sample has it,
              // now below the root's own children. The anchor is cleared so that it cannot be the
              // reason for the refusal.
              setField (d[k.view], k.workspace, "a-root");
              setField (d[k.view], k.anchor, "");
          },
          3, "Invalid workspace view, camera or local references." },
        { "view pitch beyond its limit", [] (V& d) { setField (d[k.view], k.pitch, 1.5687963267948968); }, 3,
          "Invalid workspace view, camera or local references." },
        { "view kind unknown", [] (V& d) { setField (d[k.view][k.selection], k.kind, "node"); }, 3,
          "Invalid workspace view, camera or local references." },
        { "view pan of three", [] (V& d) { setField (d[k.view], k.pan, vector3ToVar ({})); }, 3,
          "Invalid workspace view, camera or local references." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (readMutated (c.mutate, c.version).result.getErrorMessage(), juce::String (c.message));
    }
}

TEST (Reader, AcceptsWhatTheWriterCouldHaveWritten)
{
    using V = juce::var;
    struct Case
    {
        const char* what;
        std::function<void (V&)> mutate;
        int version;
        // Runs on an accepted read and looks at the value that the case is about.
        std::function<void (const Read&)> check;
    };
    // Plain auto drops the reference, so this returns a copy of the node. The checks in the table
    // capture the lambda by reference, so it must be declared before them.
    const auto node = [] (const Read& r, const char* id) { return r.nodes.at (id); };
    // A missing radius reads as 0.45, and step 6 of version 1 becomes 6 / 11.55, about 0.51948.
    // Small errors are not only tolerated but removed, so the expected values are the exact ones.
    // A mirror field in version 2 is ignored even when it names a real sibling. An integer 1 will
    // do for a radius, while a version must not be a double.
    const Case cases[] = {
        { "no radius", [] (V& d) { eraseField (nodeWithId (d, "d-free"), k.radius); }, 3,
          [&] (const Read& r) { EXPECT_EQ (node (r, "d-free").radius, 0.45); } },
        { "axis step 6", [] (V&) {}, 1,
          [&] (const Read& r) { EXPECT_EQ (node (r, "b-attached").axisPosition, 0.5194805194805194); } },
        { "direction 1.000005 long",
          [] (V& d) {
              // Too long by 5e-6, which is within the tolerance; the direction must come out at
              // exactly unit length.
              setField (axisOf (d, "d-free"), k.direction, vector3ToVar ({ 0.0, 0.0, 1.000005 }));
          },
          3,
          [&] (const Read& r) {
              EXPECT_EQ (node (r, "d-free").axes[0].direction, (Vec3 { 0.0, 0.0, 1.0 }));
          } },
        { "axis without optional fields",
          [] (V& d) {
              // The fields an axis can do without. Its id, direction and properties stay in the
              // text.
              for (const auto* key :
                   { "gamut", "warp", "bias", "radiusLabel", "positiveLabel", "negativeLabel", "usePercentage" })
                  eraseField (axisOf (d, "d-free"), key);
          },
          3,
          [&] (const Read& r) {
              // A default Axis with just the values still in the text filled in, so a field that
              // is missing there must read as the member's own default.
              Document::Axis expected;
              expected.id = "y-axis";
              expected.direction = { 0.0, 0.0, 1.0 };
              expected.properties.name = "Axis";
              EXPECT_EQ (node (r, "d-free").axes[0], expected);
          } },
        { "upper-case colour", [] (V& d) { setField (nodeWithId (d, "d-free")[k.properties], k.colour, "FF75C8DD"); },
          3, [&] (const Read& r) { EXPECT_EQ (node (r, "d-free").properties.colour, juce::Colour (0xFF75C8DDu)); } },
        { "root 5e-7 off centre",
          [] (V& d) {
              // Close enough to the centre to be accepted, and the root then reads as exactly
              // zero.
              setField (nodeWithId (d, "a-root"), k.position, vector3ToVar ({ 0.0, 0.0, 5e-7 }));
          },
          3, [&] (const Read& r) { EXPECT_EQ (node (r, "a-root").position, Vec3 {}); } },
        { "attached 8e-6 off its axis",
          [] (V& d) {
              setField (nodeWithId (d, "b-attached"), k.position, vector3ToVar ({ 6.0, 8e-6, 0.0 }));
          },
          3,
          [&] (const Read& r) {
              // The position is worked out from the axis and not taken from the text, so the 8e-6
              // is gone. 6 / 11.55 is the axis position of b-attached in the sample.
              EXPECT_EQ (node (r, "b-attached").position, node (r, "a-root").axes[0].pointAt (6 / 11.55));
          } },
        { "spheres exactly touching",
          [] (V& d) {
              // The pair of the overlap case again, now 1.0 apart, which is exactly 0.5 + 0.5:
              // touching is allowed. The sample has five nodes, so a count of 6 shows that the new
              // one was kept.
              setField (nodeWithId (d, "e-inner"), k.radius, 0.5);
              auto second = nodeWithId (d, "e-inner").clone();
              setField (second, k.id, "f-inner");
              setField (second, k.position, vector3ToVar ({ 0.0, 1.0, 3.0 }));
              d[k.nodes].getArray()->add (second);
              nodeWithId (d, "d-free")[k.children].getArray()->add ("f-inner");
          },
          3, [&] (const Read& r) { EXPECT_EQ (r.nodes.size(), 6u); } },
        { "version 2 with a mirror field",
          [] (V& d) { setField (nodeWithId (d, "b-attached"), k.chiralMirrorId, "c-mirror"); }, 2,
          [&] (const Read& r) { EXPECT_TRUE (node (r, "b-attached").chiralMirrorId.isEmpty()); } },
        { "no view", [] (V& d) { eraseField (d, k.view); }, 3,
          [&] (const Read& r) { EXPECT_FALSE (r.view.has_value()); } },
        { "no edges", [] (V& d) { eraseField (nodeWithId (d, "a-root"), k.edges); }, 3,
          [&] (const Read& r) { EXPECT_TRUE (node (r, "a-root").edges.empty()); } },
        { "unknown fields",
          [] (V& d) {
              // An unknown name is passed over even when it holds an array of mixed types, and it
              // leaves no trace in the nodes.
              setField (nodeWithId (d, "a-root"), "comment", juce::Array<V> { 1, "x" });
          },
          3, [&] (const Read& r) { EXPECT_EQ (r.nodes, testing::sampleState().nodes); } },
        { "integer radius", [] (V& d) { setField (nodeWithId (d, "d-free"), k.radius, 1); }, 3,
          [&] (const Read& r) { EXPECT_EQ (node (r, "d-free").radius, 1.0); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto read = readMutated (c.mutate, c.version);
        // Ends the test on a refusal, since the checks look up nodes that would not be there.
        ASSERT_TRUE (read.result.wasOk()) << read.result.getErrorMessage();
        c.check (read);
    }
}

TEST (Reader, AcceptsAFileOfExactlyTheLimit)
{
    auto text = textOf (sampleDocumentVar());
    // Spaces after the document are allowed, so padding gives a valid text of exactly the limit.
    // One space more is refused, which shows that the limit itself still counts as allowed.
    text.resize (maxDocumentBytes, ' ');
    EXPECT_TRUE (readText (text).result.wasOk());
    text += ' ';
    EXPECT_EQ (readText (text).result.getErrorMessage(), "The document is empty or exceeds the 64 MiB file limit.");
}

TEST (Reader, OpensOnlyRegularFiles)
{
    const auto folder = juce::File::createTempFile ("reader");
    ASSERT_TRUE (folder.createDirectory());
    const auto fifo = folder.getChildFile ("fifo.inflexion");
    // Opening a FIFO for reading normally blocks until something opens it for writing. Nothing
    // does so here, so a plain blocking open would hang the test.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    const auto empty = folder.getChildFile ("empty.inflexion");
    ASSERT_TRUE (empty.create());
    const auto sample = folder.getChildFile ("sample.inflexion");
    const auto text = textOf (sampleDocumentVar());
    ASSERT_TRUE (sample.replaceWithData (text.data(), text.size()));

    // As if the file shrank after its size was taken: ten bytes, then its end.
    const auto shrinking = [] {
        // The function is copied from the table into the seam, and copies of a lambda have their
        // own captures. The shared pointer makes them count together.
        auto calls = std::make_shared<int> (0);
        return [calls] (int fd, char* buffer, size_t size) -> long {
            // The first call gives at most ten bytes and later ones give 0, which is how read
            // reports the end of a file. The sample is longer, so the reader must notice that the
            // rest is missing.
            return ++*calls == 1 ? (long) ::read (fd, buffer, std::min<size_t> (size, 10)) : 0;
        };
    };
    // As if it grew: one more byte where it ended.
    const auto growing = [] (int fd, char* buffer, size_t size) -> long {
        const auto result = ::read (fd, buffer, size);
        // Real data and the -1 of an error pass through unchanged, and so does a request for no
        // bytes, which leaves no room for the extra one.
        if (result != 0 || size == 0)
            return (long) result;
        // Every request at the end gets another byte, so a reader that went on until the end of
        // the file would not finish.
        buffer[0] = ' ';
        return 1;
    };
    struct Case
    {
        juce::File file;
        const char* message;
        // Left empty, it keeps the ordinary read, as in the last case, which reads the whole
        // sample.
        std::function<long (int, char*, size_t)> read;
    };
    const Case cases[] = {
        { folder.getChildFile ("missing.inflexion"), "Could not open the document.", {} },
        { folder, "Could not open the document.", {} },
        { fifo, "Could not open the document.", {} }, // must not wait for a writer
        { empty, "The document is empty or exceeds the 64 MiB file limit.", {} },
        { sample, "Could not read the complete document.", shrinking() },
        { sample, "The document changed while it was being read.", growing },
        { sample, "Not enough memory to read the document.",
          [] (int, char*, size_t) -> long { throw std::bad_alloc(); } }, // no exception escapes
        { sample, "", {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.message);
        // The setting outlives the case, so it is cleared after the read. EXPECT_EQ and not
        // ASSERT_EQ is used in between, so that a wrong message does not skip the clearing.
        fileAccessSeam().read = c.read;
        juce::String rootId;
        Document::NodeMap nodes;
        std::optional<DocumentView> view;
        EXPECT_EQ (readDocumentFile (c.file, rootId, nodes, view).getErrorMessage(), juce::String (c.message));
        fileAccessSeam() = {};
    }
    folder.deleteRecursively();
}

TEST (Reader, IgnoringTheViewSkipsItsChecks)
{
    auto document = sampleDocumentVar();
    // A fault in the view, which must not matter to a caller that passes a null pointer for it.
    setField (document[k.view], k.zoom, 0.0);
    const auto text = textOf (document);
    juce::String rootId;
    Document::NodeMap nodes;
    EXPECT_TRUE (readDocumentBytes (text.data(), text.size(), rootId, nodes, nullptr).wasOk());
}
} // namespace kestrovane

namespace kestrovane
{
// The reader may meet the nodes before it knows the format, version or root, so these cases move,
// repeat or spoil fields on either side of the nodes.
TEST (Reader, ReadsTheNodesWhereverTheHeaderStands)
{
    const auto sample = textOf (sampleDocumentVar());
    const auto brokenNode = [] {
        auto document = sampleDocumentVar();
        setField (nodeWithId (document, "d-free"), documentKeys().radius, 0.009);
        return textOf (document);
    }();
    // Changes the first occurrence, which must exist: replace throws std::out_of_range for the
    // npos of a failed search. The texts searched for need the space that textOf puts after a
    // colon.
    const auto replaced = [] (std::string text, const std::string& from, const std::string& to) {
        text.replace (text.find (from), from.size(), to);
        return text;
    };
    // The last closing brace is the document's own, so the insert, which brings its own comma,
    // becomes the last field.
    const auto beforeEnd = [] (std::string text, const std::string& insert) {
        text.insert (text.rfind ('}'), insert);
        return text;
    };
    // Cuts the text from "format" up to "nodes" and puts it back before the closing brace. This
    // relies on the header standing in one run just before the nodes with the root as its last
    // field: the copy stops at the comma after the root, so that no comma is left before the
    // brace.
    const auto headerLast = [] (const std::string& text) {
        const auto start = text.find ("\"format\"");
        const auto nodes = text.find ("\"nodes\"");
        auto reordered = text.substr (0, start) + text.substr (nodes);
        reordered.insert (reordered.rfind ('}'),
                          ", " + text.substr (start, text.find (",", text.find ("\"root\"")) - start));
        return reordered;
    };
    struct Case
    {
        const char* what;
        std::string text;
        const char* message;
    };
    // The header is judged before the nodes wherever it stands, so a wrong format written last
    // hides the radius of 0.009; with a good header the radius is reported. A second nodes field
    // replaces the first along with its fault, and replaces a good one just the same if it is no
    // array.
    const Case cases[] = {
        { "header after the nodes", headerLast (sample), "" },
        { "header after a faulty node", headerLast (brokenNode), "Invalid inflexion radius." },
        { "a faulty node before a wrong format", beforeEnd (brokenNode, ", \"format\": \"Other\""),
          "Unsupported Inflexion format or version." },
        { "a faulty nodes array replaced by a second one",
          replaced (sample, "\"nodes\": [", "\"nodes\": [1], \"nodes\": ["), "" },
        { "nodes replaced by a non-array", beforeEnd (sample, ", \"nodes\": 1"),
          "The document must contain a root node." },
        { "version changed after the nodes", beforeEnd (sample, ", \"version\": 2"), "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EXPECT_EQ (readText (c.text).result.getErrorMessage(), juce::String (c.message));
    }

    // An empty message would not reveal a lost node or mirror link, so the nodes are compared as
    // well.
    EXPECT_EQ (readText (headerLast (sample)).nodes, testing::sampleState().nodes);
    // The last version counts even for nodes that were written after a version of 3, so their
    // mirror links are dropped.
    EXPECT_EQ (readText (beforeEnd (sample, ", \"version\": 2")).nodes, withoutMirrors (testing::sampleState().nodes));
    // The parse comes first: a fault in a node read on the way does not hide a later syntax error.
    EXPECT_TRUE (
        readText (beforeEnd (brokenNode, ", \"x\": tru")).result.getErrorMessage().endsWith (": error: Syntax error"));
}
} // namespace kestrovane

namespace kestrovane
{
// Files at the size limit that once took gigabytes to refuse are refused with a sentence, within a
// small multiple of their size. A valid file as costly for its size still reads: the bound grows
// with the size, so a quarter of the limit shows it (the benchmark reads one at the limit).
TEST (Reader, CostlyFilesAreReadWithinBounds)
{
    using testing::CostlyFile;
    struct Case
    {
        CostlyFile kind;
        size_t size;
        const char* message;
    };
    // The refusals are tried at the full 64 MiB and the valid file at 16 MiB. The unknown arrays
    // must fail on the header and not on the budget, while the children and the view run into the
    // budget.
    const Case cases[] = {
        { CostlyFile::emptyNodesBeforeHeader, maxDocumentBytes, "Invalid node identity, geometry or properties." },
        { CostlyFile::unknownArrays, maxDocumentBytes, "Unsupported Inflexion format or version." },
        { CostlyFile::oneLetterChildren, maxDocumentBytes, "Not enough memory to read the document." },
        { CostlyFile::viewOfArrays, maxDocumentBytes, "Not enough memory to read the document." },
        { CostlyFile::manyEdges, maxDocumentBytes / 4, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind);
        const auto text = testing::costlyFileText (c.kind, c.size);
        // The size must be exact: one byte over the limit would be refused for its size, and the
        // check meant here would not be reached.
        ASSERT_EQ (text.size(), c.size);
        EXPECT_EQ (readText (text).result.getErrorMessage(), juce::String (c.message));
    }
}
} // namespace kestrovane

namespace kestrovane
{
// The writer lists a parent before its children, each right after the one before it in its
// parent's list; a file in any other order reads to the same tree.
TEST (Reader, ReadsTheNodesInAnyOrder)
{
    // One engine with a fixed seed both makes and shuffles the documents, so a round depends on
    // those before it and cannot be repeated on its own.
    std::mt19937_64 random (17);
    for (int round = 0; round < 200; ++round)
    {
        SCOPED_TRACE (round);
        const auto generated = testing::makeRandomDocument (random, 40);
        auto document = writeDocumentJson (generated.state, generated.state.rootId, generated.view);
        // Refers to the array inside the document, so reordering it changes what textOf writes.
        auto& nodes = *document[k.nodes].getArray();
        // Even rounds reverse the list, which puts each child before its parent, the hardest order
        // for a reader that expects parents first. Odd rounds mix both orders.
        if (round % 2 == 0)
            std::reverse (nodes.begin(), nodes.end());
        else
            std::shuffle (nodes.begin(), nodes.end(), random);

        const auto read = readText (textOf (document));
        ASSERT_TRUE (read.result.wasOk()) << read.result.getErrorMessage();
        EXPECT_EQ (read.rootId, generated.state.rootId);
        EXPECT_EQ (read.nodes, generated.state.nodes);
        EXPECT_EQ (read.view, generated.view);
    }
}
} // namespace kestrovane

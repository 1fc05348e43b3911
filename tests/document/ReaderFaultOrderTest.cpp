/*
 * Checks which message the reader gives for JSON that is faulty in more than one place, or whose
 * fault is hidden by a repeated name. A case is a list of replacements on the compact sample:
 * editedSample applies them, answerTo reads the result and returns the message, empty when the
 * text was accepted. The expected messages together fix an order: a node's identity, radius, axis
 * position, axes, children and edges, then the tree, then the view. A second test sends a large
 * text through answerTo to see when the memory budget is charged.
 */
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "tests/document/DocumentSamples.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace kestrovane
{
namespace
{
using Edits = std::vector<std::pair<std::string, std::string>>;

// The sample in the compact layout, each edit replacing the first occurrence of its text.
std::string editedSample (const Edits& edits)
{
    // The fragments below have no space after a colon or comma, so they would not match another
    // layout.
    auto text = formatDocumentJson (testing::sampleDocumentVar(), JsonLayout::compact);
    // Edits run in order on the text left by the earlier ones. For a node in an array, the first
    // edit opens an extra bracket after "nodes" and the second closes it before "view".
    for (const auto& [from, to] : edits)
    {
        const auto at = text.find (from);
        if (at == std::string::npos)
        {
            // Records the failure without leaving, since an ASSERT macro cannot be used in a
            // function that returns a value. The other edits still run.
            ADD_FAILURE() << "not in the sample: " << from;
            continue;
        }
        text.replace (at, from.size(), to);
    }
    return text;
}

juce::String answerTo (const std::string& text)
{
    juce::String rootId;
    Document::NodeMap nodes;
    std::optional<DocumentView> view;
    // With a null pointer for the view its checks would be skipped, and the cases with a zoom of 0
    // would no longer hold two faults. The message of a juce::Result is empty on success.
    return readDocumentBytes (text.data(), text.size(), rootId, nodes, &view).getErrorMessage();
}

// Places in the sample's compact text.
const std::string rootNode = R"({"id":"a-root","parent":"")";
const std::string rootAxis = R"("id":"x-axis","direction":[1.0,0.0,0.0],"gamut":1.0,"warp":0.0,"bias":0.0,)";
// Leaves the object and the array open. An edit that makes edges a string therefore parks the rest
// under an unknown name, "edges":"x","unused":[{ and so on, which keeps the brackets balanced.
const std::string rootEdges = R"("edges":[{"id":"z-edge","from":"b-attached","to":"d-free")";
const std::string rootChildren = R"("children":["b-attached","c-mirror","d-free"])";
const std::string attached = R"({"id":"b-attached","parent":"a-root","position":[6.0,0.0,0.0],"radius":0.5)";
const std::string freeNode = R"("id":"d-free","parent":"a-root","position":[0.0,5.0,0.0],"radius":1.0,)";
// Names no node, so an edit lands on the first one written with these values.
const std::string freeFields = R"("radius":1.0,"axisId":"","axisPosition":0.0,"chiralMirrorId":"",)";
const std::string freeProperties = R"("properties":{"name":"Free","description":"","colour":"ff75c8dd","style":0)";
const std::string freeAxes = R"("axes":[{"id":"y-axis",)";
// Axes and edges stand before the children in the text, so a second field put in here becomes the
// last of its name.
const std::string freeChildren = R"("children":["e-inner"])";
const std::string innerNode = R"({"id":"e-inner","parent":"d-free","position":[0.0,0.0,3.0],"radius":2.0)";
const std::string viewZoom = R"("zoom":2.5)";

// Answers for a malformed position, colour or style too, and comes before the radius: a version 3
// node without chiralMirrorId and with radius 0.009 gets this message.
const char* const identity = "Invalid node identity, geometry or properties.";
// 0.009 is too small; null and 100000000000000000 get the same answer and not the identity
// message. 1e0 is accepted as 1.
const char* const radius = "Invalid inflexion radius.";
// Decided before the gamut. A direction of length 1.00002 is refused with it, while ReaderTest
// accepts 1.000005.
const char* const axisIdentity = "Invalid axis identity, direction or properties.";
// Nodes, axes and edges share one set of ids, so an edge called x-axis is refused. If a later node
// repeats an edge's id, the node is refused instead.
const char* const edgeIdentity = "Invalid edge identity, endpoints or properties.";
const char* const arrays = "Node axes and children must be arrays.";
const char* const children = "Child references must be nonempty strings.";
// Neither this fault nor a bad placement wins by its kind; the one met earlier does. b-attached
// off its axis hides the unknown child of d-free, and that unknown child hides e-inner lying too
// far out.
const char* const dangling = "Dangling, duplicate or inconsistent child reference.";
const char* const placement = "A node has an invalid parent, position or axis attachment.";
} // namespace

// Files with two faults, or with a fault and what hides it: the reader's checks run in a fixed
// order, so one message wins, whatever way the reader walks the text.
TEST (ReaderFaultOrder, TheFirstCheckDecides)
{
    struct Case
    {
        const char* what;
        Edits edits;
        const char* message;
    };
    const Case cases[] = {
        { "radius and axis position",
          { { freeFields, R"("radius":0.009,"axisId":"","axisPosition":"0","chiralMirrorId":"",)" } },
          radius },
        { "axis position and axes",
          { { freeFields, R"("radius":1.0,"axisId":"","axisPosition":"0","chiralMirrorId":"",)" },
            { freeAxes, R"("axes":"x","unused":[{"id":"y-axis",)" } },
          "Invalid normalized axis position." },
        { "gamut and warp",
          { { rootAxis, R"("id":"x-axis","direction":[1.0,0.0,0.0],"gamut":1.5,"warp":-1.1,"bias":0.0,)" } },
          "Invalid axis gamut." },
        { "axis direction and gamut",
          { { rootAxis, R"("id":"x-axis","direction":[1.00002,0.0,0.0],"gamut":1.5,"warp":0.0,"bias":0.0,)" } },
          axisIdentity },
        { "axis bias and a child reference",
          { { rootAxis, R"("id":"x-axis","direction":[1.0,0.0,0.0],"gamut":1.0,"warp":0.0,"bias":"0",)" },
            { rootChildren, R"("children":["b-attached","c-mirror","d-free",""])" } },
          "Invalid axis bias." },
        { "a child reference and edges",
          { { rootChildren, R"("children":["b-attached",1,"c-mirror","d-free"])" },
            { rootEdges, R"("edges":"x","unused":[{"id":"z-edge","from":"b-attached","to":"d-free")" } },
          children },
        { "a parallel axis and a child reference",
          { { R"("axes":[{"id":"x-axis")",
              R"("axes":[{"id":"x-back","direction":[-1.0,0.0,0.0],"properties":{"name":"","description":"",)"
              R"("colour":"ff75c8dd","style":0}},{"id":"x-axis")" },
            { rootChildren, R"("children":[""])" } },
          "Parallel axes describe the same diameter." },
        { "a node id taken by its own axis", { { freeAxes, R"("axes":[{"id":"d-free",)" } }, axisIdentity },
        { "an axis id taken by an edge of the same node",
          { { rootEdges, R"("edges":[{"id":"x-axis","from":"b-attached","to":"d-free")" } },
          edgeIdentity },
        { "an edge id taken by a later node",
          { { rootEdges, R"("edges":[{"id":"e-inner","from":"b-attached","to":"d-free")" } },
          identity },
        { "an escaped id equal to a later one",
          { { attached, R"({"id":"\u0064-free","parent":"a-root","position":[6.0,0.0,0.0],"radius":0.5)" } },
          identity },
        { "a repeated name keeps its last value",
          { { freeFields, R"("radius":0.009,"radius":1.0,"axisId":"","axisPosition":0.0,"chiralMirrorId":"",)" } },
          "" },
        { "a repeated name keeps its last fault",
          { { freeFields, R"("radius":1.0,"radius":0.009,"axisId":"","axisPosition":0.0,"chiralMirrorId":"",)" } },
          radius },
        { "axes repeated, the last an array", { { freeAxes, R"("axes":"x","axes":[{"id":"y-axis",)" } }, "" },
        { "axes repeated, the last a string", { { freeChildren, R"("axes":"x","children":["e-inner"])" } }, arrays },
        { "axes repeated, the first faulty", { { freeAxes, R"("axes":[{"id":""}],"axes":[{"id":"y-axis",)" } }, "" },
        { "children repeated, the last empty",
          { { rootChildren, R"("children":["b-attached","c-mirror","d-free"],"children":[])" } },
          "Every non-root node must have exactly one parent." },
        { "children repeated, the first faulty",
          { { freeChildren, R"("children":[""],"children":["e-inner"])" } },
          "" },
        { "edges repeated, the last a string",
          { { freeChildren, R"("edges":[{"id":"q"}],"edges":1,"children":["e-inner"])" } },
          "Node edges must be an array." },
        { "properties repeated, the first no object",
          { { freeProperties,
              R"("properties":1,"properties":{"name":"Free","description":"","colour":"ff75c8dd","style":0)" } },
          "" },
        { "colour repeated, the first faulty",
          { { freeProperties,
              R"("properties":{"name":"Free","description":"","colour":"zz","colour":"ff75c8dd","style":0)" } },
          "" },
        { "colour repeated, the last faulty",
          { { freeProperties,
              R"("properties":{"name":"Free","description":"","colour":"ff75c8dd","colour":"zz","style":0)" } },
          identity },
        { "escaped names and values",
          { { rootNode, R"({"\u0069d":"a-root","parent":"")" },
            { freeProperties,
              R"("properties":{"name":"Fr\u0065e","description":"\ud83d\ude00","colour":"\u0066f75c8dd","style":0)" } },
          "" },
        { "a node that is no object", { { R"("nodes":[)", R"("nodes":[[],)" } }, identity },
        { "a node in an array", { { R"("nodes":[)", R"("nodes":[[)" }, { R"(],"view")", R"(]],"view")" } }, identity },
        { "a node fault and a view fault",
          { { freeFields, R"("radius":0.009,"axisId":"","axisPosition":0.0,"chiralMirrorId":"",)" },
            { viewZoom, R"("zoom":0)" } },
          radius },
        { "a tree fault and a view fault",
          { { freeChildren, R"("children":["e-inner","nobody"])" }, { viewZoom, R"("zoom":0)" } },
          dangling },
        { "a tree fault and a later node fault",
          { { rootChildren, R"("children":["b-attached","c-mirror","d-free","nobody"])" },
            { innerNode, R"({"id":"e-inner","parent":"d-free","position":[0.0,0.0,3.0],"radius":0.009)" } },
          radius },
        { "a placement and a later child reference",
          { { attached, R"({"id":"b-attached","parent":"a-root","position":[6.0,1.0,0.0],"radius":0.5)" },
            { freeChildren, R"("children":["e-inner","nobody"])" } },
          placement },
        { "a child reference and a later placement",
          { { freeChildren, R"("children":["e-inner","nobody"])" },
            { innerNode, R"({"id":"e-inner","parent":"d-free","position":[0.0,0.0,30.0],"radius":2.0)" } },
          dangling },
        { "a missing mirror field and a radius",
          { { freeFields, R"("radius":0.009,"axisId":"","axisPosition":0.0,)" } },
          identity },
        { "a radius of null",
          { { freeFields, R"("radius":null,"axisId":"","axisPosition":0.0,"chiralMirrorId":"",)" } },
          radius },
        { "a radius of 18 digits",
          { { freeFields, R"("radius":100000000000000000,"axisId":"","axisPosition":0.0,"chiralMirrorId":"",)" } },
          radius },
        { "a radius as an exponent",
          { { freeFields, R"("radius":1e0,"axisId":"","axisPosition":0.0,"chiralMirrorId":"",)" } },
          "" },
        { "a style beyond the int range",
          { { freeProperties,
              R"("properties":{"name":"Free","description":"","colour":"ff75c8dd","style":2147483648)" } },
          identity },
        { "a style of 2 as a double",
          { { freeProperties, R"("properties":{"name":"Free","description":"","colour":"ff75c8dd","style":2.0)" } },
          identity },
        { "a position of four numbers",
          { { freeNode, R"("id":"d-free","parent":"a-root","position":[0.0,5.0,0.0,0],"radius":1.0,)" } },
          identity },
        { "a position holding an object",
          { { freeNode, R"("id":"d-free","parent":"a-root","position":[0.0,{"x":5.0},0.0],"radius":1.0,)" } },
          identity },
        { "a percentage flag of null",
          { { R"("usePercentage":false)", R"("usePercentage":null)" } },
          "Invalid axis percentage flag." },
        { "an axis in an array",
          { { R"("axes":[{"id":"x-axis")", R"("axes":[[{"id":"x-axis")" },
            { R"("style":0}}],"edges")", R"("style":0}}]],"edges")" } },
          axisIdentity },
        { "version 1 with a radius and no axis step",
          { { R"("version":3)", R"("version":1)" }, { R"("radius":0.45)", R"("radius":0.009)" } },
          radius },
        { "version 2 with a mirror field of any type",
          { { R"("version":3)", R"("version":2)" },
            { freeFields, R"("radius":1.0,"axisId":"","axisPosition":0.0,"chiralMirrorId":1,)" } },
          "" },
        { "an escaped root", { { R"("root":"a-root")", R"("root":"a-\u0072oot")" } }, "" },
        { "a second nodes array with a fault", { { R"(,"view")", R"(,"nodes":[{"id":""}],"view")" } }, identity },
        { "the root named after the nodes",
          { { R"("root":"a-root",)", "" }, { R"(,"view")", R"(,"root":"a-root","view")" } },
          "" },
    };
    for (const auto& c : cases)
    {
        // Also names the case when editedSample reports a fragment that is not there.
        SCOPED_TRACE (c.what);
        EXPECT_EQ (answerTo (editedSample (c.edits)), juce::String (c.message));
    }
}
} // namespace kestrovane

namespace kestrovane
{
// What one node would make the reader build counts before that node's own faults, and nothing
// after a refused node is built.
TEST (ReaderFaultOrder, TheBudgetCountsWhatIsBuilt)
{
    // 16 MiB is a quarter of the size limit, so the budget and not the file size refuses this
    // text. The local name hides the message constant children.
    const auto children = testing::costlyFileText (testing::CostlyFile::oneLetterChildren, 16 << 20);
    // Edits a copy, so the checks do not affect one another. The fragment must be there: replace
    // throws std::out_of_range for the npos of a failed search.
    const auto edited = [&] (const std::string& from, const std::string& to) {
        auto text = children;
        text.replace (text.find (from), from.size(), to);
        return text;
    };
    EXPECT_EQ (answerTo (children), "Not enough memory to read the document.");
    // The added radius would be refused on its own, but the cost of the node is counted first, so
    // the budget still decides.
    EXPECT_EQ (answerTo (edited (R"("axes":[])", R"("radius":0.009,"axes":[])")),
               "Not enough memory to read the document.");
    // The empty object becomes the first node and is refused for its missing fields. The costly
    // node behind it is then not built, so the budget is not reached.
    EXPECT_EQ (answerTo (edited (R"("nodes":[)", R"("nodes":[{},)")), identity);
}
} // namespace kestrovane

#include "tests/support/DocumentInvariants.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <string_view>

namespace kestrovane::testing
{
namespace
{
using Kind = Selection::Kind;

// Random but mostly plausible edits: targets come from the entered workspace, numbers from ranges a
// little wider than the valid ones, so that both acceptance and refusal are common.
class RandomEditor
{
public:
    // Past `crowd` nodes, every other call deletes something.
    RandomEditor (Document& d, std::uint64_t seed, size_t crowd = 24)
        : document (d)
        , random (seed)
        , crowded (crowd)
    {}

    // The same calls as `other` would make next, on another document.
    RandomEditor (Document& d, const RandomEditor& other)
        : document (d)
        , random (other.random)
        , crowded (other.crowded)
    {}

    // Makes one random call; returns its name and, for edits that answer, whether it claims success.
    std::pair<const char*, std::optional<bool>> step()
    {
        const auto& workspace = document.getWorkspaceNode();
        if (document.state.nodes.size() > crowded && pick (2) == 0)
            return { "delete", deleteSomething() };
        if (document.mergeKey.isNotEmpty() && pick (2) == 0)
            return drag();
        switch (pick (25))
        {
            case 0:
                return { "add free", added (document.addInflexion (point (11.0), {}, 0.0)) };
            case 1:
            {
                const auto axis = anyAxis();
                const auto t = number (-1.0, 1.0);
                const auto* a = workspace.findAxis (axis);
                return { "add attached", added (document.addInflexion (a ? a->pointAt (t) : Vec3 {}, axis, t)) };
            }
            case 2:
                // Few axes per node keep the run quick; past that, try a refused antiparallel one.
                if (workspace.axes.size() >= 4)
                    return { "add parallel axis", added (document.addAxis (workspace.axes[0].direction * -2.0)) };
                return { "add axis", added (document.addAxis (point (1.0))) };
            case 3:
                return { "add edge", added (document.addEdge (child(), child())) };
            case 4:
                return { "link", document.linkAxis (child(), anyAxis()) };
            case 5:
                return { "unlink", document.unlinkAxis (child()) };
            case 6:
                return { "mirror", added (document.createChiralMirror (child())) };
            case 7:
                return { "mirror link", document.linkChiralMirror (child(), child()) };
            case 8:
                return { "mirror unlink", document.unlinkChiralMirror (child()) };
            case 9:
                return { "select", selectSomething() };
            case 10:
                if (pick (3) == 0)
                    return { "leave", document.leaveWorkspace() };
                return { "enter", document.setWorkspace (child()) };
            case 11:
                return { "radius", document.setInflexionRadius (child(), number (0.005, 2.5)) };
            case 12:
            {
                const auto id = child();
                const auto* node = document.findNode (id);
                return { "move", document.moveInflexion (id, (node ? node->position : Vec3 {}) + point (1.5)) };
            }
            case 13:
                return { "slide", document.moveAlongAxis (child(), number (-1.1, 1.1)) };
            case 14:
                return { "direction", document.setAxisDirection (anyAxis(), point (1.0)) };
            case 15:
                return { "gamut", document.setAxisGamut (anyAxis(), number (-0.1, 1.1)) };
            case 16:
                return { "warp", document.setAxisWarp (anyAxis(), number (-1.1, 1.1)) };
            case 17:
                return { "bias", document.setAxisBias (anyAxis(), number (-1.1, 1.1)) };
            case 18:
                return { "labels", pick (2) == 0 ? document.setAxisPolarityLabels (anyAxis(), label(), label())
                                                 : document.setAxisUsePercentage (anyAxis(), pick (2) == 0) };
            case 19:
            {
                auto properties = document.getSelectedProperties();
                properties.name = label();
                properties.style = (int) pick (4);
                document.setSelectedProperties (properties);
                return { "properties", std::nullopt };
            }
            case 20:
            {
                static constexpr Kind kinds[] = { Kind::none, Kind::inflexion, Kind::axis, Kind::edge };
                const auto kind = kinds[pick (4)];
                const auto id = kind == Kind::axis ? anyAxis() : kind == Kind::edge ? anyEdge() : child();
                return { "style", document.applyStyle (kind, id, colour(), (int) pick (4) - (pick (8) == 0 ? 4 : 0)) };
            }
            case 21:
                if (pick (3) == 0)
                    document.endGesture();
                else
                    document.beginGesture (pick (4) == 0 ? anyAxis() : edgeEnd());
                return { "gesture", std::nullopt };
            case 22:
                document.relaxEdges (pick (2) == 0);
                return { "relax", std::nullopt };
            case 23:
                (pick (3) == 0 ? document.redo() : document.undo());
                return { "undo or redo", std::nullopt };
            default:
                return { "delete", deleteSomething() };
        }
    }

private:
    size_t pick (size_t count) { return std::uniform_int_distribution<size_t> (0, count - 1) (random); }
    double number (double low, double high) { return std::uniform_real_distribution<double> (low, high) (random); }
    Vec3 point (double reach) { return { number (-reach, reach), number (-reach, reach), number (-reach, reach) }; }
    juce::String label() { return juce::String ((int) pick (3)); }
    juce::Colour colour() { return juce::Colour ((juce::uint32) (0xff000000u | pick (4))); }
    static bool added (const juce::String& id) { return id.isNotEmpty(); }

    // A child of the workspace mostly; sometimes the workspace, a node anywhere, or nothing.
    juce::String child()
    {
        const auto& children = document.getWorkspaceNode().children;
        const auto roll = pick (20);
        if (roll == 0)
            return document.workspaceId;
        if (roll == 1)
        {
            const auto nodes = document.getNonRootNodes();
            return nodes.empty() ? juce::String() : nodes[pick (nodes.size())]->id;
        }
        if (roll == 2 || children.empty())
            return "nope";
        return children[pick (children.size())];
    }

    // One step of the running gesture: move its element a little, or relax the edges of a drag under way.
    std::pair<const char*, std::optional<bool>> drag()
    {
        const auto key = document.mergeKey;
        if (document.merging && pick (2) == 0)
        {
            document.relaxEdges (pick (2) == 0);
            return { "relax", std::nullopt };
        }
        if (document.getWorkspaceNode().findAxis (key) != nullptr)
            return { "drag gamut", document.setAxisGamut (key, number (0.0, 1.0)) };
        const auto* node = document.findNode (key);
        if (node == nullptr)
            return { "drag nothing", document.moveInflexion (key, {}) };
        if (node->axisId.isNotEmpty())
            return { "drag slide", document.moveAlongAxis (key, node->axisPosition + number (-0.1, 0.1)) };
        return { "drag move", document.moveInflexion (key, node->position + point (0.5)) };
    }

    juce::String anyAxis()
    {
        const auto& axes = document.getWorkspaceNode().axes;
        return axes.empty() || pick (15) == 0 ? juce::String ("nope") : axes[pick (axes.size())].id;
    }

    // An endpoint of an edge of the workspace, so that drags have springs to relax; a child when there is none.
    juce::String edgeEnd()
    {
        const auto& edges = document.getWorkspaceNode().edges;
        if (edges.empty() || pick (3) == 0)
            return child();
        const auto& edge = edges[pick (edges.size())];
        return pick (2) == 0 ? edge.from : edge.to;
    }

    juce::String anyEdge()
    {
        const auto& edges = document.getWorkspaceNode().edges;
        return edges.empty() ? juce::String ("nope") : edges[pick (edges.size())].id;
    }

    std::optional<bool> selectSomething()
    {
        switch (pick (4))
        {
            case 0:
                document.select ({ Kind::inflexion, child() });
                break;
            case 1:
                document.select ({ Kind::axis, anyAxis() });
                break;
            case 2:
                document.select ({ Kind::edge, anyEdge() });
                break;
            default:
                document.select ({});
                break;
        }
        return std::nullopt;
    }

    // Thins out a crowded tree one call at a time: out of an empty workspace, select a child, delete it.
    std::optional<bool> deleteSomething()
    {
        const auto& children = document.getWorkspaceNode().children;
        if (children.empty())
            return document.leaveWorkspace();
        if (document.selection.kind != Kind::inflexion || document.selection.id == document.workspaceId)
        {
            document.select ({ Kind::inflexion, children[pick (children.size())] });
            return std::nullopt;
        }
        document.deleteSelection();
        return std::nullopt;
    }

    Document& document;
    std::mt19937_64 random;
    const size_t crowded;
};
} // namespace

// Rounds of 100 calls from whatever the previous round left, with the stacks cleared first so that no
// round can exceed the undo limit: after every call the invariants hold, a call without onChange changed
// nothing, and a refused edit changed nothing; at the end of a round undoing every step returns its first state
// and redoing them its last.
TEST (RandomEdits, InvariantsHoldAndUndoRetracesEveryRound)
{
    constexpr std::uint64_t seed = 0x6b657374726f76ull;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    Document document;
    int changes = 0;
    document.onChange = [&] { ++changes; };
    RandomEditor editor (document, seed);

    for (int round = 0; round < 100; ++round)
    {
        document.endGesture();
        document.undoStack.clear();
        document.redoStack.clear();
        const auto first = document.state;

        for (int call = 0; call < 100; ++call)
        {
            const auto before = document.state;
            const auto changesBefore = changes;
            const auto [name, claimed] = editor.step();
            const auto where = "round " + std::to_string (round) + ", call " + std::to_string (call) + ": " + name;

            ASSERT_TRUE (satisfiesInvariants (document)) << where;
            ASSERT_LE (changes - changesBefore, 1) << where;
            const auto unchanged = document.state == before;
            if (changes == changesBefore || claimed == false)
            {
                ASSERT_TRUE (unchanged) << where;
            }
            if (!unchanged)
            {
                ASSERT_NE (document.state.revision, before.revision) << where;
            }
        }

        const auto last = document.state;
        const auto steps = document.undoStack.size();
        for (size_t i = 0; i < steps; ++i)
            document.undo();
        ASSERT_TRUE (document.state == first) << "round " << round;
        for (size_t i = 0; i < steps; ++i)
            document.redo();
        ASSERT_TRUE (document.state == last) << "round " << round;
        ASSERT_TRUE (satisfiesInvariants (document)) << "round " << round;
    }
}

// A workspace with more children than the edits test one by one: they test against a grid of the
// siblings that the document keeps from edit to edit. Each call is made twice, on the document and
// on a copy of it made just before, which has to build its grid afresh; both answer the same and
// end in the same tree, and the invariants hold.
TEST (RandomEdits, AKeptSiblingGridAnswersAsAFreshOne)
{
    constexpr std::uint64_t seed = 0x73696226ull;
    SCOPED_TRACE (::testing::Message() << "seed " << seed);
    Document document;
    TreeBuilder tree { document };
    for (int i = 0; i < 125; ++i)
        tree.addChild (tree.root(), { 1.5 * (i % 5) - 3.0, 1.5 * (i / 5 % 5) - 3.0, 1.5 * (i / 25) - 3.0 }, 0.3);
    for (const auto& direction : { Vec3 { 0.0, 0.6, 0.8 }, Vec3 { 0.8, 0.0, -0.6 } })
    {
        const auto axis = tree.addAxis (tree.root(), direction);
        for (int i = 0; i < 24; ++i)
            tree.attach (tree.addChild (tree.root(), {}, 0.05), axis,
                         i < 12 ? -0.98 + 0.02 * i : 0.76 + 0.02 * (i - 12));
    }
    ASSERT_TRUE (satisfiesInvariants (document));
    RandomEditor editor (document, seed, 400);

    // Ids are random, so which calls find a crowded workspace varies from run to run.
    int crowdedCalls = 0;
    for (int call = 0; call < 2500; ++call)
    {
        if (document.getWorkspaceNode().children.size() >= 64)
            ++crowdedCalls;
        Document fresh = document;
        RandomEditor freshEditor (fresh, editor);
        const auto [name, claimed] = editor.step();
        const auto [freshName, freshClaimed] = freshEditor.step();
        const auto where = "call " + std::to_string (call) + ": " + name;
        ASSERT_STREQ (name, freshName) << where;
        ASSERT_EQ (claimed, freshClaimed) << where;
        // Additions take random ids, so there the trees differ in their new ids alone.
        if (std::string_view (name).starts_with ("add") || std::string_view (name) == "mirror")
        {
            ASSERT_EQ (document.state.nodes.size(), fresh.state.nodes.size()) << where;
        }
        else
        {
            ASSERT_TRUE (document.state == fresh.state) << where;
        }
        ASSERT_TRUE (satisfiesInvariants (document)) << where;
    }
    EXPECT_GT (crowdedCalls, 400);
}
} // namespace kestrovane::testing

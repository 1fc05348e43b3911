/*
 * Checks how a Document keeps its tree, workspace, selection and revisions consistent, by calling
 * its methods and comparing its public fields. The fixture builds one small tree through a
 * TreeBuilder, and its tests then move the workspace or selection and look at what resolves from
 * there. Several tests write fields such as the merge flag, workspace id or selection directly, to
 * reach a state the methods would refuse or to stand in for a gesture in progress. A counter fed
 * by onChange shows how often a step notifies.
 */
#include "tests/support/DocumentInvariants.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

namespace kestrovane
{
namespace
{
using Kind = Selection::Kind;

// root → (a → (a1 → (deep)), b); root has an axis; a has an axis and an edge.
struct TreeFixture : ::testing::Test
{
    // The document must stay declared before the tree builder, because members are initialised in
    // declaration order and the builder takes the document.
    Document document;
    testing::TreeBuilder tree { document };
    int changes = 0;
    juce::String a, b, a1, deep, rootAxis, aAxis, aEdge, a2;

    void SetUp() override
    {
        a = tree.addChild (tree.root(), { -3.0, 0.0, 0.0 }, 2.0);
        b = tree.addChild (tree.root(), { 5.0, 0.0, 0.0 });
        rootAxis = tree.addAxis (tree.root());
        a1 = tree.addChild (a, { 2.0, 0.0, 0.0 });
        a2 = tree.addChild (a, { -2.0, 0.0, 0.0 });
        deep = tree.addChild (a1, {});
        aAxis = tree.addAxis (a, { 0.0, 1.0, 0.0 });
        aEdge = "edge-of-a";
        // The edge is written straight into the node, so its two ends, a1 and a2, must already
        // have their ids.
        document.state.nodes.edit (a)->edges.push_back ({ aEdge, a1, a2, {} });
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs on a
        // malformed tree.
        ASSERT_TRUE (testing::satisfiesInvariants (document));
        // Installed last so that building the tree is not counted and each test starts from zero
        // changes.
        document.onChange = [this] { ++changes; };
    }
};

TEST (DocumentTree, NewDocumentIsOneCleanWorkspace)
{
    // Declared before the document so that it outlives the callback that captures it by reference.
    int changes = 0;
    Document document;
    document.onChange = [&] { ++changes; };
    document.reset();
    EXPECT_EQ (changes, 1);
    ASSERT_EQ (document.state.nodes.size(), 1u);
    const auto& root = document.getWorkspaceNode();
    EXPECT_EQ (root.id, document.state.rootId);
    EXPECT_EQ (root.properties.name, "Workspace");
    EXPECT_EQ (root.id.length(), 32);
    EXPECT_EQ (document.selection, Selection {});
    EXPECT_FALSE (document.hasUnsavedChanges());
    EXPECT_TRUE (document.undoStack.empty() && document.redoStack.empty());
    EXPECT_EQ (document.getWorkspacePath(), std::vector<juce::String> { root.id });
    // The root is refused although it is the current workspace; a workspace further down does
    // resolve to itself, as the lookup test shows.
    EXPECT_EQ (document.findEditableNode (root.id), nullptr);
    EXPECT_TRUE (testing::satisfiesInvariants (document));
}

TEST (DocumentTree, ResetEndsAGestureAndForgetsFileAndHistory)
{
    Document document;
    document.file = juce::File ("/tmp/some.inflexion");
    document.storedView = DocumentView {};
    document.mergeKey = "k";
    document.merging = true;
    document.undoStack.push_back (document.state);
    // Taken before the reset because revisions must keep rising across it instead of starting
    // again.
    const auto oldRevision = document.state.revision;
    document.reset();
    EXPECT_EQ (document.file, juce::File());
    EXPECT_FALSE (document.storedView.has_value());
    EXPECT_TRUE (document.mergeKey.isEmpty());
    EXPECT_FALSE (document.merging);
    EXPECT_TRUE (document.undoStack.empty());
    EXPECT_GT (document.state.revision, oldRevision);
    EXPECT_EQ (document.savedRevision, document.state.revision);
}

TEST_F (TreeFixture, SelectAcceptsOnlyWhatLiesInsideTheWorkspace)
{
    struct Case
    {
        Kind kind;
        juce::String id;
        bool accepted;
    };
    // The last row pairs an unknown kind with an id the first row accepts, so only the kind can
    // cause the refusal.
    const Case cases[] = {
        { Kind::inflexion, a, true },
        { Kind::inflexion, tree.root(), true }, // the workspace itself
        { Kind::inflexion, a1, false }, // a grandchild
        { Kind::inflexion, "missing", false },
        { Kind::axis, rootAxis, true },
        { Kind::axis, aAxis, false }, // an axis of a child
        { Kind::edge, aEdge, false }, // an edge of a child
        { (Kind) 7, a, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id.toStdString());
        // Clearing the selection can itself notify, so the counter is zeroed after it and counts
        // the next call alone.
        document.select ({});
        changes = 0;
        document.select ({ c.kind, c.id });
        EXPECT_EQ (document.selection == (Selection { c.kind, c.id }), c.accepted);
        EXPECT_EQ (changes, c.accepted ? 1 : 0);
    }
}

TEST_F (TreeFixture, SelectingTheSameTwiceNotifiesOnceAndKeepsTheGesture)
{
    document.select ({ Kind::inflexion, a });
    // Sets up a gesture in progress by hand; selecting the same thing again must leave it running
    // and add no change.
    document.mergeKey = a;
    document.merging = true;
    document.select ({ Kind::inflexion, a });
    EXPECT_EQ (changes, 1);
    EXPECT_TRUE (document.merging);

    // Selecting nothing drops the id that came with it, so the result equals a default Selection.
    document.select ({ Kind::none, "ignored id" });
    EXPECT_EQ (document.selection, Selection {});
    EXPECT_FALSE (document.merging) << "a new selection ends the gesture";
    EXPECT_EQ (changes, 2);
}

TEST_F (TreeFixture, EnteringWorkspacesFollowsTheAncestry)
{
    document.select ({ Kind::inflexion, a });
    EXPECT_TRUE (document.setWorkspace (tree.root())) << "the current workspace";
    EXPECT_EQ (document.selection.id, a) << "entering the current workspace keeps the selection";
    EXPECT_EQ (changes, 1);

    EXPECT_TRUE (document.setWorkspace (a1)) << "a grandchild is a descendant";
    EXPECT_EQ (document.selection, Selection {});
    EXPECT_EQ (document.getWorkspacePath(), (std::vector<juce::String> { tree.root(), a, a1 }));

    // From a1, b is neither an ancestor nor a descendant; both refusals leave the workspace at a1.
    EXPECT_FALSE (document.setWorkspace (b)) << "another branch";
    EXPECT_FALSE (document.setWorkspace ("missing"));
    EXPECT_EQ (document.workspaceId, a1);

    EXPECT_TRUE (document.leaveWorkspace());
    EXPECT_EQ (document.workspaceId, a);
    EXPECT_TRUE (document.setWorkspace (deep)) << "deeper than a child";
    document.selectWorkspaceNode();
    EXPECT_EQ (document.selection, (Selection { Kind::inflexion, deep }));
    EXPECT_TRUE (document.setWorkspace (tree.root())) << "the root from deep inside";
    EXPECT_EQ (document.selection, Selection {});
    EXPECT_FALSE (document.leaveWorkspace()) << "the root has no parent";
}

TEST_F (TreeFixture, LookupsResolveInsideTheWorkspace)
{
    document.setWorkspace (a);
    EXPECT_NE (document.findEditableNode (a), nullptr) << "the workspace itself";
    EXPECT_NE (document.findEditableNode (a1), nullptr);
    EXPECT_EQ (document.findEditableNode (deep), nullptr);
    EXPECT_EQ (document.findEditableNode (b), nullptr);
    EXPECT_EQ (document.findEditableNode (tree.root()), nullptr);

    // Compares addresses, so the lookup must return the axis stored in the node and not an equal
    // copy.
    EXPECT_EQ (document.findAxis (aAxis), document.findNode (a)->findAxis (aAxis));
    EXPECT_EQ (document.findEdge (aEdge)->from, a1);
    EXPECT_EQ (document.findAxis ("missing"), nullptr);

    const auto nonRoot = document.getNonRootNodes();
    // The five are a, b, a1, a2 and deep, so nodes at every depth count, whatever the workspace.
    // The strict comparison below also rules out duplicates.
    ASSERT_EQ (nonRoot.size(), 5u);
    for (size_t i = 1; i < nonRoot.size(); ++i)
        EXPECT_LT (nonRoot[i - 1]->id, nonRoot[i]->id) << "id order";
}

TEST_F (TreeFixture, SelectedPropertiesAndPositionFallBackToTheWorkspace)
{
    document.setWorkspace (a);
    // The last expectation uses this address again, so do not edit the tree in between.
    const auto* workspace = &document.getWorkspaceNode().properties;
    EXPECT_EQ (&document.getSelectedProperties(), workspace);
    EXPECT_EQ (document.getSelectedChildPosition(), Vec3 {});

    document.select ({ Kind::inflexion, a1 });
    EXPECT_EQ (&document.getSelectedProperties(), &document.findNode (a1)->properties);
    EXPECT_EQ (document.getSelectedChildPosition(), (Vec3 { 2.0, 0.0, 0.0 }));

    document.select ({ Kind::edge, aEdge });
    EXPECT_EQ (&document.getSelectedProperties(), &document.findEdge (aEdge)->properties);
    document.select ({ Kind::axis, aAxis });
    EXPECT_EQ (&document.getSelectedProperties(), &document.findAxis (aAxis)->properties);

    document.selectWorkspaceNode();
    EXPECT_EQ (document.getSelectedChildPosition(), Vec3 {}) << "the workspace itself has no child position";

    // A selection whose id no longer resolves reads the workspace's properties.
    document.selection = { Kind::edge, "gone" };
    // The selection was assigned directly because select would refuse an id that does not resolve.
    EXPECT_EQ (&document.getSelectedProperties(), workspace);
}

TEST_F (TreeFixture, RepairSelectionDropsWhatNoLongerResolves)
{
    document.setWorkspace (a);
    document.select ({ Kind::inflexion, a1 });
    // Written directly, since setWorkspace refuses an unknown id. The workspace has to fall back
    // to the root before the selection is judged: a1 is valid inside a but not inside the root.
    document.workspaceId = "vanished";
    document.repairSelection();
    EXPECT_EQ (document.workspaceId, tree.root());
    EXPECT_EQ (document.selection, Selection {}) << "a1 is not a child of the root";

    document.select ({ Kind::axis, rootAxis });
    // Zeroed after select, which notifies, so that the count covers the repair alone.
    changes = 0;
    document.repairSelection();
    EXPECT_EQ (document.selection.id, rootAxis);
    EXPECT_EQ (changes, 0) << "repair never notifies";
}

TEST_F (TreeFixture, RevisionsTellWhetherTheDocumentIsSaved)
{
    EXPECT_FALSE (document.hasUnsavedChanges());
    // No node is changed here: pushUndo by itself moves the document to a new revision, which is
    // enough to make it unsaved.
    document.pushUndo();
    EXPECT_TRUE (document.hasUnsavedChanges());
    document.undo();
    EXPECT_FALSE (document.hasUnsavedChanges()) << "undo restores the saved revision";
    // Redo brings back the later revision, which differs from the saved one again.
    document.redo();
    EXPECT_TRUE (document.hasUnsavedChanges());
}
} // namespace
} // namespace kestrovane

/*
 * Exercises the document's history: steps recorded singly or merged by key, undo, redo, revisions
 * and the sharing of nodes between snapshots. The fixture holds one child whose x coordinate
 * serves as the visible value, and two helpers that write it. One records through pushUndo, the
 * other through checkpoint, which merges while a gesture on the same key is under way. The tests
 * then read the stacks and the state directly.
 */
#include "tests/support/DocumentInvariants.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

namespace kestrovane
{
namespace
{
struct UndoFixture : ::testing::Test
{
    // The builder is made from the document, so the document has to be declared, and thus
    // constructed, first.
    Document document;
    testing::TreeBuilder tree { document };
    juce::String child;
    int changes = 0;

    void SetUp() override
    {
        // The child is added before the hook is installed, so building the scene does not count in
        // changes.
        child = tree.addChild (tree.root(), {});
        document.onChange = [this] { ++changes; };
    }

    // A recorded edit the way the edits record theirs: step first, then the write, then the hook.
    void moveChild (double x)
    {
        // The step must be taken while the old value is still in place; taken after the write,
        // undo would bring back the new value.
        document.pushUndo();
        document.state.nodes.edit (child)->position.x = x;
        document.notifyChanged();
    }

    // A coalescing edit, as value setters record theirs.
    void dragChild (double x)
    {
        document.checkpoint (child);
        document.state.nodes.edit (child)->position.x = x;
        document.notifyChanged();
    }

    double childX() const { return document.findNode (child)->position.x; }
};

TEST_F (UndoFixture, HistoryKeepsTheLatest128Steps)
{
    // One edit more than the history holds. The first step, with x at 0, is dropped, so the oldest
    // left is the one taken before the second edit, where x is 0.01.
    for (int i = 1; i <= 129; ++i)
        moveChild (i * 0.01);
    EXPECT_EQ (document.undoStack.size(), 128u);

    int undos = 0;
    while (!document.undoStack.empty())
    {
        document.undo();
        ++undos;
    }
    EXPECT_EQ (undos, 128);
    EXPECT_DOUBLE_EQ (childX(), 0.01) << "the oldest step kept is the state after the first edit";
    EXPECT_EQ (document.redoStack.size(), 128u);
}

TEST_F (UndoFixture, UndoThenRedoRestoresTheExactStates)
{
    // Entry 0 is the state before any move and entry i the state after move i, so undo walks the
    // indexes down from 4 and redo walks them up to 5.
    std::vector<Document::State> states { document.state };
    for (int i = 1; i <= 5; ++i)
    {
        moveChild (i);
        states.push_back (document.state);
    }
    for (int i = 4; i >= 0; --i)
    {
        document.undo();
        EXPECT_EQ (document.state, states[(size_t) i]) << i;
        EXPECT_TRUE (testing::satisfiesInvariants (document));
    }
    for (int i = 1; i <= 5; ++i)
    {
        document.redo();
        EXPECT_EQ (document.state, states[(size_t) i]) << i;
    }
}

TEST_F (UndoFixture, EmptyStacksChangeNothingButEndTheGesture)
{
    // The merge fields are set by hand to stand for a drag in progress. With both stacks empty
    // there is nothing to restore, yet the drag must still end.
    document.mergeKey = child;
    document.merging = true;
    const auto before = document.state;
    document.undo();
    document.redo();
    EXPECT_EQ (changes, 0);
    EXPECT_EQ (document.state, before);
    EXPECT_TRUE (document.mergeKey.isEmpty());
    EXPECT_FALSE (document.merging);
}

TEST_F (UndoFixture, ANewStepClearsRedo)
{
    moveChild (1.0);
    moveChild (2.0);
    document.undo();
    ASSERT_EQ (document.redoStack.size(), 1u);
    moveChild (3.0);
    EXPECT_TRUE (document.redoStack.empty());
    // With the redo stack cleared this call finds nothing, so x stays at 3 and does not return to
    // the abandoned 2.
    document.redo();
    EXPECT_DOUBLE_EQ (childX(), 3.0);
}

TEST_F (UndoFixture, RevisionsFollowUndoAndRedo)
{
    // Taking the current revision as saved makes the unsaved flag follow undo and redo: the
    // restored state brings its old revision back with it.
    document.savedRevision = document.state.revision;
    moveChild (1.0);
    EXPECT_TRUE (document.hasUnsavedChanges());
    document.undo();
    EXPECT_FALSE (document.hasUnsavedChanges());
    document.redo();
    EXPECT_TRUE (document.hasUnsavedChanges());

    // Revisions never repeat, even for a state that returns to earlier values.
    const auto redone = document.state.revision;
    // The move writes the same x as before the undo, but must get a higher revision; sharing one
    // would make two separate edits look like the same saved state.
    document.undo();
    moveChild (1.0);
    EXPECT_GT (document.state.revision, redone);
}

TEST_F (UndoFixture, AGestureCoalescesIntoOneStep)
{
    document.mergeKey = child; // what beginGesture sets for a child of the workspace
    // The first drag records the step with x at 0, and the other nineteen join it.
    for (int i = 1; i <= 20; ++i)
        dragChild (i * 0.1);
    EXPECT_EQ (document.undoStack.size(), 1u);
    EXPECT_TRUE (document.merging);
    const auto lastRevision = document.state.revision;
    dragChild (2.5);
    EXPECT_GT (document.state.revision, lastRevision) << "every coalesced edit takes a revision";

    document.undo();
    EXPECT_DOUBLE_EQ (childX(), 0.0) << "one undo restores the state before the drag";
    EXPECT_TRUE (document.undoStack.empty());
}

TEST_F (UndoFixture, AnotherStepInsideAGestureEndsTheCoalescing)
{
    document.mergeKey = child;
    // Counting the steps: the drag to 1 records one, the drag to 2 joins it, the move to 3 adds
    // the second, and the drags to 4 and 5 add one each.
    dragChild (1.0);
    dragChild (2.0);
    moveChild (3.0); // records its own step and ends the gesture
    dragChild (4.0);
    dragChild (5.0);
    EXPECT_EQ (document.undoStack.size(), 4u) << "after the interruption every edit records a step";
}

TEST_F (UndoFixture, CheckpointWithoutAGestureRecordsEachStep)
{
    dragChild (1.0);
    dragChild (2.0);
    EXPECT_EQ (document.undoStack.size(), 2u);
    // Two equal empty keys in a row must still give two steps, so equality of keys is not enough
    // to merge.
    document.checkpoint ({});
    document.checkpoint ({});
    EXPECT_EQ (document.undoStack.size(), 4u) << "an empty key never coalesces";
}

TEST_F (UndoFixture, UndoingTheEnteredNodesCreationReturnsToTheRoot)
{
    // The step is taken before the node exists, so undo removes the very node that is both
    // workspace and selection, and both must fall back.
    document.pushUndo();
    const auto inner = tree.addChild (tree.root(), { 5.0, 0.0, 0.0 });
    ASSERT_TRUE (document.setWorkspace (inner));
    document.selectWorkspaceNode();

    document.undo();
    EXPECT_EQ (document.workspaceId, document.state.rootId);
    EXPECT_EQ (document.selection, Selection {});
    EXPECT_TRUE (testing::satisfiesInvariants (document));
    document.redo();
    EXPECT_EQ (document.workspaceId, document.state.rootId) << "redo does not re-enter";
}

TEST_F (UndoFixture, StepsShareTheNodesTheyDidNotChange)
{
    std::vector<juce::String> others;
    for (int i = 0; i < 100; ++i)
        others.push_back (tree.addChild (tree.root(), { -11.0 + 0.2 * i, 8.0, 0.0 }, 0.05));
    moveChild (1.0);
    // The last step is the state from just before the move. The reference stays good because
    // nothing below touches the stack.
    const auto& previous = document.undoStack.back().nodes;
    // Editing gives the moved child a value of its own, while the hundred others must still be the
    // same stored values, which keeps a snapshot cheap.
    EXPECT_FALSE (document.state.nodes.sharesValueWith (previous, child));
    for (const auto& id : others)
        EXPECT_TRUE (document.state.nodes.sharesValueWith (previous, id));
    EXPECT_DOUBLE_EQ (previous.at (child).position.x, 0.0) << "the snapshot kept the old value";
}
} // namespace
} // namespace kestrovane

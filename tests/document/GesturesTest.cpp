/*
 * Checks how a drag gesture groups edits and how edge relaxation pulls at the far ends of the
 * dragged node's edges. The tests follow one order: beginGesture records the edge lengths, an
 * accepted edit opens the undo step, and relaxEdges then changes the tree within that step. Cases
 * that break this order must leave the tree alone. Most of them use a small two-node tree with
 * round distances, so that the expected positions can be worked out by hand.
 */
#include "tests/document/EditScene.h"
#include "tests/support/DocumentInvariants.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrovane::testing
{
namespace
{
// Two children of the root, the dragged d and the far end f, joined by an edge; f may sit on an
// axis x with a chiral mirror m.
struct Spring
{
    Document document;
    int changes = 0;
    juce::String root, x, d, f, m;

    // Writes the edge straight into the state, so the undo stack stays empty. The axis x is added
    // even when f stays free, and onChange is set last so that building the tree is not counted.
    Spring (Vec3 dragged, Vec3 far)
    {
        TreeBuilder tree { document };
        root = tree.root();
        x = tree.addAxis (root);
        d = tree.addChild (root, dragged);
        f = tree.addChild (root, far);
        document.state.nodes.edit (root)->edges.push_back ({ "df", d, f, {} });
        document.onChange = [this] { ++changes; };
    }

    // The onChange lambda holds this, so a copy would count its changes in the original.
    Spring (const Spring&) = delete;
    Spring& operator= (const Spring&) = delete;

    // Overrides the far position given to the constructor. pairMirrors sets just the two ids, so
    // the mirror is attached at -t here to make the pair truly inverse.
    void attachFar (double t, bool mirrored)
    {
        TreeBuilder tree { document };
        tree.attach (f, x, t);
        if (!mirrored)
            return;
        m = tree.addChild (root, {});
        tree.attach (m, x, -t);
        pairMirrors (document, f, m);
    }

    const Document::Node& node (const juce::String& id) const { return document.state.nodes.at (id); }
};
} // namespace

// The drag leaves the edge 12, 8 or 10 long; f moves 5 % of the way to the rest length.
TEST (Gestures, RelaxationMovesTheFarEndTowardItsRestLength)
{
    struct Case
    {
        const char* name;
        Vec3 start, dragTo;
        bool gather;
        Vec3 far;
    };
    // With gather the rest length is 0: at length 10 the far end moves 0.5, from 10 to 9.5,
    // whatever length was recorded. Otherwise it is the length at beginGesture: stretched from 10
    // to 12, f moves 0.05 * 2 = 0.1 inward to 9.9; compressed to 8, it moves 0.1 outward to 10.1.
    const Case cases[] = {
        { "gathered from 10", { -1, 0, 0 }, { 0, 0, 0 }, true, { 9.5, 0, 0 } },
        { "stretched from 10 to 12", { 0, 0, 0 }, { -2, 0, 0 }, false, { 9.9, 0, 0 } },
        { "compressed from 10 to 8", { 0, 0, 0 }, { 2, 0, 0 }, false, { 10.1, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Spring s (c.start, { 10, 0, 0 });
        s.document.beginGesture (s.d);
        ASSERT_TRUE (s.document.moveInflexion (s.d, c.dragTo));
        const auto revision = s.document.state.revision;
        s.document.relaxEdges (c.gather);
        expectNear (s.node (s.f).position, c.far);
        EXPECT_EQ (s.node (s.d).position, c.dragTo);
        // One call for the move and one for the relaxation, which still share a single undo step.
        EXPECT_EQ (s.changes, 2);
        EXPECT_GT (s.document.state.revision, revision);
        EXPECT_EQ (s.document.undoStack.size(), 1u);
    }
}

TEST (Gestures, RelaxationWaitsForTheDragsFirstEdit)
{
    struct Case
    {
        const char* name;
        std::function<void (Spring&)> setUp;
        // Gathering would pull at an edge of any length, so a case cannot pass merely because the
        // edge is at its recorded length. The last case turns it off, since only then does the
        // recorded length matter.
        bool gather = true;
    };
    const Case cases[] = {
        { "before the first edit", [] (Spring& s) { s.document.beginGesture (s.d); } },
        { "after the gesture ended",
          [] (Spring& s) {
              s.document.beginGesture (s.d);
              s.document.moveInflexion (s.d, { 0, 0, 1 });
              s.document.endGesture();
          } },
        { "in a gesture on an axis",
          [] (Spring& s) {
              s.document.beginGesture (s.x);
              s.document.setAxisGamut (s.x, 0.5);
          } },
        { "in a gesture on the workspace",
          [] (Spring& s) {
              s.document.beginGesture (s.root);
              s.document.setInflexionRadius (s.root, 2.0);
          } },
        { "without a recorded length",
          [] (Spring& s) {
              s.document.beginGesture (s.d);
              s.document.gestureEdgeLengths.clear();
              s.document.moveInflexion (s.d, { 0, 0, 1 });
          },
          false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Spring s ({}, { 10, 0, 0 });
        c.setUp (s);
        const auto state = s.document.state;
        const auto changes = s.changes;
        s.document.relaxEdges (c.gather);
        EXPECT_TRUE (s.document.state == state);
        EXPECT_EQ (s.changes, changes);
    }
}

TEST (Gestures, AttachedFarEndSlidesAlongItsAxis)
{
    Spring s ({ -1, 0, 0 }, {});
    s.attachFar (10.0 / 11.55, true);
    s.document.beginGesture (s.d);
    ASSERT_TRUE (s.document.moveInflexion (s.d, {}));
    s.document.relaxEdges (true);
    const auto t = 9.5 / 11.55; // the projection of the target point (9.5, 0, 0)
    EXPECT_NEAR (s.node (s.f).axisPosition, t, spanTolerance);
    // Compared exactly, as the position must be the one the axis gives for the stored axis
    // position, not the target point itself.
    EXPECT_EQ (s.node (s.f).position,
               s.document.getWorkspaceNode().findAxis (s.x)->pointAt (s.node (s.f).axisPosition));
    EXPECT_EQ (s.node (s.m).axisPosition, -s.node (s.f).axisPosition);
    EXPECT_TRUE (satisfiesInvariants (s.document));
}

TEST (Gestures, RelaxationSkipsStepsBelowTheAxisThreshold)
{
    Spring s ({ 10, 4, 0 }, {});
    s.attachFar (10.0 / 11.55, false);
    s.document.beginGesture (s.d);
    // The pull on f is 5 % of 5, so its target is (10, 0.25, 0), which projects back onto x = 10.
    ASSERT_TRUE (s.document.moveInflexion (s.d, { 10, 5, 0 })); // square to the axis: no slide
    const auto state = s.document.state;
    s.document.relaxEdges (true);
    EXPECT_TRUE (s.document.state == state);
    EXPECT_EQ (s.changes, 1);
}

// Nudging a far end moves its chiral mirror too; when that mirror is the dragged node, the far end stays.
TEST (Gestures, RelaxationNeverMovesTheDraggedNode)
{
    Document document;
    const MirroredPair pair (document);
    const auto &dragged = pair.first, &far = pair.second;
    document.state.nodes.edit (document.state.rootId)->edges.push_back ({ "edge", dragged, far, {} });

    document.beginGesture (dragged);
    // The mirror follows to -0.6, so the edge is 13.86 long. Gathering would bring the far end to
    // -0.54 and, through the mirror link, the dragged node to 0.54.
    ASSERT_TRUE (document.moveAlongAxis (dragged, 0.6));
    const auto state = document.state;
    document.relaxEdges (true);
    EXPECT_TRUE (document.state == state);
    EXPECT_EQ (document.findNode (dragged)->axisPosition, 0.6);
}

TEST (Gestures, DragWithRelaxationUndoesInOneStep)
{
    Spring s ({}, { 10, 0, 0 });
    const auto before = s.document.state;
    s.document.beginGesture (s.d);
    for (int i = 1; i <= 10; ++i)
    {
        ASSERT_TRUE (s.document.moveInflexion (s.d, { -0.2 * i, 0, 0 }));
        s.document.relaxEdges (false);
    }
    s.document.endGesture();
    EXPECT_LT (s.node (s.f).position.x, 10.0);
    EXPECT_EQ (s.document.undoStack.size(), 1u);
    EXPECT_TRUE (satisfiesInvariants (s.document));
    s.document.undo();
    EXPECT_TRUE (s.document.state == before);
}

// Keys outside the workspace open no gesture: each edit then records its own step.
TEST (Gestures, OnlyWorkspaceElementsCoalesce)
{
    struct Case
    {
        const char* name;
        std::function<juce::String (const EditScene&)> key;
        std::function<bool (EditScene&, int)> edit;
        // Undo steps after three edits with different values: 1 if the key opened a gesture, 3 if
        // not.
        size_t steps;
    };
    // clang-format off
    const Case cases[] = {
        { "a child", [] (const EditScene& s) { return s.a; }, [] (EditScene& s, int i) { return s.document.moveInflexion (s.a, { 0, 0.1 * i, 5 }); }, 1 },
        { "an axis", [] (const EditScene& s) { return s.zAxis; }, [] (EditScene& s, int i) { return s.document.setAxisGamut (s.zAxis, 0.1 * i); }, 1 },
        { "the root workspace", [] (const EditScene& s) { return s.root; }, [] (EditScene& s, int i) { return s.document.setInflexionRadius (s.root, 0.1 * i); }, 1 },
        { "a grandchild", [] (const EditScene& s) { return s.grandchild; }, [] (EditScene& s, int i) { return s.document.moveInflexion (s.a, { 0, 0.1 * i, 5 }); }, 3 },
        { "a child's axis", [] (const EditScene& s) { return s.innerAxis; }, [] (EditScene& s, int i) { return s.document.setAxisGamut (s.zAxis, 0.1 * i); }, 3 },
        { "an empty key", [] (const EditScene&) { return juce::String(); }, [] (EditScene& s, int i) { return s.document.setAxisGamut (s.zAxis, 0.1 * i); }, 3 },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditScene s;
        s.document.beginGesture (c.key (s));
        for (int i = 1; i <= 3; ++i)
            ASSERT_TRUE (c.edit (s, i));
        EXPECT_EQ (s.document.undoStack.size(), c.steps);
    }
}

TEST (Gestures, BeginRecordsTheLengthsOfTheKeysEdges)
{
    EditScene s;
    const auto ac = s.document.addEdge (s.a, s.c);
    s.document.addEdge (s.c, s.e);
    s.document.beginGesture (s.a);
    // The edge from c to e is left out because it does not touch a. Map equality compares doubles
    // exactly, so the second length is computed from the node positions, not typed in rounded.
    const std::map<juce::String, double> expected {
        { s.edge, 10.0 }, { ac, vectorLength (s.node (s.a).position - s.node (s.c).position) }
    };
    EXPECT_EQ (s.document.gestureEdgeLengths, expected);
    // An unknown key must also clear the lengths left by the gesture before it.
    s.document.beginGesture ("nope");
    EXPECT_TRUE (s.document.gestureEdgeLengths.empty());
}
} // namespace kestrovane::testing

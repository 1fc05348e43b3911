/*
 * Exercises the edits that add, link, mirror and delete elements of a document. The tests prepare
 * a scene, directly through the state or with TreeBuilder and EditScene, then call the document's
 * own operations and inspect the nodes afterwards. Deletion acts on the current selection, so
 * select comes before deleteSelection, and elements are looked up in the entered workspace. Since
 * links run both ways between parents, children, axes, edges and mirror partners, most tests
 * finish with satisfiesInvariants to catch a side left behind.
 */
#include "tests/document/EditScene.h"
#include "tests/support/DocumentInvariants.h"

#include <gtest/gtest.h>

namespace kestrovane::testing
{
namespace
{
using Kind = Selection::Kind;
} // namespace

TEST (StructuralEdits, NewElementsCarryTheirDefaults)
{
    Document document;
    document.defaultStyle = 2;
    // The direction has length 2 on purpose: the stored one must be the unit vector.
    const auto axisId = document.addAxis ({ 0.0, 2.0, 0.0 });
    const auto& axis = *document.getWorkspaceNode().findAxis (axisId);
    EXPECT_EQ (axis.direction, (Vec3 { 0.0, 1.0, 0.0 }));
    EXPECT_EQ (axis.properties.name, "Axis");
    EXPECT_EQ (axis.gamut, 1.0);
    EXPECT_EQ (axis.properties.colour, juce::Colour (defaultElementColour));

    // An empty axis id makes the inflexion free, and the axis position then has no axis to refer
    // to.
    const auto free = document.addInflexion ({ 0.0, 0.0, 3.0 }, {}, 0.0);
    // The claimed point is 5e-6 off the axis; the stored one is exact.
    const auto attached = document.addInflexion ({ 5e-6, 2.31, 0.0 }, axisId, 0.2);
    const auto& node = *document.findNode (attached);
    // On a default axis position 0.2 lies at 0.2 * 11.55 = 2.31, the y passed in. Exact equality
    // holds because the stored point is taken from the axis and not from the caller.
    EXPECT_EQ (node.position, axis.pointAt (0.2));
    EXPECT_EQ (node.axisId, axisId);
    EXPECT_EQ (node.axisPosition, 0.2);
    EXPECT_EQ (node.parent, document.workspaceId);
    EXPECT_EQ (node.radius, defaultInflexionRadius);
    EXPECT_EQ (node.properties.name, "Inflexion");
    EXPECT_EQ (node.properties.style, 2);
    // Children are listed in the order they were added; the axis is kept apart from them.
    EXPECT_EQ (document.getWorkspaceNode().children, (std::vector<juce::String> { free, attached }));

    // A default style out of range (a damaged settings file) falls back to 0.
    for (int bad : { 3, -1 })
    {
        document.defaultStyle = bad;
        // The z of -3 - bad gives -6 and then -2, so the two inflexions stand clear of each other
        // and of the earlier ones and are not refused for overlapping.
        const auto plain = document.addInflexion ({ 0.0, 0.0, -3.0 - bad }, {}, 0.0);
        ASSERT_TRUE (plain.isNotEmpty());
        EXPECT_EQ (document.findNode (plain)->properties.style, 0);
    }

    const auto edgeId = document.addEdge (attached, free);
    const auto& edge = *document.getWorkspaceNode().findEdge (edgeId);
    EXPECT_EQ (edge.from, attached);
    EXPECT_EQ (edge.to, free);
    EXPECT_EQ (edge.properties.name, "Edge");
    EXPECT_TRUE (satisfiesInvariants (document));
}

TEST (StructuralEdits, NewInflexionMayTouchButNotOverlap)
{
    struct Case
    {
        double x;
        bool accepted;
    };
    // The limit is 0.9 between the centres, and reaching it exactly counts as touching. Being
    // closer by 1e-7 is already an overlap.
    const Case cases[] = { { 0.9, true }, { 0.8999999, false }, { -0.9, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        Document document;
        // The builder places the neighbour at the origin, so x is the distance on either side.
        TreeBuilder (document).addChild (document.state.rootId, {});
        // A refused inflexion is reported by an empty id.
        EXPECT_EQ (document.addInflexion ({ c.x, 0.0, 0.0 }, {}, 0.0).isNotEmpty(), c.accepted);
    }
}

TEST (StructuralEdits, LinkProjectsOntoTheAxisAndClampsAtTheTip)
{
    Document document;
    TreeBuilder tree { document };
    const auto axisId = tree.addAxis (tree.root());
    // Halving the gamut brings the tips in to 5.775 and -5.775, so that a child at x = 8 lies
    // beyond one.
    document.state.nodes.edit (tree.root())->axes[0].gamut = 0.5;
    const auto beyond = tree.addChild (tree.root(), { 8.0, 2.0, 0.0 });
    const auto inside = tree.addChild (tree.root(), { -2.8875, 0.0, 4.0 });

    // Only the part along the axis counts: y = 2 is dropped, and x = 8 exceeds 5.775, so the
    // position clamps to 1 and the node moves to the tip.
    ASSERT_TRUE (document.linkAxis (beyond, axisId));
    EXPECT_EQ (document.findNode (beyond)->axisPosition, 1.0);
    expectNear (document.findNode (beyond)->position, { 5.775, 0.0, 0.0 });
    // Here -2.8875 / 5.775 = -0.5 lies within the range, so the node keeps its x and loses only
    // its z of 4.
    ASSERT_TRUE (document.linkAxis (inside, axisId));
    EXPECT_NEAR (document.findNode (inside)->axisPosition, -0.5, spanTolerance);
    expectNear (document.findNode (inside)->position, { -2.8875, 0.0, 0.0 });
    EXPECT_TRUE (satisfiesInvariants (document));
}

TEST (StructuralEdits, UnlinkingAMirroredChildLeavesThePartnerAttached)
{
    EditScene s;
    // Taken by value before the edit, since unlinking must leave the node where it stands.
    const auto where = s.node (s.c).position;
    ASSERT_TRUE (s.document.unlinkAxis (s.c));
    EXPECT_TRUE (s.node (s.c).axisId.isEmpty());
    EXPECT_EQ (s.node (s.c).axisPosition, 0.0);
    EXPECT_EQ (s.node (s.c).position, where);
    // A mirror link needs both partners on the axis, so detaching one clears the link on both
    // sides, though the other stays attached.
    EXPECT_TRUE (s.node (s.c).chiralMirrorId.isEmpty());
    EXPECT_EQ (s.node (s.d).axisId, s.xAxis);
    EXPECT_TRUE (s.node (s.d).chiralMirrorId.isEmpty());
    EXPECT_TRUE (satisfiesInvariants (s.document));
}

// Inside e: an axis, a mirrored pair on it joined by an edge, and a child of one of them.
TEST (StructuralEdits, MirrorCopiesTheWholeSubtreeUnderNewIds)
{
    EditScene s;
    TreeBuilder tree { s.document };
    const auto axis = tree.addAxis (s.e, { 0.0, 1.0, 0.0 });
    const auto p = tree.addChild (s.e, {});
    const auto q = tree.addChild (s.e, {});
    // Positions 0.5 and -0.5 are opposite each other, as a mirrored pair requires.
    tree.attach (p, axis, 0.5);
    tree.attach (q, axis, -0.5);
    pairMirrors (s.document, p, q);
    // This writes the state directly and adds no undo step, which lets the test count a single
    // step after the mirroring.
    s.document.state.nodes.edit (s.e)->edges.push_back ({ "pq", p, q, {} });
    const auto r = tree.addChild (p, { 1.0, 2.0, 3.0 });
    // Checks the handmade subtree first, so that a later failure points to the mirroring and not
    // to the setup.
    ASSERT_TRUE (satisfiesInvariants (s.document));
    const auto before = s.document.state;
    const auto originalIds = s.document.state.nodes.size();

    const auto m = s.document.createChiralMirror (s.e);
    ASSERT_TRUE (m.isNotEmpty());
    EXPECT_TRUE (satisfiesInvariants (s.document)); // also checks every id is unique
    // The four new nodes are the copies of e, p, q and r; axes and edges live inside their nodes
    // and do not add to the count.
    EXPECT_EQ (s.document.state.nodes.size(), originalIds + 4);
    EXPECT_EQ (s.document.selection, (Selection { Kind::inflexion, s.e }));
    // The whole subtree is one undo step, so the single undo at the end has to remove all of it.
    EXPECT_EQ (s.document.undoStack.size(), 1u);

    const auto& mirror = s.node (m);
    EXPECT_EQ (mirror.parent, s.root);
    EXPECT_EQ (mirror.axisId, s.yAxis);
    EXPECT_EQ (mirror.axisPosition, -0.6);
    // The original sits at 0.6, so the mirror sits at -0.6. That equals the negated vector because
    // this axis is centred on the origin with equal sides.
    EXPECT_EQ (mirror.position, s.node (s.e).position * -1.0);
    EXPECT_EQ (mirror.chiralMirrorId, s.e);
    EXPECT_EQ (s.node (s.e).chiralMirrorId, m);
    EXPECT_EQ (s.node (s.root).children.back(), m);

    ASSERT_EQ (mirror.axes.size(), 1u);
    ASSERT_EQ (mirror.children.size(), 2u);
    ASSERT_EQ (mirror.edges.size(), 1u);
    const auto& axisCopy = mirror.axes[0];
    const auto& pCopy = s.node (mirror.children[0]);
    const auto& qCopy = s.node (mirror.children[1]);
    EXPECT_NE (axisCopy.id, axis);
    EXPECT_NE (mirror.edges[0].id, "pq");
    // Ids inside the copied subtree must be translated: an edge still naming p and q would refer
    // to nodes of another parent. The same goes for the parents, axis ids and mirror links checked
    // below.
    EXPECT_EQ (mirror.edges[0].from, pCopy.id);
    EXPECT_EQ (mirror.edges[0].to, qCopy.id);
    for (const auto* copy : { &pCopy, &qCopy })
    {
        EXPECT_EQ (copy->parent, m);
        EXPECT_EQ (copy->axisId, axisCopy.id);
    }
    EXPECT_EQ (pCopy.chiralMirrorId, qCopy.id);
    EXPECT_EQ (pCopy.position, s.node (p).position); // the inside is copied, not reflected
    ASSERT_EQ (pCopy.children.size(), 1u);
    const auto& rCopy = s.node (pCopy.children[0]);
    EXPECT_NE (rCopy.id, r);
    EXPECT_EQ (rCopy.parent, pCopy.id);
    EXPECT_EQ (rCopy.position, (Vec3 { 1.0, 2.0, 3.0 }));

    s.document.undo();
    // The earlier state was kept as a copy, and the comparison covers its whole content, so a
    // stray id or child entry would show.
    EXPECT_TRUE (s.document.state == before);
}

TEST (StructuralEdits, MirrorLinkMovesThePartnerOntoTheAxis)
{
    EditScene s;
    // The first argument stays put and the second is moved: e at 0.6 on the y axis sends k to
    // -0.6.
    ASSERT_TRUE (s.document.linkChiralMirror (s.e, s.k)); // k leaves x for y at -0.6
    EXPECT_EQ (s.node (s.k).axisId, s.yAxis);
    EXPECT_EQ (s.node (s.k).axisPosition, -0.6);
    EXPECT_EQ (s.node (s.k).position, s.document.getWorkspaceNode().findAxis (s.yAxis)->pointAt (-0.6));
    EXPECT_EQ (s.node (s.k).chiralMirrorId, s.e);
    EXPECT_EQ (s.node (s.e).chiralMirrorId, s.k);
    EXPECT_TRUE (satisfiesInvariants (s.document));
}

TEST (StructuralEdits, AxisInUseIsDeletedOnlyOnceFree)
{
    EditScene s;
    s.document.select ({ Kind::axis, s.yAxis });
    // The axis still carries e and g, so the deletion changes nothing; removing it would leave
    // both with an axis id that finds no axis.
    s.document.deleteSelection();
    EXPECT_NE (s.document.getWorkspaceNode().findAxis (s.yAxis), nullptr);
    ASSERT_TRUE (s.document.unlinkAxis (s.e));
    ASSERT_TRUE (s.document.unlinkAxis (s.g));
    // Selected anew so that the second deletion has the axis as its target whatever the refused
    // one did to the selection.
    s.document.select ({ Kind::axis, s.yAxis });
    s.document.deleteSelection();
    EXPECT_EQ (s.document.getWorkspaceNode().findAxis (s.yAxis), nullptr);
    EXPECT_EQ (s.document.selection, Selection {});
    EXPECT_TRUE (satisfiesInvariants (s.document));
}

TEST (StructuralEdits, DeletingTheEnteredNodeLeavesToItsParent)
{
    EditScene s;
    ASSERT_TRUE (s.document.setWorkspace (s.a));
    // The selected node is the very one being viewed, so deleting it must also move the workspace
    // to its parent, or workspaceId would name a node that is gone.
    s.document.selectWorkspaceNode();
    s.document.deleteSelection();
    EXPECT_EQ (s.document.workspaceId, s.root);
    EXPECT_EQ (s.document.selection, Selection {});
    EXPECT_EQ (s.document.findNode (s.a), nullptr);
    EXPECT_EQ (s.document.findNode (s.grandchild), nullptr);
    // The parent's child list has to lose the id as well as the node map.
    EXPECT_FALSE (s.node (s.root).hasChild (s.a));
    EXPECT_EQ (s.document.findEdge (s.edge), nullptr); // it touched a
    EXPECT_TRUE (satisfiesInvariants (s.document));
}

TEST (StructuralEdits, DeletingAMirrorUnlinksOrRemovesItsPartner)
{
    EditScene s;
    s.document.select ({ Kind::inflexion, s.c });
    s.document.deleteSelection();
    EXPECT_EQ (s.document.findNode (s.c), nullptr);
    // At this level the partner survives, only without its mirror link.
    EXPECT_TRUE (s.node (s.d).chiralMirrorId.isEmpty());
    EXPECT_EQ (s.node (s.d).axisId, s.xAxis);
    EXPECT_TRUE (satisfiesInvariants (s.document));

    // A parent holding a mirrored pair: the walk meets both partners.
    ASSERT_TRUE (s.document.setWorkspace (s.a));
    // The inner axis runs along z, where position 0.5 is 0.5 * 11.55 = 5.775. Its mirror lands on
    // the other side, giving a two pairwise linked children.
    const auto first = s.document.addInflexion ({ 0.0, 0.0, 5.775 }, s.innerAxis, 0.5);
    ASSERT_TRUE (s.document.createChiralMirror (first).isNotEmpty());
    // The node a can only be selected as an inflexion from its parent's workspace.
    ASSERT_TRUE (s.document.leaveWorkspace());
    const auto nodesBefore = s.document.state.nodes.size();
    s.document.select ({ Kind::inflexion, s.a });
    s.document.deleteSelection();
    // Four nodes go: a, its existing child and the mirrored pair. Each partner must be removed
    // once, although it is reachable both as a child and through the mirror link.
    EXPECT_EQ (s.document.state.nodes.size(), nodesBefore - 4);
    EXPECT_TRUE (satisfiesInvariants (s.document));
}

TEST (StructuralEdits, DeletingAnEdgeRemovesOnlyIt)
{
    EditScene s;
    // The second edge is there to show that deletion goes by id and does not clear the list.
    const auto other = s.document.addEdge (s.c, s.e);
    s.document.select ({ Kind::edge, s.edge });
    s.document.deleteSelection();
    const auto& edges = s.document.getWorkspaceNode().edges;
    ASSERT_EQ (edges.size(), 1u);
    EXPECT_EQ (edges[0].id, other);
    EXPECT_EQ (s.document.selection, Selection {});
}
} // namespace kestrovane::testing

/*
 * Calls the document's value setters and checks four things about them: the answer, the stored
 * value, the undo steps and the change notifications. Most tests run a table of cases and build a
 * fresh document for each, so no case inherits history from another. Accepted edits are checked
 * for what they carry along, such as a mirror partner or children attached to an axis. Refused
 * edits must leave the values or the history as they were.
 */
#include "tests/document/EditScene.h"
#include "tests/support/DocumentInvariants.h"

#include <gtest/gtest.h>

#include <functional>

namespace kestrovane::testing
{
namespace
{
using Kind = Selection::Kind;
} // namespace

TEST (ValueEdits, RadiusReachesTheBallButNotBeyond)
{
    // The child's centre is 11 from the middle of a ball of radius 12, so radius 1 just reaches
    // the surface and 1.0000001 passes it. The root may itself take the full 12.
    struct Case
    {
        bool ofRoot;
        double radius;
        bool accepted;
    };
    const Case cases[] = {
        { true, 12.0, true }, { false, 1.0, true }, { false, 1.0000001, false }, { false, 0.01, true }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.radius);
        Document document;
        const auto child = TreeBuilder (document).addChild (document.state.rootId, { 0.0, 11.0, 0.0 });
        EXPECT_EQ (document.setInflexionRadius (c.ofRoot ? document.state.rootId : child, c.radius), c.accepted);
        // The builder leaves no step of its own, so a count of one is the edit's, and a refused
        // edit must leave none.
        EXPECT_EQ (document.undoStack.size(), c.accepted ? 1u : 0u);
    }
}

// A setter given the stored value answers true and leaves no step, no revision and no onChange call.
TEST (ValueEdits, UnchangedValuesRecordNothing)
{
    // Each edit repeats a value that EditScene already stores, so the table has to change along
    // with the scene. Some repeat it in another form: { 3, 0, 0 } has the stored direction once
    // normalized, -0.0 equals 0.0, and a y of 1e-17 differs from 0 yet must not count as a change.
    struct Case
    {
        const char* name;
        std::function<bool (EditScene&)> edit;
    };
    // clang-format off
    const Case cases[] = {
        { "radius", [] (EditScene& s) { return s.document.setInflexionRadius (s.a, defaultInflexionRadius); } },
        { "move", [] (EditScene& s) { return s.document.moveInflexion (s.a, { 0, 0, 5 }); } },
        { "slide", [] (EditScene& s) { return s.document.moveAlongAxis (s.c, 0.5); } },
        { "direction 1e-17 away", [] (EditScene& s) { return s.document.setAxisDirection (s.xAxis, { 1, 1e-17, 0 }); } },
        { "direction scaled", [] (EditScene& s) { return s.document.setAxisDirection (s.xAxis, { 3, 0, 0 }); } },
        { "gamut", [] (EditScene& s) { return s.document.setAxisGamut (s.xAxis, 1.0); } },
        { "warp", [] (EditScene& s) { return s.document.setAxisWarp (s.xAxis, 0.0); } },
        { "bias", [] (EditScene& s) { return s.document.setAxisBias (s.xAxis, -0.0); } },
        { "radius label", [] (EditScene& s) { return s.document.setAxisRadiusLabel (s.xAxis, {}); } },
        { "polarity labels", [] (EditScene& s) { return s.document.setAxisPolarityLabels (s.xAxis, {}, {}); } },
        { "percentage", [] (EditScene& s) { return s.document.setAxisUsePercentage (s.xAxis, false); } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EditScene s;
        const auto before = s.document.state;
        EXPECT_TRUE (c.edit (s));
        EXPECT_TRUE (s.document.state == before);
        // The revision is compared on its own too, so the result does not rest on what the
        // equality of states covers.
        EXPECT_EQ (s.document.state.revision, before.revision);
        EXPECT_TRUE (s.document.undoStack.empty());
        EXPECT_EQ (s.changes, 0);
    }
}

TEST (ValueEdits, DragUndoesInOneStep)
{
    EditScene s;
    const auto before = s.document.state;
    // The gesture has to be opened with the id of the node being moved, as steps merge by that
    // key.
    s.document.beginGesture (s.a);
    for (int i = 1; i <= 20; ++i)
        ASSERT_TRUE (s.document.moveInflexion (s.a, { 0.0, 0.05 * i, 5.0 }));
    s.document.endGesture();
    EXPECT_EQ (s.document.undoStack.size(), 1u);
    // Merging concerns the history alone: each of the twenty moves still notifies, so listeners
    // can follow the drag.
    EXPECT_EQ (s.changes, 20);
    EXPECT_EQ (s.node (s.a).position, (Vec3 { 0.0, 1.0, 5.0 }));
    s.document.undo();
    EXPECT_TRUE (s.document.state == before);
}

// The two spheres of radius 0.45 overlap only while 2 × 11.55 × |t| < 0.9, i.e. |t| < 0.038961.
TEST (ValueEdits, MirrorFollowsASlideUntilTheyOverlap)
{
    struct Case
    {
        double t;
        bool accepted;
    };
    // Either side of the limit: 0.039 gives a distance of 0.9009 and passes, 0.0389 gives 0.89859
    // and fails. Going from 0.5 to -0.2 takes the pair past each other, which is allowed because
    // the end positions are what is judged.
    const Case cases[] = { { 0.05, true }, { 0.039, true }, { 0.0389, false }, { -0.2, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.t);
        Document document;
        const MirroredPair pair (document);
        const auto &x = pair.axis, &n = pair.first, &m = pair.second;

        EXPECT_EQ (document.moveAlongAxis (n, c.t), c.accepted);
        // After a refusal both children must still be where the pair started, at 0.5 and -0.5;
        // moving just one would break the mirror.
        const auto t = c.accepted ? c.t : 0.5;
        const auto& axis = *document.getWorkspaceNode().findAxis (x);
        EXPECT_EQ (document.findNode (n)->axisPosition, t);
        EXPECT_EQ (document.findNode (m)->axisPosition, -t);
        // Compared without tolerance: the stored position has to be the very value that the axis
        // computes for that parameter.
        EXPECT_EQ (document.findNode (n)->position, axis.pointAt (t));
        EXPECT_EQ (document.findNode (m)->position, axis.pointAt (-t));
        EXPECT_TRUE (satisfiesInvariants (document));
    }
}

TEST (ValueEdits, AxisChangesCarryAttachedChildren)
{
    // The expected points start from 11.55 × 0.5 = 5.775 on the unchanged axis. Bias -0.5 turns
    // that into 5.775 × 0.5 = 2.8875 on one side and 5.775 × 1.5 = 8.6625 on the other. Direction
    // { 0, 3, 4 } has length 5, so the point is 5.775 × { 0, 0.6, 0.8 } = { 0, 3.465, 4.62 }.
    struct Case
    {
        const char* name;
        std::function<bool (Document&, const juce::String&)> edit;
        Vec3 positive, negative; // the points of the children at 0.5 and -0.5
    };
    // clang-format off
    const Case cases[] = {
        { "gamut 0", [] (Document& d, const juce::String& x) { return d.setAxisGamut (x, 0.0); }, {}, {} },
        { "warp 1", [] (Document& d, const juce::String& x) { return d.setAxisWarp (x, 1.0); }, { 5.775, 0, 0 }, {} },
        { "bias -0.5", [] (Document& d, const juce::String& x) { return d.setAxisBias (x, -0.5); }, { 2.8875, 0, 0 }, { -8.6625, 0, 0 } },
        { "direction", [] (Document& d, const juce::String& x) { return d.setAxisDirection (x, { 0, 3, 4 }); }, { 0, 3.465, 4.62 }, { 0, -3.465, -4.62 } },
    };
    // clang-format on
    for (const auto& c : cases)
    {
        // Running each edit with one child as well shows that gamut 0 is itself allowed, and is
        // refused just for the overlap it causes between two.
        for (const auto both : { false, true })
        {
            SCOPED_TRACE (juce::String (c.name) + (both ? ", two children" : ", one child"));
            Document document;
            TreeBuilder tree { document };
            const auto x = tree.addAxis (tree.root());
            const auto positive = tree.addChild (tree.root(), {});
            tree.attach (positive, x, 0.5);
            juce::String negative;
            if (both)
            {
                negative = tree.addChild (tree.root(), {});
                tree.attach (negative, x, -0.5);
            }
            // Gamut 0 pulls both onto the centre, where they overlap.
            const auto expected = !(both && c.positive == c.negative);
            ASSERT_EQ (c.edit (document, x), expected);
            // The table lists the points after an accepted edit, so they do not apply to a refused
            // one.
            if (!expected)
                continue;
            // The point is computed and may round, so it is compared loosely, while the parameter
            // on the axis is not recomputed and must stay exactly 0.5.
            expectNear (document.findNode (positive)->position, c.positive);
            EXPECT_EQ (document.findNode (positive)->axisPosition, 0.5);
            if (both)
                expectNear (document.findNode (negative)->position, c.negative);
            EXPECT_TRUE (satisfiesInvariants (document));
        }
    }
}

TEST (ValueEdits, SelectedPropertiesGoToTheDesignatedElement)
{
    // The id is a pointer to a member because the scene, and with it the real id, does not exist
    // until the case runs. A null one means that nothing is selected, and the write is then
    // expected on the root.
    struct Case
    {
        Kind kind;
        juce::String EditScene::*id;
    };
    const Case cases[] = { { Kind::none, nullptr },
                           { Kind::inflexion, &EditScene::root },
                           { Kind::inflexion, &EditScene::c },
                           { Kind::axis, &EditScene::yAxis },
                           { Kind::edge, &EditScene::edge } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE ((int) c.kind);
        EditScene s;
        if (c.id != nullptr)
            s.document.select ({ c.kind, s.*(c.id) });
        const Document::Properties written { "Name", "About", juce::Colours::orange, 1 };
        s.document.setSelectedProperties (written);
        const auto& d = s.document;
        // Looked up after the write, since an edit may give the node a new stored value and leave
        // an earlier pointer on the old one.
        const auto* target = c.kind == Kind::axis   ? &d.findAxis (s.yAxis)->properties
                             : c.kind == Kind::edge ? &d.findEdge (s.edge)->properties
                                                    : &d.findNode (c.id != nullptr ? s.*(c.id) : s.root)->properties;
        EXPECT_TRUE (*target == written);
        EXPECT_EQ (s.document.undoStack.size(), 1u);
        // Selecting notifies once and writing once more, so the case without a selection sees a
        // single call.
        EXPECT_EQ (s.changes, c.id != nullptr ? 2 : 1);
    }
}

TEST (ValueEdits, StylePainterWritesColourAndStyleOnly)
{
    EditScene s;
    // An axis is selected while the style goes to a node, which shows that the target comes from
    // the arguments and that the selection survives.
    s.document.select ({ Kind::axis, s.xAxis });
    ASSERT_TRUE (s.document.applyStyle (Kind::inflexion, s.c, juce::Colours::red, 2));
    const auto& properties = s.node (s.c).properties;
    EXPECT_EQ (properties.colour, juce::Colours::red);
    EXPECT_EQ (properties.style, 2);
    EXPECT_EQ (properties.name, "Inflexion");
    EXPECT_EQ (s.document.selection, (Selection { Kind::axis, s.xAxis }));
    // Repeating the same style answers false, unlike the value setters, which answer true for an
    // unchanged value. In both cases no step is added.
    EXPECT_FALSE (s.document.applyStyle (Kind::inflexion, s.c, juce::Colours::red, 2));
    EXPECT_EQ (s.document.undoStack.size(), 1u);
}
} // namespace kestrovane::testing

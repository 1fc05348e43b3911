/*
 * Drives the document model with two tables of edits, one that it must turn down and one that it
 * must take. A row holds a name, a lambda that makes the edit and, where needed, what to select
 * first. Both tests build a new EditScene for a row, copy the parts of the document they compare,
 * call the lambda and check the result against the copies. Refused rows are judged in the middle
 * of a drag; accepted rows start with empty stacks and end with an undo and a redo.
 */
#include "tests/document/EditScene.h"
#include "tests/support/DocumentInvariants.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <optional>

namespace kestrovane::testing
{
namespace
{
using Kind = Selection::Kind;
// NaN compares false with any number, so a range check written as t < 0 || t > 1 would let it
// through. The rows that pass it pin down that such input is refused.
const auto nan = std::numeric_limits<double>::quiet_NaN();

// One edit that the document must turn down. Some rows sit just past a limit that an accepted row
// stays within: an attached inflexion 2e-5 off its axis point is refused, one 5e-6 off is
// accepted, so the tolerance lies between the two. An axis position of 1 lies 11.55 from the
// centre here, so 0.2 means 2.31, and the free point at 11.56 is just too far out.
struct RefusedCase
{
    const char* name;
    // The rows that call deleteSelection or setSelectedProperties return false themselves, so for
    // them the comparison with the copies decides. The row with style 3 also sets a new name, so
    // that a call which stored the name before refusing the style would be noticed.
    std::function<bool (EditScene&)> edit; // true if the edit claims to have been accepted
    Kind selectKind = Kind::none; // selected before the gesture starts
    // A pointer to member, because the table exists before any scene and the ids are made with the
    // scene. The test reads the id from its own scene.
    juce::String EditScene::*selectId = nullptr;
};

bool added (const juce::String& id)
{
    return id.isNotEmpty();
}

// clang-format off
const RefusedCase refusedCases[] = {
    { "inflexion overlapping a sibling", [] (EditScene& s) { return added (s.document.addInflexion ({ 0, 0, 4.2 }, {}, 0.0)); } },
    { "inflexion outside the ball", [] (EditScene& s) { return added (s.document.addInflexion ({ 0, -11.56, 0 }, {}, 0.0)); } },
    { "free inflexion with an axis position", [] (EditScene& s) { return added (s.document.addInflexion ({ 0, -6, 0 }, {}, 1e-300)); } },
    { "inflexion off its axis point", [] (EditScene& s) { return added (s.document.addInflexion ({ 2.31, 2e-5, 0 }, s.xAxis, 0.2)); } },
    { "inflexion on an unknown axis", [] (EditScene& s) { return added (s.document.addInflexion ({ 2.31, 0, 0 }, "nope", 0.2)); } },
    { "inflexion on a child's axis", [] (EditScene& s) { return added (s.document.addInflexion ({ 0, 0, 2.31 }, s.innerAxis, 0.2)); } },
    { "axis of zero length", [] (EditScene& s) { return added (s.document.addAxis ({})); } },
    { "axis of tiny length", [] (EditScene& s) { return added (s.document.addAxis ({ 1e-11, 0, 0 })); } },
    { "axis with NaN", [] (EditScene& s) { return added (s.document.addAxis ({ nan, 1, 0 })); } },
    { "axis antiparallel to another", [] (EditScene& s) { return added (s.document.addAxis ({ -2, 0, 0 })); } },
    { "axis nearly parallel to another", [] (EditScene& s) { return added (s.document.addAxis ({ 1, 1e-6, 0 })); } },
    { "edge already joining the pair the other way", [] (EditScene& s) { return added (s.document.addEdge (s.b, s.a)); } },
    { "edge from a node to itself", [] (EditScene& s) { return added (s.document.addEdge (s.a, s.a)); } },
    { "edge to a grandchild", [] (EditScene& s) { return added (s.document.addEdge (s.a, s.grandchild)); } },
    { "edge from an empty id", [] (EditScene& s) { return added (s.document.addEdge ({}, s.a)); } },
    { "edge to an unknown id", [] (EditScene& s) { return added (s.document.addEdge (s.a, "nope")); } },
    { "link of an attached node", [] (EditScene& s) { return s.document.linkAxis (s.c, s.yAxis); } },
    { "link to an unknown axis", [] (EditScene& s) { return s.document.linkAxis (s.a, "nope"); } },
    { "link to the node's own axis", [] (EditScene& s) { return s.document.linkAxis (s.a, s.innerAxis); } },
    { "link of a grandchild", [] (EditScene& s) { return s.document.linkAxis (s.grandchild, s.innerAxis); } },
    { "link of the root", [] (EditScene& s) { return s.document.linkAxis (s.root, s.xAxis); } },
    { "link onto a sibling", [] (EditScene& s) { return s.document.linkAxis (s.f, s.yAxis); } },
    { "unlink of a free node", [] (EditScene& s) { return s.document.unlinkAxis (s.a); } },
    { "unlink of the root", [] (EditScene& s) { return s.document.unlinkAxis (s.root); } },
    { "unlink of an unknown id", [] (EditScene& s) { return s.document.unlinkAxis ("nope"); } },
    { "mirror of a free node", [] (EditScene& s) { return added (s.document.createChiralMirror (s.a)); } },
    { "mirror of a mirrored node", [] (EditScene& s) { return added (s.document.createChiralMirror (s.c)); } },
    { "mirror overlapping its original", [] (EditScene& s) { return added (s.document.createChiralMirror (s.g)); } },
    { "mirror overlapping a sibling", [] (EditScene& s) { return added (s.document.createChiralMirror (s.k)); } },
    { "mirror of a grandchild", [] (EditScene& s) { return added (s.document.createChiralMirror (s.grandchild)); } },
    { "mirror link from a free node", [] (EditScene& s) { return s.document.linkChiralMirror (s.a, s.b); } },
    { "mirror link to itself", [] (EditScene& s) { return s.document.linkChiralMirror (s.e, s.e); } },
    { "mirror link to a mirrored partner", [] (EditScene& s) { return s.document.linkChiralMirror (s.e, s.c); } },
    { "mirror link from a mirrored node", [] (EditScene& s) { return s.document.linkChiralMirror (s.c, s.e); } },
    { "mirror link across parents", [] (EditScene& s) { return s.document.linkChiralMirror (s.e, s.grandchild); } },
    { "mirror link onto a sibling", [] (EditScene& s) { return s.document.linkChiralMirror (s.g, s.b); } },
    { "mirror unlink without a mirror", [] (EditScene& s) { return s.document.unlinkChiralMirror (s.e); } },
    { "mirror unlink of an unknown id", [] (EditScene& s) { return s.document.unlinkChiralMirror ("nope"); } },
    { "delete with nothing selected", [] (EditScene& s) { s.document.deleteSelection(); return false; } },
    { "delete of the root", [] (EditScene& s) { s.document.deleteSelection(); return false; }, Kind::inflexion, &EditScene::root },
    { "delete of an axis in use", [] (EditScene& s) { s.document.deleteSelection(); return false; }, Kind::axis, &EditScene::xAxis },
    { "radius of an unknown node", [] (EditScene& s) { return s.document.setInflexionRadius ("nope", 1.0); } },
    { "radius of a grandchild", [] (EditScene& s) { return s.document.setInflexionRadius (s.grandchild, 1.0); } },
    { "radius below range", [] (EditScene& s) { return s.document.setInflexionRadius (s.a, 0.005); } },
    { "radius above range", [] (EditScene& s) { return s.document.setInflexionRadius (s.a, 12.5); } },
    { "radius NaN", [] (EditScene& s) { return s.document.setInflexionRadius (s.a, nan); } },
    { "radius growing into a sibling", [] (EditScene& s) { return s.document.setInflexionRadius (s.g, 5.5); } },
    { "move of an attached node", [] (EditScene& s) { return s.document.moveInflexion (s.c, { 0, 1, 1 }); } },
    { "move of the root", [] (EditScene& s) { return s.document.moveInflexion (s.root, { 0, 1, 1 }); } },
    { "move of a grandchild", [] (EditScene& s) { return s.document.moveInflexion (s.grandchild, { 0, 0, 3 }); } },
    { "move outside the ball", [] (EditScene& s) { return s.document.moveInflexion (s.a, { 0, 0, 11.6 }); } },
    { "move onto a sibling", [] (EditScene& s) { return s.document.moveInflexion (s.a, { 0, 6.93, 0.5 }); } },
    { "move to NaN", [] (EditScene& s) { return s.document.moveInflexion (s.a, { nan, 0, 5 }); } },
    { "slide of a free node", [] (EditScene& s) { return s.document.moveAlongAxis (s.a, 0.1); } },
    { "slide beyond the tip", [] (EditScene& s) { return s.document.moveAlongAxis (s.e, 1.5); } },
    { "slide to NaN", [] (EditScene& s) { return s.document.moveAlongAxis (s.e, nan); } },
    { "slide onto a sibling", [] (EditScene& s) { return s.document.moveAlongAxis (s.e, 0.05); } },
    { "slide of a mirrored pair into each other", [] (EditScene& s) { return s.document.moveAlongAxis (s.c, 0.03); } },
    { "direction of an unknown axis", [] (EditScene& s) { return s.document.setAxisDirection ("nope", { 0, 1, 1 }); } },
    { "direction of zero length", [] (EditScene& s) { return s.document.setAxisDirection (s.xAxis, {}); } },
    { "direction parallel to another axis", [] (EditScene& s) { return s.document.setAxisDirection (s.xAxis, { 0, -2, 0 }); } },
    { "direction carrying a child onto a sibling", [] (EditScene& s) { return s.document.setAxisDirection (s.xAxis, { 0, 0.05, 1 }); } },
    { "direction of a child's axis", [] (EditScene& s) { return s.document.setAxisDirection (s.innerAxis, { 0, 1, 0 }); } },
    { "gamut above range", [] (EditScene& s) { return s.document.setAxisGamut (s.xAxis, 1.5); } },
    { "gamut below range", [] (EditScene& s) { return s.document.setAxisGamut (s.zAxis, -0.1); } },
    { "gamut NaN", [] (EditScene& s) { return s.document.setAxisGamut (s.zAxis, nan); } },
    { "gamut 0 pulling children together", [] (EditScene& s) { return s.document.setAxisGamut (s.xAxis, 0.0); } },
    { "warp above range", [] (EditScene& s) { return s.document.setAxisWarp (s.zAxis, 1.5); } },
    { "warp -1 pulling a child onto a sibling", [] (EditScene& s) { return s.document.setAxisWarp (s.xAxis, -1.0); } },
    { "bias below range", [] (EditScene& s) { return s.document.setAxisBias (s.zAxis, -1.5); } },
    { "bias NaN", [] (EditScene& s) { return s.document.setAxisBias (s.zAxis, nan); } },
    { "bias 1 pulling a child onto a sibling", [] (EditScene& s) { return s.document.setAxisBias (s.xAxis, 1.0); } },
    { "radius label of an unknown axis", [] (EditScene& s) { return s.document.setAxisRadiusLabel ("nope", "r"); } },
    { "polarity labels of a child's axis", [] (EditScene& s) { return s.document.setAxisPolarityLabels (s.innerAxis, "+", "-"); } },
    { "percentage of an unknown axis", [] (EditScene& s) { return s.document.setAxisUsePercentage ("nope", true); } },
    { "properties with style 3", [] (EditScene& s) { auto p = s.document.getSelectedProperties(); p.name = "x"; p.style = 3; s.document.setSelectedProperties (p); return false; }, Kind::inflexion, &EditScene::c },
    { "properties as they are", [] (EditScene& s) { s.document.setSelectedProperties (s.document.getSelectedProperties()); return false; }, Kind::axis, &EditScene::xAxis },
    { "style 3", [] (EditScene& s) { return s.document.applyStyle (Kind::axis, s.xAxis, juce::Colours::red, 3); } },
    { "style -1", [] (EditScene& s) { return s.document.applyStyle (Kind::axis, s.xAxis, juce::Colours::red, -1); } },
    { "style as it is", [] (EditScene& s) { return s.document.applyStyle (Kind::axis, s.xAxis, juce::Colour (defaultElementColour), 0); } },
    { "style of the workspace itself", [] (EditScene& s) { return s.document.applyStyle (Kind::inflexion, s.root, juce::Colours::red, 1); } },
    { "style of a grandchild", [] (EditScene& s) { return s.document.applyStyle (Kind::inflexion, s.grandchild, juce::Colours::red, 1); } },
    { "style of a child's axis", [] (EditScene& s) { return s.document.applyStyle (Kind::axis, s.innerAxis, juce::Colours::red, 1); } },
    { "style of an unknown edge", [] (EditScene& s) { return s.document.applyStyle (Kind::edge, "nope", juce::Colours::red, 1); } },
    { "style of kind none", [] (EditScene& s) { return s.document.applyStyle (Kind::none, s.a, juce::Colours::red, 1); } },
    { "nudge of the workspace", [] (EditScene& s) { return s.document.nudgeNode (s.root, { 0, 0, 1 }); } },
    { "nudge of a grandchild", [] (EditScene& s) { return s.document.nudgeNode (s.grandchild, { 0, 0, 3 }); } },
    { "nudge onto a sibling", [] (EditScene& s) { return s.document.nudgeNode (s.a, { 0, 6.93, 0.5 }); } },
    { "nudge below the free step", [] (EditScene& s) { return s.document.nudgeNode (s.a, { 0, 0, 5.0000005 }); } },
    { "nudge below the axis step", [] (EditScene& s) { return s.document.nudgeNode (s.e, { 0, 6.93 + 5e-5, 0 }); } },
};
// clang-format on
} // namespace

// Each refused edit runs while a drag of b is under way: nothing may change, and the drag must go on.
TEST (EditContract, RefusedEditsLeaveNothingBehind)
{
    // Rows that reshape an axis are refused for what happens to its children. Turning x to (0,
    // 0.05, 1) would carry c from (5.775, 0, 0) to about (0, 0.29, 5.77), which is 0.82 from a and
    // so less than the 0.9 that their radii need. Rows on innerAxis and grandchild fail for
    // another reason: both belong to a, one level below the workspace being edited.
    for (const auto& c : refusedCases)
    {
        SCOPED_TRACE (c.name);
        // Built anew for each row, so that an edit wrongly accepted in one cannot alter the start
        // of the next.
        EditScene s;
        if (c.selectId != nullptr)
            s.document.select ({ c.selectKind, s.*(c.selectId) });
        s.document.beginGesture (s.b);
        // The first accepted move gives the drag its undo step and sets merging, so the copies
        // below describe a drag in progress. ASSERT_TRUE leaves the whole test, not just this row,
        // since the checks mean nothing without a running drag.
        ASSERT_TRUE (s.document.moveInflexion (s.b, { 0.0, 0.0, -5.5 }));

        // Plain auto makes copies, so these keep the values from before the edit. They are taken
        // after the move of b, whose own step, revision and onChange call must not be blamed on
        // the edit.
        const auto state = s.document.state;
        const auto undoStack = s.document.undoStack;
        const auto redoStack = s.document.redoStack;
        const auto selection = s.document.selection;
        const auto nextRevision = s.document.nextRevision;
        const auto changes = s.changes;

        EXPECT_FALSE (c.edit (s));
        EXPECT_TRUE (s.document.state == state);
        EXPECT_EQ (s.document.state.revision, state.revision);
        // Catches an edit that takes a revision number and then gives up, which the tree alone
        // would not show.
        EXPECT_EQ (s.document.nextRevision, nextRevision);
        // Comparing contents and not just sizes also catches a step that was replaced while the
        // count stayed the same.
        EXPECT_TRUE (s.document.undoStack == undoStack);
        EXPECT_TRUE (s.document.redoStack == redoStack);
        EXPECT_EQ (s.document.selection, selection);
        EXPECT_EQ (s.changes, changes);
        // With the key and the flag both as they were, the next move of b still joins the step
        // already recorded instead of opening a second one.
        EXPECT_EQ (s.document.mergeKey, s.b);
        EXPECT_TRUE (s.document.merging);
    }
}

namespace
{
// One edit that the document must take. Read beside the refused rows, it shows what tips the
// decision: zAxis can be deleted because nothing is attached to it, while xAxis carries c, d and
// k; the default colour with style 2 is a change, while with style 0 it is what xAxis has already.
struct AcceptedCase
{
    const char* name;
    // Makes the edit and returns the selection it should leave; nothing means the selection stays.
    std::function<std::optional<Selection> (EditScene&)> edit;
    // A real selection by default, so that an edit which should leave it alone has something to
    // lose.
    Kind selectKind = Kind::inflexion; // selected before the edit
    juce::String EditScene::*selectId = &EditScene::c;
};

// Not the same as Selection {}, which the delete rows return to say that nothing is selected
// afterwards. The empty optional makes value_or fall back to what was selected before the edit.
const std::optional<Selection> unchanged;

// clang-format off
const AcceptedCase acceptedCases[] = {
    { "free inflexion", [] (EditScene& s) { return Selection { Kind::inflexion, s.document.addInflexion ({ 0, -6, -6 }, {}, 0.0) }; } },
    { "attached inflexion", [] (EditScene& s) { return Selection { Kind::inflexion, s.document.addInflexion ({ 2.31, 5e-6, 0 }, s.xAxis, 0.2) }; } },
    { "axis", [] (EditScene& s) { return Selection { Kind::axis, s.document.addAxis ({ 0, 1, 1 }) }; } },
    { "edge", [] (EditScene& s) { return Selection { Kind::edge, s.document.addEdge (s.a, s.c) }; } },
    { "link", [] (EditScene& s) { EXPECT_TRUE (s.document.linkAxis (s.f, s.xAxis)); return unchanged; } },
    { "unlink", [] (EditScene& s) { EXPECT_TRUE (s.document.unlinkAxis (s.c)); return unchanged; } },
    { "mirror", [] (EditScene& s) { EXPECT_TRUE (s.document.createChiralMirror (s.e).isNotEmpty()); return Selection { Kind::inflexion, s.e }; } },
    { "mirror link", [] (EditScene& s) { EXPECT_TRUE (s.document.linkChiralMirror (s.e, s.b)); return unchanged; } },
    { "mirror unlink", [] (EditScene& s) { EXPECT_TRUE (s.document.unlinkChiralMirror (s.d)); return unchanged; } },
    { "delete edge", [] (EditScene& s) { s.document.deleteSelection(); return Selection {}; }, Kind::edge, &EditScene::edge },
    { "delete axis", [] (EditScene& s) { s.document.deleteSelection(); return Selection {}; }, Kind::axis, &EditScene::zAxis },
    { "delete inflexion", [] (EditScene& s) { s.document.deleteSelection(); return Selection {}; }, Kind::inflexion, &EditScene::a },
    { "radius", [] (EditScene& s) { EXPECT_TRUE (s.document.setInflexionRadius (s.a, 1.0)); return unchanged; } },
    { "move", [] (EditScene& s) { EXPECT_TRUE (s.document.moveInflexion (s.a, { 0, 1, 5 })); return unchanged; } },
    { "slide", [] (EditScene& s) { EXPECT_TRUE (s.document.moveAlongAxis (s.c, 0.6)); return unchanged; } },
    { "direction", [] (EditScene& s) { EXPECT_TRUE (s.document.setAxisDirection (s.xAxis, { 0.6, 0, 0.8 })); return unchanged; } },
    { "gamut", [] (EditScene& s) { EXPECT_TRUE (s.document.setAxisGamut (s.xAxis, 0.5)); return unchanged; } },
    { "warp", [] (EditScene& s) { EXPECT_TRUE (s.document.setAxisWarp (s.yAxis, -0.5)); return unchanged; } },
    { "bias", [] (EditScene& s) { EXPECT_TRUE (s.document.setAxisBias (s.yAxis, 0.2)); return unchanged; } },
    { "radius label", [] (EditScene& s) { EXPECT_TRUE (s.document.setAxisRadiusLabel (s.xAxis, "r")); return unchanged; } },
    { "polarity labels", [] (EditScene& s) { EXPECT_TRUE (s.document.setAxisPolarityLabels (s.xAxis, "", "-")); return unchanged; } },
    { "percentage", [] (EditScene& s) { EXPECT_TRUE (s.document.setAxisUsePercentage (s.xAxis, true)); return unchanged; } },
    { "properties", [] (EditScene& s) { auto p = s.document.getSelectedProperties(); p.description = "d"; s.document.setSelectedProperties (p); return unchanged; } },
    { "style", [] (EditScene& s) { EXPECT_TRUE (s.document.applyStyle (Kind::edge, s.edge, juce::Colour (defaultElementColour), 2)); return unchanged; } },
};
// clang-format on
} // namespace

// One step, one new revision, one onChange call, the stated selection; undo and redo give back both trees exactly.
TEST (EditContract, AcceptedEditsRecordOneStep)
{
    for (const auto& c : acceptedCases)
    {
        SCOPED_TRACE (c.name);
        EditScene s;
        const Selection selected { c.selectKind, s.*(c.selectId) };
        s.document.select (selected);
        // The delete and properties rows act on the selection, so if select had not taken effect
        // they would test nothing.
        ASSERT_EQ (s.document.selection, selected);
        // Drops whatever select added, so that the count below is the edit's alone.
        s.changes = 0;
        const auto before = s.document.state;
        // Read before the edit, as this is the number the edit must put on the new state.
        const auto revision = s.document.nextRevision;

        // The checks inside the lambda run here, under the row's trace. Rows that add an element
        // build the Selection from the returned id, so the new element must end up selected; the
        // mirror row instead expects e, the original.
        const auto expected = c.edit (s).value_or (selected);
        // One call even where two nodes change, as when sliding c to 0.6 takes its mirror d to
        // -0.6.
        EXPECT_EQ (s.changes, 1);
        // No gesture is open, so the edit must record a step of its own.
        EXPECT_EQ (s.document.undoStack.size(), 1u);
        EXPECT_TRUE (s.document.redoStack.empty());
        EXPECT_EQ (s.document.state.revision, revision);
        EXPECT_EQ (s.document.selection, expected);
        // Without this check, an edit that changed nothing could pass the tree comparisons after
        // undo and redo.
        EXPECT_FALSE (s.document.state == before);
        EXPECT_TRUE (satisfiesInvariants (s.document));

        // Undo replaces the state, so the result is kept here for redo to be measured against.
        const auto after = s.document.state;
        s.document.undo();
        EXPECT_TRUE (s.document.state == before);
        s.document.redo();
        EXPECT_TRUE (s.document.state == after);
    }
}
} // namespace kestrovane::testing

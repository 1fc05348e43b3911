/*
 * Drives a real properties panel through typed values, clicks, keys and drags, and checks what
 * reaches the document, the undo history and the notices. PanelHarness supplies the panel,
 * document and recorded notices; EditScene fills the document with inflexions whose spacing
 * decides which edits are refused. A test selects an element first, since the panel edits the
 * selection, then takes undoDepth() as a baseline and acts. Some tests write to document.state
 * directly, past the undo history, to put the panel out of step with the document. The tests that
 * use h.pointer or h.view build the harness with true.
 */
#include "tests/app/PanelHarness.h"
#include "tests/support/DocumentInvariants.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane;
using namespace kestrovane::testing;

// Shared by the typed case and the slider drag, which must both be refused in the same words.
const char* const radiusRefused = "Radius unchanged: inflexions cannot overlap or leave their parent.";

// Two free children side by side (a radius above 0.75 makes them overlap), two children linked to one axis at
// 0.5 and 0.6, and a free child at the axis point -0.5, where a chiral mirror of the first linked child would go.
struct EditScene
{
    // The spacing carries the tests: A and B are 1.2 apart with radius 0.45 each, so A can grow to
    // 1.2 - 0.45 = 0.75 before it touches B. Changing a position or radius here moves the limits
    // that the typed values and drags below rely on.
    explicit EditScene (PanelHarness& h)
    {
        auto& t = h.tree;
        axis = t.addAxis (t.root());
        a = t.addChild (t.root(), { 0.0, 4.0, 0.0 }, 0.45, "A");
        b = t.addChild (t.root(), { 1.2, 4.0, 0.0 }, 0.45, "B");
        first = t.addChild (t.root(), {}, 0.45, "First");
        t.attach (first, axis, 0.5);
        second = t.addChild (t.root(), {}, 0.45, "Second");
        t.attach (second, axis, 0.6);
        // The root is looked up after the axis and the other children are added, and pointAt is
        // evaluated before addChild runs, so the pointer is not used after the tree grows again.
        const auto* root = h.document.findNode (t.root());
        blocker = t.addChild (t.root(), root->axes.front().pointAt (-0.5), 0.45, "Blocker");
        // Comes after the last node and link, so that the panel starts from the finished scene.
        h.treeChanged();
    }

    // Ids, not node pointers: the tests look an element up again after an edit, because an edit or
    // an undo may replace what a pointer led to.
    juce::String axis, a, b, first, second, blocker;
};

// Lets a focus check name the value box itself. While a box is being edited, the focus is in the
// temporary text editor inside its label, so the label is returned in its place. Other components
// are returned as they are, and null when nothing has the focus.
juce::Component* focusedStandIn()
{
    auto* focused = juce::Component::getCurrentlyFocusedComponent();
    // The parent may be null, which dynamic_cast passes on as null. Comparing with
    // getCurrentTextEditor() makes sure that the focused child is the label's own editor and not
    // some other child.
    if (focused != nullptr)
        if (auto* box = dynamic_cast<juce::Label*> (focused->getParentComponent()))
            if (box->getCurrentTextEditor() == focused)
                return box;
    return focused;
}

juce::Point<float> centreOf (juce::Component& c)
{
    // Local coordinates, because the pointer calls take a position relative to the component they
    // are given.
    return c.getLocalBounds().getCentre().toFloat();
}

// Where the slider's thumb stands for a value.
juce::Point<float> thumbAt (juce::Slider& slider, double value)
{
    // getPositionOfValue gives the place along the track, used here as x, so this holds for
    // horizontal sliders only. Half the height puts the press on the middle of the track.
    return { (float) slider.getPositionOfValue (value), (float) slider.getHeight() / 2.0f };
}
} // namespace

// Each case gets a document of its own, is brought to the state where the edit must fail, and then
// makes that one edit. The test passes only if the expected notice is the single one recorded and
// the document is as it was.
TEST (PropertiesPanelEdits, EachNoticeComesFromItsTriggerOnlyAndChangesNothing)
{
    struct Case
    {
        const char* name;
        // Runs before the snapshot, so what it changes in the document does not count as a change
        // made by the edit.
        std::function<void (PanelHarness&, EditScene&)> prepare;
        std::function<void (PanelHarness&)> act;
        const char* notice;
    };
    const auto selectA = [] (PanelHarness& h, EditScene& s) { h.select (Selection::Kind::inflexion, s.a); };
    const auto selectFirst = [] (PanelHarness& h, EditScene& s) { h.select (Selection::Kind::inflexion, s.first); };
    const auto selectAxis = [] (PanelHarness& h, EditScene& s) { h.select (Selection::Kind::axis, s.axis); };
    // Takes a pointer to member because the table is built before any panel exists; the slider is
    // picked out of the harness when the case runs.
    const auto type = [] (ContinuousValueSlider PropertiesPanel::*slider, const char* text) {
        return [slider, text] (PanelHarness& h) { h.typeValue ((*h.panel).*slider, text); };
    };
    // The parameter is auto so that one helper serves members of different button types.
    // triggerClick only posts the click, so the messages must be pumped before its effect can be
    // checked.
    const auto click = [] (auto button) {
        return [button] (PanelHarness& h) {
            ((*h.panel).*button).triggerClick();
            pumpMessages (30);
        };
    };
    using P = PropertiesPanel;
    // The first rows fail on the text or its range: 1e999 does not fit a double, and 12.5 is above
    // 12. The squeezing rows use values inside the range, such as a gamut of 0.05, so that they
    // get past that check and fail on overlap. A radius of 1 needs 1 + 0.45 = 1.45 between A and
    // B, which are 1.2 apart.
    const Case cases[] = {
        { "radius letters", selectA, type (&P::radiusSlider, "abc"), "Enter a finite radius from 0.010 to 12.000." },
        { "radius beyond double range", selectA, type (&P::radiusSlider, "1e999"),
          "Enter a finite radius from 0.010 to 12.000." },
        { "radius out of range", selectA, type (&P::radiusSlider, "12.5"),
          "Enter a finite radius from 0.010 to 12.000." },
        { "gamut empty", selectAxis, type (&P::gamutSlider, ""), "Enter a finite gamut from 0.000 to 1.000." },
        { "warp with a comma", selectAxis, type (&P::warpSlider, "0,5"), "Enter a finite warp from -1.000 to 1.000." },
        { "bias too large", selectAxis, type (&P::biasSlider, "2"), "Enter a finite bias from -1.000 to 1.000." },
        { "position letters", selectFirst, type (&P::positionSlider, "x"),
          "Enter a finite position from -1.000 to 1.000." },
        { "radius overlapping a sibling", selectA, type (&P::radiusSlider, "1"), radiusRefused },
        { "gamut squeezing linked children together", selectAxis, type (&P::gamutSlider, "0.05"),
          "Gamut unchanged: linked inflexions cannot overlap or leave their parent." },
        { "warp squeezing linked children together", selectAxis, type (&P::warpSlider, "-0.99"),
          "Warp unchanged: linked inflexions cannot overlap or leave their parent." },
        { "bias squeezing linked children together", selectAxis, type (&P::biasSlider, "0.99"),
          "Bias unchanged: linked inflexions cannot overlap or leave their parent." },
        { "position onto a sibling", selectFirst, type (&P::positionSlider, "0.58"),
          "Position unchanged: inflexions cannot overlap, including chiral mirrors." },
        { "mirror onto another inflexion", selectFirst, click (&P::makeChiralButton),
          "Cannot make a chiral mirror: the inverse position overlaps an inflexion (including at the axis centre)." },
        { "unlink an axis the panel still shows",
          [] (PanelHarness& h, EditScene& s) {
              // Selected while the link still exists, so that the panel shows the unlink button;
              // the other way round there would be nothing to click.
              h.select (Selection::Kind::inflexion, s.first);
              // Changed behind the panel's back: the button is still there, the link is not.
              h.document.state.nodes.edit (s.first)->axisId = {};
          },
          click (&P::unlinkAxisButton), "Could not unlink this axis." },
        { "unlink a mirror the panel still shows",
          [] (PanelHarness& h, EditScene& s) {
              // Both ends are written by hand, as a mirror link is mutual, and both are cleared
              // again once the panel has shown the pair.
              h.document.state.nodes.edit (s.first)->chiralMirrorId = s.second;
              h.document.state.nodes.edit (s.second)->chiralMirrorId = s.first;
              h.select (Selection::Kind::inflexion, s.first);
              h.document.state.nodes.edit (s.first)->chiralMirrorId = {};
              h.document.state.nodes.edit (s.second)->chiralMirrorId = {};
          },
          click (&P::unlinkChiralButton), "Could not unlink this chiral mirror." },
        { "percentage of an axis that has gone",
          [] (PanelHarness& h, EditScene& s) {
              h.select (Selection::Kind::axis, s.axis);
              // Takes the axis from under the panel after it was selected, so the toggle acts on
              // an id that no longer finds anything.
              h.document.state.nodes.edit (h.tree.root())->axes.clear();
          },
          click (&P::usePercentageToggle), "Could not change the labels of this axis." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A new harness for each case keeps one case's direct writes to the state out of the next.
        PanelHarness h (false);
        EditScene scene (h);
        c.prepare (h, scene);
        h.notices.clear();
        // Taken after prepare and just before the edit; taken earlier, it would report the changes
        // made by prepare.
        const Unchanged before (h);
        c.act (h);
        // Comparing whole lists also fails on a second notice or a repeated one, not just on a
        // wrong text.
        EXPECT_EQ (h.notices, juce::StringArray (c.notice));
        EXPECT_TRUE (before.check());
    }
}

TEST (PropertiesPanelEdits, AcceptedEditsSayNothingAndTakeOneStepEach)
{
    PanelHarness h (false);
    EditScene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::inflexion, s.a);
    const auto depth = h.undoDepth();
    // 0.6 + 0.45 = 1.05 is less than the 1.2 between A and B, so this radius is accepted.
    h.typeValue (p.radiusSlider, "0.6");
    EXPECT_DOUBLE_EQ (h.document.findNode (s.a)->radius, 0.6);
    EXPECT_EQ (h.undoDepth(), depth + 1);

    // Confirming the text shown keeps the unrounded value.
    h.document.state.nodes.edit (s.a)->radius = 0.61234;
    // The value was written straight into the state, so the panel has to be told to read it before
    // the box can show it.
    p.refresh();
    // 0.612 is 0.61234 at the three decimals shown. Taking it as a new value would lose the digits
    // behind it, and would also add an undo step that the count below would catch.
    h.typeValue (p.radiusSlider, "0.612");
    EXPECT_DOUBLE_EQ (h.document.findNode (s.a)->radius, 0.61234);

    h.select (Selection::Kind::axis, s.axis);
    h.typeValue (p.gamutSlider, "0.9");
    h.typeValue (p.warpSlider, "0.1");
    h.typeValue (p.biasSlider, "-0.1");
    h.select (Selection::Kind::inflexion, s.first);
    h.typeValue (p.positionSlider, "0.4");
    // One step each for radius, gamut, warp, bias and position; the confirmed 0.612 adds none.
    EXPECT_EQ (h.undoDepth(), depth + 5);
    EXPECT_TRUE (h.notices.isEmpty()) << h.notices.joinIntoString ("|");
    // Looked up after the last edit, so the pointer is to the axis as it now stands.
    const auto* axis = h.document.findAxis (s.axis);
    EXPECT_DOUBLE_EQ (axis->gamut, 0.9);
    EXPECT_DOUBLE_EQ (axis->warp, 0.1);
    EXPECT_DOUBLE_EQ (axis->bias, -0.1);
    EXPECT_DOUBLE_EQ (h.document.findNode (s.first)->axisPosition, 0.4);
    EXPECT_TRUE (satisfiesInvariants (h.document));
}

TEST (PropertiesPanelEdits, ButtonsLinkUnlinkAndMirror)
{
    PanelHarness h (false);
    EditScene s (h);
    auto& p = *h.panel;
    // The second linked child's mirror point, -0.6, is clear of the blocker at -0.5.
    h.select (Selection::Kind::inflexion, s.second);
    p.makeChiralButton.triggerClick();
    pumpMessages (30);
    // A copy of the id, needed because unlinking clears the field and the mirror itself still has
    // to be found afterwards.
    const auto mirror = h.document.findNode (s.second)->chiralMirrorId;
    ASSERT_TRUE (mirror.isNotEmpty());
    EXPECT_TRUE (p.unlinkChiralButton.isVisible());
    EXPECT_FALSE (p.makeChiralButton.isVisible());
    p.unlinkChiralButton.triggerClick();
    pumpMessages (30);
    EXPECT_TRUE (h.document.findNode (s.second)->chiralMirrorId.isEmpty());
    // Unlinking has to clear both ends but keep the mirror as an inflexion of its own, which is
    // why it can still be looked up here.
    EXPECT_TRUE (h.document.findNode (mirror)->chiralMirrorId.isEmpty());
    p.unlinkAxisButton.triggerClick();
    pumpMessages (30);
    EXPECT_TRUE (h.document.findNode (s.second)->axisId.isEmpty());
    // With the axis link gone the panel offers linking again, so the buttons follow the document
    // after each click.
    EXPECT_TRUE (p.linkAxisButton.isVisible());
    EXPECT_TRUE (h.notices.isEmpty()) << h.notices.joinIntoString ("|");
}

// The view holds the pick mode and the buttons mirror it, so each click is checked on both sides.
// A second click on the same button cancels the mode.
TEST (PropertiesPanelEdits, LinkButtonsStartSwitchAndCancelThePickMode)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    using Mode = WorkspaceView::LinkMode;
    h.select (Selection::Kind::inflexion, s.a);
    p.linkAxisButton.triggerClick();
    pumpMessages (30);
    EXPECT_EQ (h.view->getLinkPickKind(), Mode::linkAxis);
    EXPECT_TRUE (p.linkAxisButton.getToggleState());
    EXPECT_TRUE (p.linkAxisButton.isLedOn());
    p.linkAxisButton.triggerClick();
    pumpMessages (30);
    EXPECT_EQ (h.view->getLinkPickKind(), Mode::none);
    EXPECT_FALSE (p.linkAxisButton.isLedOn());

    h.select (Selection::Kind::inflexion, s.first);
    h.view->beginLinkPick (Mode::linkAxis, s.first); // not eligible: already linked
    p.linkChiralButton.triggerClick();
    pumpMessages (30);
    EXPECT_EQ (h.view->getLinkPickKind(), Mode::linkChiralMirror);
    EXPECT_TRUE (p.linkChiralButton.isLedOn());
    // The inflexion already hangs on an axis, so the panel does not offer to link it to one.
    EXPECT_FALSE (p.linkAxisButton.isVisible());
}

TEST (PropertiesPanelEdits, OneUndoStepPerSliderDragEvenAcrossRefusals)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::inflexion, s.a);
    auto& slider = p.radiusSlider;
    // The pointer acts on what is on screen, so a hidden slider would make the drag below
    // meaningless.
    ASSERT_TRUE (slider.isShowing());
    const auto depth = h.undoDepth();
    const auto thumb = thumbAt (slider, 0.45);
    // Far enough right to pass 0.75, where A would overlap B.
    const auto perUnit = (slider.getPositionOfValue (1.45) - slider.getPositionOfValue (0.45));
    // Asks for 0.45 + 0.6 = 1.05, well past the limit of 0.75, so the drag has both accepted and
    // refused values in it.
    h.pointer->pressDragRelease (slider, thumb, { (float) perUnit * 0.6f, 0.0f });
    pumpMessages (20);
    EXPECT_EQ (h.undoDepth(), depth + 1);
    const auto radius = h.document.findNode (s.a)->radius;
    // Above 0.6 shows that part of the drag was accepted, and at most 0.75 that the rest was
    // refused without undoing that part.
    EXPECT_GT (radius, 0.6);
    EXPECT_LE (radius, 0.75);
    ASSERT_FALSE (h.notices.isEmpty());
    for (const auto& notice : h.notices)
        EXPECT_EQ (notice, radiusRefused);
    // The thumb went further than the document allowed and must come back to the value that was
    // kept.
    EXPECT_DOUBLE_EQ (slider.getValue(), radius);
    // mergeKey holds the element's id while a drag is open and lets its edits share an undo step.
    // Left set after the release, it could draw later edits into the same step.
    EXPECT_TRUE (h.document.mergeKey.isEmpty());

    // A second drag is a second step.
    h.pointer->pressDragRelease (slider, thumbAt (slider, radius), { -10.0f, 0.0f });
    EXPECT_EQ (h.undoDepth(), depth + 2);
    h.document.undo();
    EXPECT_DOUBLE_EQ (h.document.findNode (s.a)->radius, radius);
    h.document.undo();
    // Two undos lead back through both drags: first to the radius the first drag left, then to the
    // starting 0.45.
    EXPECT_DOUBLE_EQ (h.document.findNode (s.a)->radius, 0.45);
}

TEST (PropertiesPanelEdits, ATypedValueIsOneUndoStep)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::axis, s.axis);
    const auto depth = h.undoDepth();
    // Unlike typeValue, this goes through the real click, keys and Return, so opening and closing
    // the box are tested for stray undo steps too.
    auto* box = p.gamutSlider.getValueBox();
    h.pointer->click (*box, centreOf (*box));
    ASSERT_TRUE (pumpUntil ([&] { return box->getCurrentTextEditor() != nullptr; }, 2000));
    // Selects the text in the box so that 0.8 replaces it instead of being added to it.
    h.pointer->key (juce::KeyPress ('a', juce::ModifierKeys::commandModifier, 'a'));
    h.typeKeys ("0.8");
    h.pointer->key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (pumpUntil ([&] { return box->getCurrentTextEditor() == nullptr; }, 2000));
    EXPECT_DOUBLE_EQ (h.document.findAxis (s.axis)->gamut, 0.8);
    EXPECT_EQ (h.undoDepth(), depth + 1);
    EXPECT_TRUE (h.document.mergeKey.isEmpty());
}

// A session runs from the moment a text field gets the focus until it loses it. The text stays in
// the field until then and is written as a single edit, so undo takes back a whole name and not a
// letter.
TEST (PropertiesPanelEdits, TypingIsOneUndoStepPerSession)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::inflexion, s.a);
    const auto depth = h.undoDepth();
    const auto changes = h.changes;
    p.nameEditor.grabKeyboardFocus();
    // The window system may grant the focus late, and keys sent before that would go elsewhere.
    ASSERT_TRUE (pumpUntil ([&] { return p.nameEditor.hasKeyboardFocus (false); }, 2000));
    p.nameEditor.selectAll();
    h.typeKeys ("Zen");
    // A refresh for the same element (the owner refreshes on every change) leaves the typing alone.
    p.refresh();
    EXPECT_EQ (p.nameEditor.getText(), "Zen");
    h.typeKeys ("ith");
    pumpMessages (30);
    // Nothing is written while the session lasts.
    EXPECT_EQ (h.document.findNode (s.a)->properties.name, "A");
    // The change counter would also catch a write that left the name the same.
    EXPECT_EQ (h.changes, changes);
    h.pointer->key (juce::KeyPress (juce::KeyPress::tabKey));
    EXPECT_EQ (h.document.findNode (s.a)->properties.name, "Zenith");
    EXPECT_EQ (h.undoDepth(), depth + 1);
    EXPECT_EQ (focusedStandIn(), p.radiusSlider.getValueBox());

    // The description is its own session; the click closes the open value box first.
    h.pointer->click (p.descriptionEditor, { 20.0f, 20.0f });
    ASSERT_TRUE (p.descriptionEditor.hasKeyboardFocus (false));
    // An open label editor is modal in JUCE, so a box that was not closed would show up here.
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
    h.typeKeys ("Top");
    h.view->grabKeyboardFocus();
    EXPECT_EQ (h.document.findNode (s.a)->properties.description, "Top");
    // One step for the name and one for the description: the radius box that opened and closed
    // between them added none.
    EXPECT_EQ (h.undoDepth(), depth + 2);
    h.document.undo();
    EXPECT_EQ (h.document.findNode (s.a)->properties.description, "");
    // The undo has to reach the field as well as the document; the panel is refreshed when the
    // document changes.
    EXPECT_EQ (p.descriptionEditor.getText(), "");
    h.document.undo();
    EXPECT_EQ (h.document.findNode (s.a)->properties.name, "A");
    EXPECT_EQ (p.nameEditor.getText(), "A");
}

// Escape does not discard the text here: both keys commit it and hand the focus to the workspace.
TEST (PropertiesPanelEdits, ReturnCommitsAndEscapeLeavesTheNameField)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::inflexion, s.a);
    for (const auto key : { juce::KeyPress::returnKey, juce::KeyPress::escapeKey })
    {
        SCOPED_TRACE (key == juce::KeyPress::returnKey ? "Return" : "Escape");
        p.nameEditor.grabKeyboardFocus();
        p.nameEditor.selectAll();
        const juce::String name = key == juce::KeyPress::returnKey ? "Kept" : "Also kept";
        h.typeKeys (name);
        // True means the key was used up by the field and not passed on as a shortcut.
        EXPECT_TRUE (h.pointer->key (juce::KeyPress (key)));
        EXPECT_EQ (h.document.findNode (s.a)->properties.name, name);
        EXPECT_TRUE (h.view->hasKeyboardFocus (false));
        EXPECT_EQ (p.nameEditor.getText(), name);
    }
}

TEST (PropertiesPanelEdits, TypedTextReachesItsOwnElementOnly)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    // Leaves the text uncommitted on purpose; each part below ends the session in a different way.
    const auto typeIntoName = [&] (const juce::String& text) {
        p.nameEditor.grabKeyboardFocus();
        p.nameEditor.selectAll();
        h.typeKeys (text);
    };

    // A click in the workspace takes the focus before the workspace acts on the click.
    h.select (Selection::Kind::inflexion, s.a);
    typeIntoName ("Clicked");
    h.pointer->click (*h.view, { 40.0f, 40.0f });
    EXPECT_EQ (h.document.findNode (s.a)->properties.name, "Clicked");
    h.select (Selection::Kind::inflexion, s.b);
    // The selection moved on to B after the commit, so the text typed for A must not show up
    // there.
    EXPECT_EQ (h.document.findNode (s.b)->properties.name, "B");

    // The owner flushes before it changes the selection or saves.
    typeIntoName ("Flushed");
    // Has to come before the selection changes: afterwards the typed text belongs to an element
    // that is no longer shown and would be dropped.
    h.panel->commitPendingEdits();
    h.select (Selection::Kind::inflexion, s.a);
    EXPECT_EQ (h.document.findNode (s.b)->properties.name, "Flushed");
    EXPECT_EQ (h.document.findNode (s.a)->properties.name, "Clicked");

    // A selection changed behind the panel's back never receives the text typed for the element before.
    typeIntoName ("Stray");
    // Selects through the document, skipping the flush that the owner would do, while Stray is
    // still in the field. Neither element may get it: A keeps Clicked and B keeps Flushed.
    h.document.select ({ Selection::Kind::inflexion, s.b });
    h.panel->commitPendingEdits();
    h.view->grabKeyboardFocus();
    EXPECT_EQ (h.document.findNode (s.b)->properties.name, "Flushed");
    EXPECT_EQ (h.document.findNode (s.a)->properties.name, "Clicked");
    EXPECT_EQ (p.nameEditor.getText(), "Flushed");

    // Even when the focus moves before the panel has heard of the new selection.
    typeIntoName ("Early");
    // Replaces the callback with one that only counts, so the panel is not refreshed and still
    // shows B when the focus leaves. The commit must notice by itself that the selection is now A.
    h.document.onChange = [&h] { ++h.changes; };
    h.document.select ({ Selection::Kind::inflexion, s.a });
    h.view->grabKeyboardFocus();
    EXPECT_EQ (h.document.findNode (s.a)->properties.name, "Clicked");
    EXPECT_EQ (h.document.findNode (s.b)->properties.name, "Flushed");
    // Puts the refresh back for the rest of the test; the change missed in between is made up for
    // by the refresh after it.
    h.document.onChange = [&h] {
        ++h.changes;
        h.panel->refresh();
    };
    h.panel->refresh();

    // A half-typed value box is flushed too.
    h.select (Selection::Kind::inflexion, s.a);
    auto* box = p.radiusSlider.getValueBox();
    box->showEditor();
    // Passing false sets the text without notifying listeners, so only the open editor knows of it
    // until the flush.
    box->getCurrentTextEditor()->setText ("0.5", false);
    h.panel->commitPendingEdits();
    EXPECT_DOUBLE_EQ (h.document.findNode (s.a)->radius, 0.5);
}

TEST (PropertiesPanelEdits, TabFollowsThePanelsOrderAlsoFromAValueBox)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    // Presses Tab or Shift+Tab the given number of times and records where the focus lands after
    // each, with an open value box recorded as its label.
    const auto walk = [&] (int steps, bool forward) {
        std::vector<juce::Component*> visited;
        for (int i = 0; i < steps; ++i)
        {
            h.pointer->key (juce::KeyPress (juce::KeyPress::tabKey,
                                            forward ? juce::ModifierKeys() : juce::ModifierKeys::shiftModifier, 0));
            pumpMessages (5);
            visited.push_back (focusedStandIn());
        }
        return visited;
    };

    h.select (Selection::Kind::axis, s.axis);
    // Starts after the name field and ends on it, so eight steps also prove that the order wraps
    // round.
    const std::vector<juce::Component*> axisOrder { p.gamutSlider.getValueBox(), p.warpSlider.getValueBox(),
                                                    p.biasSlider.getValueBox(),  &p.radiusLabelEditor,
                                                    &p.positiveLabelEditor,      &p.negativeLabelEditor,
                                                    &p.descriptionEditor,        &p.nameEditor };
    p.nameEditor.grabKeyboardFocus();
    EXPECT_EQ (walk (8, true), axisOrder);
    EXPECT_EQ (p.getFocusOrder().size(), 8u);

    // From inside an open value box, both ways.
    p.nameEditor.grabKeyboardFocus();
    // Opens the gamut box. From there the walk goes on to warp, back through gamut to the name,
    // and once more back, which wraps to the description.
    walk (1, true);
    ASSERT_NE (p.gamutSlider.getValueBox()->getCurrentTextEditor(), nullptr);
    EXPECT_EQ (walk (1, true), std::vector<juce::Component*> { p.warpSlider.getValueBox() });
    EXPECT_EQ (walk (2, false), (std::vector<juce::Component*> { p.gamutSlider.getValueBox(), &p.nameEditor }));
    EXPECT_EQ (walk (1, false), std::vector<juce::Component*> { &p.descriptionEditor });

    // Ends the open session before the selection changes.
    h.view->grabKeyboardFocus();
    h.select (Selection::Kind::inflexion, s.first);
    p.nameEditor.grabKeyboardFocus();
    EXPECT_EQ (walk (4, true),
               (std::vector<juce::Component*> { p.radiusSlider.getValueBox(), p.positionSlider.getValueBox(),
                                                &p.descriptionEditor, &p.nameEditor }));
    // A focused slider stands for its value box.
    p.radiusSlider.grabKeyboardFocus();
    EXPECT_EQ (walk (1, true), std::vector<juce::Component*> { p.positionSlider.getValueBox() });

    // The style page has nothing to visit.
    h.view->grabKeyboardFocus();
    p.setPage (1);
    EXPECT_TRUE (p.getFocusOrder().empty());
}

TEST (PropertiesPanelEdits, ClicksOnCaptionsOrEmptySpaceLeaveTheFocusAlone)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::axis, s.axis);
    h.view->grabKeyboardFocus();
    ASSERT_TRUE (h.view->hasKeyboardFocus (false));
    // The point in the content lies 4 pixels below the name field, in the gap, and the empty point
    // for the style well is its top left corner.
    const std::pair<juce::Component*, juce::Point<float>> clicks[] = {
        { &p.nameCaption, centreOf (p.nameCaption) },
        { &p.headerLabel, centreOf (p.headerLabel) },
        { &p.summaryLabel, centreOf (p.summaryLabel) },
        { &p.content, { 8.0f, (float) p.nameEditor.getBottom() + 4.0f } },
        { &p.styleWell, {} },
    };
    for (const auto& [component, where] : clicks)
    {
        // What is not on the current page or is hidden for this element cannot be clicked.
        if (!component->isShowing())
            continue;
        SCOPED_TRACE (component->getName() + " " + where.toString());
        h.pointer->click (*component, where);
        // True includes child components, so focus inside the field would count too.
        EXPECT_FALSE (p.nameEditor.hasKeyboardFocus (true));
        EXPECT_TRUE (h.view->hasKeyboardFocus (false));
    }
    // So a tool letter still reaches the workspace, and the name is untouched.
    h.typeKeys ("q");
    EXPECT_EQ (h.document.findAxis (s.axis)->properties.name, "Axis");
}

TEST (PropertiesPanelEdits, CommitsKeepTheElementsAlpha)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    // Half transparent, so that an edit which rebuilt the colour from RGB alone would show as a
    // lost alpha.
    h.document.state.nodes.edit (s.a)->properties.colour = juce::Colour (0x80ff0000);
    h.select (Selection::Kind::inflexion, s.a);

    p.nameEditor.grabKeyboardFocus();
    h.typeKeys ("!");
    h.view->grabKeyboardFocus();
    EXPECT_EQ (h.document.findNode (s.a)->properties.name, "A!");
    EXPECT_EQ (h.document.findNode (s.a)->properties.colour, juce::Colour (0x80ff0000));

    p.setPage (1);
    const auto depth = h.undoDepth();
    p.swatches[0]->triggerClick();
    pumpMessages (30);
    // The swatch gives the RGB part, ff7e79, and the element keeps its own alpha of 0x80.
    EXPECT_EQ (h.document.findNode (s.a)->properties.colour, juce::Colour (0x80ff7e79));
    EXPECT_EQ (h.undoDepth(), depth + 1);
    EXPECT_TRUE (p.swatches[0]->isSelected());
    EXPECT_FALSE (p.swatches[1]->isSelected());

    // The selector's colour text: exactly six hexadecimal digits.
    juce::Label* code = nullptr;
    // The selector does not hand out its text label, so it is found by walking two levels down.
    for (auto* child : p.colourSelector.getChildren())
        for (auto* grandChild : child->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (grandChild))
                code = label;
    ASSERT_NE (code, nullptr);
    // Types as a user would: opens the label, sets the text and closes it with false, which keeps
    // the text. A failed assertion leaves only this lambda, not the test.
    const auto typeCode = [&] (const juce::String& text) {
        code->showEditor();
        ASSERT_NE (code->getCurrentTextEditor(), nullptr);
        code->getCurrentTextEditor()->setText (text, false);
        code->hideEditor (false);
    };
    h.notices.clear();
    for (const auto* text : { "ed", "red", "12345" })
    {
        SCOPED_TRACE (text);
        const Unchanged before (h);
        typeCode (text);
        EXPECT_TRUE (before.check());
        // A refused text is replaced by the RGB of the colour still in force, without its alpha.
        EXPECT_EQ (code->getText(), "FF7E79");
    }
    EXPECT_EQ (h.notices.size(), 3);
    EXPECT_EQ (h.notices[0], "Enter a colour as six hexadecimal digits, for example FF7E79.");
    typeCode ("00ff00");
    EXPECT_EQ (h.document.findNode (s.a)->properties.colour, juce::Colour (0x8000ff00));
    // One step for the swatch and one for the accepted code; the three refused texts add none.
    EXPECT_EQ (h.undoDepth(), depth + 2);
}

TEST (PropertiesPanelEdits, OnlyARealStyleChangeOfTheRootSetsTheDefaultStyle)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    // With nothing selected the panel edits the workspace node, which is the one whose style
    // becomes the default.
    h.select (Selection::Kind::none, {});
    p.nameEditor.grabKeyboardFocus();
    h.typeKeys ("s");
    h.view->grabKeyboardFocus();
    EXPECT_EQ (h.document.getWorkspaceNode().properties.name, "Workspaces");
    p.swatches[3]->triggerClick();
    pumpMessages (30);
    // Neither a name nor a colour change of the root may be reported as a new default style.
    EXPECT_TRUE (h.defaultStyles.empty());

    p.styleWell.getCell (2).triggerClick();
    pumpMessages (30);
    EXPECT_EQ (h.defaultStyles, std::vector<int> { 2 });
    p.styleWell.getCell (2).triggerClick();
    pumpMessages (30);
    // Choosing the style already in force is no change, so it is not reported a second time.
    EXPECT_EQ (h.defaultStyles, std::vector<int> { 2 });

    h.select (Selection::Kind::inflexion, s.a);
    p.styleWell.getCell (1).triggerClick();
    pumpMessages (30);
    EXPECT_EQ (h.document.findNode (s.a)->properties.style, 1);
    // The inflexion takes the style, but the default stays as the root set it.
    EXPECT_EQ (h.defaultStyles, std::vector<int> { 2 });
}

TEST (PropertiesPanelEdits, ARefusedLabelEditIsReportedAndTheDocumentShownAgain)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::axis, s.axis);
    p.radiusLabelEditor.grabKeyboardFocus();
    h.typeKeys ("Mass");
    // The axis goes behind the panel's back before the typing ends.
    h.document.state.nodes.edit (h.tree.root())->axes.clear();
    h.notices.clear();
    // Taken after the axis is removed, so that only the effect of the failed commit is compared.
    const Unchanged before (h);
    h.view->grabKeyboardFocus();
    EXPECT_EQ (h.notices, juce::StringArray ("Could not change the labels of this axis."));
    EXPECT_TRUE (before.check());
    // The typed text must not stay on show as if it had been accepted.
    EXPECT_EQ (p.radiusLabelEditor.getText(), "");

    // Labels of one session are one step.
    const auto axis = h.tree.addAxis (h.tree.root(), { 0.0, 1.0, 0.0 });
    h.treeChanged();
    h.select (Selection::Kind::axis, axis);
    const auto depth = h.undoDepth();
    p.radiusLabelEditor.grabKeyboardFocus();
    h.typeKeys ("Mass");
    p.positiveLabelEditor.grabKeyboardFocus();
    // Moving to the next label ends the first one's session, so each label field makes its own
    // step.
    EXPECT_EQ (h.undoDepth(), depth + 1);
    h.typeKeys ("Hot");
    h.pointer->key (juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (30);
    EXPECT_EQ (h.document.findAxis (axis)->positiveLabel, "Hot");
    EXPECT_EQ (h.document.findAxis (axis)->radiusLabel, "Mass");
    EXPECT_EQ (h.undoDepth(), depth + 2);
}

// A drag can be cut short before the mouse button comes up. Whatever cuts it short must close the
// merge at once, or later edits would join the drag's undo step, and the remaining moves must not
// edit the element shown by then.
TEST (PropertiesPanelEdits, SliderGesturesAlwaysEnd)
{
    struct Case
    {
        const char* name;
        std::function<void (PanelHarness&, EditScene&)> interrupt;
    };
    const Case cases[] = {
        { "the element changes", [] (PanelHarness& h, EditScene& s) { h.select (Selection::Kind::inflexion, s.b); } },
        { "the panel is disabled", [] (PanelHarness& h, EditScene&) { h.panel->setEnabled (false); } },
        { "the window is disabled", [] (PanelHarness& h, EditScene&) { h.host.setEnabled (false); } },
        { "the panel is hidden", [] (PanelHarness& h, EditScene&) { h.panel->setVisible (false); } },
        { "the panel is destroyed", [] (PanelHarness& h, EditScene&) { h.panel.reset(); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PanelHarness h (true);
        EditScene s (h);
        h.select (Selection::Kind::inflexion, s.a);
        // This reference is into the panel and dangles once the panel is destroyed, which is why
        // the later moves check h.panel first.
        auto& slider = h.panel->radiusSlider;
        const auto thumb = thumbAt (slider, 0.45);
        h.pointer->press (slider, thumb);
        h.pointer->dragTo (slider, thumb + juce::Point<float> (6.0f, 0.0f));
        // Makes sure that a gesture really is open; without it the checks after the interruption
        // would pass for nothing.
        ASSERT_EQ (h.document.mergeKey, s.a);
        const auto dragged = h.document.findNode (s.a)->radius;
        ASSERT_GT (dragged, 0.45);

        c.interrupt (h, s);
        EXPECT_TRUE (h.document.mergeKey.isEmpty());
        // Counted after the interruption, so it includes the drag's own step and shows whether the
        // remaining moves add another.
        const auto depth = h.undoDepth();
        // The rest of the drag edits nothing, whichever element is shown now.
        if (h.panel != nullptr)
            h.pointer->dragTo (slider, thumb + juce::Point<float> (12.0f, 0.0f));
        EXPECT_DOUBLE_EQ (h.document.findNode (s.a)->radius, dragged);
        EXPECT_DOUBLE_EQ (h.document.findNode (s.b)->radius, 0.45);
        EXPECT_EQ (h.undoDepth(), depth);
        // The button must be released even without a panel, or the harness would still hold it
        // down; the workspace then takes the release.
        if (h.panel != nullptr)
            h.pointer->release (slider, thumb + juce::Point<float> (12.0f, 0.0f));
        else
            h.pointer->release (*h.view, { 10.0f, 10.0f });
        pumpMessages (10);
        EXPECT_TRUE (h.document.mergeKey.isEmpty());
    }
}

TEST (PropertiesPanelEdits, AKeyDuringADragMeansItsMouseUpWasLost)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::inflexion, s.a);
    auto& slider = p.radiusSlider;
    const auto thumb = thumbAt (slider, 0.45);
    const auto depth = h.undoDepth();
    h.pointer->press (slider, thumb);
    h.pointer->dragTo (slider, thumb + juce::Point<float> (6.0f, 0.0f));
    ASSERT_EQ (h.document.mergeKey, s.a);
    // The arrow key below goes to the focused component, so the press must have given the slider
    // the focus.
    ASSERT_TRUE (slider.hasKeyboardFocus (false));
    const auto dragged = h.document.findNode (s.a)->radius;

    // The release went elsewhere; JUCE still thinks the button is down when an arrow key comes.
    EXPECT_TRUE (h.pointer->key (juce::KeyPress (juce::KeyPress::leftKey)));
    EXPECT_TRUE (h.document.mergeKey.isEmpty());
    // One step for the drag, closed by the key, and one for the key itself: had the merge stayed
    // open, the two would be a single step.
    EXPECT_EQ (h.undoDepth(), depth + 2);
    const auto keyed = h.document.findNode (s.a)->radius;
    EXPECT_LT (keyed, dragged);

    // What is left of the stale drag edits nothing; the late release closes nothing more.
    h.pointer->dragTo (slider, thumb + juce::Point<float> (30.0f, 0.0f));
    h.pointer->release (slider, thumb + juce::Point<float> (30.0f, 0.0f));
    // The late moves would ask for a larger radius, 30 pixels right of the start, so an unchanged
    // value shows that they were ignored.
    EXPECT_DOUBLE_EQ (h.document.findNode (s.a)->radius, keyed);
    EXPECT_EQ (h.undoDepth(), depth + 2);

    // The next drag works as ever, as one step.
    h.pointer->pressDragRelease (slider, thumbAt (slider, keyed), { 5.0f, 0.0f });
    EXPECT_EQ (h.undoDepth(), depth + 3);
    EXPECT_GT (h.document.findNode (s.a)->radius, keyed);
}

TEST (PropertiesPanelEdits, ADragAcrossTheColourSpaceIsOneUndoStep)
{
    PanelHarness h (true);
    EditScene s (h);
    auto& p = *h.panel;
    h.document.state.nodes.edit (s.a)->properties.colour = juce::Colour (0x80336699);
    h.select (Selection::Kind::inflexion, s.a);
    p.setPage (1);
    // The colour space is the selector's largest part.
    juce::Component* space = nullptr;
    // Chosen by area, because the selector gives no access to its parts.
    for (auto* child : p.colourSelector.getChildren())
        if (space == nullptr || child->getHeight() * child->getWidth() > space->getHeight() * space->getWidth())
            space = child;
    ASSERT_NE (space, nullptr);
    const auto depth = h.undoDepth();
    // The message loop runs between the moves, as it does under a hand.
    h.pointer->press (*space, { 20.0f, 20.0f });
    for (int i = 1; i <= 10; ++i)
    {
        // Ten moves from (26, 24) to (80, 60), the point of the release, so the release itself
        // adds no further move.
        h.pointer->dragTo (*space, { 20.0f + 6.0f * (float) i, 20.0f + 4.0f * (float) i });
        // The selector sends its changes through the message loop. Without this the moves could be
        // reported as one change, and a single undo step would prove nothing.
        pumpMessages (5);
    }
    h.pointer->release (*space, { 80.0f, 60.0f });
    pumpMessages (50);
    EXPECT_EQ (h.undoDepth(), depth + 1);
    const auto colour = h.document.findNode (s.a)->properties.colour;
    // The alpha is set equal on both sides, so only a change of RGB counts; the alpha is checked
    // by itself next.
    EXPECT_NE (colour.withAlpha ((juce::uint8) 0x80), juce::Colour (0x80336699));
    EXPECT_EQ (colour.getAlpha(), 0x80);
    // The style samples must be drawn in the new colour too, alpha included.
    EXPECT_EQ (p.styleWell.getCell (0).getCellColour(), colour);
}

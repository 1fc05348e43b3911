/*
 * Checks what the properties panel shows after a change of selection, page, workspace or theme by
 * reading the panel's own controls; the last test writes screenshots instead. A test builds a
 * PanelHarness, then a Scene that fills the harness's document and keeps the ids of what it made,
 * then selects through the harness and compares texts, visibility, bounds or colours. Scene and
 * several tests write the document state directly, so a treeChanged, refresh or select has to
 * follow before the panel is read. The helpers turn the panel into lists of control names, which
 * lets a table of cases state the whole visible set.
 */
#include "kit/Theme.h"
#include "tests/app/PanelHarness.h"
#include "tests/app/Screenshots.h"
#include "tests/kit/Painting.h"

#include <gtest/gtest.h>

namespace
{
using namespace kestrovane;
using namespace kestrovane::testing;

// These tooltips are compared for exact equality, so a change of wording in the panel has to be
// repeated here.
const char* const rootRadiusTip =
    "Export footprint radius (0.010 to 12.000). The root and every inner workspace remain radius 12.";
const char* const childRadiusTip = "Visible radius in the parent (0.010 to 12.000). Must fit without overlap; inner "
                                   "workspaces remain radius 12. Chiral mirrors keep their own radius.";
// Expected on both link buttons while the workspace is an entered inflexion, since a pick needs
// the parent's objects on screen.
const char* const cannotPickTip = "Leave this inflexion to pick: objects in its parent are hidden.";
const char* const linkAxisTip = "Link Axis: pick an axis in the workspace. Click again or press Esc to cancel.";
const char* const linkChiralTip = "Link Chiral Mirror: pick an unchiral sibling. Click again or press Esc to cancel.";

// The root holds an axis, a free child, an unnamed free child, a linked child, a linked pair of chiral
// mirrors and two edges, one of them to the unnamed child.
struct Scene
{
    // Builds straight into the harness's document. The axis comes first because beta, gamma and
    // mirror are attached to it by id, and the ids kept here are meaningful only with the harness
    // that was passed in.
    explicit Scene (PanelHarness& h)
    {
        auto& t = h.tree;
        axis = t.addAxis (t.root());
        // The new axis is the root's only one, so back() here and front() in the tests reach the
        // same object.
        h.document.state.nodes.edit (t.root())->axes.back().properties.name = "Polarity X";
        alpha = t.addChild (t.root(), { 0.0, 4.0, 0.0 }, 0.45, "Alpha");
        delta = t.addChild (t.root(), { 0.0, -4.0, 0.0 }, 0.45, "");
        // The children that get attached are added with a default position; the place they end up
        // in follows from the fraction given to attach.
        beta = t.addChild (t.root(), {}, 0.45, "Beta");
        t.attach (beta, axis, 0.5);
        gamma = t.addChild (t.root(), {}, 0.45, "Gamma");
        t.attach (gamma, axis, 0.25);
        mirror = t.addChild (t.root(), {}, 0.45, "Gamma mirror");
        t.attach (mirror, axis, -0.25);
        // A mirror link is stored on both partners, each naming the other, and the two sit at
        // opposite positions on the axis, 0.25 and -0.25.
        h.document.state.nodes.edit (gamma)->chiralMirrorId = mirror;
        h.document.state.nodes.edit (mirror)->chiralMirrorId = gamma;
        auto* root = h.document.state.nodes.edit (t.root());
        root->edges.push_back ({ "edge-named", alpha, beta, { "Bond", "", juce::Colour (0xff75c8dd), 0 } });
        root->edges.push_back ({ "edge-unnamed", alpha, delta, { "Link", "", juce::Colour (0xff75c8dd), 1 } });
        // The edges are given fixed ids, kept here so that tests can select them like the
        // generated ones.
        named = "edge-named";
        unnamed = "edge-unnamed";
        // One notification after the last edit covers all the direct writes above; a test that
        // edits the state later has to bring the panel up to date itself.
        h.treeChanged();
    }

    juce::String axis, alpha, delta, beta, gamma, mirror, named, unnamed;
};

// The data page's controls by name, for comparing what a refresh shows.
std::vector<std::pair<juce::String, juce::Component*>> dataControls (PropertiesPanel& p)
{
    // A control missing from this list escapes both the visible-set and the empty-bounds checks,
    // so a new control on the data page needs an entry here. The header label is left out because
    // it is checked on its own, and the style page has its own helper below.
    return { { "nameCaption", &p.nameCaption },
             { "nameEditor", &p.nameEditor },
             { "descriptionCaption", &p.descriptionCaption },
             { "descriptionEditor", &p.descriptionEditor },
             { "summaryLabel", &p.summaryLabel },
             { "gamutCaption", &p.gamutCaption },
             { "gamutSlider", &p.gamutSlider },
             { "warpCaption", &p.warpCaption },
             { "warpSlider", &p.warpSlider },
             { "biasCaption", &p.biasCaption },
             { "biasSlider", &p.biasSlider },
             { "radiusLabelCaption", &p.radiusLabelCaption },
             { "radiusLabelEditor", &p.radiusLabelEditor },
             { "usePercentageToggle", &p.usePercentageToggle },
             { "radiusCaption", &p.radiusCaption },
             { "radiusSlider", &p.radiusSlider },
             { "polarityCaption", &p.polarityCaption },
             { "positiveLabelEditor", &p.positiveLabelEditor },
             { "negativeLabelEditor", &p.negativeLabelEditor },
             { "axisHeader", &p.axisHeader },
             { "axisContextLabel", &p.axisContextLabel },
             { "linkedAxisCaption", &p.linkedAxisCaption },
             { "linkedAxisNameLabel", &p.linkedAxisNameLabel },
             { "unlinkAxisButton", &p.unlinkAxisButton },
             { "positionCaption", &p.positionCaption },
             { "positionSlider", &p.positionSlider },
             { "chiralityHeader", &p.chiralityHeader },
             { "makeChiralButton", &p.makeChiralButton },
             { "linkChiralCaption", &p.linkChiralCaption },
             { "linkChiralButton", &p.linkChiralButton },
             { "chiralMirrorCaption", &p.chiralMirrorCaption },
             { "mirrorNameLabel", &p.mirrorNameLabel },
             { "unlinkChiralButton", &p.unlinkChiralButton },
             { "linkAxisCaption", &p.linkAxisCaption },
             { "linkAxisButton", &p.linkAxisButton } };
}

// Reads each control's own visibility flag, which does not depend on its parents being visible or
// on a window being open.
juce::StringArray visibleDataControls (PropertiesPanel& p)
{
    juce::StringArray names;
    for (const auto& [name, c] : dataControls (p))
        if (c->isVisible())
            names.add (name);
    return names;
}

// The names are labels for counting rather than identities: "style control" and "swatch" repeat,
// so callers look at the size or at emptiness, not at the content.
juce::StringArray styleControlsShown (PropertiesPanel& p)
{
    juce::StringArray names;
    for (auto* c : std::initializer_list<juce::Component*> { &p.styleCaption, &p.styleWell, &p.colourCaption,
                                                             &p.colourSelector, &p.paletteCaption })
        if (c->isVisible())
            names.add (c == &p.styleWell ? "styleWell" : "style control");
    for (auto* swatch : p.swatches)
        if (swatch->isVisible())
            names.add ("swatch");
    return names;
}

// The rows common to all the selections tested; an edge shows these and nothing more.
const juce::StringArray textRows { "nameCaption", "nameEditor", "descriptionCaption", "descriptionEditor",
                                   "summaryLabel" };

// Works on a copy of textRows, so the shared list stays as it is from one case to the next.
juce::StringArray rows (std::initializer_list<const char*> extra)
{
    auto list = textRows;
    for (const auto* name : extra)
        list.add (name);
    return list;
}

// Takes its arguments by value because it sorts them. Order is ignored but repeats count, so a
// name listed twice on one side makes the sets differ. The order on the page is checked
// separately, by position.
bool sameSet (juce::StringArray a, juce::StringArray b)
{
    a.sort (false);
    b.sort (false);
    return a == b;
}
} // namespace

// Compares the full visible set for each kind of selection, so a control left showing fails the
// case just as a missing one does.
TEST (PropertiesPanelRefresh, ShowsWhatEachSelectionHas)
{
    struct Case
    {
        const char* name;
        // A callback rather than a kind and an id, because the ids exist only once the Scene is
        // built and one case has to enter a workspace first.
        std::function<void (PanelHarness&, Scene&)> select;
        const char* header;
        juce::StringArray visible;
        // Null means the text contains a generated id and is put together in the loop below.
        const char* summary;
    };
    // With nothing selected the panel describes the current workspace itself, which is the root
    // unless a case has entered another one.
    const auto none = [] (PanelHarness& h, Scene&) { h.select (Selection::Kind::none, {}); };
    // The counts in the root's summary come from Scene: alpha, delta, beta, gamma and mirror make
    // 5 inflexions, and there is 1 axis. The linked children's positions agree with fraction × (12
    // - 0.45): beta at 0.5 gives 5.775, shown as 5.78, and gamma at 0.25 gives 2.8875, shown as
    // 2.89.
    const Case cases[] = {
        { "root workspace", none, "WORKSPACE", rows ({ "radiusCaption", "radiusSlider" }),
          "Position  (0.00, 0.00, 0.00)\n5 inflexions  /  1 axes" },
        { "root selected as itself",
          [] (PanelHarness& h, Scene&) { h.select (Selection::Kind::inflexion, h.tree.root()); }, "WORKSPACE",
          rows ({ "radiusCaption", "radiusSlider" }), "Position  (0.00, 0.00, 0.00)\n5 inflexions  /  1 axes" },
        { "inside an entered inflexion",
          [] (PanelHarness& h, Scene& s) {
              // A failed assertion here leaves the lambda and not the test, so the loop's checks
              // still run and report under this case's name.
              ASSERT_TRUE (h.document.setWorkspace (s.alpha));
              h.select (Selection::Kind::none, {});
          },
          "WORKSPACE",
          rows ({ "radiusCaption", "radiusSlider", "axisHeader", "axisContextLabel", "linkAxisCaption",
                  "linkAxisButton" }),
          "Position  (0.00, 0.00, 0.00)\n0 inflexions  /  0 axes" },
        { "free child", [] (PanelHarness& h, Scene& s) { h.select (Selection::Kind::inflexion, s.alpha); }, "INFLEXION",
          rows ({ "radiusCaption", "radiusSlider", "axisHeader", "axisContextLabel", "linkAxisCaption",
                  "linkAxisButton" }),
          "Position  (0.00, 4.00, 0.00)\n0 inflexions  /  0 axes" },
        { "linked child without a mirror",
          [] (PanelHarness& h, Scene& s) { h.select (Selection::Kind::inflexion, s.beta); }, "INFLEXION",
          rows ({ "radiusCaption", "radiusSlider", "axisHeader", "axisContextLabel", "linkedAxisCaption",
                  "linkedAxisNameLabel", "unlinkAxisButton", "positionCaption", "positionSlider", "chiralityHeader",
                  "makeChiralButton", "linkChiralCaption", "linkChiralButton" }),
          "Position  (5.78, 0.00, 0.00)\n0 inflexions  /  0 axes" },
        { "linked child with a mirror",
          [] (PanelHarness& h, Scene& s) { h.select (Selection::Kind::inflexion, s.gamma); }, "INFLEXION",
          rows ({ "radiusCaption", "radiusSlider", "axisHeader", "axisContextLabel", "linkedAxisCaption",
                  "linkedAxisNameLabel", "unlinkAxisButton", "positionCaption", "positionSlider", "chiralityHeader",
                  "chiralMirrorCaption", "mirrorNameLabel", "unlinkChiralButton" }),
          "Position  (2.89, 0.00, 0.00)\n0 inflexions  /  0 axes" },
        { "axis", [] (PanelHarness& h, Scene& s) { h.select (Selection::Kind::axis, s.axis); }, "AXIS",
          rows ({ "gamutCaption", "gamutSlider", "warpCaption", "warpSlider", "biasCaption", "biasSlider",
                  "radiusLabelCaption", "radiusLabelEditor", "usePercentageToggle", "polarityCaption",
                  "positiveLabelEditor", "negativeLabelEditor" }),
          "Polarity  (1.00, 0.00, 0.00)\nDiameter through local origin" },
        { "edge between named inflexions",
          [] (PanelHarness& h, Scene& s) { h.select (Selection::Kind::edge, s.named); }, "EDGE", textRows,
          "Alpha  \xe2\x86\x92  Beta\nConnection in this workspace" },
        { "edge to an unnamed inflexion",
          [] (PanelHarness& h, Scene& s) { h.select (Selection::Kind::edge, s.unnamed); }, "EDGE", textRows, nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // A fresh harness and scene for each case, so an entered workspace or an earlier selection
        // cannot carry over into the next one.
        PanelHarness h (false);
        Scene scene (h);
        c.select (h, scene);
        auto& p = *h.panel;
        EXPECT_EQ (p.headerLabel.getText(), c.header);
        const auto shown = visibleDataControls (p);
        // The set comparison yields just true or false, so the names actually shown are printed on
        // failure.
        EXPECT_TRUE (sameSet (shown, c.visible)) << shown.joinIntoString (", ");
        // No case changes the page, so this also pins the data page as the one a new panel starts
        // on.
        EXPECT_TRUE (styleControlsShown (p).isEmpty());
        // The escaped bytes are the UTF-8 form of the right arrow, hence fromUTF8 for both
        // branches. An edge end without a name is shown by its id, so the second branch inserts
        // delta's id where the name would be.
        const auto summary = c.summary != nullptr ? juce::String::fromUTF8 (c.summary)
                                                  : juce::String::fromUTF8 ("Alpha  \xe2\x86\x92  ") + scene.delta +
                                                        "\nConnection in this workspace";
        EXPECT_EQ (p.summaryLabel.getText(), summary);
        for (const auto& [name, control] : dataControls (p))
        {
            // A hidden control must also have given up its bounds, so one that was merely made
            // invisible and kept its old place fails here.
            if (!control->isVisible())
            {
                EXPECT_TRUE (control->getBounds().isEmpty()) << name;
            }
        }
    }
}

// Runs one panel through a series of selections, so a text or value left over from the previous
// selection shows up as a mismatch.
TEST (PropertiesPanelRefresh, FillsTheTextsOfEachSelection)
{
    PanelHarness h (false);
    Scene s (h);
    auto& p = *h.panel;

    h.select (Selection::Kind::none, {});
    EXPECT_EQ (p.nameEditor.getText(), "Workspace");
    EXPECT_EQ (p.radiusSlider.getTooltip(), rootRadiusTip);
    EXPECT_DOUBLE_EQ (p.radiusSlider.getValue(), defaultInflexionRadius);

    // Inside alpha with nothing selected, the panel describes alpha itself. Its parent's objects
    // are then out of sight, so linking is disabled and the tooltip says why.
    ASSERT_TRUE (h.document.setWorkspace (s.alpha));
    h.select (Selection::Kind::none, {});
    EXPECT_EQ (p.nameEditor.getText(), "Alpha");
    EXPECT_EQ (p.axisContextLabel.getText(), "Axis in parent inflexion");
    // An unnamed root is called "Workspace", with its id in brackets to tell it apart.
    EXPECT_EQ (p.axisContextLabel.getTooltip(), "Workspace (" + h.tree.root() + ")");
    EXPECT_FALSE (p.linkAxisButton.isEnabled());
    EXPECT_EQ (p.linkAxisButton.getTooltip(), cannotPickTip);
    // The chiral button is hidden in this state, as alpha has no linked axis, yet its tooltip is
    // kept up to date all the same.
    EXPECT_EQ (p.linkChiralButton.getTooltip(), cannotPickTip);
    EXPECT_EQ (p.radiusSlider.getTooltip(), childRadiusTip);
    // Back in the root, alpha's siblings and the axis can be picked again, which the enabled state
    // and the tooltips below depend on.
    ASSERT_TRUE (h.document.leaveWorkspace());

    h.select (Selection::Kind::inflexion, s.alpha);
    EXPECT_EQ (p.axisContextLabel.getText(), "Axis in this inflexion");
    EXPECT_TRUE (p.linkAxisButton.isEnabled());
    EXPECT_EQ (p.linkAxisButton.getTooltip(), linkAxisTip);
    EXPECT_EQ (p.linkChiralButton.getTooltip(), linkChiralTip);
    EXPECT_FALSE (p.styleWell.isEdgeMode());

    h.select (Selection::Kind::inflexion, s.beta);
    EXPECT_EQ (p.linkedAxisNameLabel.getText(), "Polarity X");
    EXPECT_EQ (p.linkedAxisNameLabel.getTooltip(), s.axis);
    // The slider shows the same fraction that Scene passed to attach, not a distance.
    EXPECT_DOUBLE_EQ (p.positionSlider.getValue(), 0.5);
    EXPECT_TRUE (p.linkChiralButton.isEnabled());

    h.select (Selection::Kind::inflexion, s.gamma);
    EXPECT_EQ (p.mirrorNameLabel.getText(), "Gamma mirror");
    EXPECT_EQ (p.mirrorNameLabel.getTooltip(), s.mirror);
    // An unnamed partner or axis shows its id.
    h.document.state.nodes.edit (s.mirror)->properties.name = {};
    h.document.state.nodes.edit (h.tree.root())->axes.front().properties.name = {};
    // The selection is unchanged, so refresh alone has to pick up the two names that were cleared.
    p.refresh();
    EXPECT_EQ (p.mirrorNameLabel.getText(), s.mirror);
    EXPECT_EQ (p.linkedAxisNameLabel.getText(), s.axis);

    // Each field gets a value different from its neighbours' and from the neutral one, so a
    // control wired to the wrong field, or not filled at all, is caught.
    auto* axis = &h.document.state.nodes.edit (h.tree.root())->axes.front();
    axis->gamut = 0.75;
    axis->warp = -0.25;
    axis->bias = 0.125;
    axis->radiusLabel = "Population";
    axis->positiveLabel = "Warm";
    axis->negativeLabel = "Cold";
    axis->usePercentage = true;
    axis->properties.style = 2;
    // No refresh is called after the edits; the selection itself has to bring the new values in.
    h.select (Selection::Kind::axis, s.axis);
    EXPECT_DOUBLE_EQ (p.gamutSlider.getValue(), 0.75);
    EXPECT_DOUBLE_EQ (p.warpSlider.getValue(), -0.25);
    EXPECT_DOUBLE_EQ (p.biasSlider.getValue(), 0.125);
    EXPECT_EQ (p.radiusLabelEditor.getText(), "Population");
    EXPECT_EQ (p.positiveLabelEditor.getText(), "Warm");
    EXPECT_EQ (p.negativeLabelEditor.getText(), "Cold");
    EXPECT_TRUE (p.usePercentageToggle.getToggleState());
    // An axis uses the style well in its edge mode, whereas the inflexion above did not. The
    // selected index is the style number stored on the axis.
    EXPECT_TRUE (p.styleWell.isEdgeMode());
    EXPECT_EQ (p.styleWell.getSelectedIndex(), 2);
    EXPECT_EQ (p.styleWell.getCell (0).getTooltip(), "Hairline");

    // Without an axis the axis controls fall back to their neutral values.
    h.select (Selection::Kind::none, {});
    // The axis shown just before had 0.75, -0.25, a set toggle and a label, so stale contents
    // would not pass for neutral ones.
    EXPECT_DOUBLE_EQ (p.gamutSlider.getValue(), 1.0);
    EXPECT_DOUBLE_EQ (p.warpSlider.getValue(), 0.0);
    EXPECT_FALSE (p.usePercentageToggle.getToggleState());
    EXPECT_EQ (p.radiusLabelEditor.getText(), "");
}

// Page 1 is the style page and page 0 the data page; each must hide the other's controls
// completely.
TEST (PropertiesPanelRefresh, TheStylePageHoldsOnlyStyleAndAPaletteOfFourRows)
{
    PanelHarness h (false);
    Scene s (h);
    h.select (Selection::Kind::inflexion, s.beta);
    auto& p = *h.panel;
    p.setPage (1);
    EXPECT_TRUE (visibleDataControls (p).isEmpty());
    // Five controls, namely three captions, the style well and the colour selector, plus 48
    // swatches.
    EXPECT_EQ (styleControlsShown (p).size(), 5 + 48);

    // Collecting distinct left and top edges gives the shape of the grid without fixing any pixel
    // positions: 12 columns by 4 rows accounts for the 48 swatches.
    std::set<int> xs, ys;
    for (auto* swatch : p.swatches)
    {
        xs.insert (swatch->getX());
        ys.insert (swatch->getY());
        EXPECT_EQ (swatch->getWidth(), swatch->getHeight());
    }
    EXPECT_EQ (xs.size(), 12u);
    EXPECT_EQ (ys.size(), 4u);
    // Swatches run row by row, so index 12 starts the second row under index 0, and index 11 is
    // the last of the first row. By the same count index 17 is the sixth swatch of the second row.
    EXPECT_EQ (p.swatches[12]->getX(), p.swatches[0]->getX());
    EXPECT_GT (p.swatches[12]->getY(), p.swatches[11]->getY());
    EXPECT_EQ (p.swatches[17]->getName(), "Sea Foam");
    EXPECT_EQ (p.swatches[17]->getTooltip(), "Sea Foam");

    // The shown colour's swatch is the selected one.
    h.document.state.nodes.edit (s.beta)->properties.colour = juce::Colour (crayonPalette[20].argb);
    // The colour was written directly into the state, so the selection mark moves only through
    // this refresh. The loop looks at all swatches, so a second one left marked fails too.
    p.refresh();
    for (int i = 0; i < p.swatches.size(); ++i)
    {
        EXPECT_EQ (p.swatches[i]->isSelected(), i == 20) << i;
    }

    p.setPage (0);
    EXPECT_TRUE (styleControlsShown (p).isEmpty());
    EXPECT_FALSE (visibleDataControls (p).isEmpty());
}

// A refresh of the same element must not make the page jump, while another element starts from the
// top.
TEST (PropertiesPanelRefresh, KeepsTheScrollForTheSameElementOnly)
{
    PanelHarness h (false, 700, 360);
    Scene s (h);
    // The second element is also an axis and so has the same rows. The scroll then has to be reset
    // because the id changed, not because the page got shorter.
    const auto second = h.tree.addAxis (h.tree.root(), { 0.0, 0.0, 1.0 });
    h.treeChanged();
    h.select (Selection::Kind::axis, s.axis);
    auto& p = *h.panel;
    // The low panel height is there to make the page overflow; if it fitted, the view position
    // would be held at 0 and the test would show nothing.
    ASSERT_GT (p.content.getHeight(), p.viewport.getHeight());
    p.viewport.setViewPosition (0, 120);
    p.refresh();
    EXPECT_EQ (p.viewport.getViewPositionY(), 120);
    h.select (Selection::Kind::axis, second);
    EXPECT_EQ (p.viewport.getViewPositionY(), 0);
}

TEST (PropertiesPanelRefresh, LaysTheDataPageOutInItsOrder)
{
    PanelHarness h (false);
    Scene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::axis, s.axis);
    // Top to bottom order of the fields; captions are left out.
    const std::vector<juce::Component*> order { &p.nameEditor,          &p.gamutSlider,         &p.warpSlider,
                                                &p.biasSlider,          &p.radiusLabelEditor,   &p.usePercentageToggle,
                                                &p.positiveLabelEditor, &p.negativeLabelEditor, &p.descriptionEditor,
                                                &p.summaryLabel };
    // In whole pixels, above bottom - 1 means at or below bottom, so neighbours may touch but not
    // overlap.
    for (size_t i = 1; i < order.size(); ++i)
        EXPECT_GT (order[i]->getY(), order[i - 1]->getBottom() - 1) << i;
    // Field width: the content less the scroll bar's room and 16 pixels each side.
    const auto field = p.content.getWidth() - 32;
    // The scroll bar's room is kept free even when the bar is hidden, as it is further down, so
    // the fields keep their width when a page begins to overflow.
    EXPECT_EQ (p.content.getWidth(), 286 - p.viewport.getScrollBarThickness());
    EXPECT_EQ (p.nameEditor.getBounds(), juce::Rectangle<int> (16, 20, field, 28));
    // The header sits outside the scrolled content, so it spans the full panel width less its
    // margins: 286 - 2 × 16 = 254. Its bounds are relative to the panel, while the name editor's
    // are relative to the content.
    EXPECT_EQ (p.headerLabel.getBounds(), juce::Rectangle<int> (16, 12, 254, 30));
    EXPECT_EQ (p.viewport.getY(), 58);
    // The description takes the room that is left, and a page that fits shows no scroll bar.
    EXPECT_EQ (p.content.getHeight(), p.viewport.getHeight());
    // Leaves a 12 pixel margin under the last row, with the content exactly as tall as the
    // viewport.
    EXPECT_EQ (p.summaryLabel.getBottom() + 12, p.viewport.getHeight());
    EXPECT_FALSE (p.viewport.getVerticalScrollBar().isVisible());

    // The linked row shares the field width: the name takes field - 38, then come a 6 pixel gap
    // and the 32 pixel button, which ends flush with the other fields.
    h.select (Selection::Kind::inflexion, s.beta);
    EXPECT_EQ (p.unlinkAxisButton.getWidth(), 32);
    EXPECT_EQ (p.unlinkAxisButton.getRight(), 16 + field);
    EXPECT_EQ (p.linkedAxisNameLabel.getWidth(), field - 32 - 6);
    EXPECT_EQ (p.unlinkAxisButton.getY(), p.linkedAxisNameLabel.getY());
    // A longer page has less room to hand out, but the description may not shrink below this
    // height.
    EXPECT_GE (p.descriptionEditor.getHeight(), 112);

    // The inset comes off the viewport's width, leaving 246 of the 286 pixels.
    p.setRightInset (40);
    EXPECT_EQ (p.viewport.getWidth(), 286 - 40);
}

// Changing the selection with a value box still open must discard the typed text. Committing it
// would write 3 to either the old or the new element, so both radii are checked against their
// starting 0.45.
TEST (PropertiesPanelRefresh, ATypedValueIsDroppedWhenTheElementChanges)
{
    PanelHarness h (true);
    Scene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::inflexion, s.alpha);
    auto* box = p.radiusSlider.getValueBox();
    ASSERT_NE (box, nullptr);
    box->showEditor();
    ASSERT_NE (box->getCurrentTextEditor(), nullptr);
    // False suppresses the change notification, so the text is merely pending in the box when the
    // selection changes.
    box->getCurrentTextEditor()->setText ("3", false);
    h.select (Selection::Kind::inflexion, s.beta);
    EXPECT_EQ (box->getCurrentTextEditor(), nullptr);
    EXPECT_DOUBLE_EQ (h.document.findNode (s.alpha)->radius, 0.45);
    EXPECT_DOUBLE_EQ (h.document.findNode (s.beta)->radius, 0.45);
}

// Starts in light and visits dark first, so both passes of the loop are real switches on a panel
// that already exists.
TEST (PropertiesPanelRefresh, ThemeSwitchRestylesEditorsPlaceholdersAndValueBoxes)
{
    ScopedThemeMode theme (Theme::ThemeMode::light);
    PanelHarness h (false);
    Scene s (h);
    auto& p = *h.panel;
    h.select (Selection::Kind::axis, s.axis);

    // The darkest (light) or brightest (dark) pixel of an empty editor is its placeholder's ink.
    const auto placeholderLuminance = [] (juce::TextEditor& editor, bool dark) {
        juce::Image image (juce::Image::ARGB, editor.getWidth(), editor.getHeight(), true);
        juce::Graphics g (image);
        // The editor is painted over the opaque panel colour, the same one its ink is measured
        // against later, so a see-through editor background does not distort the reading.
        g.fillAll (Theme::panelFill (1.0f));
        editor.paintEntireComponent (g, true);
        // Starts from the opposite end of the 0 to 1 range, so the first pixel read always
        // replaces it or equals it.
        auto extreme = dark ? 0.0f : 1.0f;
        // Skips a two pixel rim, so that an outline along the edge is not mistaken for placeholder
        // ink.
        for (int y = 2; y < image.getHeight() - 2; ++y)
            for (int x = 2; x < image.getWidth() - 2; ++x)
            {
                const auto b = image.getPixelAt (x, y).getPerceivedBrightness();
                extreme = dark ? std::max (extreme, b) : std::min (extreme, b);
            }
        return extreme;
    };

    for (const auto mode : { Theme::ThemeMode::dark, Theme::ThemeMode::light })
    {
        SCOPED_TRACE (appearanceName (mode));
        const auto dark = mode == Theme::ThemeMode::dark;
        // The mode is set first, then the look and feel's colours, then the panel's. The expected
        // colours below are asked from Theme after the switch, so they belong to the new mode.
        Theme::setMode (mode);
        h.style.applyThemeColours();
        p.applyTheme();
        EXPECT_EQ (p.nameEditor.findColour (juce::TextEditor::textColourId), Theme::textStrong());
        EXPECT_EQ (p.descriptionEditor.findColour (juce::TextEditor::textColourId), Theme::textStrong());
        EXPECT_EQ (p.positiveLabelEditor.findColour (juce::TextEditor::textColourId), Theme::textStrong());
        EXPECT_EQ (p.colourSelector.findColour (juce::ColourSelector::backgroundColourId), Theme::panelBase());
        // The value boxes are labels inside the sliders with colours of their own, so they are
        // checked separately from the editors.
        for (auto* slider : { &p.gamutSlider, &p.warpSlider, &p.biasSlider })
            EXPECT_EQ (slider->getValueBox()->findColour (juce::Label::textColourId), Theme::textStrong());

        // Ink has to differ from the panel by more than 0.25 in perceived brightness, in the
        // direction that suits the mode: on a panel of 0.9 in light mode, for example, it must be
        // below 0.65.
        const auto panel = Theme::panelFill (1.0f).getPerceivedBrightness();
        for (auto* editor :
             { &p.descriptionEditor, &p.radiusLabelEditor, &p.positiveLabelEditor, &p.negativeLabelEditor })
        {
            // A placeholder is painted only while the editor is empty; any text would be measured
            // in its place. The name editor is left out of the list because the axis has a name.
            ASSERT_TRUE (editor->isEmpty());
            const auto ink = placeholderLuminance (*editor, dark);
            if (dark)
            {
                EXPECT_GT (ink, panel + 0.25f) << editor->getTextToShowWhenEmpty();
            }
            else
            {
                EXPECT_LT (ink, panel - 0.25f) << editor->getTextToShowWhenEmpty();
            }
        }
    }
}

// Produces five pictures per appearance and compares nothing in its own body; the appearance is
// part of the file name, so the two sets do not overwrite each other.
TEST (PropertiesPanelRefresh, ScreenshotsOfBothPagesInBothAppearances)
{
    for (const auto mode : bothAppearances())
    {
        // Declared before the harness, so the panel is built in this mode and destroyed before the
        // scope object is.
        ScopedThemeMode theme (mode);
        PanelHarness h (false, 700, 900);
        Scene s (h);
        auto& p = *h.panel;
        h.document.state.nodes.edit (s.gamma)->properties.description = "A warm pole of the first axis.";
        const auto shoot = [&] (const juce::String& name) {
            // The refresh comes last so that state edited after the selection, like alpha's colour
            // below, is in the picture.
            h.style.applyThemeColours();
            p.applyTheme();
            p.refresh();
            saveScreenshot (paintOverBackground (p), "app-inspector-" + name + "-" + appearanceName (mode) + ".png");
        };
        h.select (Selection::Kind::inflexion, s.gamma);
        shoot ("data-mirror");
        h.select (Selection::Kind::inflexion, s.beta);
        shoot ("data-linked");
        h.select (Selection::Kind::axis, s.axis);
        shoot ("data-axis");
        // The page stays on style when the selection moves on to alpha, so it is set just once.
        p.setPage (1);
        shoot ("style-axis");
        h.select (Selection::Kind::inflexion, s.alpha);
        h.document.state.nodes.edit (s.alpha)->properties.colour = juce::Colour (crayonPalette[7].argb);
        shoot ("style-inflexion");
    }
}

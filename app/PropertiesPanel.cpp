/*
 * Builds the inspector's controls once, then copies the selected element's values into them
 * whenever refresh runs. refresh reads the selection, passes each slider's target through
 * followTarget, which cuts short a drag aimed at another element, and fills the text editors
 * through refreshTexts, which spares unfinished typing. Last it decides which rows the selection
 * and the page show and has them laid out. Sliders, labels and toggles are set without
 * notification, so filling them is not taken for an edit. The session texts and the cached target
 * ids carry what was last shown from one refresh to the next.
 */
#include "app/PropertiesPanel.h"

#include "app/AppIcons.h"
#include "kit/Icons.h"
#include "kit/Theme.h"

#include <algorithm>

namespace kestrovane
{
namespace
{
// Without showAlphaChannel the selector offers no alpha, and without showSliders it has no sliders
// for the colour components.
constexpr int selectorSections = juce::ColourSelector::showColourAtTop | juce::ColourSelector::editableColour |
                                 juce::ColourSelector::showColourspace;

const char* const childRadiusTip = "Visible radius in the parent (0.010 to 12.000). Must fit without overlap; inner "
                                   "workspaces remain radius 12. Chiral mirrors keep their own radius.";
const char* const rootRadiusTip =
    "Export footprint radius (0.010 to 12.000). The root and every inner workspace remain radius 12.";
const char* const linkAxisTip = "Link Axis: pick an axis in the workspace. Click again or press Esc to cancel.";
const char* const linkChiralTip = "Link Chiral Mirror: pick an unchiral sibling. Click again or press Esc to cancel.";
const char* const cannotPickTip = "Leave this inflexion to pick: objects in its parent are hidden.";

juce::String formatCoordinate (double value)
{
    auto text = juce::String (value, 2);
    // A small negative value such as -0.004 rounds to "-0.00", whose sign says nothing, so it is
    // dropped; -0.006 becomes "-0.01" and keeps it.
    return text == "-0.00" ? juce::String ("0.00") : text;
}

juce::String formatPoint (const Vec3& v)
{
    return "(" + formatCoordinate (v.x) + ", " + formatCoordinate (v.y) + ", " + formatCoordinate (v.z) + ")";
}

void setTextIfDifferent (juce::TextEditor& editor, const juce::String& text)
{
    // The false keeps setText from sending a text change message, so text filled in from the
    // document is not reported as typing.
    if (editor.getText() != text)
        editor.setText (text, false);
}

// The tooltip is set along with the text, so passing {} for both also clears the tooltip left by
// the previous selection.
void setLabelText (juce::Label& label, const juce::String& text, const juce::String& tooltip)
{
    label.setText (text, juce::dontSendNotification);
    label.setTooltip (tooltip);
}
} // namespace

void PropertiesPanel::PanelTextEditor::focusLost (FocusChangeType cause)
{
    // The base class handles the loss first, so the editor is done with its own part before the
    // hook runs, which may be unset.
    juce::TextEditor::focusLost (cause);
    if (onFocusLostNow)
        onFocusLostNow();
}

PropertiesPanel::PropertiesPanel (Document& d, WorkspaceView& v)
    : ChromePanel (1)
    , colourSelector (selectorSections, 4, 7)
    , document (d)
    , view (v)
{
    // Comes before the children are added, because it creates the swatches that allPageComponents
    // lists. The refresh at the end of the constructor then finds every control in place and gives
    // it its first value.
    configureControls();
    wireCallbacks();

    // The false leaves ownership with the panel: content is a member, and a viewport that deleted
    // it would destroy it a second time.
    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    // A click on a caption or between rows would otherwise leave the keyboard focus on the viewport.
    viewport.setWantsKeyboardFocus (false);
    addAndMakeVisible (viewport);
    setFocusContainerType (FocusContainerType::keyboardFocusContainer);
    // The controls of both pages are children of content for good and scroll with it; refresh
    // switches pages by visibility alone. The header is a child of the panel itself, so it stays
    // in place.
    for (auto* c : allPageComponents())
        content.addAndMakeVisible (c);
    addAndMakeVisible (headerLabel);
    // refresh sets the selector's colour with dontSendNotification, so the listener hears of
    // colours picked in the selector, not of those filled in from the document.
    colourSelector.addChangeListener (this);

    refresh();
}

// Sets what does not depend on the selection: captions, fonts, ranges and fixed tooltips; refresh
// does the rest. Must run once only, since each call would append the whole palette to swatches
// again.
void PropertiesPanel::configureControls()
{
    const juce::Font captionFont (juce::FontOptions (12.0f));
    headerLabel.setFont (juce::Font (juce::FontOptions (13.0f, juce::Font::bold)));

    const std::pair<juce::Label*, const char*> captions[] = {
        { &nameCaption, "Name" },
        { &styleCaption, "Style" },
        { &colourCaption, "Colour" },
        { &paletteCaption, "Palette" },
        { &descriptionCaption, "Description" },
        { &radiusCaption, "Radius" },
        { &gamutCaption, "Gamut" },
        { &warpCaption, "Warp" },
        { &biasCaption, "Bias" },
        { &radiusLabelCaption, "Inflexion Radius Label" },
        { &polarityCaption, "Polarity Labels" },
        { &linkedAxisCaption, "Linked axis" },
        { &positionCaption, "Position" },
        { &linkAxisCaption, "Link Axis" },
        { &chiralMirrorCaption, "Chiral mirror" },
        { &linkChiralCaption, "Link Chiral Mirror" },
    };
    for (const auto& [label, text] : captions)
    {
        label->setText (text, juce::dontSendNotification);
        label->setFont (captionFont);
    }
    for (auto* label : { &linkedAxisNameLabel, &mirrorNameLabel, &axisContextLabel, &summaryLabel })
        label->setFont (captionFont);
    axisHeader.setText ("Axis", juce::dontSendNotification);
    chiralityHeader.setText ("Chirality", juce::dontSendNotification);
    for (auto* label : { &axisHeader, &chiralityHeader })
        label->setFont (juce::Font (juce::FontOptions (12.0f, juce::Font::bold)));
    summaryLabel.setJustificationType (juce::Justification::topLeft);

    for (auto* slider : { &positionSlider, &radiusSlider, &gamutSlider, &warpSlider, &biasSlider })
    {
        slider->setSliderStyle (juce::Slider::LinearHorizontal);
        slider->setTextBoxStyle (juce::Slider::TextBoxRight, false, 72, 28);
        // With its wheel handling off, a slider passes the wheel on to its parents, so turning it
        // over a slider scrolls the page instead of changing a value.
        slider->setScrollWheelEnabled (false);
        slider->setWantsKeyboardFocus (true);
    }
    // An interval of 0.0 means no snapping: values are continuous within the range. The lower end,
    // 0.01, is also what refresh puts in when there is no node to show.
    radiusSlider.setRange (0.01, 12.0, 0.0);
    gamutSlider.setRange (0.0, 1.0, 0.0);
    warpSlider.setRange (-1.0, 1.0, 0.0);
    biasSlider.setRange (-1.0, 1.0, 0.0);
    positionSlider.setRange (-1.0, 1.0, 0.0);
    gamutSlider.setTooltip ("Represented fraction of the axis from 0.000 to 1.000. Linked positions keep their "
                            "scalar values but appear within the gamut; the dotted extension shows the "
                            "unrepresented remainder.");
    warpSlider.setTooltip ("Asymmetric stretch from -1.000 to 1.000. One half of the axis pulls off the boundary "
                           "while the centre holds; linked positions keep their scalar values. At +/-1 the short "
                           "side collapses to the centre.");
    biasSlider.setTooltip ("Centre shift from -1.000 to 1.000. The axis centre rides along its direction toward "
                           "the boundary edge while the tips hold; linked positions keep their scalar values. At "
                           "+/-1 the centre sits on the boundary and the opposite half spans the full axis.");
    positionSlider.setTooltip ("Continuous position from -1.000 to 1.000 on the linked axis; 0.000 is its centre.");

    radiusLabelEditor.setTooltip (
        "Names the radius dimension for every inflexion linked to this axis, e.g. Population.");
    usePercentageToggle.setButtonText ("Use Percentage");
    usePercentageToggle.setTooltip (
        "Show each linked inflexion's radius as a percentage of the combined radius on this axis.");
    positiveLabelEditor.setTooltip ("Replaces the + sign at this polarity's positive tip. Leave empty to show +.");
    negativeLabelEditor.setTooltip (
        "Replaces the minus sign at this polarity's negative tip. Leave empty to show the sign.");
    descriptionEditor.setMultiLine (true, true);
    // Return is text here: it puts a line break into the description.
    descriptionEditor.setReturnKeyStartsNewLine (true);
    descriptionEditor.setScrollbarsShown (true);
    nameEditor.setMultiLine (false);
    // Key listeners are asked before the editor's own keyPressed, so the panel can act on a key in
    // the name before the editor handles it.
    nameEditor.addKeyListener (this);
    for (auto* editor : { &nameEditor, &radiusLabelEditor, &positiveLabelEditor, &negativeLabelEditor })
        editor->setJustification (juce::Justification::centredLeft);
    applyPlaceholders();

    unlinkAxisButton.setTooltip ("Unlink Axis");
    unlinkAxisButton.setIcon (&Icons::deleteCircle);
    unlinkChiralButton.setTooltip ("Unlink Chiral Mirror");
    unlinkChiralButton.setIcon (&Icons::deleteCircle);
    setIcon (linkAxisButton, Icon::stylePainter);
    setIcon (linkChiralButton, Icon::stylePainter);
    makeChiralButton.setButtonText ("Make Chiral");
    makeChiralButton.setTooltip (
        "Deep-duplicate this inflexion at the inverse axis position and link it as a chiral mirror.");

    // swatches owns what is added and keeps the palette's order; stylePageComponents lists them in
    // that same order.
    for (const auto& crayon : crayonPalette)
    {
        auto* swatch = swatches.add (new PaletteSwatch (juce::Colour (crayon.argb)));
        swatch->setName (crayon.name);
        swatch->setTooltip (crayon.name);
    }
}

// Runs at construction and again from applyTheme, because the muted colour is passed by value with
// each text. The name editor has no placeholder.
void PropertiesPanel::applyPlaceholders()
{
    const auto muted = Theme::textMuted();
    radiusLabelEditor.setTextToShowWhenEmpty ("Radius", muted);
    positiveLabelEditor.setTextToShowWhenEmpty ("+", muted);
    negativeLabelEditor.setTextToShowWhenEmpty (juce::String::charToString (0x2212), muted);
    descriptionEditor.setTextToShowWhenEmpty ("What does this inflexion or polarity mean?", muted);
}

// A new data control must be named here to become a child of content, and in the table in refresh
// to follow the selection and the page. Left out of that table, it would not be hidden by refresh
// when the style page opens.
std::vector<juce::Component*> PropertiesPanel::dataPageComponents()
{
    return { &nameCaption,         &nameEditor,         &descriptionCaption,  &descriptionEditor,   &summaryLabel,
             &gamutCaption,        &gamutSlider,        &warpCaption,         &warpSlider,          &biasCaption,
             &biasSlider,          &radiusLabelCaption, &radiusLabelEditor,   &usePercentageToggle, &radiusCaption,
             &radiusSlider,        &polarityCaption,    &positiveLabelEditor, &negativeLabelEditor, &axisHeader,
             &axisContextLabel,    &linkedAxisCaption,  &linkedAxisNameLabel, &unlinkAxisButton,    &positionCaption,
             &positionSlider,      &chiralityHeader,    &makeChiralButton,    &linkChiralCaption,   &linkChiralButton,
             &chiralMirrorCaption, &mirrorNameLabel,    &unlinkChiralButton,  &linkAxisCaption,     &linkAxisButton };
}

// Complete only once configureControls has made the swatches. refresh also uses this list to tell
// the pages apart: whatever is not in it counts as a data control.
std::vector<juce::Component*> PropertiesPanel::stylePageComponents()
{
    std::vector<juce::Component*> list { &styleCaption, &styleWell, &colourCaption, &colourSelector, &paletteCaption };
    for (auto* swatch : swatches)
        list.push_back (swatch);
    return list;
}

std::vector<juce::Component*> PropertiesPanel::allPageComponents()
{
    auto list = dataPageComponents();
    const auto style = stylePageComponents();
    list.insert (list.end(), style.begin(), style.end());
    return list;
}

// Page 0 is the data page; any other number shows the style page. Asking for the page already open
// is not skipped: it still writes pending text and scrolls to the top.
void PropertiesPanel::setPage (int newPage)
{
    // Typed text first: hiding its editor during the refresh would otherwise drop it.
    commitPendingEdits();
    page = newPage;
    viewport.setViewPosition (0, 0);
    refresh();
}

void PropertiesPanel::setRightInset (int pixels)
{
    if (rightInset == pixels)
        return;
    rightInset = pixels;
    // The panel's own bounds have not changed, so JUCE would not call this by itself.
    resized();
}

// Gives the node whose radius, link and summary are shown. A selected child gives its own node, or
// null if the document no longer has it; no selection, or the workspace itself, gives the
// workspace node. An axis or an edge gives null, which hides the radius and link rows.
const Document::Node* PropertiesPanel::findShownNode() const
{
    const auto& selection = document.selection;
    if (selection.kind == Selection::Kind::inflexion && selection.id != document.workspaceId)
        return document.findNode (selection.id);
    if (selection.kind == Selection::Kind::none || selection.kind == Selection::Kind::inflexion)
        return &document.getWorkspaceNode();
    return nullptr;
}

// The element whose Properties getSelectedProperties gives, as the document resolves it.
juce::String PropertiesPanel::shownElementKey() const
{
    // The prefix keeps a node, an axis and an edge with equal ids apart. A selection whose element
    // is gone falls through to the workspace node, where findShownNode would give null. Selecting
    // nothing and selecting the workspace give the same key, so going from one to the other keeps
    // typed text.
    const auto& selection = document.selection;
    const auto& workspace = document.getWorkspaceNode();
    if (selection.kind == Selection::Kind::inflexion && document.findNode (selection.id) != nullptr)
        return "node:" + selection.id;
    if (selection.kind == Selection::Kind::axis && workspace.findAxis (selection.id) != nullptr)
        return "axis:" + selection.id;
    if (selection.kind == Selection::Kind::edge && workspace.findEdge (selection.id) != nullptr)
        return "edge:" + selection.id;
    return "node:" + document.workspaceId;
}

// Records which element a control edits and, when that changes, stops input meant for the old one.
// While the id stays the same it returns at once, so an ordinary refresh disturbs neither a drag
// nor the scroll position.
void PropertiesPanel::followTarget (juce::String& cache, const juce::String& id, ContinuousValueSlider* slider)
{
    if (cache == id)
        return;
    // The control is found by the address of its id string, so cache must be the panel's own
    // member, not a copy.
    for (auto& control : valueControls)
        if (&control.targetId == &cache && control.dragging)
        {
            // control.targetId is the same string as cache and still holds the old id here. Were
            // cache assigned first, the gesture would end with the new element as its target.
            endGesture (control);
            control.dropped = true;
        }
    // The true discards what stands in the value box, so a number typed for the old element cannot
    // land on the new one.
    if (slider != nullptr)
        slider->hideTextBox (true);
    cache = id;
    viewport.setViewPosition (0, 0);
}

// An editor whose text equals what was last shown has nothing typed in it and may follow the
// document. With "Joy" shown and "Joyful" typed, a change of the document's name to "Hope" leaves
// "Joyful" in place and session.name at "Joy"; on another element both are replaced.
void PropertiesPanel::refreshTexts (const Document::Properties& properties, const Document::Axis* axis)
{
    // Text still being typed for the same element stays; anything else shows the document.
    const auto key = shownElementKey();
    // Compared before the new key is stored; the other way round it would always be true, and text
    // typed for one element would stay in the editor for the next.
    const auto sameElement = key == session.elementKey;
    session.elementKey = key;
    if (!sameElement || nameEditor.getText() == session.name)
    {
        setTextIfDifferent (nameEditor, properties.name);
        session.name = properties.name;
    }
    if (!sameElement || descriptionEditor.getText() == session.description)
    {
        setTextIfDifferent (descriptionEditor, properties.description);
        session.description = properties.description;
    }

    // The labels have a session id of their own, apart from elementKey. Without an axis it is
    // empty, so leaving an axis counts as a change and empties all three editors.
    const auto axisId = axis != nullptr ? axis->id : juce::String();
    const auto sameAxis = axisId == session.labelAxisId;
    session.labelAxisId = axisId;
    const std::tuple<PanelTextEditor*, juce::String*, juce::String> labels[] = {
        { &radiusLabelEditor, &session.radiusLabel, axis != nullptr ? axis->radiusLabel : juce::String() },
        { &positiveLabelEditor, &session.positiveLabel, axis != nullptr ? axis->positiveLabel : juce::String() },
        { &negativeLabelEditor, &session.negativeLabel, axis != nullptr ? axis->negativeLabel : juce::String() },
    };
    for (const auto& [editor, shown, value] : labels)
        if (!sameAxis || editor->getText() == *shown)
        {
            setTextIfDifferent (*editor, value);
            *shown = value;
        }
}

void PropertiesPanel::refresh()
{
    // A call to refresh from within a refresh returns at once and leaves the work to the outer
    // one. The setter puts the flag back however the function is left.
    if (refreshing)
        return;
    const juce::ScopedValueSetter<bool> guard (refreshing, true);

    const auto properties = document.getSelectedProperties();
    const auto& selection = document.selection;
    const auto isAxis = selection.kind == Selection::Kind::axis;
    const auto isEdge = selection.kind == Selection::Kind::edge;
    // An inflexion selection that names the entered workspace is treated as the workspace, not as
    // a child.
    const auto isChild = selection.kind == Selection::Kind::inflexion && selection.id != document.workspaceId;

    headerLabel.setText (isAxis ? "AXIS" : (isEdge ? "EDGE" : (isChild ? "INFLEXION" : "WORKSPACE")),
                         juce::dontSendNotification);

    // Style.
    if ((isAxis || isEdge) != styleEdgeMode)
    {
        // Axes and edges share one mode of the style well, so going from an axis to an edge does
        // not call setEdgeMode again.
        styleEdgeMode = isAxis || isEdge;
        styleWell.setEdgeMode (styleEdgeMode);
    }
    // A style outside 0 to 2 is clamped for display: 5 would show as index 2, while the document
    // keeps its value.
    styleWell.setSelectedIndex (juce::jlimit (0, 2, properties.style), false);
    styleWell.setColour (properties.colour);
    colourSelector.setCurrentColour (properties.colour, juce::dontSendNotification);
    // The panel keeps an element's alpha, so a swatch matches on the colour alone.
    const auto opaque = properties.colour.withAlpha ((juce::uint8) 0xff);
    // The match is exact, so a colour that is not in the palette leaves every swatch unselected.
    for (auto* swatch : swatches)
        swatch->setSelected (swatch->getSwatchColour() == opaque);

    // Radius.
    const auto* shown = findShownNode();
    // The target is switched before the value is set, so a drag that is cut short ends while the
    // slider still holds the old element's value. The other sliders follow the same order.
    followTarget (radiusNodeId, shown != nullptr ? shown->id : juce::String(), &radiusSlider);
    radiusSlider.setValue (shown != nullptr ? shown->radius : 0.01, juce::dontSendNotification);
    // An empty parent marks the root. The node of an entered inner workspace has a parent and so
    // gets the child text.
    const auto radiusTip = shown != nullptr && shown->parent.isEmpty() ? rootRadiusTip : childRadiusTip;
    radiusSlider.setTooltip (radiusTip);
    // The value box copied the slider's tooltip when it was made and does not follow it.
    if (auto* box = radiusSlider.getValueBox())
        box->setTooltip (radiusTip);

    // Axis values.
    const auto* axis = isAxis ? document.findAxis (selection.id) : nullptr;
    const auto axisId = axis != nullptr ? axis->id : juce::String();
    // The ids are equal but must stay separate strings. With one shared string the first call
    // would store the new id, the next ones would return early, and a warp or bias drag would run
    // on into the new axis. The labels have no slider, hence the nullptr.
    followTarget (gamutAxisId, axisId, &gamutSlider);
    followTarget (warpAxisId, axisId, &warpSlider);
    followTarget (biasAxisId, axisId, &biasSlider);
    followTarget (labelAxisId, axisId, nullptr);
    gamutSlider.setValue (axis != nullptr ? axis->gamut : 1.0, juce::dontSendNotification);
    warpSlider.setValue (axis != nullptr ? axis->warp : 0.0, juce::dontSendNotification);
    biasSlider.setValue (axis != nullptr ? axis->bias : 0.0, juce::dontSendNotification);
    usePercentageToggle.setToggleState (axis != nullptr && axis->usePercentage, juce::dontSendNotification);
    refreshTexts (properties, axis);

    // Axis link.
    const auto* parentNode = shown != nullptr ? document.findNode (shown->parent) : nullptr;
    // axisId names an axis of the parent node, not one of the node's own. If the parent lacks it,
    // the node is treated as unlinked and the panel offers Link Axis again.
    const Document::Axis* linkedAxis = nullptr;
    if (parentNode != nullptr && shown->axisId.isNotEmpty())
        linkedAxis = parentNode->findAxis (shown->axisId);
    // The position is stored on the node, so the node's id is the target even while no axis is
    // linked, and linking a different axis does not count as a new target.
    followTarget (positionNodeId, parentNode != nullptr ? shown->id : juce::String(), &positionSlider);
    const auto hasMirror = linkedAxis != nullptr && shown->chiralMirrorId.isNotEmpty();

    // Link-pick buttons.
    const auto canPick = parentNode != nullptr && shown->parent == document.workspaceId;
    const auto pickKind = view.getLinkPickKind();
    for (auto* button : { &linkAxisButton, &linkChiralButton })
        button->setEnabled (canPick);
    linkAxisButton.setTooltip (canPick ? linkAxisTip : cannotPickTip);
    linkChiralButton.setTooltip (canPick ? linkChiralTip : cannotPickTip);
    // The lit state comes from the view's mode, not from the last click, so a pick that the view
    // ends goes dark at the next refresh.
    const auto axisPicking = canPick && pickKind == WorkspaceView::LinkMode::linkAxis;
    const auto mirrorPicking = canPick && pickKind == WorkspaceView::LinkMode::linkChiralMirror;
    linkAxisButton.setToggleState (axisPicking, juce::dontSendNotification);
    linkAxisButton.setLedOn (axisPicking);
    linkChiralButton.setToggleState (mirrorPicking, juce::dontSendNotification);
    linkChiralButton.setLedOn (mirrorPicking);

    // Texts of the axis section.
    if (linkedAxis != nullptr)
        setLabelText (linkedAxisNameLabel,
                      linkedAxis->properties.name.isNotEmpty() ? linkedAxis->properties.name : linkedAxis->id,
                      linkedAxis->id);
    else
        setLabelText (linkedAxisNameLabel, {}, {});
    // linkedAxis is set only where shown is not null, so testing it covers the use of shown as
    // well.
    positionSlider.setValue (linkedAxis != nullptr ? shown->axisPosition : 0.0, juce::dontSendNotification);
    if (parentNode != nullptr)
        setLabelText (axisContextLabel, isChild ? "Axis in this inflexion" : "Axis in parent inflexion",
                      parentNode->properties.name + " (" + parentNode->id + ")");
    else
        setLabelText (axisContextLabel, {}, {});
    if (hasMirror)
    {
        // A mirror id whose node cannot be found is still shown, as the bare id, and the unlink
        // button stays available because hasMirror does not depend on the partner.
        const auto* partner = document.findNode (shown->chiralMirrorId);
        const auto name = partner != nullptr && partner->properties.name.isNotEmpty() ? partner->properties.name
                                                                                      : shown->chiralMirrorId;
        setLabelText (mirrorNameLabel, name, shown->chiralMirrorId);
    }
    else
    {
        setLabelText (mirrorNameLabel, {}, {});
    }

    // Summary.
    juce::String summary;
    if (isAxis)
    {
        if (axis != nullptr)
            summary = "Polarity  " + formatPoint (axis->direction) + "\nDiameter through local origin";
    }
    else if (isEdge)
    {
        if (const auto* edge = document.findEdge (selection.id))
        {
            // Gives an end's name, or its id when the node is missing or has no name, so neither
            // side of the line is left blank unless the id is.
            const auto end = [this] (const juce::String& id) {
                const auto* node = document.findNode (id);
                return node != nullptr && node->properties.name.isNotEmpty() ? node->properties.name : id;
            };
            summary = end (edge->from) + juce::String::fromUTF8 ("  \xe2\x86\x92  ") + end (edge->to) +
                      "\nConnection in this workspace";
        }
    }
    else if (shown != nullptr)
    {
        // A child shows its stored position; the workspace node shows a default Vec3 in place of
        // its own.
        summary = "Position  " + formatPoint (isChild ? shown->position : Vec3 {}) + "\n" +
                  juce::String ((int) shown->children.size()) + " inflexions  /  " +
                  juce::String ((int) shown->axes.size()) + " axes";
    }
    summaryLabel.setText (summary, juce::dontSendNotification);

    // Visibility: what this selection shows, then only what belongs to the page.
    const auto dataPage = page == 0;
    // The link rows build on one another. A node with a parent but no link gets Link Axis; once
    // linked, it gets the position, the unlink button and the two ways to a mirror; with a mirror,
    // those two give way to the mirror's name and its unlink button.
    const std::pair<juce::Component*, bool> shownRows[] = {
        { &nameCaption, true },
        { &nameEditor, true },
        { &styleCaption, true },
        { &styleWell, true },
        { &colourCaption, true },
        { &colourSelector, true },
        { &paletteCaption, true },
        { &descriptionCaption, true },
        { &descriptionEditor, true },
        { &summaryLabel, true },
        { &radiusCaption, shown != nullptr },
        { &radiusSlider, shown != nullptr },
        { &gamutCaption, axis != nullptr },
        { &gamutSlider, axis != nullptr },
        { &warpCaption, axis != nullptr },
        { &warpSlider, axis != nullptr },
        { &biasCaption, axis != nullptr },
        { &biasSlider, axis != nullptr },
        { &radiusLabelCaption, axis != nullptr },
        { &radiusLabelEditor, axis != nullptr },
        { &usePercentageToggle, axis != nullptr },
        { &polarityCaption, axis != nullptr },
        { &positiveLabelEditor, axis != nullptr },
        { &negativeLabelEditor, axis != nullptr },
        { &axisHeader, parentNode != nullptr },
        { &axisContextLabel, parentNode != nullptr },
        { &linkedAxisCaption, linkedAxis != nullptr },
        { &linkedAxisNameLabel, linkedAxis != nullptr },
        { &positionCaption, linkedAxis != nullptr },
        { &positionSlider, linkedAxis != nullptr },
        { &unlinkAxisButton, linkedAxis != nullptr },
        { &chiralityHeader, linkedAxis != nullptr },
        { &linkAxisCaption, parentNode != nullptr && linkedAxis == nullptr },
        { &linkAxisButton, parentNode != nullptr && linkedAxis == nullptr },
        { &makeChiralButton, linkedAxis != nullptr && !hasMirror },
        { &linkChiralCaption, linkedAxis != nullptr && !hasMirror },
        { &linkChiralButton, linkedAxis != nullptr && !hasMirror },
        { &chiralMirrorCaption, hasMirror },
        { &mirrorNameLabel, hasMirror },
        { &unlinkChiralButton, hasMirror },
    };
    const auto style = stylePageComponents();
    const auto onStylePage = [&style] (juce::Component* c) {
        return std::find (style.begin(), style.end(), c) != style.end();
    };
    // A control shows when its page is the open one. On page 0 a style control gives true != true
    // and is hidden, a data control gives false != true and may show; on the style page both turn
    // round.
    for (const auto& [component, wanted] : shownRows)
        component->setVisible (wanted && onStylePage (component) != dataPage);
    // The swatches are made from the palette and are not in the table, so they are switched here.
    for (auto* swatch : swatches)
        swatch->setVisible (!dataPage);

    // Rows have come and gone while the panel kept its size, so the layout must be asked for.
    resized();
}

void PropertiesPanel::applyTheme()
{
    const auto strong = Theme::textStrong();
    const juce::Font font (juce::FontOptions (13.0f));
    // Text already in an editor keeps the colour and font it was inserted with, so it is restyled
    // here. The true applies them to text typed later as well.
    for (auto* editor : { &nameEditor, &descriptionEditor })
    {
        editor->applyColourToAllText (strong, true);
        editor->applyFontToAllText (font, true);
    }
    for (auto* editor : { &radiusLabelEditor, &positiveLabelEditor, &negativeLabelEditor })
        editor->applyColourToAllText (strong, true);
    // Every placeholder keeps the colour it was given, so all of them are given the new one.
    applyPlaceholders();
    colourSelector.setColour (juce::ColourSelector::backgroundColourId, Theme::panelBase());
    // A JUCE slider makes its value box anew on a look-and-feel change, which is how the box takes
    // on the new theme's colours.
    for (auto* slider : { &positionSlider, &radiusSlider, &gamutSlider, &warpSlider, &biasSlider })
        slider->sendLookAndFeelChange();
    for (auto* child : colourSelector.getChildren())
        if (auto* slider = dynamic_cast<juce::Slider*> (child))
            slider->sendLookAndFeelChange();
    // refresh changes this tooltip with the selection, so the new box is given the slider's
    // current text.
    if (auto* box = radiusSlider.getValueBox())
        box->setTooltip (radiusSlider.getTooltip());
    repaint();
}

} // namespace kestrovane

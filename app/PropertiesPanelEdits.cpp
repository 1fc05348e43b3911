/*
 * Turns what the user does in the panel's controls into edits on the Document. Five sliders share
 * one table of ValueControl rows, so dragging, typing and arrow keys all pass through dragStarted,
 * valueChanged and dragEnded. Typed text is compared with the session, the record of what the
 * editors were last known to hold, and style and colour are committed together after that text.
 * Most paths end in refresh(), and the refreshing flag keeps program-made changes from coming back
 * as edits. wireCallbacks must run before any of this works, and the destructor undoes its wiring
 * before the members go.
 */
#include "app/PropertiesPanel.h"

#include <utility>

namespace kestrovane
{
namespace
{
const char* const axisUnlinkRefused = "Could not unlink this axis.";
const char* const mirrorRefused =
    "Cannot make a chiral mirror: the inverse position overlaps an inflexion (including at the axis centre).";
const char* const mirrorUnlinkRefused = "Could not unlink this chiral mirror.";
const char* const propertiesRefused = "Could not change the properties of this element.";
const char* const labelsRefused = "Could not change the labels of this axis.";
const char* const colourRejected = "Enter a colour as six hexadecimal digits, for example FF7E79.";

// Six hexadecimal digits and nothing else; JUCE's own reading takes any text, so "ed" would be a colour.
std::optional<juce::Colour> parseColourCode (const juce::String& text)
{
    // Surrounding blanks are forgiven, nothing else: " FF7E79 " passes, while "FF7E7" fails on
    // length and "GG7E79" on its digits. Empty text fails on length too.
    const auto code = text.trim();
    if (code.length() != 6 || !code.containsOnly ("0123456789abcdefABCDEF"))
        return {};
    // Six digits carry no alpha, so the top byte is filled in to make the colour opaque: FF7E79
    // becomes 0xffff7e79.
    return juce::Colour ((juce::uint32) (0xff000000u | (juce::uint32) code.getHexValue32()));
}
} // namespace

// Holds colour commits back while a mouse button is down in the colour selector, so that one drag across the
// colour space is one edit.
class ColourDragWatch : public juce::MouseListener
{
public:
    // Keeps a reference to the caller's flag, not a copy, so the flag must outlive this listener.
    ColourDragWatch (bool& draggingFlag, std::function<void()> released)
        : dragging (draggingFlag)
        , onRelease (std::move (released))
    {}

    void mouseDown (const juce::MouseEvent&) override { dragging = true; }
    void mouseUp (const juce::MouseEvent&) override
    {
        // Cleared before the callback, so that a colour change reported while it runs is committed
        // at once instead of being marked pending again.
        dragging = false;
        onRelease();
    }

private:
    bool& dragging;
    std::function<void()> onRelease;
};

PropertiesPanel::~PropertiesPanel()
{
    // Set first: commitPendingEdits, commitPendingText and commitTextAndStyle all return early on
    // it, so a focus loss during teardown writes nothing to the document.
    destroying = true;
    endAllGestures();
    // A slider destroyed mid-drag ends its drag from its destructor, after the controls table has gone.
    for (auto& control : valueControls)
    {
        control.slider.onDragStart = nullptr;
        control.slider.onDragEnd = nullptr;
        control.slider.onValueChange = nullptr;
        control.slider.onInvalid = nullptr;
    }
    for (auto* editor :
         { &nameEditor, &descriptionEditor, &radiusLabelEditor, &positiveLabelEditor, &negativeLabelEditor })
        editor->onFocusLostNow = nullptr;
    nameEditor.removeKeyListener (this);
    colourSelector.removeChangeListener (this);
    if (colourWatch != nullptr)
        colourSelector.removeMouseListener (colourWatch.get());
    viewport.setViewedComponent (nullptr, false);
}

// Call it once: a second call would append the same five rows to valueControls again.
void PropertiesPanel::wireCallbacks()
{
    valueControls.reserve (5);
    // Each row ties a slider to the id it edits, its drag flag, the Document method that applies
    // the value and two notices. The first notice is for input the slider itself rejects, the
    // second for a value the document refuses.
    valueControls.push_back ({ radiusSlider, radiusNodeId, radiusDragging, &Document::setInflexionRadius,
                               "Enter a finite radius from 0.010 to 12.000.",
                               "Radius unchanged: inflexions cannot overlap or leave their parent." });
    valueControls.push_back ({ gamutSlider, gamutAxisId, gamutDragging, &Document::setAxisGamut,
                               "Enter a finite gamut from 0.000 to 1.000.",
                               "Gamut unchanged: linked inflexions cannot overlap or leave their parent." });
    valueControls.push_back ({ warpSlider, warpAxisId, warpDragging, &Document::setAxisWarp,
                               "Enter a finite warp from -1.000 to 1.000.",
                               "Warp unchanged: linked inflexions cannot overlap or leave their parent." });
    valueControls.push_back ({ biasSlider, biasAxisId, biasDragging, &Document::setAxisBias,
                               "Enter a finite bias from -1.000 to 1.000.",
                               "Bias unchanged: linked inflexions cannot overlap or leave their parent." });
    valueControls.push_back ({ positionSlider, positionNodeId, positionDragging, &Document::moveAlongAxis,
                               "Enter a finite position from -1.000 to 1.000.",
                               "Position unchanged: inflexions cannot overlap, including chiral mirrors." });
    for (auto& control : valueControls)
    {
        // The callbacks keep this pointer, so valueControls must not grow, shrink or be reordered
        // after this loop.
        auto* c = &control;
        control.slider.onDragStart = [this, c] { dragStarted (*c); };
        control.slider.onDragEnd = [this, c] { dragEnded (*c); };
        control.slider.onValueChange = [this, c] { valueChanged (*c); };
        control.slider.onInvalid = [this, c] { notify (c->rejectedText); };
    }

    for (auto* editor :
         { &nameEditor, &descriptionEditor, &radiusLabelEditor, &positiveLabelEditor, &negativeLabelEditor })
        editor->onFocusLostNow = [this] { commitPendingText(); };
    // Return commits in the three label editors. The name editor's Return goes through keyPressed
    // instead, because there it commits style and colour as well; the description gets no Return
    // handler and commits on focus loss.
    for (auto* editor : { &radiusLabelEditor, &positiveLabelEditor, &negativeLabelEditor })
        editor->onReturnKey = [this] { commitPendingText(); };

    usePercentageToggle.onClick = [this] {
        if (refreshing || labelAxisId.isEmpty())
            return;
        commitPendingText();
        if (!document.setAxisUsePercentage (labelAxisId, usePercentageToggle.getToggleState()))
            notify (labelsRefused);
        refresh();
    };

    // The numbers are WorkspaceView::LinkMode values, which togglePickMode casts back; they must
    // stay in step with that enum.
    linkAxisButton.onClick = [this] { togglePickMode (1); };
    linkChiralButton.onClick = [this] { togglePickMode (2); };
    unlinkAxisButton.onClick = [this] {
        commitPendingText();
        if (!document.unlinkAxis (positionNodeId))
            notify (axisUnlinkRefused);
        refresh();
    };
    makeChiralButton.onClick = [this] {
        commitPendingText();
        // An empty id is how createChiralMirror reports a refusal.
        if (document.createChiralMirror (positionNodeId).isEmpty())
            notify (mirrorRefused);
        refresh();
    };
    unlinkChiralButton.onClick = [this] {
        commitPendingText();
        if (!document.unlinkChiralMirror (positionNodeId))
            notify (mirrorUnlinkRefused);
        refresh();
    };

    // The index passed in is ignored, since commitTextAndStyle reads the selected style from the
    // well itself.
    styleWell.onChange = [this] (int) { commitTextAndStyle(); };
    for (auto* swatch : swatches)
        swatch->onClick = [this, swatch] {
            // Set silently, or the selector's change message would start a second commit beside
            // the explicit one that follows.
            colourSelector.setCurrentColour (swatch->getSwatchColour(), juce::dontSendNotification);
            commitTextAndStyle();
        };

    // The exchange reads and clears the pending mark in one go, so a press and release that
    // changed no colour commits nothing.
    colourWatch = std::make_unique<ColourDragWatch> (colourDragging, [this] {
        if (std::exchange (colourCommitPending, false))
            commitTextAndStyle();
    });
    // The flag makes the watch hear nested children too; the dragging happens in the selector's
    // child components, not in the selector itself.
    colourSelector.addMouseListener (colourWatch.get(), true);
    // The selector's colour text: strict six digits in place of JUCE's lenient reading, which it does as the
    // editor hides. The label reports an edited text only once it holds it.
    for (auto* preview : colourSelector.getChildren())
        for (auto* child : preview->getChildren())
            if (auto* label = dynamic_cast<juce::Label*> (child); label != nullptr && label->isEditable())
            {
                label->onEditorHide = nullptr;
                label->onTextChange = [this, label] { takeTypedColour (*label); };
            }
}

void PropertiesPanel::notify (const juce::String& text)
{
    if (onNotice)
        onNotice (juce::String (text));
}

// Compares with the session rather than the document, so a name changed elsewhere does not by
// itself count as something typed here.
bool PropertiesPanel::hasPendingText() const
{
    return nameEditor.getText() != session.name || descriptionEditor.getText() != session.description ||
           radiusLabelEditor.getText() != session.radiusLabel ||
           positiveLabelEditor.getText() != session.positiveLabel ||
           negativeLabelEditor.getText() != session.negativeLabel;
}

// Reaches further than commitPendingText, which does not look at numbers still being typed in a
// value box.
void PropertiesPanel::commitPendingEdits()
{
    if (refreshing || destroying)
        return;
    // A half-typed value box goes the way Return would send it.
    for (auto& control : valueControls)
        if (auto* box = control.slider.getValueBox(); box != nullptr && box->isBeingEdited())
            box->hideEditor (false);
    commitPendingText();
}

// Cheap to call at any time: without a difference between editors and session it returns before
// touching the document or refreshing. Name and description are written first, then the axis
// labels, each group after checking that its target is still the one the editors were filled for.
void PropertiesPanel::commitPendingText()
{
    if (refreshing || destroying || !isEnabled() || !hasPendingText())
        return;

    // The editors hold text for the element the last refresh showed; never write it to another one.
    if (shownElementKey() == session.elementKey &&
        (nameEditor.getText() != session.name || descriptionEditor.getText() != session.description))
    {
        // Starts from the current properties so that style and colour are written back unchanged.
        auto properties = document.getSelectedProperties();
        properties.name = nameEditor.getText();
        properties.description = descriptionEditor.getText();
        // The session takes the typed text before the document does, so a nested call during the
        // commit finds nothing pending, and refused text is not sent twice.
        session.name = properties.name;
        session.description = properties.description;
        commitProperties (properties);
    }

    const auto* axis = document.getWorkspaceNode().findAxis (labelAxisId);
    if (labelAxisId.isNotEmpty() && labelAxisId == session.labelAxisId)
    {
        const auto radiusLabel = radiusLabelEditor.getText();
        const auto positive = positiveLabelEditor.getText();
        const auto negative = negativeLabelEditor.getText();
        // Only the setter whose text changed is called. With the positive label edited and the
        // radius label untouched, setAxisPolarityLabels runs alone, with both polarity texts.
        const auto radiusTyped = radiusLabel != session.radiusLabel;
        const auto polarityTyped = positive != session.positiveLabel || negative != session.negativeLabel;
        session.radiusLabel = radiusLabel;
        session.positiveLabel = positive;
        session.negativeLabel = negative;
        if (radiusTyped || polarityTyped)
        {
            // An axis that no longer exists counts as a refusal: neither setter runs, but the
            // notice still appears. A refused radius label likewise skips the polarity labels.
            auto accepted = axis != nullptr;
            // Both labels of one session are one undo step.
            document.beginGesture (labelAxisId);
            if (accepted && radiusTyped)
                accepted = document.setAxisRadiusLabel (labelAxisId, radiusLabel);
            if (accepted && polarityTyped)
                accepted = document.setAxisPolarityLabels (labelAxisId, positive, negative);
            document.endGesture();
            if (!accepted)
                notify (labelsRefused);
        }
    }
    // Also reached when the text belonged to another element and was not written; recording it
    // here stops it from counting as pending.
    session.name = nameEditor.getText();
    session.description = descriptionEditor.getText();
    refresh();
}

// Judges success by reading the properties back, so a value the document dropped or altered counts
// as a refusal even if other fields were taken.
bool PropertiesPanel::commitProperties (const Document::Properties& properties)
{
    document.setSelectedProperties (properties);
    if (document.getSelectedProperties() == properties)
        return true;
    notify (propertiesRefused);
    return false;
}

void PropertiesPanel::commitTextAndStyle()
{
    if (refreshing || destroying || !isEnabled())
        return;
    commitPendingText();

    const auto& state = document.state;
    const auto* root = document.findNode (state.rootId);
    // Read before the commit so the change can be detected afterwards; -1 stands for a missing
    // root.
    const auto rootStyleBefore = root != nullptr ? root->properties.style : -1;

    auto properties = document.getSelectedProperties();
    properties.style = styleWell.getSelectedIndex();
    // The selector has no alpha channel and reports every colour opaque: the element keeps its own alpha.
    properties.colour = colourSelector.getCurrentColour().withAlpha (properties.colour.getAlpha());
    const auto accepted = commitProperties (properties);

    const auto* rootAfter = document.findNode (state.rootId);
    // Reported only when the root is the element shown and its style really changed: going from
    // style 2 to 5 calls back with 5, while a mere colour change on the root does not.
    if (accepted && radiusNodeId == state.rootId && rootAfter != nullptr &&
        rootAfter->properties.style != rootStyleBefore && onDefaultStyleChanged)
        onDefaultStyleChanged (properties.style);
    refresh();
}

// Runs for every colour change the selector reports, whether from dragging or a typed code. A
// message that arrives after the mouse button is up finds colourDragging false and commits
// directly.
void PropertiesPanel::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (refreshing)
        return;
    const auto alpha = document.getSelectedProperties().colour.getAlpha();
    // Previews the colour in the style well straight away, with the element's own alpha, even
    // while the document still waits for the end of the drag.
    styleWell.setColour (colourSelector.getCurrentColour().withAlpha (alpha));
    if (colourDragging)
    {
        colourCommitPending = true;
        return;
    }
    commitTextAndStyle();
}

void PropertiesPanel::takeTypedColour (juce::Label& label)
{
    const auto shownText = colourSelector.getCurrentColour().toDisplayString (false);
    const auto typed = label.getText();
    if (typed == shownText)
        return;
    const auto colour = parseColourCode (typed);
    if (!colour.has_value())
    {
        // Restores the previous code silently, so that this does not call takeTypedColour again.
        label.setText (shownText, juce::dontSendNotification);
        notify (colourRejected);
        return;
    }
    // The synchronous notification runs changeListenerCallback inside this call, and that is what
    // commits the colour.
    colourSelector.setCurrentColour (*colour, juce::sendNotificationSync);
}

void PropertiesPanel::togglePickMode (int mode)
{
    if (refreshing || positionNodeId.isEmpty())
        return;
    const auto* node = document.findNode (positionNodeId);
    // Picking starts only from a node whose parent is the workspace itself.
    if (node == nullptr || node->parent != document.workspaceId)
        return;
    commitPendingText();
    const auto wanted = static_cast<WorkspaceView::LinkMode> (mode);
    // Asking for the mode already active switches it off, so a second click on the same link
    // button cancels the pick.
    view.beginLinkPick (wanted == view.getLinkPickKind() ? WorkspaceView::LinkMode::none : wanted, positionNodeId);
    refresh();
}

bool PropertiesPanel::keyPressed (const juce::KeyPress& key, juce::Component* originatingComponent)
{
    // Returning false leaves the key to the component that has it.
    if (originatingComponent != &nameEditor)
        return false;
    const auto code = key.getKeyCode();
    if (code != juce::KeyPress::returnKey && code != juce::KeyPress::escapeKey)
        return false;
    if (code == juce::KeyPress::returnKey)
        commitTextAndStyle();
    // Leaving the field commits what was typed (Escape included), through the focus loss.
    if (view.isShowing())
        view.grabKeyboardFocus();
    else
        nameEditor.giveAwayKeyboardFocus();
    return true;
}

void PropertiesPanel::dragStarted (ValueControl& control)
{
    // A flag still set means the previous drag's end was not seen; its gesture is closed before a
    // new one opens.
    if (control.dragging)
        endGesture (control);
    // A typed value during a cut-short drag leaves the rest of that drag ignored.
    if (control.slider.isHandlingMouse())
        control.dropped = false;
    if (refreshing || control.targetId.isEmpty())
        return;
    // Must come before beginGesture: committing labels opens and closes a gesture of its own,
    // which would end this one.
    commitPendingText();
    control.dragging = true;
    control.byMouse = control.slider.isHandlingMouse();
    // Remembers the id used at the start, so endGesture can recognise its own gesture even if the
    // target changes during the drag.
    control.gestureKey = control.targetId;
    document.beginGesture (control.targetId);
}

void PropertiesPanel::dragEnded (ValueControl& control)
{
    // The end of a mouse drag lifts the block on a dropped one, making the slider usable by mouse
    // again. The end of a typed edit leaves the block in place.
    if (control.slider.isHandlingMouse())
        control.dropped = false;
    if (control.dragging)
        endGesture (control);
}

void PropertiesPanel::valueChanged (ValueControl& control)
{
    if (refreshing || control.targetId.isEmpty())
        return;
    // Blocks only mouse movement left over from a cut-short drag; typed values and arrow keys
    // still get through.
    if (control.slider.isHandlingMouse() && control.dropped)
        return;
    // A change that does not come from the mouse while a mouse drag is open (an arrow key) means the drag's
    // mouse-up went astray: the drag ends here, and this change is an edit of its own.
    if (control.dragging && control.byMouse && !control.slider.isHandlingMouse())
    {
        endGesture (control);
        control.dropped = true;
    }
    // control.edit is a pointer to a Document method, so this one call serves all five sliders.
    if (!(document.*control.edit) (control.targetId, control.slider.getValue()))
        notify (control.refusedText);
    refresh();
}

void PropertiesPanel::endGesture (ValueControl& control)
{
    control.dragging = false;
    control.byMouse = false;
    // Only the gesture this slider opened: another may have replaced it since.
    if (document.mergeKey == control.gestureKey && control.gestureKey.isNotEmpty())
        document.endGesture();
    control.gestureKey = {};
}

// Cuts short each open drag. Marking it dropped makes valueChanged ignore the remaining mouse
// movement, which would otherwise go on editing without a gesture.
void PropertiesPanel::endAllGestures()
{
    for (auto& control : valueControls)
        if (control.dragging)
        {
            endGesture (control);
            control.dropped = true;
        }
}

void PropertiesPanel::enablementChanged()
{
    if (!isEnabled())
        endAllGestures();
}

void PropertiesPanel::visibilityChanged()
{
    if (!isVisible())
        endAllGestures();
}
} // namespace kestrovane

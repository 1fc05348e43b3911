/*
 * Turns the end of a mouse press into an action. release() closes the document's gesture, clears
 * the drag state and decides whether the press still counts as a click; completeClick() then hands
 * it to a handler chosen by the gesture first and by the tool second. The handlers edit the
 * document or keep state between clicks, such as the pending edge end and the loaded brush. After
 * an edit they call syncFromDocument() first and setStatus() last, so the message about the
 * outcome is the final one set.
 */
#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
namespace
{
const char* const axisLinkedText = "Axis linked at the closest position.";
const char* const axisLinkRefusedText =
    "Choose an axis with an unoccupied projected position; the inflexion has not moved.";
const char* const mirrorsLinkedText = "Chiral mirrors linked; moving either moves both.";
const char* const mirrorLinkRefusedText =
    "Choose another unpaired sibling with an unoccupied inverse position; overlapping mirrors cannot be linked.";
const char* const axisAddedText = "Axis added; the marked end defines positive values.";
const char* const axisRefusedText = "This diameter already exists or cannot be added.";
const char* const noAimText = "Choose a direction away from the origin on the highlighted ring.";
const char* const edgeStartedText = "Edge: click a second inflexion to complete the connection.";
const char* const edgeSameEndText = "Choose a different inflexion; an edge needs two distinct ends.";
const char* const edgeAddedText = "Edge added; style and name it in the inspector.";
const char* const edgeExistsText = "These inflexions are already connected.";
const char* const edgeCancelledText = "Edge cancelled; click an inflexion to start a connection.";
const char* const inflexionAddedText = "Inflexion added. Double-click it with Interact to enter.";
const char* const placementGoneText = "That insertion point is no longer available.";
const char* const nothingToPaintText =
    "Nothing to paint here; click an axis, edge or inflexion, or Esc to drop the brush.";
const char* const nothingToPickUpText = "Style Paint: click an axis, edge or inflexion to pick up its style.";
const char* const paintedText = "Style painted; click to keep painting, Esc to drop the brush.";
const char* const alreadyPaintedText = "That element already carries this style.";
const char* const pickedUpText = "Picked up the style; click other elements to paint it. Esc drops the brush.";

bool isMoveOrTurn (Gesture gesture)
{
    return gesture == Gesture::moveAlongAxis || gesture == Gesture::moveInSlice || gesture == Gesture::turnAxis;
}

bool isCameraGesture (Gesture gesture)
{
    return gesture == Gesture::orbit || gesture == Gesture::pan || gesture == Gesture::zoom;
}
} // namespace

void WorkspaceView::Impl::release (const juce::MouseEvent& e)
{
    const auto mouse = e.position;
    // Hint and gesture are copied before the resets below, because the status text and the choice
    // of action still need them.
    const auto explanation = overrideHint;
    const auto ended = gesture;
    dragStartTime = -1.0;
    document.endGesture();
    dragNodeId = {};
    overrideHint = {};
    resizing = moveAvailable = false;
    lockAxis = -1;
    lastLockKey = 0;
    gesture = Gesture::none;
    movedDuringDrag = false;
    // Sticky: a press that strayed more than 3 pixels stays a drag even if it is released where it
    // began.
    dragged = dragged || e.mouseWasDraggedSinceMouseDown() || mouse.getDistanceFrom (pressPosition) > 3.0f;
    updateHover (mouse, true);
    // A refused press keeps explaining itself after the release.
    if (explanation.isNotEmpty())
        setStatus (explanation);

    // Moves and turns are left out because dragEdit() has already applied them during the drag.
    // The tool must still be the one that was active at the press, so a key that changes it midway
    // cancels the click.
    auto completes =
        !suppressDrag && tool == toolAtPress && mouseInside && ended != Gesture::none && !isMoveOrTurn (ended);
    // Interact starts an orbit, pan or zoom when empty space is pressed, so without a drag that
    // release is a click on nothing. With the camera tools a release never clicks.
    if (completes && isCameraGesture (ended))
        completes = !dragged && tool == Tool::interact && linkMode == LinkMode::none;
    // A drag with the edge tool acts only where it is released: going from one inflexion to
    // another offers the second as an end, not both.
    if (completes && dragged)
        completes = ended == Gesture::drawAxis || ended == Gesture::connectEdge;
    if (!completes)
    {
        buildScene();
        return;
    }
    completeClick (mouse, ended);
}

// Gestures that stand for one action are settled by the first switch. The others fall through to
// the second, so a click with Interact arrives here either as a press on an element or as an
// undragged camera gesture.
void WorkspaceView::Impl::completeClick (juce::Point<float> mouse, Gesture ended)
{
    switch (ended)
    {
        case Gesture::linkPick:
            pickLink (mouse);
            return;
        case Gesture::drawAxis:
            clickAxisTool();
            return;
        case Gesture::connectEdge:
            clickEdgeTool (mouse);
            return;
        case Gesture::none:
        case Gesture::press:
        case Gesture::orbit:
        case Gesture::pan:
        case Gesture::zoom:
        case Gesture::moveAlongAxis:
        case Gesture::moveInSlice:
        case Gesture::turnAxis:
        case Gesture::calloutPress:
            break;
    }
    switch (tool)
    {
        case Tool::inflexion:
            clickInflexionTool();
            return;
        case Tool::stylePainter:
            clickStylePainter (mouse);
            return;
        case Tool::interact:
            clickInteract (mouse);
            return;
        case Tool::axis:
        case Tool::edge:
        case Tool::pan:
        case Tool::zoom:
        case Tool::rotate:
            break;
    }
    buildScene();
}

// Success leaves the link mode; a refusal keeps it on, so another target can be clicked straight
// away.
void WorkspaceView::Impl::pickLink (juce::Point<float> mouse)
{
    if (linkMode == LinkMode::linkAxis)
    {
        double along = 0.0;
        const auto* axis = pickAxis (mouse, along);
        // An empty id stands for a click that hit no axis and is refused without asking the
        // document.
        const auto axisId = axis != nullptr ? axis->id : juce::String();
        if (axisId.isNotEmpty() && document.linkAxis (linkNodeId, axisId))
        {
            cancelLinkMode();
            syncFromDocument();
            setStatus (axisLinkedText);
            return;
        }
        syncFromDocument();
        setStatus (axisLinkRefusedText);
        return;
    }
    if (linkMode == LinkMode::linkChiralMirror)
    {
        if (document.linkChiralMirror (linkNodeId, pickInflexion (mouse)))
        {
            cancelLinkMode();
            syncFromDocument();
            setStatus (mirrorsLinkedText);
            return;
        }
        syncFromDocument();
        setStatus (mirrorLinkRefusedText);
        return;
    }
    buildScene();
}

// Uses axisAim as it stands instead of a mouse position, so the aim has to be current before this
// runs; release() refreshes the hover first.
void WorkspaceView::Impl::clickAxisTool()
{
    if (!axisAimValid)
    {
        buildScene();
        setStatus (noAimText);
        return;
    }
    const auto added = document.addAxis (axisAim);
    syncFromDocument();
    setStatus (added.isNotEmpty() ? axisAddedText : axisRefusedText);
}

// Builds an edge over two clicks, with edgeStartId holding the first end in between. A click on
// nothing clears it, while a click on the same inflexion leaves it pending.
void WorkspaceView::Impl::clickEdgeTool (juce::Point<float> mouse)
{
    const auto id = pickInflexion (mouse);
    if (id.isEmpty())
    {
        // Only a pending first end can be cancelled; without one the click just leaves the hint.
        const auto cancelled = edgeStartId.isNotEmpty();
        edgeStartId = {};
        buildScene();
        setStatus (cancelled ? juce::String (edgeCancelledText) : toolHint());
        return;
    }
    if (edgeStartId.isEmpty())
    {
        edgeStartId = id;
        buildScene();
        setStatus (edgeStartedText);
        return;
    }
    if (id == edgeStartId)
    {
        buildScene();
        setStatus (edgeSameEndText);
        return;
    }
    const auto added = document.addEdge (edgeStartId, id);
    // A refused edge keeps its first end, so a different second one can be tried.
    if (added.isNotEmpty())
        edgeStartId = {};
    syncFromDocument();
    setStatus (added.isNotEmpty() ? edgeAddedText : edgeExistsText);
}

void WorkspaceView::Impl::clickInflexionTool()
{
    if (!hoverGhost.valid)
    {
        buildScene();
        // The hint says why nothing was placed; after a click it stays as the click's answer.
        showResult (toolHint());
        return;
    }
    // A copy, so the point, axis and position passed on belong together even if hoverGhost changes
    // during the call.
    const auto ghost = hoverGhost;
    const auto added = document.addInflexion (ghost.point, ghost.axisId, ghost.axisPosition);
    syncFromDocument();
    setStatus (added.isNotEmpty() ? inflexionAddedText : placementGoneText);
}

// Inflexions win over axes and axes over edges, so an inflexion sitting on an axis can still be
// clicked.
Selection WorkspaceView::Impl::pickElement (juce::Point<float> mouse) const
{
    if (const auto id = pickInflexion (mouse); id.isNotEmpty())
        return { Selection::Kind::inflexion, id };
    double along = 0.0;
    if (const auto* axis = pickAxis (mouse, along))
        return { Selection::Kind::axis, axis->id };
    if (const auto* edge = pickEdge (mouse))
        return { Selection::Kind::edge, edge->id };
    return {};
}

void WorkspaceView::Impl::clickStylePainter (juce::Point<float> mouse)
{
    const auto target = pickElement (mouse);
    if (target.kind == Selection::Kind::none)
    {
        buildScene();
        setStatus (brushLoaded ? nothingToPaintText : nothingToPickUpText);
        return;
    }
    // The selection has to come first: picking up a style reads the properties of whatever is
    // selected.
    document.select (target);
    if (brushLoaded)
    {
        const auto painted = document.applyStyle (target.kind, target.id, brushColour, brushLineStyle);
        syncFromDocument();
        setStatus (painted ? paintedText : alreadyPaintedText);
        return;
    }
    // Colour and line style are copied out of the reference before syncFromDocument() runs.
    const auto& properties = document.getSelectedProperties();
    brushColour = properties.colour;
    brushLineStyle = properties.style;
    brushLoaded = true;
    syncFromDocument();
    setStatus (pickedUpText);
}

void WorkspaceView::Impl::clickInteract (juce::Point<float> mouse)
{
    const auto target = pickElement (mouse);
    // A click on nothing passes an empty selection, which clears the current one.
    document.select (target);
    syncFromDocument();
    // An edge or empty space has no pivot of its own: the view then turns about the ghost's point
    // if it is valid and the workspace is not empty, otherwise about the origin.
    if (target.kind == Selection::Kind::inflexion || target.kind == Selection::Kind::axis)
        resetPivot();
    else if (const auto* workspace = workspaceNode();
             hoverGhost.valid && workspace != nullptr && !isEmptyWorkspace (*workspace))
        setPivot (hoverGhost.point, {}, true);
    else
        setPivot ({}, {}, true);
    buildScene();
}
} // namespace kestrovane

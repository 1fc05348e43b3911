/*
 * Starts and runs mouse drags in the workspace view. press() picks a gesture from the tool, the
 * element under the mouse and the modifiers, and the begin functions record the state at its
 * start. drag() then steers the camera by the step since the last event, or lets dragEdit() work
 * out an edit from that recorded start and offer it to the document, which may refuse.
 * updateModifierState() switches between moving and resizing midway by recording a new start.
 * overrideHint carries the reason for a refusal, and release() shows it again afterwards.
 */
#include "workspace/Tools.h"

#include "workspace/WorkspaceViewImpl.h"

#include <algorithm>
#include <cmath>

namespace kestrovane
{
namespace
{
const char* const zeroGamutText = "This axis has zero gamut; every position coincides at the centre.";
const char* const collapsedSideText = "This axis is fully warped or fully biased; this side collapses to the centre.";
const char* const endOnAxisText = "Rotate view to move this end-on axis.";
const char* const edgeOnRingText = "Rotate view to move this inflexion; the frame's Z ring is edge-on.";
const char* const grabFartherText = "Grab the axis farther from the origin to turn it.";
const char* const edgeOnAxisSliceText = "Rotate view to turn this axis; its origin-centred slice is edge-on.";
const char* const edgeOnDragSliceText = "Rotate view to move on this edge-on slice.";
const char* const moveFartherText = "Move farther from the origin to turn the axis.";
const char* const resizeRefusedText =
    "That radius would overlap an inflexion or leave the workspace; nothing was changed.";
const char* const turnRefusedText =
    "That direction would overlap an inflexion or duplicate an axis; nothing was changed.";
const char* const moveRefusedText =
    "That position would overlap an inflexion or leave the workspace; nothing was changed.";
// A refusal after the drag has already changed something: what it changed stays, and one undo takes it back.
const char* const resizeStoppedText =
    "That radius would overlap an inflexion or leave the workspace; the inflexion keeps the last radius that fitted.";
const char* const turnStoppedText =
    "That direction would overlap an inflexion or duplicate an axis; the axis keeps the last direction that fitted.";
const char* const moveStoppedText =
    "That position would overlap an inflexion or leave the workspace; the inflexion stays where it last fitted.";
const char* const cannotMoveText = "Rotate view to move on this edge-on slice; Cmd/Ctrl-drag can still resize.";

bool isLeftPress (const juce::ModifierKeys& mods)
{
    return mods.isLeftButtonDown() && !mods.isRightButtonDown() && !mods.isMiddleButtonDown();
}

bool isMoveOrTurn (Gesture gesture)
{
    return gesture == Gesture::moveAlongAxis || gesture == Gesture::moveInSlice || gesture == Gesture::turnAxis;
}

juce::Point<double> toDouble (juce::Point<float> p)
{
    return { (double) p.x, (double) p.y };
}
} // namespace

// Right and up enlarge, left and down shrink, by a constant factor per pixel: 100 pixels to the
// right multiply by e, so 0.5 becomes about 1.36. The inner clamp keeps the exponential finite on
// huge offsets, the outer one keeps the radius within 0.01 to 12.
double resizedRadius (double startRadius, double dx, double dy)
{
    return std::clamp (startRadius * std::exp (std::clamp (0.01 * (dx - dy), -16.0, 16.0)), 0.01, 12.0);
}

// Turns the start position into a distance along the axis, adds the mouse offset projected onto
// the axis on screen, and converts back. With unitStep (30, 40) an offset of (60, 80) gives 5000 /
// 2500 = 2 units. unitStep must not be zero, since its squared length is the divisor.
double draggedAxisPosition (const Document::Axis& axis, double startPosition, juce::Point<double> offset,
                            juce::Point<double> unitStep)
{
    const auto side = startPosition >= 0.0 ? axis.getPositiveSpan() : axis.getNegativeSpan();
    const auto startDistance = axis.getCentre() + startPosition * side;
    const auto length2 = unitStep.x * unitStep.x + unitStep.y * unitStep.y;
    return axis.positionOf (startDistance + (offset.x * unitStep.x + offset.y * unitStep.y) / length2);
}

// Turns d0 by the signed angle from startHit to hit about n, so the axis does not jump to the
// mouse when grabbed off its line. From X to Y about Z is 90 degrees and takes X to Y. d0 must be
// square to n, because the formula has no term along n.
Vec3 turnedDirection (const Vec3& d0, const Vec3& startHit, const Vec3& hit, const Vec3& n)
{
    const auto theta = std::atan2 (dot (cross (startHit, hit), n), dot (startHit, hit));
    return normalizedVector (std::cos (theta) * d0 + std::sin (theta) * cross (n, d0));
}

// axis must have unit length. With anchor (1, 0, 0) and the Y axis, the point (3, 2, 5) lands on
// (1, 2, 0).
Vec3 projectOntoLine (const Vec3& point, const Vec3& anchor, const Vec3& axis)
{
    return anchor + dot (point - anchor, axis) * axis;
}

juce::Image makeBrushImage()
{
    juce::Image image (juce::Image::ARGB, 24, 24, true);
    juce::Graphics g (image);

    juce::Path handle;
    handle.startNewSubPath (3.0f, 21.0f);
    handle.lineTo (4.0f, 16.0f);
    handle.lineTo (14.0f, 6.0f);
    handle.lineTo (18.0f, 10.0f);
    handle.lineTo (8.0f, 20.0f);
    handle.closeSubPath();

    juce::Path head;
    head.startNewSubPath (12.0f, 5.0f);
    head.lineTo (15.0f, 2.0f);
    head.quadraticTo (17.0f, 0.0f, 20.0f, 3.0f);
    head.quadraticTo (23.0f, 6.0f, 21.0f, 8.0f);
    head.lineTo (18.0f, 11.0f);
    head.closeSubPath();

    // White inside a black outline shows up on light and dark backgrounds alike; the head is drawn
    // last and covers the handle where they overlap.
    for (const auto* path : { &handle, &head })
    {
        g.setColour (juce::Colours::white);
        g.fillPath (*path);
        g.setColour (juce::Colours::black);
        g.strokePath (*path, juce::PathStrokeType (1.3f));
    }
    return image;
}

// --- press ---

void WorkspaceView::Impl::press (const juce::MouseEvent& e)
{
    // Done before the button test, so a press with another button also ends whatever gesture was
    // still open.
    settleAnimations();
    resetGesture();
    if (!isLeftPress (e.mods))
    {
        buildScene();
        return;
    }
    if (owner.isShowing())
        owner.grabKeyboardFocus();
    const auto clicks = e.getNumberOfClicks();
    // A press taken by the link mode claims the whole click sequence. Linking can end that mode at
    // the first release, and the second press of a double click must not then reach the tool.
    if (clicks <= 1)
        pressConsumed = false;
    else if (pressConsumed)
    {
        buildScene();
        return;
    }
    const auto mouse = e.position;
    dragStartMouse = lastDragPosition = pressPosition = mouse;
    toolAtPress = tool;

    if (linkMode != LinkMode::none)
    {
        dragged = false;
        suppressDrag = clicks > 1;
        pressConsumed = true;
        if (clicks <= 1)
            gesture = Gesture::linkPick;
    }
    else
    {
        const auto cameraTool = tool == Tool::pan || tool == Tool::zoom || tool == Tool::rotate;
        juce::String nodeId, axisId;
        if (tool == Tool::interact)
        {
            nodeId = pickInflexion (mouse);
            double along = 0.0;
            if (nodeId.isEmpty())
                if (const auto* axis = pickAxis (mouse, along))
                    axisId = axis->id;
        }
        // Stays false for the other tools, so the second press of a double click is suppressed for
        // the editing tools, while camera drags can still start from one.
        const auto emptySpace = tool == Tool::interact && nodeId.isEmpty() && axisId.isEmpty();
        dragged = false;
        // The second press of a double click leaves what the first one did alone.
        if (clicks > 1 && !cameraTool && !emptySpace)
        {
            suppressDrag = true;
            buildScene();
            return;
        }
        suppressDrag = false;

        switch (tool)
        {
            case Tool::axis:
                gesture = Gesture::drawAxis;
                break;
            case Tool::edge:
                gesture = Gesture::connectEdge;
                break;
            case Tool::pan:
                gesture = Gesture::pan;
                break;
            case Tool::zoom:
                gesture = Gesture::zoom;
                break;
            case Tool::rotate:
                gesture = Gesture::orbit;
                break;
            case Tool::inflexion:
            case Tool::stylePainter:
                gesture = Gesture::press;
                break;
            case Tool::interact:
                if (emptySpace)
                    gesture = e.mods.isCommandDown() ? Gesture::zoom
                              : e.mods.isShiftDown() ? Gesture::pan
                                                     : Gesture::orbit;
                else
                {
                    // The begin functions replace this only if the element can be dragged from
                    // here; otherwise it stays a press and its release can count as a click.
                    gesture = Gesture::press;
                    if (nodeId.isNotEmpty())
                        beginInflexionDrag (nodeId, mouse);
                    else
                        beginAxisTurn (axisId, mouse);
                }
                break;
        }
        // A command key already held at the press starts a resize at once. That path calls
        // markDragStart() itself, but only when the state flips, so the call below covers a plain
        // move.
        updateModifierState (e.mods);
        markDragStart();
    }

    updateHover (mouse, true);
    buildScene();
    updateTimer();
}

// Selects at the press because a release that ends a move never reaches completeClick(). The
// document's gesture is opened even if the inflexion cannot move, since it may still be resized.
void WorkspaceView::Impl::beginInflexionDrag (const juce::String& nodeId, juce::Point<float> mouse)
{
    document.select ({ Selection::Kind::inflexion, nodeId });
    resetPivot();
    dragNodeId = nodeId;
    // Kept apart from overrideHint so that updateModifierState() can bring the explanation back
    // when a resize ends.
    unmovableHint = cannotMoveText;
    document.beginGesture (nodeId);
    const auto* node = document.findNode (nodeId);
    const auto* workspace = workspaceNode();
    if (node == nullptr || workspace == nullptr)
        return;
    dragStartPosition = node->position;
    dragStartRadius = node->radius;
    // Needed for an inflexion on an axis too: updateModifierState() intersects this slice
    // whichever of the two moves is running.
    dragSlice = zRingSlice();

    if (node->axisId.isNotEmpty())
    {
        const auto* axis = workspace->findAxis (node->axisId);
        if (axis == nullptr)
            return;
        const auto d = axis->direction;
        const auto c = axis->getCentre();
        const auto positiveSide = node->axisPosition >= 0.0;
        const auto a = positiveSide ? axis->getPositiveSpan() : axis->getNegativeSpan();
        const auto p = projection();
        // The inflexion's side of the axis as it appears on screen, from the centre to the end.
        // With centre 0.2 and a span of 1.5 the positive side runs from 0.2 to 1.7 along d. Below
        // one pixel the axis is seen end-on and the mouse gives no usable distance.
        const auto sideStep = positiveSide ? p.toScreen (d * (c + a)) - p.toScreen (d * c)
                                           : p.toScreen (d * c) - p.toScreen (d * (c - a));
        // The drag reads the mouse along the whole line, so the move crosses the centre with the mouse.
        axisScreenStep = p.toScreen (d) - p.toScreen ({});
        // No view of these axes lets the node move: their own reason stays the explanation.
        if (axis->gamut <= 0.0)
            overrideHint = unmovableHint = zeroGamutText;
        else if (a <= 1e-9)
            overrideHint = unmovableHint = collapsedSideText;
        else if (sideStep.getDistanceFromOrigin() >= 1.0)
        {
            moveAvailable = true;
            dragStartAxisPosition = node->axisPosition;
            gesture = Gesture::moveAlongAxis;
        }
        else
            overrideHint = endOnAxisText;
        return;
    }

    // The test also fills dragStartHit, the grabbed point that freeMoveTarget() later subtracts.
    if (intersectSlice (mouse, dragSlice, dragStartHit))
    {
        moveAvailable = true;
        gesture = Gesture::moveInSlice;
    }
    else
        overrideHint = edgeOnRingText;
}

void WorkspaceView::Impl::beginAxisTurn (const juce::String& axisId, juce::Point<float> mouse)
{
    const auto* workspace = workspaceNode();
    const auto* axis = workspace != nullptr ? workspace->findAxis (axisId) : nullptr;
    if (axis == nullptr)
        return;
    // During a turn this field holds the axis's direction, not a position; dragEdit() hands it to
    // turnedDirection().
    dragStartPosition = axis->direction;
    document.select ({ Selection::Kind::axis, axisId });
    resetPivot();
    dragSlice = sliceFrame (dragStartPosition);
    Vec3 hit;
    if (!intersectSlice (mouse, dragSlice, hit))
    {
        overrideHint = edgeOnAxisSliceText;
        return;
    }
    // Close to the origin a tiny mouse step swings the angle widely, and a hit at the origin has
    // no direction to normalize.
    if (toDouble (mouse).getDistanceFrom (projection().toScreen ({})) >= 4.0 && vectorLength (hit) >= 1e-10)
    {
        dragStartHit = normalizedVector (hit);
        // This id now names an axis. updateModifierState() ignores it because turnAxis is not
        // among the gestures it accepts.
        dragNodeId = axisId;
        gesture = Gesture::turnAxis;
        document.beginGesture (axisId);
    }
    else
        overrideHint = grabFartherText;
}

// --- drag ---

void WorkspaceView::Impl::drag (const juce::MouseEvent& e)
{
    // Has to run before lastDragPosition is updated: a switch between moving and resizing restarts
    // from the previous mouse position, so this event's step still counts.
    updateModifierState (e.mods);
    const auto mouse = e.position;
    dragged = dragged || mouse.getDistanceFrom (pressPosition) > 3.0f;
    if (gesture == Gesture::calloutPress)
    {
        updateHover (mouse, true);
        buildScene();
        return;
    }

    // Camera gestures add up these steps and follow from the first pixel. Edits wait until the
    // press has strayed more than 3 pixels, so a slightly shaky click does not move anything.
    const auto delta = mouse - lastDragPosition;
    lastDragPosition = mouse;
    if (gesture == Gesture::orbit)
        dragCamera (camera, CameraDrag::orbit, delta.x, delta.y);
    else if (gesture == Gesture::pan)
        dragCamera (camera, CameraDrag::pan, delta.x, delta.y);
    else if (gesture == Gesture::zoom)
        dragCamera (camera, CameraDrag::zoom, delta.x, delta.y);

    if (isMoveOrTurn (gesture) && dragged && delta != juce::Point<float>())
    {
        dragEdit (mouse, e.mods.isShiftDown());
        return;
    }
    refreshGhost();
    updateHover (mouse, true);
    buildScene();
}

// Each call aims from the recorded start, not from the last result, so the element catches up with
// the mouse once it leaves a refused area.
void WorkspaceView::Impl::dragEdit (juce::Point<float> mouse, bool gather)
{
    overrideHint = {};
    updateHover (mouse, true);
    // Restored on every way out, exceptions included: while it is set, edits made elsewhere go unnoticed.
    const juce::ScopedValueSetter<bool> editing (ownEdit, true);

    const auto id = dragNodeId;
    // An unchanged target leaves ran false and accepted true, which counts neither as a change nor
    // as a refusal.
    auto ran = false, accepted = true;
    if (gesture == Gesture::turnAxis)
    {
        const auto* workspace = workspaceNode();
        const auto* axis = workspace != nullptr ? workspace->findAxis (id) : nullptr;
        if (axis == nullptr)
            return;
        Vec3 hit;
        if (!intersectSlice (mouse, dragSlice, hit))
        {
            setStatus (edgeOnDragSliceText);
            return;
        }
        // The same limits as at the start of the turn; the axis keeps its direction until the
        // mouse is far enough out again.
        if (toDouble (mouse).getDistanceFrom (projection().toScreen ({})) < 4.0 || vectorLength (hit) < 1e-10)
        {
            overrideHint = moveFartherText;
            setStatus (toolHint());
            return;
        }
        const auto direction = turnedDirection (dragStartPosition, dragStartHit, normalizedVector (hit), dragSlice.n);
        if (vectorLength (direction - axis->direction) >= 1e-10)
        {
            ran = true;
            accepted = document.setAxisDirection (id, direction);
        }
    }
    else
    {
        const auto* node = document.findNode (id);
        if (node == nullptr)
            return;
        // Tested before the kind of move, because a resize runs under either move gesture.
        if (resizing)
        {
            const auto r = resizedRadius (dragStartRadius, (double) (mouse.x - dragStartMouse.x),
                                          (double) (mouse.y - dragStartMouse.y));
            if (std::abs (r - node->radius) > 1e-12)
            {
                ran = true;
                accepted = document.setInflexionRadius (id, r);
            }
        }
        else if (gesture == Gesture::moveAlongAxis)
        {
            const auto* workspace = workspaceNode();
            const auto* axis = workspace != nullptr ? workspace->findAxis (node->axisId) : nullptr;
            if (axis == nullptr)
                return;
            const auto t =
                draggedAxisPosition (*axis, dragStartAxisPosition, toDouble (mouse - dragStartMouse), axisScreenStep);
            if (std::abs (t - node->axisPosition) > 1e-12)
            {
                ran = true;
                accepted = document.moveAlongAxis (id, t);
            }
        }
        else
        {
            Vec3 target;
            if (!freeMoveTarget (mouse, target))
            {
                setStatus (edgeOnDragSliceText);
                return;
            }
            // A mouse step square to a locked axis leaves the target where it is. Nothing is sent
            // then, but accepted stays true and relaxEdges() still runs.
            if (vectorLength (target - node->position) >= 1e-10)
            {
                ran = true;
                accepted = document.moveInflexion (id, target);
            }
        }
        // Edges stretch with a move; Shift gathers the connected inflexions.
        if (accepted && !resizing)
            document.relaxEdges (gather);
    }

    // Decides later whether a refusal says that nothing changed or that the last fitting state was
    // kept.
    if (ran && accepted)
        movedDuringDrag = true;
    syncFromDocument();
    if (!accepted)
    {
        // The explanation outlives the release: it must not say that nothing changed when the drag moved things.
        if (movedDuringDrag)
            overrideHint = resizing                       ? resizeStoppedText
                           : gesture == Gesture::turnAxis ? turnStoppedText
                                                          : moveStoppedText;
        else
            overrideHint = resizing                       ? resizeRefusedText
                           : gesture == Gesture::turnAxis ? turnRefusedText
                                                          : moveRefusedText;
        setStatus (toolHint());
    }
}

bool WorkspaceView::Impl::lockReadsItsOwnSlice() const
{
    // The drag slice is the plane square to the frame's Y axis, so the mouse on it says nothing about a
    // move along Y: such a lock reads the mouse on the plane drawn for it, which contains the axis.
    return lockAxis >= 0 && std::abs (dot (frameAxis (lockAxis), dragSlice.n)) > 0.8;
}

// On failure target is left untouched; lockFreeMove() relies on this to fall back on the projected
// point it filled in beforehand.
bool WorkspaceView::Impl::freeMoveTarget (juce::Point<float> mouse, Vec3& target) const
{
    if (lockReadsItsOwnSlice())
    {
        const auto slice = activeSlice();
        Vec3 hit, startHit;
        // Both mouse positions are read on this slice, since dragStartHit lies on the drag slice
        // and could not be compared with a hit here.
        if (!intersectSlice (mouse, slice, hit) || !intersectSlice (dragStartMouse, slice, startHit))
            return false;
        const auto axis = frameAxis (lockAxis);
        target = dragStartPosition + dot (hit - startHit, axis) * axis;
        return true;
    }
    Vec3 hit;
    if (!intersectSlice (mouse, dragSlice, hit))
        return false;
    // Keeps the offset between the grabbed point and the centre: from position (1, 0, 0), grabbed
    // at (1.1, 0, 0), a hit at (2.1, 0, 0.5) gives (2, 0, 0.5).
    target = hit + dragStartPosition - dragStartHit;
    if (lockAxis >= 0)
        target = projectOntoLine (target, dragStartPosition, frameAxis (lockAxis));
    return true;
}

// --- modifiers, the move pulse, lost releases ---

void WorkspaceView::Impl::updateModifierState (const juce::ModifierKeys& mods)
{
    if (suppressDrag || dragNodeId.isEmpty())
        return;
    if (gesture != Gesture::press && gesture != Gesture::moveAlongAxis && gesture != Gesture::moveInSlice)
        return;
    const auto command = mods.isCommandDown();
    // Called on each drag event, so it acts only when the command key has changed.
    if (command == resizing)
        return;
    const auto* node = document.findNode (dragNodeId);
    if (node == nullptr || node->parent != document.workspaceId)
        return;

    // Both ways the drag goes on from where the mouse is now, not from the press.
    resizing = command;
    dragStartRadius = node->radius;
    dragStartPosition = node->position;
    dragStartAxisPosition = node->axisPosition;
    dragStartMouse = lastDragPosition;
    Vec3 hit;
    // If the slice cannot be hit from here, the earlier dragStartHit stays in use.
    if (intersectSlice (lastDragPosition, dragSlice, hit))
        dragStartHit = hit;
    // A resize borrows the move gesture even for an inflexion that cannot move. Once the key is
    // released, such a node drops back to a plain press and shows its stored reason again.
    if (resizing || moveAvailable)
        gesture = node->axisId.isEmpty() ? Gesture::moveInSlice : Gesture::moveAlongAxis;
    else
        gesture = Gesture::press;
    overrideHint = {};
    markDragStart();
    if (!resizing && !moveAvailable)
        overrideHint = unmovableHint;
    setStatus (toolHint());
}

void WorkspaceView::Impl::markDragStart()
{
    if (suppressDrag || (gesture != Gesture::moveAlongAxis && gesture != Gesture::moveInSlice))
        return;
    // The pulse waits until a retracting callout of the node has gone.
    dragStartTime = calloutRetractionEnd (dragNodeId, clock());
    updateTimer();
}

void WorkspaceView::Impl::abandonGesture()
{
    // With no gesture running the status text is left as it is.
    if (gesture == Gesture::none)
        return;
    resetGesture();
    setStatus (toolHint());
    buildScene();
}

void WorkspaceView::Impl::updateCursor()
{
    // A link mode overrides the tool's own cursor and shares the brush with Style Paint.
    if (linkMode != LinkMode::none || tool == Tool::stylePainter)
    {
        owner.setMouseCursor (brushCursor);
        return;
    }
    auto cursor = juce::MouseCursor::NormalCursor;
    if (tool == Tool::pan)
        cursor = juce::MouseCursor::DraggingHandCursor;
    else if (tool == Tool::zoom || tool == Tool::rotate)
        cursor = juce::MouseCursor::CrosshairCursor;
    owner.setMouseCursor (cursor);
}
} // namespace kestrovane

/*
 * Turns pointer, touch, wheel and key events into camera changes, hover state and placements, and
 * answers what lies under a point of the view. The pick helpers build a Picker from the document,
 * the workspace node and a projection of the current camera, so they hold no results of their own.
 * The event handlers settle touches, travel and callout labels first; what remains goes on to
 * press, drag, release or handleKey. Hover updates and camera changes alter shared state in Impl
 * and do not show by themselves: buildScene has to follow them. Gestures are ended before anything
 * else moves the camera.
 */
#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
namespace
{
juce::Point<double> toDouble (juce::Point<float> p)
{
    return { (double) p.x, (double) p.y };
}

const char* const enterHintText = "Enter this inflexion.";
} // namespace

// --- camera ---

Projection WorkspaceView::Impl::projection() const
{
    // Made afresh for each call, so a pick after a camera change or a resize already uses the new
    // values; do not keep one across such a change.
    return { camera, viewportWidth, viewportHeight };
}

const Document::Node* WorkspaceView::Impl::workspaceNode() const
{
    // Null when the document has no node of that id, so callers test the result before using it.
    return document.findNode (document.workspaceId);
}

const ChildNodes::List& WorkspaceView::Impl::workspaceChildren() const
{
    // The function returns a reference, so the empty case needs a list that outlives the call.
    static const ChildNodes::List none;
    const auto* workspace = workspaceNode();
    return workspace != nullptr ? childNodes.of (document, *workspace) : none;
}

Vec3 WorkspaceView::Impl::selectedChildCentre() const
{
    const auto* workspace = workspaceNode();
    // The origin stands for "no child selected": it is returned for another kind of selection, for
    // the workspace itself and for an inflexion that is not a direct child.
    if (workspace == nullptr || document.selection.kind != Selection::Kind::inflexion ||
        !workspace->hasChild (document.selection.id))
        return {};
    const auto* node = document.findNode (document.selection.id);
    return node != nullptr ? node->position : Vec3 {};
}

void WorkspaceView::Impl::setPivot (Vec3 point, const juce::String& nodeId, bool keepScreen)
{
    // With no workspace or an empty one there is nothing to orbit around, so the requested point
    // is replaced by the origin.
    if (const auto* workspace = workspaceNode(); workspace == nullptr || isEmptyWorkspace (*workspace))
        point = {};
    movePivot (camera, viewportWidth, viewportHeight, point, nodeId, keepScreen);
}

void WorkspaceView::Impl::resetPivot()
{
    const auto& selection = document.selection;
    // The id stays empty when the workspace itself is selected, since the pivot then belongs to no
    // child.
    const auto id = selection.kind == Selection::Kind::inflexion && selection.id != document.workspaceId
                        ? selection.id
                        : juce::String();
    setPivot (selectedChildCentre(), id, true);
}

ViewState WorkspaceView::Impl::cameraForWorkspace (const juce::String& workspaceId) const
{
    return kestrovane::cameraForWorkspace (document, workspaceCameras, workspaceId, viewportWidth, viewportHeight);
}

juce::Point<double> WorkspaceView::Impl::focusScreenOffset (const Vec3& centre, const ViewState& view) const
{
    // Projects with the view passed in, not the current camera, so a view that is not yet in use
    // can be measured.
    return Projection (view, viewportWidth, viewportHeight).screenOffset (centre);
}

void WorkspaceView::Impl::applyCameraChange()
{
    // The remembered placement is tied to a mouse point, and the same pixel means another place
    // under the new camera. It is therefore found again before the hover and the scene, which is
    // built last from both.
    refreshGhost();
    if (mouseInside)
        updateHover (hoverPosition, true);
    buildScene();
}

// --- picking ---

juce::String WorkspaceView::Impl::pickInflexion (juce::Point<float> mouse) const
{
    const auto* workspace = workspaceNode();
    if (workspace == nullptr)
        return {};
    const auto p = projection();
    return Picker (document, *workspace, p, &workspaceChildren()).pickInflexion (toDouble (mouse));
}

const Document::Axis* WorkspaceView::Impl::pickAxis (juce::Point<float> mouse, double& along) const
{
    const auto* workspace = workspaceNode();
    if (workspace == nullptr)
        return nullptr;
    const auto p = projection();
    return Picker (document, *workspace, p).pickAxis (toDouble (mouse), along);
}

const Document::Edge* WorkspaceView::Impl::pickEdge (juce::Point<float> mouse) const
{
    const auto* workspace = workspaceNode();
    if (workspace == nullptr)
        return nullptr;
    const auto p = projection();
    return Picker (document, *workspace, p).pickEdge (toDouble (mouse));
}

std::shared_ptr<const CalloutList> WorkspaceView::Impl::currentCallouts() const
{
    // The lock covers only the copying of the pointer. The caller's shared_ptr keeps that list
    // alive even if a newer one replaces it meanwhile.
    const std::scoped_lock lock (sceneMutex);
    return callouts;
}

juce::String WorkspaceView::Impl::pickCallout (juce::Point<float> mouse) const
{
    const auto list = currentCallouts();
    return list != nullptr ? kestrovane::pickCallout (*list, mouse) : juce::String();
}

juce::String WorkspaceView::Impl::calloutEnterTarget (juce::Point<float> mouse) const
{
    const auto list = currentCallouts();
    return list != nullptr ? kestrovane::calloutEnterTarget (*list, mouse) : juce::String();
}

Vec3 WorkspaceView::Impl::frameAxis (int i) const
{
    const auto* workspace = workspaceNode();
    // Without a workspace the frame falls back to the plain X, Y and Z unit vectors.
    if (workspace == nullptr)
        return i == 0 ? Vec3 { 1.0, 0.0, 0.0 } : i == 1 ? Vec3 { 0.0, 1.0, 0.0 } : Vec3 { 0.0, 0.0, 1.0 };
    const auto p = projection();
    return Picker (document, *workspace, p).frameAxis (i);
}

Slice WorkspaceView::Impl::zRingSlice() const
{
    return makeSlice (frameAxis (1), frameAxis (2));
}

Slice WorkspaceView::Impl::sliceFrame (const Vec3& direction) const
{
    // An empty node takes the place of a missing workspace, so a slice can still be worked out
    // where the other picks return early.
    const Document::Node empty;
    const auto* workspace = workspaceNode();
    const auto p = projection();
    return Picker (document, workspace != nullptr ? *workspace : empty, p).sliceFrame (direction);
}

bool WorkspaceView::Impl::intersectSlice (juce::Point<float> mouse, const Slice& slice, Vec3& point,
                                          double offset) const
{
    const Document::Node empty;
    const auto* workspace = workspaceNode();
    const auto p = projection();
    return Picker (document, workspace != nullptr ? *workspace : empty, p)
        .intersectSlice (toDouble (mouse), slice, point, offset);
}

Slice WorkspaceView::Impl::activeSlice() const
{
    // A locked axis goes before the slice stored for the drag. The remainder wraps the partner
    // index: lock 0 pairs axes 2 and 0, lock 1 pairs 0 and 1, and lock 2 pairs 1 and 2, the same
    // pair as zRingSlice.
    if (gesture == Gesture::moveInSlice && lockAxis >= 0)
        return makeSlice (frameAxis ((lockAxis + 2) % 3), frameAxis (lockAxis));
    if (gesture == Gesture::moveAlongAxis || gesture == Gesture::moveInSlice || gesture == Gesture::turnAxis)
        return dragSlice;
    if (tool == Tool::axis)
        return zRingSlice();
    if (tool == Tool::interact && linkMode == LinkMode::none)
    {
        // A selected axis sets the slice by its direction. Otherwise the selected child's centre
        // does, which is the origin when no child is selected and so gives the same slice as the
        // last line.
        if (document.selection.kind == Selection::Kind::axis)
            if (const auto* workspace = workspaceNode())
                if (const auto* axis = workspace->findAxis (document.selection.id))
                    return sliceFrame (axis->direction);
        return sliceFrame (selectedChildCentre());
    }
    return sliceFrame ({});
}

Placement WorkspaceView::Impl::findInsertionPoint (juce::Point<float> mouse) const
{
    const auto* workspace = workspaceNode();
    if (workspace == nullptr)
        return {};
    const auto p = projection();
    return Picker (document, *workspace, p).findInsertionPoint (toDouble (mouse), snapToAxis);
}

Vec3 WorkspaceView::Impl::snapAxisDirection (const Vec3& direction) const
{
    const auto* workspace = workspaceNode();
    if (workspace == nullptr)
        return direction;
    const auto p = projection();
    return Picker (document, *workspace, p).snapAxisDirection (direction);
}

void WorkspaceView::Impl::refreshGhost()
{
    if (!placementPending)
        return;
    // The newest point is tested first on each refresh and is never dropped here, so it wins again
    // as soon as its place is free.
    pendingPlacement = findInsertionPoint (placementMouse);
    // Earlier points found filled leave the trail, so that refreshes while the newest stays filled (a
    // drag over it, say) do not test them again and again.
    while (!pendingPlacement.valid && !placementTrail.empty())
    {
        // A valid point stays in the trail and ends the loop through pendingPlacement.valid. If
        // the trail runs out, pendingPlacement stays invalid.
        if (const auto placement = findInsertionPoint (placementTrail.back()); placement.valid)
            pendingPlacement = placement;
        else
            placementTrail.pop_back();
    }
}

void WorkspaceView::Impl::rememberPlacement (juce::Point<float> mouse)
{
    // Points a few pixels apart, so that the trail reaches beyond an inflexion just placed under the mouse.
    constexpr float spacing = 6.0f;
    constexpr size_t length = 16;
    // It is the previous mouse point that enters the trail, not the new one. With the last entry
    // at x = 100 and the previous point at 104, nothing is added; once the previous point is 107,
    // 7 pixels away, it is.
    if (placementPending &&
        (placementTrail.empty() || placementTrail.back().getDistanceFrom (placementMouse) >= spacing))
    {
        placementTrail.push_back (placementMouse);
        // The oldest point sits at the front, so a seventeenth entry pushes out the one least
        // likely to be wanted.
        if (placementTrail.size() > length)
            placementTrail.erase (placementTrail.begin());
    }
    placementMouse = mouse;
    placementPending = true;
}

void WorkspaceView::Impl::forgetPlacement()
{
    pendingPlacement = {};
    placementPending = false;
    placementTrail.clear();
}

void WorkspaceView::Impl::clearHover()
{
    // Leaves pendingPlacement and its trail alone, so the last insertion point outlives the
    // pointer leaving the view; forgetPlacement drops those.
    hoverGhost = {};
    hoveredInflexionId = {};
    hoveredAxisId = {};
    hoveredEdgeId = {};
    axisAimValid = false;
}

void WorkspaceView::Impl::updateHover (juce::Point<float> mouse, bool withStatus)
{
    hoverPosition = mouse;
    // The far edges are excluded: in a view 800 pixels wide, x = 799.5 is inside and x = 800 is
    // not.
    mouseInside =
        mouse.x >= 0.0f && mouse.x < (float) viewportWidth && mouse.y >= 0.0f && mouse.y < (float) viewportHeight;
    // Cleared before picking, because the picks below write only on a hit and a miss must not
    // leave the former target hovered.
    clearHover();

    if (mouseInside)
    {
        if (linkMode == LinkMode::none)
        {
            hoverGhost = findInsertionPoint (mouse);
            if (hoverGhost.valid)
            {
                // Only a valid ghost replaces the pending placement, so passing over a filled
                // place keeps the last usable one.
                pendingPlacement = hoverGhost;
                rememberPlacement (mouse);
            }
        }
        hoveredInflexionId = pickInflexion (mouse);
        double along = 0.0;
        if (linkMode == LinkMode::none)
            if (const auto* edge = pickEdge (mouse))
                hoveredEdgeId = edge->id;
        if (linkMode == LinkMode::linkAxis || tool == Tool::stylePainter)
            if (const auto* axis = pickAxis (mouse, along))
                hoveredAxisId = axis->id;
        if (linkMode == LinkMode::none && tool == Tool::axis)
        {
            const auto origin = projection().toScreen ({});
            Vec3 hit;
            // Close to the origin a tiny mouse movement would swing the direction wildly, so the
            // axis tool takes no aim within 4 pixels of it.
            if (mouse.toDouble().getDistanceFrom (origin) >= 4.0 && intersectSlice (mouse, zRingSlice(), hit))
            {
                axisAim = snapAxisDirection (normalizedVector (hit));
                // A proper direction has length 1, so the 0.5 limit tells it from a vector that
                // collapsed towards zero.
                axisAimValid = isFiniteVector (axisAim) && vectorLength (axisAim) > 0.5;
            }
        }
    }

    updateCallouts (clock());

    const auto overEnterableLabel =
        mouseInside && tool == Tool::interact && linkMode == LinkMode::none && calloutEnterTarget (mouse).isNotEmpty();
    if (overEnterableLabel)
        owner.setMouseCursor (juce::MouseCursor::PointingHandCursor);
    else
        updateCursor();

    // Without withStatus the earlier hoverHint also stays as it was, not just the status line.
    if (withStatus)
    {
        hoverHint = overEnterableLabel ? juce::String (enterHintText) : juce::String();
        refreshStatus();
    }
}
} // namespace kestrovane

// --- the component's pointer and key handlers ---

namespace kestrovane
{
void WorkspaceView::mouseMove (const juce::MouseEvent& e)
{
    if (impl->transitionRunning())
        return;
    impl->advanceAnimations (impl->clock());
    impl->retractEnterHints();
    impl->hoverArmed = true;
    impl->updateHover (e.position, true);
    impl->buildScene();
}

void WorkspaceView::mouseEnter (const juce::MouseEvent& e)
{
    mouseMove (e);
}

void WorkspaceView::mouseExit (const juce::MouseEvent&)
{
    impl->settleAnimations();
    impl->mouseInside = false;
    impl->clearHover();
    impl->hoverHint = {};
    impl->refreshStatus();
    impl->buildScene();
}

void WorkspaceView::mouseDown (const juce::MouseEvent& e)
{
    auto& i = *impl;
    i.hideDepthPicker();
    if (e.source.isTouch())
    {
        // When this touch makes a pinch, travel, animations and the first finger's gesture end
        // before the pinch starts, so that two handlers do not drive the camera at once.
        if (i.pinch.touchDown (e.source.getIndex(), e.position))
        {
            i.stopTransition();
            i.settleAnimations();
            i.resetGesture();
            i.pinch.startPinch();
        }
        if (i.pinch.isPinching())
            return;
    }

    // During a travel only the camera tools act, and they end it.
    if (i.transitionRunning())
    {
        if (i.tool != Tool::pan && i.tool != Tool::zoom && i.tool != Tool::rotate)
            return;
        i.stopTransition();
    }

    // A press with several buttons held is no label click and goes on to press.
    const auto leftPress = e.mods.isLeftButtonDown() && !e.mods.isRightButtonDown() && !e.mods.isMiddleButtonDown();
    if (leftPress)
        if (const auto target = i.calloutEnterTarget (e.position); target.isNotEmpty())
        {
            i.resetGesture();
            // With another tool or in a link mode the label still takes the press, so it does not
            // act on what lies beneath it, but it opens nothing.
            if (i.tool == Tool::interact && i.linkMode == LinkMode::none)
            {
                i.calloutTargetId = target;
                i.gesture = Gesture::calloutPress;
                i.dragged = i.suppressDrag = false;
                // Also read by mouseDoubleClick, which then ignores a double click whose press a
                // label took.
                i.pressConsumed = true;
                i.pressPosition = i.lastDragPosition = e.position;
                i.toolAtPress = i.tool;
                i.hoverArmed = true;
                if (isShowing())
                    grabKeyboardFocus();
                i.updateHover (e.position, true);
                i.updateTimer();
            }
            else
            {
                i.pressConsumed = true;
                i.settleAnimations();
            }
            i.buildScene();
            return;
        }

    i.press (e);
}

void WorkspaceView::mouseDrag (const juce::MouseEvent& e)
{
    auto& i = *impl;
    if (e.source.isTouch() && i.pinch.isPinching())
    {
        if (i.pinch.touchMoved (e.source.getIndex(), e.position, i.camera))
        {
            i.refreshGhost();
            i.buildScene();
        }
        return;
    }
    if (e.source.isTouch())
        i.pinch.touchMoved (e.source.getIndex(), e.position, i.camera);
    if (i.gesture == Gesture::none || i.suppressDrag)
        return;
    i.drag (e);
}

void WorkspaceView::mouseUp (const juce::MouseEvent& e)
{
    auto& i = *impl;
    if (e.source.isTouch())
    {
        // Read before touchUp, which can end the pinch; otherwise lifting a finger from a pinch
        // would run on into the release of a click.
        const auto wasPinching = i.pinch.isPinching();
        i.pinch.touchUp (e.source.getIndex());
        if (wasPinching)
            return;
    }
    if (i.transitionRunning())
        return;
    // The press began before a modal box opened over the view: the release belongs to the box.
    if (isCurrentlyBlockedByAnotherModalComponent())
    {
        i.abandonGesture();
        return;
    }

    if (i.gesture == Gesture::calloutPress)
    {
        // Target and click are both taken before resetGesture, as they depend on the state of the
        // press.
        const auto target = i.calloutTargetId;
        // Travel needs the same tool and label at both ends and almost no movement: from (100,
        // 100), a release at (102, 102) is about 2.8 pixels away and passes, while (103, 101) is
        // about 3.2 and fails.
        const auto click = !i.suppressDrag && !i.dragged && !e.mouseWasDraggedSinceMouseDown() &&
                           e.position.getDistanceFrom (i.pressPosition) <= 3.0f && i.tool == i.toolAtPress &&
                           i.calloutEnterTarget (e.position) == target;
        i.resetGesture();
        if (click)
        {
            i.travelTo (target);
            return;
        }
        i.updateHover (e.position, true);
        i.buildScene();
        return;
    }
    i.release (e);
}

void WorkspaceView::mouseDoubleClick (const juce::MouseEvent& e)
{
    auto& i = *impl;
    if (i.tool != Tool::interact || i.linkMode != LinkMode::none || i.transitionRunning() || i.pressConsumed)
        return;
    if (!e.mods.isLeftButtonDown() || e.mods.isShiftDown() || e.mods.isAltDown())
        return;
    if (const auto child = i.pickInflexion (e.position); child.isNotEmpty())
    {
        i.resetGesture();
        i.travelTo (child);
    }
}

void WorkspaceView::mouseWheelMove (const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Travel, animations and gesture end first, so that the wheel acts on a camera nothing else is
    // moving.
    impl->stopTransition();
    impl->settleAnimations();
    impl->resetGesture();
    applyWheel (impl->camera, wheel.deltaX, wheel.deltaY, e.mods.isCommandDown(), e.mods.isShiftDown());
    impl->applyCameraChange();
}

void WorkspaceView::mouseMagnify (const juce::MouseEvent&, float scaleFactor)
{
    impl->stopTransition();
    impl->settleAnimations();
    impl->resetGesture();
    zoomBy (impl->camera, scaleFactor);
    impl->applyCameraChange();
}

bool WorkspaceView::keyPressed (const juce::KeyPress& key)
{
    return impl->handleKey (key);
}

bool WorkspaceView::keyStateChanged (bool isKeyDown)
{
    // Letting go of a key clears the remembered lock key, so its next press is not taken for a
    // repeat.
    if (!isKeyDown)
        impl->lastLockKey = 0;
    // False leaves the event unconsumed for other components.
    return false;
}

void WorkspaceView::modifierKeysChanged (const juce::ModifierKeys& mods)
{
    impl->updateModifierState (mods);
    impl->buildScene();
}

void WorkspaceView::focusLost (FocusChangeType)
{
    impl->abandonGesture();
}

void WorkspaceView::visibilityChanged()
{
    // isShowing also turns false when a parent is hidden, so a drag ends then too.
    if (!isShowing())
        impl->abandonGesture();
}

void WorkspaceView::parentHierarchyChanged()
{
    if (!isShowing())
        impl->abandonGesture();
}
} // namespace kestrovane

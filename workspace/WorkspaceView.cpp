/*
 * Drives the 3D workspace view: the public calls change a field of Impl and then run
 * syncFromDocument, which brings the view back in step with the document. That sync drops whatever
 * no longer fits the document, picks the camera, refreshes hover, callouts and status, and ends in
 * buildScene. buildScene makes a new scene from a snapshot of the view's state, swaps it in under
 * sceneMutex and asks for a repaint. A timer moves transitions and animations on between syncs.
 * The context is attached only after a first scene exists, and it must be detached before the
 * state it draws from is destroyed.
 */
#include "workspace/WorkspaceView.h"

#include "workspace/PixelFormat.h"
#include "workspace/WorkspaceViewImpl.h"

namespace kestrovane
{
namespace
{
const char* const notEligibleText = "Select an eligible child in its parent workspace before picking a link.";
const char* const noFrameText = "The workspace has not rendered a frame.";
} // namespace

WorkspaceView::WorkspaceView (Document& document)
    : WorkspaceView (document, defaultPixelFormat())
{}

WorkspaceView::WorkspaceView (Document& document, const juce::OpenGLPixelFormat& pixelFormat)
    : impl (std::make_unique<Impl> (*this, document, pixelFormat))
{
    setOpaque (true);
    setWantsKeyboardFocus (true);
    // The sync ends in buildScene, so a scene is already in place when the context is attached and
    // drawing can begin.
    impl->syncFromDocument();
    impl->attachContext();
}

WorkspaceView::~WorkspaceView()
{
    // A drag cut short by the view going away must not leave the document inside its gesture. No hook is
    // called from here: the owner may be half gone.
    if (impl->gesture != Gesture::none)
        impl->document.endGesture();
    // The render thread stops before any state goes.
    impl->openGLContext.detach();
    // Destroyed here rather than with the other members, so that the view's hooks and other
    // members still exist while Impl's destructor runs.
    impl.reset();
}

// Eight bits for each colour channel and for alpha, 24 bits of depth, 8 of stencil and 4 samples.
// This is a wish: Impl's constructor may settle for fewer samples or none.
juce::OpenGLPixelFormat WorkspaceView::defaultPixelFormat()
{
    juce::OpenGLPixelFormat format (8, 8, 24, 8);
    format.multisamplingLevel = 4;
    return format;
}

int WorkspaceView::getTopMargin()
{
    return 0;
}

// The open gesture is ended while the old tool is still set. cancelLinkMode comes after the
// change, so a hook it calls already reads the new tool. Choosing the current tool again goes the
// same way and drops a pending edge end and a loaded brush too.
void WorkspaceView::setTool (Tool newTool)
{
    impl->stopTransition();
    impl->hideDepthPicker();
    impl->settleAnimations();
    impl->resetGesture();
    impl->tool = newTool;
    impl->edgeStartId = {};
    impl->dropBrush();
    impl->cancelLinkMode();
    impl->updateCursor();
    impl->syncFromDocument();
    impl->setStatus (impl->toolHint());
}

WorkspaceView::Tool WorkspaceView::getTool() const
{
    return impl->tool;
}

// Mode none ends a running pick, and so does a request that canLink refuses. An accepted request
// replaces a running pick directly, with one call of the hook instead of a cancel and a start.
void WorkspaceView::beginLinkPick (LinkMode mode, const juce::String& nodeId)
{
    impl->stopTransition();
    impl->settleAnimations();
    if (mode == LinkMode::none)
    {
        impl->cancelLinkMode();
        impl->syncFromDocument();
        impl->setStatus (impl->toolHint());
        return;
    }
    if (!impl->canLink (mode, nodeId))
    {
        impl->cancelLinkMode();
        impl->syncFromDocument();
        impl->setStatus (notEligibleText);
        return;
    }
    impl->resetGesture();
    impl->linkMode = mode;
    impl->linkNodeId = nodeId;
    // Remembered so that syncFromDocument can end the pick once another workspace is shown.
    impl->linkWorkspaceId = impl->document.workspaceId;
    if (isShowing())
        grabKeyboardFocus();
    impl->updateCursor();
    // Called after the mode, node and workspace are all set, so the hook reads the new pick
    // through getLinkPickKind.
    if (onLinkPickChanged)
        onLinkPickChanged();
    impl->syncFromDocument();
    impl->setStatus (impl->toolHint());
}

WorkspaceView::LinkMode WorkspaceView::getLinkPickKind() const
{
    return impl->linkMode;
}

void WorkspaceView::setSnapToAxis (bool snap)
{
    impl->stopTransition();
    impl->snapToAxis = snap;
    impl->resetGesture();
    impl->syncFromDocument();
}

bool WorkspaceView::getSnapToAxis() const
{
    return impl->snapToAxis;
}

void WorkspaceView::setEdgeLabelsVisible (bool visible)
{
    impl->edgeLabels = visible;
    impl->syncFromDocument();
}

bool WorkspaceView::areEdgeLabelsVisible() const
{
    return impl->edgeLabels;
}

void WorkspaceView::setAxisLabelsVisible (bool visible)
{
    impl->axisLabels = visible;
    impl->syncFromDocument();
}

bool WorkspaceView::areAxisLabelsVisible() const
{
    return impl->axisLabels;
}

void WorkspaceView::documentChanged()
{
    // The view's own drag edits refresh it once they are done.
    if (impl->ownEdit)
        return;
    // These drags depend on the node or axis as it was when they began, so a change from elsewhere
    // ends them. An orbit, pan or zoom goes on, unless the sync below finds that the workspace has
    // changed.
    const auto moving = impl->gesture == Gesture::moveAlongAxis || impl->gesture == Gesture::moveInSlice ||
                        impl->gesture == Gesture::turnAxis;
    if (moving)
        impl->resetGesture();
    if (!impl->navigating)
        impl->stopTransition();
    impl->syncFromDocument();
}

void WorkspaceView::setSidebarInset (int pixels)
{
    impl->sidebarInset = std::max (0, pixels);
    impl->syncFromDocument();
}

void WorkspaceView::setBreadcrumbSpan (juce::Range<int> span)
{
    if (span == impl->breadcrumbSpan)
        return;
    impl->breadcrumbSpan = span;
    impl->syncBreadcrumb();
}

bool WorkspaceView::enterWorkspace (const juce::String& nodeId)
{
    return impl->travelTo (nodeId);
}

// Returns false when the current workspace is not found or has no parent, as at the root, and
// otherwise whatever travelTo reports.
bool WorkspaceView::leaveWorkspace()
{
    const auto* node = impl->document.findNode (impl->document.workspaceId);
    return node != nullptr && node->parent.isNotEmpty() && impl->travelTo (node->parent);
}

void WorkspaceView::documentReplaced()
{
    auto& i = *impl;
    i.stopTransition();
    i.resetGesture();
    i.cancelLinkMode();
    i.edgeStartId = {};
    i.dropBrush();
    i.workspaceCameras.clear();
    i.camera = {};
    // The remembered ids are set to the new document's before the sync. Otherwise it would see a
    // changed workspace, and its camera lookup would overwrite the stored view loaded below with a
    // default one.
    i.lastWorkspaceId = i.document.workspaceId;
    i.lastRootId = i.document.state.rootId;
    i.mouseInside = false;
    i.forgetPlacement();
    // Set in advance for the same reason: a selection or centre that differs from the remembered
    // one would make the sync reset the pivot of the stored view.
    i.lastSelection = i.document.selection;
    i.lastSelectedCentre = i.selectedChildCentre();
    if (i.document.storedView.has_value())
        i.camera = fromDocumentView (*i.document.storedView, i.viewportWidth, i.viewportHeight);
    i.syncFromDocument();
    i.showEnterHint();
}

// Takes the camera the view has settled on, not the in-between frame of a running transition. The
// conversion needs the viewport size, as does its counterpart in documentReplaced.
DocumentView WorkspaceView::captureView() const
{
    auto view = toDocumentView (impl->camera, impl->viewportWidth, impl->viewportHeight);
    view.workspace = impl->document.workspaceId;
    view.selection = impl->document.selection;
    return view;
}

// Clears the pan and resets the pivot but leaves the rest of the camera alone, whereas resetView
// replaces the whole camera.
void WorkspaceView::centreView()
{
    impl->stopTransition();
    impl->settleAnimations();
    impl->resetGesture();
    impl->resetPivot();
    impl->camera.panX = impl->camera.panY = 0.0;
    impl->syncFromDocument();
}

void WorkspaceView::resetView()
{
    impl->stopTransition();
    impl->settleAnimations();
    impl->resetGesture();
    impl->camera = {};
    impl->syncFromDocument();
}

// The lock covers just the copy of the pointer. The copy keeps that scene alive even if buildScene
// swaps in another meanwhile. A renderer failure wins over a frame that was rendered earlier.
juce::Result WorkspaceView::getRenderStatus() const
{
    std::shared_ptr<const Scene> current;
    {
        const std::scoped_lock lock (impl->sceneMutex);
        current = impl->scene;
    }
    if (current != nullptr && current->rendererStatus.isNotEmpty())
        return juce::Result::fail (current->rendererStatus);
    if (impl->frameRendered.load())
        return juce::Result::ok();
    return juce::Result::fail (noFrameText);
}

Vec3 WorkspaceView::getPlacementPoint() const
{
    return impl->pendingPlacement.point;
}

juce::String WorkspaceView::getPlacementAxisId() const
{
    return impl->pendingPlacement.axisId;
}

double WorkspaceView::getPlacementAxisPosition() const
{
    return impl->pendingPlacement.axisPosition;
}

void WorkspaceView::showHint (const juce::String& text)
{
    impl->setStatus (text);
}

juce::String WorkspaceView::getStatusText() const
{
    return impl->statusText;
}

// Gives a renderer failure or the answer to an action, and is empty while the line shows just a
// hover or tool hint.
juce::String WorkspaceView::getStatusMessage() const
{
    return isRendererFailure (impl->rendererStatus) ? impl->rendererStatus : impl->statusResult;
}

juce::StringArray WorkspaceView::getControlHints() const
{
    return impl->controlHints();
}

void WorkspaceView::resized()
{
    // An open picker was placed for the old size.
    impl->hideDepthPicker();
    impl->stopTransition();
    impl->resetGesture();
    impl->syncFromDocument();
}

// --- Impl: construction and the central refresh ---

WorkspaceView::Impl::Impl (WorkspaceView& o, Document& d, const juce::OpenGLPixelFormat& pixelFormat)
    : owner (o)
    , document (d)
{
    sceneBuilder.shareChildNodes (childNodes);
    // The false leaves ownership with Impl, since the content is its member. The destructor takes
    // it out of the viewport again.
    breadcrumbViewport.setViewedComponent (&breadcrumbContent, false);
    breadcrumbViewport.setScrollBarsShown (false, true, false, false);
    breadcrumbViewport.setScrollBarThickness (5);
    owner.addAndMakeVisible (breadcrumbViewport);

    // JUCE expects the renderer, version and pixel format to be set before the context is
    // attached, which attachContext does later.
    openGLContext.setRenderer (this);
    openGLContext.setOpenGLVersionRequired (juce::OpenGLContext::openGL3_2);
    openGLContext.setComponentPaintingEnabled (true);
    // Frames are drawn on request, so a change stays unseen until buildScene or another caller
    // triggers a repaint.
    openGLContext.setContinuousRepainting (false);
    // A format the display cannot meet would crash JUCE's render thread: fall back to fewer samples,
    // then to none, and attach no context at all when even that is missing.
    if (const auto format = chooseContextFormat (pixelFormat, true))
    {
        openGLContext.setPixelFormat (format->pixelFormat);
        openGLContext.setMultisamplingEnabled (format->multisampling);
    }
    else
    {
        contextFormatFound = false;
    }
    Theme::addListener (this);
}

WorkspaceView::Impl::~Impl()
{
    // Its focus loss as it goes must not reach back into a half-destroyed view.
    if (depthPicker != nullptr)
        depthPicker->close();
    breadcrumbViewport.setViewedComponent (nullptr, false);
    stopTimer();
    watchdog.stopTimer();
    // The view's destructor has normally detached already, and a second detach does nothing. It
    // must come before cancelPendingUpdate, so that the render thread cannot post another update
    // afterwards, and before setRenderer, which JUCE allows only on a detached context.
    openGLContext.detach();
    cancelPendingUpdate();
    Theme::removeListener (this);
    openGLContext.setRenderer (nullptr);
}

void WorkspaceView::Impl::attachContext()
{
    if (!contextFormatFound)
    {
        // Reported through the asynchronous hand-off, so that the owner's status hook, set after
        // construction, hears of it.
        postRendererStatus (rendererText::tooOld);
        return;
    }
    openGLContext.attachTo (owner);
    watchdog.startTimer (250);
}

// Can be called at any time from the message thread. The order matters: stale ids go first, then
// the camera and pivot are settled, then hover and status are worked out from them, and the scene
// is built last from the result.
void WorkspaceView::Impl::syncFromDocument()
{
    // Both sizes stay at least 1. A view 800 wide with an inset of 250 gives 550, and with an
    // inset of 900 it gives 1 instead of -100.
    viewportWidth = std::max (1, owner.getWidth() - sidebarInset);
    viewportHeight = std::max (1, owner.getHeight());

    syncBreadcrumb();

    // Another root means another tree, so the cameras remembered by workspace id no longer apply.
    // Emptying lastWorkspaceId makes the block below treat the workspace as changed without
    // storing the old tree's camera.
    if (document.state.rootId != lastRootId)
    {
        cancelLinkMode();
        workspaceCameras.clear();
        lastRootId = document.state.rootId;
        lastWorkspaceId = {};
    }

    // canLink also checks the selection, so selecting something else ends the pick just as travel,
    // deletion or a finished link does.
    if (linkMode != LinkMode::none && (document.workspaceId != linkWorkspaceId || !canLink (linkMode, linkNodeId)))
        cancelLinkMode();

    // A pending edge end that was undone, deleted or left behind by travel cannot be joined any more.
    if (edgeStartId.isNotEmpty())
        if (const auto* end = document.findNode (edgeStartId); end == nullptr || end->parent != document.workspaceId)
            edgeStartId = {};

    const auto workspaceChanged = document.workspaceId != lastWorkspaceId;
    if (workspaceChanged)
    {
        clearCallouts();
        hoverArmed = false;
        // The camera is filed under the workspace being left before the new one is looked up.
        // Going from A to B and back to A therefore restores A's camera, while a first visit
        // starts from the default.
        if (lastWorkspaceId.isNotEmpty())
            workspaceCameras[lastWorkspaceId] = camera;
        lastWorkspaceId = document.workspaceId;
        const auto remembered = workspaceCameras.find (lastWorkspaceId);
        camera = remembered != workspaceCameras.end() ? remembered->second : ViewState {};
        resetGesture();
        mouseInside = false;
        forgetPlacement();
    }

    const auto selection = document.selection;
    const auto centre = selectedChildCentre();
    // A new selection, or the same one whose centre has moved by 1e-6 or more, resets the pivot.
    // After a change of workspace this is skipped, because the camera just restored brings its own
    // pivot.
    if (!workspaceChanged)
    {
        if (selection != lastSelection)
            resetPivot();
        else if (vectorLength (centre - lastSelectedCentre) >= 1e-6)
            resetPivot();
    }

    // A pivot tied to a node follows it. If the node moved by 0.2, the pivot is set to its new
    // position; if it was deleted or now has another parent, the tie is dropped.
    if (camera.pivotNodeId.isNotEmpty())
    {
        const auto* pivotNode = document.findNode (camera.pivotNodeId);
        if (pivotNode == nullptr || pivotNode->parent != document.workspaceId)
            setPivot ({}, {}, true);
        else if (vectorLength (camera.pivot - pivotNode->position) >= 1e-6)
            setPivot (pivotNode->position, camera.pivotNodeId, true);
    }

    if (const auto* workspace = workspaceNode();
        workspace != nullptr && isEmptyWorkspace (*workspace) && vectorLength (camera.pivot) >= 1e-6)
        setPivot ({}, {}, true);

    // Stored after the comparisons above, which need the values of the previous sync.
    lastSelection = selection;
    lastSelectedCentre = centre;

    refreshGhost();

    if (mouseInside)
        updateHover (hoverPosition, false);
    else
        clearHover();

    updateCallouts (clock());

    // A result speaks of the document and selection it was given for: an edit, undo, selection or travel since
    // ends it.
    if (workspaceChanged || document.state.revision != statusRevision || document.selection != statusSelection)
        statusResult = {};
    {
        // The build below shows the new status too.
        const juce::ScopedValueSetter<bool> once (refreshing, true);
        refreshStatus();
    }

    buildScene();
}

// A text equal to the tool hint is stored as an empty result, so the line can still give way to
// hover hints. showResult keeps such a text as an answer.
void WorkspaceView::Impl::setStatus (const juce::String& text)
{
    showResult (text == toolHint() ? juce::String() : text);
}

void WorkspaceView::Impl::showResult (const juce::String& text)
{
    statusResult = text;
    // The revision and selection are stamped on the result, and syncFromDocument clears it once
    // either differs.
    statusRevision = document.state.revision;
    statusSelection = document.selection;
    refreshStatus();
}

void WorkspaceView::Impl::refreshStatus()
{
    // A result hides the hover hint, which hides the tool hint. When a sync clears the result, the
    // hover hint shows again if there is one. A renderer failure goes above all three.
    const auto behind = statusResult.isNotEmpty() ? statusResult : hoverHint.isNotEmpty() ? hoverHint : toolHint();
    const auto failure = isRendererFailure (rendererStatus);
    const auto shown = failure ? rendererStatus : behind;
    // Under a renderer failure the line stays, but the tool and modes behind it still change, and the
    // shell keeps its tool buttons and chips in step through the hook.
    const auto changedBehind = failure && behind != statusBehindFailure;
    statusBehindFailure = failure ? behind : juce::String();
    // A hint that becomes a click's answer reads the same but is reported: the shell shows answers apart.
    const auto message = owner.getStatusMessage();
    if (shown == statusText && message == reportedMessage && !changedBehind)
        return;
    // Both fields are written before the hook runs, so a hook that reads the status, or causes
    // another refresh, finds the new text and does not report it twice.
    statusText = shown;
    reportedMessage = message;
    if (owner.onStatusChanged)
        owner.onStatusChanged (statusText);
    if (!refreshing)
        buildScene();
}

SceneInputs WorkspaceView::Impl::makeSceneInputs() const
{
    SceneInputs inputs;
    inputs.width = viewportWidth;
    inputs.height = viewportHeight;
    // The frame may be an in-between camera of a transition, while liveCamera is the one the view
    // keeps.
    inputs.frame = frameCamera();
    inputs.liveCamera = camera;
    inputs.transitionRunning = transitionRunning();
    // During a travel the highlights fade from what they were when it started.
    inputs.selection = transition.has_value() ? transition->selection : document.selection;
    inputs.hoveredInflexionId = transition.has_value() ? transition->hoveredInflexionId : hoveredInflexionId;
    inputs.tool = tool;
    inputs.linkMode = linkMode;
    inputs.gesture = gesture;
    inputs.resizing = resizing;
    inputs.dragged = dragged;
    inputs.movedDuringDrag = movedDuringDrag;
    inputs.mouseInside = mouseInside;
    inputs.hoveredAxisId = hoveredAxisId;
    inputs.hoveredEdgeId = hoveredEdgeId;
    inputs.hoverGhost = hoverGhost;
    inputs.axisAim = axisAim;
    inputs.axisAimValid = axisAimValid;
    inputs.edgeStartId = edgeStartId;
    inputs.edgeLabels = edgeLabels;
    inputs.axisLabels = axisLabels;
    // The start-up text is no failure: it must not reach the error box or the status query.
    inputs.rendererStatus = isRendererFailure (rendererStatus) ? rendererStatus : juce::String();
    inputs.activeSlice = activeSlice();
    inputs.text = Theme::text();
    inputs.accent = Theme::accent();
    inputs.background = Theme::background();
    return inputs;
}

FrameCamera WorkspaceView::Impl::frameCamera() const
{
    if (transition.has_value())
        return evaluateTransition (*transition, clock(), viewportWidth, viewportHeight);
    FrameCamera frame;
    frame.camera = camera;
    frame.outerId = lastWorkspaceId;
    return frame;
}

void WorkspaceView::Impl::buildScene()
{
    // Built before the lock is taken, so a reader of the scene waits only for the swap of two
    // pointers. After the swap, next holds the previous scene.
    auto next = sceneBuilder.build (document, makeSceneInputs());
    ++scenesBuilt;
    {
        const std::scoped_lock lock (sceneMutex);
        std::swap (scene, next);
    }
    // Nobody can take the old scene any more; if nobody still holds it, its storage is reused.
    sceneBuilder.recycle (std::move (next));
    buildOverlays();
    owner.repaint();
    openGLContext.triggerRepaint();
}

void WorkspaceView::Impl::updateTimer()
{
    // A negative start time, as resetGesture leaves it, means that no move is running.
    const auto movePulse =
        (gesture == Gesture::moveAlongAxis || gesture == Gesture::moveInSlice) && !suppressDrag && dragStartTime >= 0.0;
    // An open gesture watches for a modal box that opens without taking the focus: the release will go to it.
    if (!transitionRunning() && !movePulse && !calloutsAnimating() && gesture == Gesture::none)
        stopTimer();
    else if (!isTimerRunning())
        startTimerHz (60);
}

void WorkspaceView::Impl::timerCallback()
{
    deleteRetired();
    if (gesture != Gesture::none && owner.isCurrentlyBlockedByAnotherModalComponent())
        abandonGesture();
    const auto now = clock();
    if (transition.has_value())
    {
        if (now >= transition->startMs + transitionDurationMs)
        {
            // Copied before stopTransition, so the queued target outlives whatever that call
            // resets.
            const auto next = queuedTarget;
            stopTransition();
            if (next.isNotEmpty())
                travelTo (next);
        }
        // Shows the next step of the travel, the first step of a queued one, or the settled camera
        // when none is left.
        buildScene();
    }
    else
    {
        advanceAnimations (now);
        refreshOverlays();
    }
    // Stops the timer on the tick that finds nothing left to animate or watch.
    updateTimer();
}

void WorkspaceView::Impl::themeChanged()
{
    // The theme's colours are copied into the scene inputs, so a new theme shows only after
    // another scene is built.
    syncFromDocument();
    breadcrumbContent.repaint();
}

// --- Impl: interaction state shared with the tools ---

void WorkspaceView::Impl::resetGesture()
{
    // Safe to repeat: every field goes back to its idle value whether or not a gesture was open.
    // The timer is not touched here; its next tick stops it through updateTimer if nothing else
    // needs it.
    dragStartTime = -1.0;
    document.endGesture();
    dragNodeId = {};
    overrideHint = {};
    calloutTargetId = {};
    resizing = moveAvailable = false;
    lastLockKey = 0;
    gesture = Gesture::none;
    movedDuringDrag = false;
    lockAxis = -1;
    suppressDrag = true;
}

// The node must be a selected direct child of the shown workspace. One with an axis but no mirror
// passes for linkChiralMirror and fails for linkAxis; one without an axis does the opposite.
bool WorkspaceView::Impl::canLink (LinkMode mode, const juce::String& nodeId) const
{
    const auto* node = document.findNode (nodeId);
    if (node == nullptr || node->parent != document.workspaceId)
        return false;
    if (document.selection.kind != Selection::Kind::inflexion || document.selection.id != nodeId)
        return false;
    if (mode == LinkMode::linkAxis)
        return node->axisId.isEmpty();
    if (mode == LinkMode::linkChiralMirror)
        return node->axisId.isNotEmpty() && node->chiralMirrorId.isEmpty();
    return false;
}

// Returns early when no pick is running, so callers need not test and the hook fires once for each
// pick ended. No scene is built here; that is left to the sync that runs or follows.
void WorkspaceView::Impl::cancelLinkMode()
{
    if (linkMode == LinkMode::none)
        return;
    resetGesture();
    linkMode = LinkMode::none;
    linkNodeId = {};
    linkWorkspaceId = {};
    hoveredAxisId = {};
    hoveredEdgeId = {};
    updateCursor();
    if (owner.onLinkPickChanged)
        owner.onLinkPickChanged();
}

void WorkspaceView::Impl::dropBrush()
{
    brushLoaded = false;
}
} // namespace kestrovane

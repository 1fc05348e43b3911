#pragma once

#include "kit/Theme.h"
#include "workspace/Breadcrumb.h"
#include "workspace/Callouts.h"
#include "workspace/Camera.h"
#include "workspace/Hints.h"
#include "workspace/Navigation.h"
#include "workspace/Picking.h"
#include "workspace/Renderer.h"
#include "workspace/SceneBuilder.h"
#include "workspace/TextFit.h"
#include "workspace/Tools.h"
#include "workspace/WorkspaceView.h"

#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <optional>

namespace kestrovane
{
/*  All state of the workspace view, and its wiring: the central refresh, the status line, camera and
    hover handling, the scene hand-off to the render thread and the renderer's status coming back.
    The logic lives in plain classes (Projection, Picker, SceneBuilder, Renderer); this record keeps
    what they are asked about and calls them.

    Message thread only, except the OpenGLRenderer callbacks (render thread), which touch nothing
    but the renderer, frameRendered and what sceneMutex guards.
*/
class WorkspaceView::Impl final : public juce::OpenGLRenderer,
                                  public juce::AsyncUpdater,
                                  public juce::Timer,
                                  public Theme::Listener
{
public:
    using Tool = kestrovane::Tool;
    using LinkMode = kestrovane::LinkMode;
    using Gesture = kestrovane::Gesture;
    using Scene = kestrovane::Scene;
    using Vertex = kestrovane::Vertex;
    using Label = kestrovane::Label;
    using SceneBuilder = kestrovane::SceneBuilder;
    using BreadcrumbToken = kestrovane::BreadcrumbToken;
    using DepthPicker = kestrovane::DepthPicker;
    using CalloutState = kestrovane::CalloutState;
    using CalloutAnimation = kestrovane::CalloutAnimation;
    using CalloutDrawing = kestrovane::CalloutDrawing;
    using MovementDrawing = kestrovane::MovementDrawing;
    using TransitionLeg = kestrovane::TransitionLeg;
    using Transition = kestrovane::Transition;

    Impl (WorkspaceView& owner, Document& document, const juce::OpenGLPixelFormat& pixelFormat);
    ~Impl() override;

    // Lifecycle and refresh.
    void attachContext();
    void syncFromDocument();
    // An action's status: any text but the plain tool hint is a result that stays until the next action.
    void setStatus (const juce::String& text);
    // A result even when it reads as the tool hint (a refused click that the hint explains).
    void showResult (const juce::String& text);
    // Shows the renderer's failure, else the standing result, else the hover's hint, else the tool hint.
    // Hovers, frames and the renderer's hand-off only come here: they are no actions.
    void refreshStatus();
    void buildScene();
    SceneInputs makeSceneInputs() const;
    FrameCamera frameCamera() const;
    void updateTimer();
    void timerCallback() override;
    void themeChanged() override;

    // Camera.
    Projection projection() const;
    const Document::Node* workspaceNode() const;
    // The records of the workspace's children (empty without a workspace).
    const ChildNodes::List& workspaceChildren() const;
    Vec3 selectedChildCentre() const;
    void setPivot (Vec3 point, const juce::String& nodeId, bool keepScreen);
    void resetPivot();
    ViewState cameraForWorkspace (const juce::String& workspaceId) const;
    juce::Point<double> focusScreenOffset (const Vec3& centre, const ViewState& camera) const;
    void applyCameraChange();

    // Picking and hover.
    juce::String pickInflexion (juce::Point<float> mouse) const;
    const Document::Axis* pickAxis (juce::Point<float> mouse, double& along) const;
    const Document::Edge* pickEdge (juce::Point<float> mouse) const;
    juce::String pickCallout (juce::Point<float> mouse) const;
    juce::String calloutEnterTarget (juce::Point<float> mouse) const;
    std::shared_ptr<const CalloutList> currentCallouts() const;
    Vec3 frameAxis (int i) const;
    Slice zRingSlice() const;
    Slice sliceFrame (const Vec3& direction) const;
    bool intersectSlice (juce::Point<float> mouse, const Slice& slice, Vec3& point, double offset = 0.0) const;
    Slice activeSlice() const;
    Placement findInsertionPoint (juce::Point<float> mouse) const;
    Vec3 snapAxisDirection (const Vec3& direction) const;
    void refreshGhost();
    void rememberPlacement (juce::Point<float> mouse);
    void forgetPlacement();
    void updateHover (juce::Point<float> mouse, bool withStatus);
    void clearHover();

    // Interaction state shared with the tools.
    void resetGesture();
    bool canLink (LinkMode mode, const juce::String& nodeId) const;
    void cancelLinkMode();
    void updateCursor();
    void dropBrush();

    // Travel between workspaces. travelTo is true when the target is, or will be, the workspace.
    bool transitionRunning() const;
    void stopTransition();
    bool travelTo (const juce::String& nodeId);

    // The depth-path bar and its picker.
    void syncBreadcrumb();
    void placeBreadcrumb (bool scrollToEnd);
    int breadcrumbAvailable() const;
    void readPath (std::vector<juce::String>& path, std::vector<juce::String>& labels) const;
    int tokenWidth (const juce::String& label);
    void showDepthPicker();
    void hideDepthPicker();
    // Closed pickers and replaced chips are deleted later, never inside their own callbacks.
    void retire();
    void deleteRetired();

    // Hover callouts and the movement drawing.
    void settleAnimations();
    void clearCallouts();
    void advanceAnimations (double now);
    void retractEnterHints();
    void updateCallouts (double now);
    void showEnterHint();
    void buildOverlays();
    void refreshOverlays();
    bool calloutsAnimating() const;
    bool calloutOnRightSide (const Vec3& centre) const;
    // The later of now and the moment a retracting callout of the node has gone (a move's pulse waits).
    double calloutRetractionEnd (const juce::String& nodeId, double now) const;
    juce::String calloutDetail (const Document::Node& node) const;
    std::shared_ptr<const CalloutList> layoutCallouts();
    std::shared_ptr<const MovementDrawing> layoutMovement() const;
    void addMovementArrows (MovementDrawing& drawing, juce::Point<float> centre, float distance,
                            const Vec3& direction) const;

    // The gesture grammar: presses after the touch, travel and callout-label handling, drags after the
    // touch handling, releases once no travel runs, and the keys.
    void press (const juce::MouseEvent& e);
    void beginInflexionDrag (const juce::String& nodeId, juce::Point<float> mouse);
    void beginAxisTurn (const juce::String& axisId, juce::Point<float> mouse);
    void drag (const juce::MouseEvent& e);
    void dragEdit (juce::Point<float> mouse, bool gather);
    bool freeMoveTarget (juce::Point<float> mouse, Vec3& target) const;
    bool lockReadsItsOwnSlice() const;
    void release (const juce::MouseEvent& e);
    void completeClick (juce::Point<float> mouse, Gesture ended);
    void pickLink (juce::Point<float> mouse);
    void clickAxisTool();
    void clickEdgeTool (juce::Point<float> mouse);
    void clickInflexionTool();
    void clickStylePainter (juce::Point<float> mouse);
    void clickInteract (juce::Point<float> mouse);
    Selection pickElement (juce::Point<float> mouse) const;
    bool handleKey (const juce::KeyPress& key);
    void escape();
    bool lockFreeMove (int axis, int keyCode);
    void updateModifierState (const juce::ModifierKeys& mods);
    void markDragStart();
    // A drag whose release will not come (focus gone, hidden, removed, a modal box up) ends here, so that
    // the document is never left inside an open gesture.
    void abandonGesture();

    // Hint texts.
    HintState hintState() const;
    juce::String toolHint() const;
    juce::StringArray controlHints() const;

    // Render thread.
    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;
    void postRendererStatus (const juce::String& status);
    // Message thread.
    void handleAsyncUpdate() override;
    void failRenderer();
    void watchdogTick();

    // --- state, in the order the rest of the view expects ---
    // Milliseconds; every animation reads this clock (tests replace it).
    std::function<double()> clock = [] { return juce::Time::getMillisecondCounterHiRes(); };
    ViewState camera;
    std::optional<Transition> transition;
    juce::String queuedTarget; // asked for during a transition
    bool navigating = false; // set while the view itself changes the workspace
    bool refreshing = false; // set while the central refresh runs: it builds the scene once at its end
    Placement hoverGhost;
    Placement pendingPlacement;
    // Earlier mouse points with a valid placement, oldest first: when the newest is filled, the shell's
    // Import falls back to the latest of them that is still free.
    std::vector<juce::Point<float>> placementTrail;
    Slice dragSlice;
    juce::Viewport breadcrumbViewport;
    juce::Component breadcrumbContent;
    std::vector<std::unique_ptr<BreadcrumbToken>> breadcrumbTokens;
    std::vector<juce::String> breadcrumbIds, breadcrumbLabels; // what the bar was built from
    std::unique_ptr<DepthPicker> depthPicker;
    std::vector<std::unique_ptr<DepthPicker>> retiredPickers;
    std::vector<std::unique_ptr<BreadcrumbToken>> retiredTokens;
    BreadcrumbToken* collapsedToken = nullptr; // the "..." chip
    int breadcrumbWidth = -1; // available width the chips were laid out for
    juce::Range<int> breadcrumbSpan; // where the bar may be; empty for anywhere
    std::vector<CalloutAnimation> calloutAnimations;
    std::shared_ptr<const CalloutList> callouts;
    std::shared_ptr<const MovementDrawing> movementDrawing;
    double dragStartTime = -1.0; // ms
    bool hoverArmed = false;
    WorkspaceView& owner;
    Document& document;
    juce::OpenGLContext openGLContext;
    Renderer renderer;
    std::atomic<bool> frameRendered { false };
    mutable std::mutex sceneMutex; // guards scene, callouts, movementDrawing, postedRendererStatus
    std::shared_ptr<Scene> scene;
    std::uint64_t scenesBuilt = 0; // message thread; lets tests count full builds
    juce::String postedRendererStatus;
    juce::String rendererStatus { rendererText::starting };
    std::map<juce::String, ViewState> workspaceCameras;
    juce::String lastWorkspaceId, lastRootId;
    juce::String hoveredInflexionId;
    juce::String statusText;
    juce::String statusResult; // the last result, refusal or notice; empty while only a hint is shown
    std::uint64_t statusRevision = 0; // the document revision and selection the result was given for
    Selection statusSelection;
    juce::String reportedMessage; // getStatusMessage as onStatusChanged last reported it
    juce::String hoverHint; // what the pointer's place says, e.g. over an enterable label
    juce::String statusBehindFailure; // the text a renderer failure is shown instead of
    Selection lastSelection;
    Vec3 lastSelectedCentre;
    Vec3 axisAim;
    Tool tool = Tool::interact, toolAtPress = Tool::interact;
    LinkMode linkMode = LinkMode::none;
    juce::String linkNodeId, linkWorkspaceId;
    juce::String hoveredAxisId, hoveredEdgeId;
    juce::String edgeStartId;
    bool brushLoaded = false;
    juce::Colour brushColour { 0xff75c8dd };
    int brushLineStyle = 0;
    bool edgeLabels = false, axisLabels = false;
    bool pressConsumed = false;
    int viewportWidth = 1, viewportHeight = 1;
    int sidebarInset = 0;
    Gesture gesture = Gesture::none;
    juce::Point<float> hoverPosition, pressPosition, lastDragPosition, placementMouse;
    bool mouseInside = false, axisAimValid = false, dragged = false, suppressDrag = false;
    bool snapToAxis = true;
    juce::String dragNodeId, overrideHint, calloutTargetId;
    // Why the pressed inflexion cannot move, told again when Cmd/Ctrl is let go.
    juce::String unmovableHint;
    juce::Point<double> axisScreenStep; // view pixels per unit of distance along the dragged node's axis
    double dragStartAxisPosition = 0.0;
    double dragStartRadius = defaultInflexionRadius;
    juce::Point<float> dragStartMouse;
    bool resizing = false, moveAvailable = false;
    Vec3 dragStartPosition, dragStartHit;
    int lockAxis = -1; // -1 none, 0 .. 2 = X, Y, Z
    int lastLockKey = 0;
    bool ownEdit = false, movedDuringDrag = false, placementPending = false;
    TouchPinch pinch;
    juce::MouseCursor brushCursor { makeBrushImage(), brushHotSpotX, brushHotSpotY };

    // Child records by parent, kept while the document's nodes stay as they are.
    mutable ChildNodes childNodes;
    // The scene builder keeps its buffers between builds.
    SceneBuilder sceneBuilder;
    // Names measured for callouts, chips and the picker.
    TextWidths textWidths;

    class DeferredDeletion final : public juce::AsyncUpdater
    {
    public:
        explicit DeferredDeletion (Impl& i)
            : impl (i)
        {}
        ~DeferredDeletion() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override { impl.deleteRetired(); }

    private:
        Impl& impl;
    };
    DeferredDeletion deferredDeletion { *this };

    // Tells the owner of drawn frames, from the render thread to the message thread.
    class FrameNotice final : public juce::AsyncUpdater
    {
    public:
        explicit FrameNotice (WorkspaceView& v)
            : view (v)
        {}
        ~FrameNotice() override { cancelPendingUpdate(); }
        void handleAsyncUpdate() override
        {
            if (view.onFrameDrawn)
                view.onFrameDrawn();
        }

    private:
        WorkspaceView& view;
    };
    FrameNotice frameNotice { owner };

    // The renderer must report within this much time shown on screen, or it counts as failed.
    class Watchdog final : public juce::Timer
    {
    public:
        explicit Watchdog (Impl& i)
            : impl (i)
        {}
        void timerCallback() override { impl.watchdogTick(); }

    private:
        Impl& impl;
    };
    Watchdog watchdog { *this };
    int watchdogTimeoutMs = 8000;
    int watchdogShownMs = 0;
    bool contextFormatFound = true;
    // Makes the render thread stay silent, as a driver that never answers would (tests only).
    std::atomic<bool> silentRendererForTesting { false };
    // Called on the render thread after each frame the program drew, with the frame still bound (tests
    // read pixels back here). Set before the view is shown.
    std::function<void()> afterFrameForTesting;
};
} // namespace kestrovane

/*
 * Runs callouts, movement arrows and the renderer's error box through a real WorkspaceView,
 * checking both its internal state and the pixels it shows. CalloutWindow joins a shown view, a
 * window and a pointer, and replaces the view's clock so that animations move when a test calls
 * advance(). State is read from calloutAnimations, while the lists and drawings published for
 * rendering are fetched as shared snapshots. Tests that look at colours repeat the capture in
 * light and dark mode and save the images. Shares supplies the usual tree, and lookFromTheFront
 * gives a camera without rotation.
 */
#include "tests/kit/Pointer.h"
#include "tests/support/TreeBuilder.h"
#include "tests/workspace/MouseEvents.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"

namespace kestrovane
{
namespace
{
using testing::colourDistance;
using testing::pumpUntil;

// The mode is global to the process, so it is put back to light even when a failed ASSERT leaves a
// test early. Tests declare the guard first, which makes it run last, after the window is gone.
struct ThemeModeGuard
{
    ~ThemeModeGuard() { Theme::setMode (Theme::ThemeMode::light); }
};

void saveScreenshot (const juce::Image& image, const juce::String& name)
{
    const auto file = testing::outputFolder().getChildFile (name);
    // FileOutputStream appends to an existing file, so an image from an earlier run has to go
    // first.
    file.deleteFile();
    juce::FileOutputStream out (file);
    ASSERT_TRUE (out.openedOk());
    ASSERT_TRUE (juce::PNGImageFormat().writeImageToStream (image, out));
}

const char* modeName (Theme::ThemeMode mode)
{
    return mode == Theme::ThemeMode::dark ? "dark" : "light";
}

// Pixels within `area` close to the colour.
int countNear (const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int count = 0;
    // Clipping keeps getPixelAt inside the image; an area wholly outside counts as 0.
    area = area.getIntersection (image.getBounds());
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            count += colourDistance (image.getPixelAt (x, y), colour) <= tolerance ? 1 : 0;
    return count;
}

// A root with a percentage axis carrying three children of radii 1, 1 and 2, and a free child.
struct Shares
{
    // The radii on the axis add up to 4, which gives shares of 25%, 25% and 50%. The studio, of
    // radius 3, is attached to no axis and does not enter that sum.
    explicit Shares (Document& d)
        : document (d)
    {
        axis = tree.addAxis (tree.root(), { 1.0, 0.0, 0.0 });
        // Index 0 is the axis added just above, so that call has to come first.
        document.state.nodes.edit (tree.root())->axes[0].usePercentage = true;
        small1 = tree.addChild (tree.root(), {}, 1.0, "Kiln");
        small2 = tree.addChild (tree.root(), {}, 1.0, "Lamp");
        large = tree.addChild (tree.root(), {}, 2.0, "Shelf");
        tree.attach (small1, axis, -0.8);
        tree.attach (small2, axis, -0.2);
        tree.attach (large, axis, 0.6);
        studio = tree.addChild (tree.root(), { -2.0, 6.0, 0.0 }, 3.0, "Studio");
    }

    Document& document;
    // Built from document, so it must stay declared after it.
    testing::TreeBuilder tree { document };
    juce::String axis, small1, small2, large, studio;
};

// Sets the camera the way a stored view would: the view picks up storedView in documentReplaced().
// That call also starts an enter hint when a child qualifies, so tests can find a callout before
// the pointer has moved.
void lookFromTheFront (Document& document, WorkspaceView& view)
{
    DocumentView front;
    front.workspace = document.workspaceId;
    front.yaw = 0.0;
    front.pitch = 0.0;
    document.storedView = front;
    view.documentReplaced();
}

TEST (Callouts, ShareOfAPercentageAxis)
{
    Document document;
    Shares shares (document);
    WorkspaceView view (document);
    auto& impl = WorkspaceViewTestAccess::impl (view);
    // Looks the node up again at each call, so the edits between the expectations are seen.
    const auto detail = [&] (const juce::String& id) { return impl.calloutDetail (*document.findNode (id)); };
    EXPECT_EQ (detail (shares.small1), juce::String ("Radius: 25%"));
    EXPECT_EQ (detail (shares.small2), juce::String ("Radius: 25%"));
    EXPECT_EQ (detail (shares.large), juce::String ("Radius: 50%"));
    EXPECT_TRUE (detail (shares.studio).isEmpty()) << "not on an axis";
    document.state.nodes.edit (shares.tree.root())->axes[0].radiusLabel = "Share";
    EXPECT_EQ (detail (shares.large), juce::String ("Share: 50%"));
    document.state.nodes.edit (shares.tree.root())->axes[0].usePercentage = false;
    EXPECT_TRUE (detail (shares.large).isEmpty());
}

TEST (Callouts, EnterHintGoesToTheNearestUncoveredChild)
{
    Document document;
    testing::TreeBuilder tree { document };
    // Seen from the front, Hidden sits right at the centre. Cover reaches from x = -0.5 to 3.5 and
    // lies 10 units nearer, so it hides that centre and wins although it is 1.5 units off.
    const auto hidden = tree.addChild (tree.root(), { 0.0, 0.0, -5.0 }, 1.0, "Hidden");
    const auto cover = tree.addChild (tree.root(), { 1.5, 0.0, 5.0 }, 2.0, "Cover");
    tree.addChild (tree.root(), { 9.0, 9.0, 0.0 }, 0.001, "Tiny");
    WorkspaceView view (document);
    view.setSize (800, 600);
    auto& impl = WorkspaceViewTestAccess::impl (view);

    lookFromTheFront (document, view);
    ASSERT_EQ (impl.calloutAnimations.size(), 1u);
    EXPECT_EQ (impl.calloutAnimations[0].nodeId, cover) << "the nearest to the centre is covered by this one";
    EXPECT_TRUE (impl.calloutAnimations[0].enterHint);
    EXPECT_EQ (impl.calloutAnimations[0].state, CalloutState::growing);
    EXPECT_FALSE (impl.calloutAnimations[0].rightSide) << "right of the centre: the label opens to the left";

    // Moved out of the view, nothing is chosen.
    impl.camera.panX = 5000.0;
    // The hint from before is dropped too: the call replaces callouts and does not add to them.
    impl.showEnterHint();
    EXPECT_TRUE (impl.calloutAnimations.empty());
    juce::ignoreUnused (hidden);
}

// A view in a real window with the test's clock, the pointer and keys delivered through its peer.
struct CalloutWindow
{
    explicit CalloutWindow (int width = 720, int height = 520)
        : shown (WorkspaceView::defaultPixelFormat(), width, height)
        , window (shown.view, width, height)
        , pointer (window)
    {
        // The lambda holds this, so a CalloutWindow must stay where it was built.
        impl().clock = [this] { return now; };
        shown.document.onChange = [this] { shown.view.documentChanged(); };
    }

    ~CalloutWindow()
    {
        // Cut first, so that a document change during the shutdown no longer reaches the view.
        shown.document.onChange = nullptr;
        // A context torn down while it is still starting leaks the driver's buffers.
        shown.waitUntilHealthy();
    }

    WorkspaceView::Impl& impl() { return shown.impl(); }

    // Moves the clock and runs the timer callback directly, so the result is there on return
    // without any real waiting.
    void advance (double ms)
    {
        now += ms;
        impl().timerCallback();
    }

    // The node must exist, as the result of findNode is not checked, and should be a child of the
    // open workspace, since its position is projected as it stands.
    juce::Point<float> screenOf (const juce::String& id)
    {
        return impl().projection().toScreen (shown.document.findNode (id)->position).toFloat();
    }

    // A snapshot: a list fetched earlier does not follow later changes, so tests call this again
    // after each step.
    std::shared_ptr<const CalloutList> published() { return impl().currentCallouts(); }

    juce::Image showing()
    {
        // Waiting for a new frame keeps a picture drawn before the last change, such as a switch
        // of mode, from being captured.
        EXPECT_TRUE (shown.waitForNewFrame());
        return shown.captureShowing (Theme::background());
    }

    double now = 50000.0;
    // The order matters: the window is built from the view and the pointer from the window, and
    // they are destroyed the other way round.
    testing::ShownView shown;
    testing::TestWindow window;
    testing::Pointer pointer;
};

TEST (Callouts, HoverOpensACalloutWhoseLabelEntersTheChild)
{
    ThemeModeGuard restore;
    CalloutWindow w;
    Shares shares (w.shown.document);
    auto& view = w.shown.view;
    ASSERT_TRUE (w.shown.waitUntilHealthy());
    lookFromTheFront (w.shown.document, view);
    auto& impl = w.impl();

    // Resting on the child: nothing for 500 ms, then the circle, then the label.
    w.pointer.moveTo (view, w.screenOf (shares.studio));
    // The clock has not moved since the hint was made, so it has no arc to retract and is gone at
    // once.
    ASSERT_EQ (impl.calloutAnimations.size(), 1u) << "the enter hint retracted at the first move";
    EXPECT_EQ (impl.calloutAnimations.back().nodeId, shares.studio);
    EXPECT_EQ (impl.calloutAnimations.back().state, CalloutState::waiting);
    EXPECT_TRUE (w.published()->empty()) << "a waiting callout draws nothing";
    // 500 ms of waiting and 250 of the circle's 500 ms. The next step reaches 1250, past the 1200
    // at which the label is fully out.
    w.advance (750.0);
    ASSERT_EQ (w.published()->size(), 1u);
    EXPECT_FALSE (w.published()->front().labelShown) << "half a circle, no label yet";
    w.advance (500.0);
    ASSERT_EQ (w.published()->size(), 1u);
    // Copied, because the list it comes from may be released as soon as a newer one is published.
    const auto callout = w.published()->front();
    EXPECT_TRUE (callout.labelShown);
    EXPECT_EQ (callout.title, juce::String ("Studio"));
    EXPECT_EQ (impl.calloutAnimations.back().state, CalloutState::shown);
    EXPECT_FALSE (impl.isTimerRunning()) << "nothing left to animate";

    // Over the label: highlighted, and the status says what a click does.
    const auto label = callout.box.getCentre();
    // The pointer is now on the label and no longer on the node, yet the callout has to stay open,
    // or its label could never be clicked.
    w.pointer.moveTo (view, label);
    EXPECT_EQ (view.getStatusText(), juce::String ("Enter this inflexion."));
    ASSERT_EQ (w.published()->size(), 1u);
    EXPECT_TRUE (w.published()->front().hovered);

    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        SCOPED_TRACE (modeName (mode));
        Theme::setMode (mode);
        const auto image = w.showing();
        ASSERT_TRUE (image.isValid());
        const auto box = w.published()->front().box.toNearestInt();
        // Looks at the top two rows of the box alone and asks for accent pixels worth half its
        // width, a quarter of that strip.
        EXPECT_GT (countNear (image, box.withHeight (2), Theme::accent()), box.getWidth() / 2) << "the outline";
        // Going in by 8 px keeps the outline out of the count, and the wide tolerance of 90 admits
        // the blended edges of the letters.
        EXPECT_GT (countNear (image, box.reduced (8), Theme::text(), 90), 20) << "the title";
        saveScreenshot (image, juce::String ("workspace-callout-") + modeName (mode) + ".png");
    }

    // A click on the label travels into the child.
    w.pointer.press (view, label);
    // The press just records the target; the workspace changes on release.
    EXPECT_EQ (impl.gesture, Gesture::calloutPress);
    EXPECT_EQ (impl.calloutTargetId, shares.studio);
    w.pointer.release (view, label);
    EXPECT_EQ (w.shown.document.workspaceId, shares.studio);
    // The studio has no children, so no enter hint takes the place of the cleared callouts.
    EXPECT_TRUE (impl.calloutAnimations.empty());
}

TEST (Callouts, ADraggedPressOnTheLabelDoesNotTravel)
{
    CalloutWindow w;
    Shares shares (w.shown.document);
    auto& view = w.shown.view;
    lookFromTheFront (w.shown.document, view);
    w.pointer.moveTo (view, w.screenOf (shares.large));
    // Past the 1200 ms at which a label is fully out.
    w.advance (1300.0);
    ASSERT_EQ (w.published()->size(), 1u);
    const auto callout = w.published()->front();
    ASSERT_TRUE (callout.labelShown);
    EXPECT_EQ (callout.detail, juce::String ("Radius: 50%"));
    EXPECT_EQ (callout.box.getHeight(), 46.0f);

    const auto label = callout.box.getCentre();
    w.pointer.moveTo (view, label);
    w.pointer.press (view, label);
    // 6 px is enough to turn the press into a drag, so the release must leave the root workspace
    // open.
    w.pointer.dragTo (view, label + juce::Point<float> (6.0f, 0.0f));
    w.pointer.release (view, label + juce::Point<float> (6.0f, 0.0f));
    EXPECT_EQ (w.shown.document.workspaceId, w.shown.document.state.rootId);

    // Leaving the view settles every callout.
    view.mouseExit (testing::mouseEventAt (view, {}));
    ASSERT_EQ (w.impl().calloutAnimations.size(), 1u);
    EXPECT_EQ (w.impl().calloutAnimations[0].state, CalloutState::retracting);
    // A full circle takes 500 ms to retract, so this step lands exactly on its end.
    w.advance (500.0);
    EXPECT_TRUE (w.impl().calloutAnimations.empty());
}

TEST (MovementDrawing, ArrowsAndLockLetterOnScreen)
{
    ThemeModeGuard restore;
    CalloutWindow w;
    Shares shares (w.shown.document);
    auto& impl = w.impl();
    ASSERT_TRUE (w.shown.waitUntilHealthy());
    w.shown.view.documentReplaced(); // the default, slanted camera: every frame axis shows on screen
    // Removes the enter hint, which would otherwise be drawn along with the movement marks.
    impl.clearCallouts();

    // A free move of the studio locked to Z, as the drag leaves it, and then a resize of the shelf.
    const auto startDrag = [&] (const juce::String& id, Gesture gesture) {
        impl.gesture = gesture;
        impl.suppressDrag = false;
        impl.dragNodeId = id;
        impl.dragSlice = impl.zRingSlice();
        impl.dragStartTime = w.now - 300.0; // a quarter of the pulse: 2 px out
        // Comes last because it builds movementDrawing from the fields set above. The test's clock
        // stands still after this, so the pulse keeps its phase for the captures.
        impl.buildScene();
    };

    struct Drag
    {
        const char* name;
        bool resize;
    };
    for (const auto drag : { Drag { "move", false }, Drag { "resize", true } })
    {
        SCOPED_TRACE (drag.name);
        impl.resizing = drag.resize;
        // 2 locks to Z and -1 is no lock. Both fields have to be set before startDrag, which ends
        // by building the scene.
        impl.lockAxis = drag.resize ? -1 : 2;
        startDrag (drag.resize ? shares.large : shares.studio,
                   drag.resize ? Gesture::moveAlongAxis : Gesture::moveInSlice);
        std::shared_ptr<const MovementDrawing> movement;
        {
            // Only the shared pointer is copied under the lock. The inner scope then releases it,
            // so the lock is not held while showing() waits for a frame.
            const std::scoped_lock lock (impl.sceneMutex);
            movement = impl.movementDrawing;
        }
        ASSERT_NE (movement, nullptr);
        const auto* node = w.shown.document.findNode (impl.dragNodeId);
        const auto centre = w.screenOf (impl.dragNodeId);
        // For the studio at zoom 1 in a view 520 px high the scale is 520 * 0.44 / 12 = 19.07 px
        // per unit. Its radius of 3 gives 57.2 px, so d is 67.2 and the letter stands 50.4 px to
        // the right of the centre and as far above it.
        const auto d = (float) (impl.projection().getScale() * node->radius + 8.0 + 2.0);
        ASSERT_EQ (movement->arrows.size(), 2u);
        for (const auto& arrow : movement->arrows)
        {
            EXPECT_NEAR (arrow.getStart().getDistanceFrom (centre), d, 1e-3);
            EXPECT_NEAR (arrow.getLength(), 12.0f, 1e-3) << "12 px shafts from the pulse distance";
        }
        EXPECT_EQ (movement->resize, drag.resize);
        if (drag.resize)
        {
            // The circle's radius is 4 px less than the distance at which the arrows start.
            EXPECT_NEAR (movement->circle.getWidth(), 2.0f * (d - 4.0f), 1e-3);
            EXPECT_TRUE (movement->lockLetter.isEmpty());
        }
        else
        {
            EXPECT_EQ (movement->lockLetter, juce::String ("Z"));
            EXPECT_NEAR (movement->letterX, centre.x + 0.75f * d, 1e-3);
            EXPECT_NEAR (movement->letterY, centre.y - 0.75f * d, 1e-3);
        }

        for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
        {
            SCOPED_TRACE (modeName (mode));
            Theme::setMode (mode);
            const auto image = w.showing();
            ASSERT_TRUE (image.isValid());
            const auto arrow = movement->arrows[1];
            // The 5 px margin takes in the arrow's head and thickness, and keeps the area from
            // being empty when the shaft is level or upright.
            const auto around =
                juce::Rectangle<float> (arrow.getStart(), arrow.getEnd()).expanded (5.0f).toNearestInt();
            EXPECT_GT (countNear (image, around, Theme::accent(), 70), 6) << "an arrow in the accent colour";
            saveScreenshot (image, juce::String ("workspace-movement-") + drag.name + "-" + modeName (mode) + ".png");
        }
    }
    impl.resetGesture();
    impl.buildScene();
    // Declared after the window, so the lock is released before the window's destructor waits for
    // the renderer.
    const std::scoped_lock lock (impl.sceneMutex);
    EXPECT_TRUE (impl.movementDrawing->arrows.empty()) << "only while a move or resize drag runs";
}

TEST (Overlay, RendererErrorBoxInBothAppearances)
{
    ThemeModeGuard restore;
    testing::ShownView s (WorkspaceView::defaultPixelFormat(), 640, 360);
    // Both settings go in before the window exists, so they already hold when the view is first
    // shown.
    s.impl().silentRendererForTesting = true;
    s.impl().watchdogTimeoutMs = 1000;
    testing::TestWindow window (s.view, 640, 360);
    ASSERT_TRUE (pumpUntil ([&] { return s.statuses.contains (rendererText::silent); }, 30000));

    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        SCOPED_TRACE (modeName (mode));
        Theme::setMode (mode);
        juce::Image image;
        const juce::Rectangle<int> text (26, 104, 640 - 52, 160);
        // Accepts a capture once the corner has the new mode's background and the text is there,
        // so a picture from the previous mode is not taken. The result is not tested here because
        // the expectations below report a timeout.
        pumpUntil (
            [&] {
                image = s.capture();
                return image.isValid() && colourDistance (image.getPixelAt (5, 5), Theme::background()) <= 1 &&
                       countNear (image, text, Theme::accent()) > 30;
            },
            10000);
        ASSERT_TRUE (image.isValid());
        EXPECT_GT (countNear (image, text, Theme::accent()), 30) << "the status text in the accent colour";
        EXPECT_EQ (countNear (image, { 0, 60, 640, 30 }, Theme::accent()), 0) << "nothing above the box";
        saveScreenshot (image, juce::String ("workspace-error-box-") + modeName (mode) + ".png");
    }
}
} // namespace
} // namespace kestrovane

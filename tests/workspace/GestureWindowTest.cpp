/*
 * Drives a workspace view with pointer and key input and checks the document, gesture state and
 * status text that result. The RealInput tests turn scene points into screen pixels through the
 * view's current projection and send command lists to xdotool while the message loop is pumped.
 * The LostRelease tests send their events through a Pointer helper instead, so that something else
 * can end the gesture before the release comes. Both fixtures must report healthy before a test
 * starts a gesture. Where a test checks undo, it copies the document state after building its
 * scene, and one undo must bring that copy back.
 */
#include "tests/kit/Pointer.h"
#include "tests/support/TreeBuilder.h"
#include "tests/workspace/MouseEvents.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"

#include <algorithm>
#include <cmath>

namespace kestrovane
{
namespace
{
using testing::pumpMessages;
using testing::pumpUntil;

// Compared as a whole string with the statuses the view reported, so it has to match the view's
// wording character for character.
const juce::String lockedToX ("Locked to X: press it again to release, or another axis key to switch.");

// Runs xdotool on this test's X server: real pointer and keyboard events, as a person makes them. The
// message loop runs meanwhile, so the window takes each event as it comes.
bool xdotool (const juce::StringArray& commands)
{
    // Each word is an argument of its own and no shell is involved, so a coordinate pair has to
    // arrive already split in two.
    juce::StringArray arguments { "xdotool" };
    arguments.addArray (commands);
    juce::ChildProcess process;
    // Flags of 0 ask for neither output stream, so xdotool cannot stall on a full pipe that nobody
    // reads.
    if (!process.start (arguments, 0))
        return false;
    // Returns as soon as the process ends; 20 seconds is just the upper limit, which long drags
    // with hundreds of moves need room under.
    pumpUntil ([&] { return !process.isRunning(); }, 20000);
    // The wait may have timed out, so a process still running counts as a failure and its exit
    // code is not asked for.
    const auto ok = !process.isRunning() && process.getExitCode() == 0;
    // The end of xdotool means that the events were sent, not that the view has handled them; this
    // gives the loop time to deliver the last ones.
    pumpMessages (150);
    return ok;
}

// A view in a window of its own at a known place on the screen, wired as the shell wires it.
struct GestureWindow
{
    // Assertions that return early cannot be used in a constructor, so the outcome is kept in
    // `healthy` and each test asserts it first. The pointer is not tried until the view has become
    // healthy.
    GestureWindow()
        : shown (WorkspaceView::defaultPixelFormat(), 800, 600)
        , window (shown.view, 800, 600)
    {
        shown.document.onChange = [this] { shown.view.documentChanged(); };
        healthy = shown.waitUntilHealthy() && pointerReachesView();
    }

    // A window can draw before the X server shows it, and until then its input goes to the root window:
    // the gestures start once the pointer is seen arriving over the view.
    bool pointerReachesView()
    {
        // Counts enters as well as moves, since either can be the first sign that the pointer
        // reached the view.
        struct Arrivals final : juce::MouseListener
        {
            void mouseEnter (const juce::MouseEvent&) override { ++count; }
            void mouseMove (const juce::MouseEvent&) override { ++count; }
            int count = 0;
        } arrivals;
        shown.view.addMouseListener (&arrivals, false);
        auto arrived = false;
        // Up to ten tries, each waiting at most a second for an arrival. Going to the screen
        // corner first makes the second move a real one even if the pointer already rested on the
        // target.
        for (int attempt = 0; attempt < 10 && !arrived; ++attempt)
        {
            juce::StringArray commands { "mousemove", "0", "0", "mousemove" };
            // `screen` gives "x y" as one string; addTokens splits it at the space into the two
            // arguments that mousemove takes.
            commands.addTokens (screen ({ 10.0f, 10.0f }), false);
            arrived = xdotool (commands) && pumpUntil ([&] { return arrivals.count > 0; }, 1000);
        }
        // The listener lives on this stack frame, so it must be off the view before the function
        // returns.
        shown.view.removeMouseListener (&arrivals);
        return arrived;
    }

    ~GestureWindow()
    {
        // The callback captures this fixture, so it goes before any member is destroyed.
        shown.document.onChange = nullptr;
        // A context torn down while it is still starting leaks the driver's buffers.
        shown.waitUntilHealthy();
    }

    WorkspaceView::Impl& impl() { return shown.impl(); }
    Document& document() { return shown.document; }
    // The result of the lookup is dereferenced unchecked: the id must belong to a node in the
    // current document.
    const Document::Node& node (const juce::String& id) { return *shown.document.findNode (id); }
    // Scene point to pixels inside the view, under the projection of this moment. After a camera
    // change the same point has to be converted again.
    juce::Point<float> at (Vec3 point) { return impl().projection().toScreen (point).toFloat(); }

    // Rounds to whole screen pixels, so a gesture can land up to half a pixel off in x and in y.
    // Tests that compare positions allow for that.
    juce::String screen (juce::Point<float> local)
    {
        const auto p = shown.view.localPointToGlobal (local).roundToInt();
        return juce::String (p.x) + " " + juce::String (p.y);
    }

    // xdotool commands for a press at `from`, a move to `to` in 2 px steps, and a release there.
    juce::StringArray dragCommands (juce::Point<float> from, juce::Point<float> to)
    {
        juce::StringArray commands { "mousemove" };
        commands.addTokens (screen (from), false);
        commands.addArray ({ "mousedown", "1" });
        // A 100 px drag makes 50 steps. A distance of 0.6 px would round to 0 steps, so the
        // minimum of 1 keeps at least one move between press and release.
        const auto steps = juce::jmax (1, juce::roundToInt (from.getDistanceFrom (to) / 2.0f));
        for (int i = 1; i <= steps; ++i)
        {
            commands.add ("mousemove");
            // Each point is worked out from `from` rather than from the previous point, so
            // rounding does not add up, and the last step (i == steps) is `to` itself.
            commands.addTokens (screen (from + (to - from) * ((float) i / (float) steps)), false);
        }
        commands.addArray ({ "mouseup", "1" });
        return commands;
    }

    // The gesture left one undo step, and undoing it gives back exactly the document before it.
    void expectOneUndoStepBackTo (const Document::State& before)
    {
        // Counts every step since the window was made, so a test's scene building must not have
        // recorded any, and `before` must be copied after that building.
        EXPECT_EQ (shown.document.undoStack.size(), 1u);
        shown.document.undo();
        EXPECT_EQ (shown.document.state, before);
    }

    bool click (juce::Point<float> local)
    {
        juce::StringArray commands { "mousemove" };
        commands.addTokens (screen (local), false);
        commands.addArray ({ "click", "1" });
        return xdotool (commands);
    }

    // Declared before `window`, which is given its view: members are destroyed in reverse order,
    // so the window goes while the view still exists.
    testing::ShownView shown;
    testing::TestWindow window;
    bool healthy = false;
};

TEST (RealInput, AnInflexionClickAtTheCentreOfAnEmptyRootPlacesOneAtTheOrigin)
{
    GestureWindow w;
    ASSERT_TRUE (w.healthy);
    w.shown.view.setTool (WorkspaceView::Tool::inflexion);
    const auto before = w.document().state;
    // The view is 800 by 600, so this is its exact centre.
    ASSERT_TRUE (w.click ({ 400.0f, 300.0f }));

    const auto& root = w.node (w.document().state.rootId);
    // Fatal on a mismatch, because the next line reads the first child.
    ASSERT_EQ (root.children.size(), 1u);
    const auto& added = w.node (root.children[0]);
    EXPECT_LT (vectorLength (added.position), 1e-9);
    EXPECT_EQ (added.radius, 0.45);
    EXPECT_EQ (w.shown.view.getStatusText(), juce::String ("Inflexion added. Double-click it with Interact to enter."));
    w.expectOneUndoStepBackTo (before);
}

TEST (RealInput, ACtrlDragOf100PixelsToTheRightMakesARadiusOfE)
{
    GestureWindow w;
    ASSERT_TRUE (w.healthy);
    testing::TreeBuilder tree { w.document() };
    const auto child = tree.addChild (tree.root(), {}, 1.0);
    // The tree was built directly in the document, so the view is told before its projection is
    // used to aim the pointer.
    w.shown.view.documentChanged();
    const auto before = w.document().state;

    const auto centre = w.at ({});
    // The key goes down before the press and up after the release within one xdotool run, so Ctrl
    // is held for the whole gesture.
    auto commands = juce::StringArray { "keydown", "ctrl" };
    // Both ends are a whole 100 px apart and round the same way, so the drag is exactly 100 px on
    // screen. That is what allows the tight tolerance on the radius below.
    commands.addArray (w.dragCommands (centre, centre + juce::Point<float> (100.0f, 0.0f)));
    commands.addArray ({ "keyup", "ctrl" });
    ASSERT_TRUE (xdotool (commands));

    // The radius starts at 1.0, so e (about 2.718) is also the factor by which the drag scales it.
    EXPECT_NEAR (w.node (child).radius, std::exp (1.0), 1e-9);
    EXPECT_EQ (w.node (child).position, Vec3 {});
    EXPECT_EQ (w.impl().gesture, Gesture::none);
    EXPECT_TRUE (w.document().mergeKey.isEmpty());
    w.expectOneUndoStepBackTo (before);
}

TEST (RealInput, TheStylePainterPicksUpOneStyleAndPaintsItOnAnother)
{
    GestureWindow w;
    ASSERT_TRUE (w.healthy);
    testing::TreeBuilder tree { w.document() };
    // The two centres are 8 apart and each radius is 1, which leaves a gap of 6, so a click on one
    // centre cannot hit the other.
    const auto from = tree.addChild (tree.root(), { 4.0, 0.0, 0.0 }, 1.0);
    const auto to = tree.addChild (tree.root(), { -4.0, 0.0, 0.0 }, 1.0);
    w.document().state.nodes.edit (from)->properties.colour = juce::Colour (0xffd0503c);
    w.document().state.nodes.edit (from)->properties.style = 1;
    w.shown.view.documentChanged();
    w.shown.view.setTool (WorkspaceView::Tool::stylePainter);
    const auto before = w.document().state;

    ASSERT_TRUE (w.click (w.at ({ 4.0, 0.0, 0.0 })));
    EXPECT_TRUE (w.impl().brushLoaded);
    EXPECT_EQ (w.document().state, before) << "picking up changes nothing";
    pumpMessages (600); // two clicks, not one double click
    ASSERT_TRUE (w.click (w.at ({ -4.0, 0.0, 0.0 })));

    EXPECT_EQ (w.node (to).properties.colour, juce::Colour (0xffd0503c));
    EXPECT_EQ (w.node (to).properties.style, 1);
    EXPECT_EQ (w.node (to).properties.name, w.node (from).properties.name);
    EXPECT_EQ (w.shown.view.getStatusText(),
               juce::String ("Style painted; click to keep painting, Esc to drop the brush."));
    // Two clicks but one undo step: picking up left the document as it was, and painting made the
    // single change.
    w.expectOneUndoStepBackTo (before);
}

TEST (RealInput, AnAxisDragAddsExactlyOneAxisAlongTheAim)
{
    GestureWindow w;
    ASSERT_TRUE (w.healthy);
    w.shown.view.setTool (WorkspaceView::Tool::axis);
    const auto before = w.document().state;
    // The aim runs from the origin to the release point, not from the press. Press to release
    // would be (-1, 0, 7), which normalised is about 0.14 away from +z and would fail the 0.01
    // check below.
    ASSERT_TRUE (xdotool (w.dragCommands (w.at ({ 1.0, 0.0, 1.0 }), w.at ({ 0.0, 0.0, 8.0 }))));

    const auto& axes = w.node (w.document().state.rootId).axes;
    ASSERT_EQ (axes.size(), 1u);
    // The aim is still readable after the release, so the stored direction can be compared with it
    // almost exactly.
    EXPECT_NEAR (vectorLength (axes[0].direction - w.impl().axisAim), 0.0, 1e-12) << "the aim at the release";
    EXPECT_LT (vectorLength (axes[0].direction - Vec3 { 0.0, 0.0, 1.0 }), 0.01) << "a pixel of rounding";
    EXPECT_EQ (w.shown.view.getStatusText(), juce::String ("Axis added; the marked end defines positive values."));
    w.expectOneUndoStepBackTo (before);
}

TEST (RealInput, AnXLockHeldDownKeepsAFreeMoveOnItsLine)
{
    // One drag in three parts: 20 px free, X held down with the pointer still, then 40 px more.
    // The button stays down until the lock has been checked.
    GestureWindow w;
    ASSERT_TRUE (w.healthy);
    testing::TreeBuilder tree { w.document() };
    const Vec3 p0 { 2.0, 0.0, 2.0 };
    const auto child = tree.addChild (tree.root(), p0, 0.45);
    w.shown.view.documentChanged();
    const auto before = w.document().state;

    const auto start = w.at (p0);
    juce::StringArray commands { "mousemove" };
    commands.addTokens (w.screen (start), false);
    commands.addArray ({ "mousedown", "1" });
    for (int i = 1; i <= 10; ++i)
    {
        commands.add ("mousemove");
        commands.addTokens (w.screen (start + juce::Point<float> (2.0f * (float) i, 0.0f)), false);
    }
    // Held long enough to repeat: a held key locks once.
    commands.addArray ({ "keydown", "x", "sleep", "0.8", "keyup", "x" });
    // Carries on from the 20 px already dragged, so the pointer goes from 22 px to 60 px without a
    // jump.
    for (int i = 1; i <= 20; ++i)
    {
        commands.add ("mousemove");
        commands.addTokens (w.screen (start + juce::Point<float> (20.0f + 2.0f * (float) i, 0.0f)), false);
    }
    // Watches the keys without using them up: returning false lets the press go on to the view's
    // own handling.
    struct CountX final : juce::KeyListener
    {
        bool keyPressed (const juce::KeyPress& key, juce::Component*) override
        {
            presses += key.getKeyCode() == 'X' || key.getKeyCode() == 'x' ? 1 : 0;
            return false;
        }
        int presses = 0;
    } countX;
    w.shown.view.addKeyListener (&countX);
    ASSERT_TRUE (xdotool (commands));
    w.shown.view.removeKeyListener (&countX);
    // Without real key repeats the two checks that follow would pass without testing anything.
    EXPECT_GT (countX.presses, 1) << "the held key repeated";
    EXPECT_EQ (std::count (w.shown.statuses.begin(), w.shown.statuses.end(), lockedToX), 1) << "locked once";
    // 0 stands for X here; after the release the value is -1, no lock.
    EXPECT_EQ (w.impl().lockAxis, 0) << "and not toggled back by the repeats";
    // Both still equal the start although the first 20 px were dragged without a lock, so the line
    // runs through the point where the drag began.
    EXPECT_NEAR (w.node (child).position.y, p0.y, 1e-9);
    EXPECT_NEAR (w.node (child).position.z, p0.z, 1e-9);
    // Rules out a child that kept y and z simply because it did not move.
    EXPECT_GT (std::abs (w.node (child).position.x - p0.x), 0.5);
    ASSERT_TRUE (xdotool ({ "mouseup", "1" }));
    // Under load the release can reach the view after the pumping that follows the command.
    pumpUntil ([&] { return w.impl().lockAxis == -1; }, 5000);
    EXPECT_EQ (w.impl().lockAxis, -1);
    // The free part, the lock and the locked part together make one undo step.
    w.expectOneUndoStepBackTo (before);
}

TEST (RealInput, AnAxisDragAcrossAWarpedCentreKeepsTheInflexionUnderThePointer)
{
    GestureWindow w;
    ASSERT_TRUE (w.healthy);
    testing::TreeBuilder tree { w.document() };
    const auto x = tree.addAxis (tree.root());
    w.document().state.nodes.edit (tree.root())->axes[0].warp = 0.5; // spans 11.55 and 5.775
    const auto child = tree.addChild (tree.root(), {}, 0.45);
    // Starts on the positive side, so each drag in the loop crosses the centre: from 0.5 to -0.5,
    // then from -0.5 to 0.75.
    tree.attach (child, x, 0.5);
    w.shown.view.documentChanged();
    const auto& axis = *w.document().findAxis (x);

    for (const auto t : { -0.5, 0.75 })
    {
        SCOPED_TRACE (t);
        const auto target = w.at (axis.pointAt (t));
        ASSERT_TRUE (xdotool (w.dragCommands (w.at (w.node (child).position), target)));
        // The release may be handled after xdotool has returned, and the position is final once
        // the gesture is over.
        pumpUntil ([&] { return w.impl().gesture == Gesture::none; }, 5000);
        // The pointer lands on whole pixels, so the child may sit up to a pixel from the exact target.
        EXPECT_LT (w.at (w.node (child).position).getDistanceFrom (target), 1.5f) << "under the pointer";
        EXPECT_NEAR (w.node (child).axisPosition, t, 0.03);
    }
    // One step for each drag: moves merge within a gesture but not across two.
    EXPECT_EQ (w.document().undoStack.size(), 2u);

    // Back on the short side, where the pointer left it, in both appearances.
    ASSERT_TRUE (xdotool (w.dragCommands (w.at (w.node (child).position), w.at (axis.pointAt (-0.6)))));
    for (const auto mode : { Theme::ThemeMode::light, Theme::ThemeMode::dark })
    {
        Theme::setMode (mode);
        w.shown.view.documentChanged();
        // Waits for a frame drawn after the theme change; a capture taken at once could still show
        // the previous appearance.
        ASSERT_TRUE (w.shown.waitForNewFrame());
        const auto image = w.shown.capture();
        ASSERT_TRUE (image.isValid());
        const auto file =
            testing::outputFolder().getChildFile (juce::String ("workspace-axis-drag-warped-") +
                                                  (mode == Theme::ThemeMode::dark ? "dark" : "light") + ".png");
        // FileOutputStream appends to an existing file, so a picture from an earlier run has to go
        // first.
        file.deleteFile();
        juce::FileOutputStream out (file);
        EXPECT_TRUE (out.openedOk() && juce::PNGImageFormat().writeImageToStream (image, out));
    }
    // The mode is set through a static call and outlives this test, so it is put back for the
    // tests that follow.
    Theme::setMode (Theme::ThemeMode::light);
}

TEST (RealInput, EnteringAfterOrbitingNearlyAFullTurnTurnsTheShortWay)
{
    GestureWindow w;
    ASSERT_TRUE (w.healthy);
    testing::TreeBuilder tree { w.document() };
    const auto child = tree.addChild (tree.root(), { 0.0, 0.0, 0.0 }, 3.0);
    w.shown.view.documentChanged();

    // Empty space below the workspace sphere: 769 px to the right is a turn of 6.15 radians.
    ASSERT_TRUE (xdotool (w.dragCommands ({ 15.0f, 590.0f }, { 784.0f, 590.0f })));
    pumpUntil ([&] { return w.impl().gesture == Gesture::none; }, 5000);
    const auto outerYaw = w.impl().camera.yaw;
    // 0.008 radians per pixel over 769 px is 6.152, about 0.131 short of a full turn of 6.283. The
    // yaw is kept unwrapped, which is what makes a wrong way round possible on entering.
    ASSERT_NEAR (outerYaw, ViewState().yaw - 0.008 * 769.0, 1e-9);

    // The yaw of every frame of the travel, sampled as the view's own timer moves it.
    struct Samples final : juce::Timer
    {
        explicit Samples (WorkspaceView::Impl& i)
            : impl (i)
        {
            startTimer (4);
        }
        ~Samples() override { stopTimer(); }
        void timerCallback() override
        {
            // Takes the yaw of the frame being shown, and only during the travel, so the resting
            // cameras before and after it add nothing to the sum.
            if (impl.transitionRunning())
                yaws.push_back (impl.frameCamera().camera.yaw);
        }
        WorkspaceView::Impl& impl;
        std::vector<double> yaws;
    } samples (w.impl());

    juce::StringArray commands { "mousemove" };
    commands.addTokens (w.screen (w.at ({})), false);
    // Two clicks 60 ms apart in one command, close enough to count as a double click.
    commands.addArray ({ "click", "--repeat", "2", "--delay", "60", "1" });
    ASSERT_TRUE (xdotool (commands));
    ASSERT_TRUE (pumpUntil ([&] { return w.document().workspaceId == child; }, 5000)) << "the double click entered";
    pumpUntil ([&] { return !w.impl().transitionRunning(); }, 5000);
    samples.stopTimer();

    // Under the sanitizers the loop samples only a few of the travel's frames.
    ASSERT_GE (samples.yaws.size(), 2u);
    auto previous = outerYaw, travelled = 0.0;
    for (const auto yaw : samples.yaws)
    {
        // remainder brings each step into the range from -pi to pi, so a jump in the number that
        // is no jump in the view stays small: from -6.1 to 0.1 is 6.2, which becomes about -0.083.
        travelled += std::abs (std::remainder (yaw - previous, 2.0 * juce::MathConstants<double>::pi));
        previous = yaw;
    }
    // The same wrapping for the whole way: a difference of 6.152 becomes about -0.131, so the
    // travel may add up to 0.131 radians and no more.
    const auto shortTurn =
        std::abs (std::remainder (ViewState().yaw - outerYaw, 2.0 * juce::MathConstants<double>::pi));
    EXPECT_LT (travelled, shortTurn + 1e-6) << "never round the back";
    EXPECT_EQ (w.impl().camera.yaw, ViewState().yaw) << "inside, the child's own camera";
}

TEST (RealInput, AfterPlacingUnderThePointerTheImportPointIsStillFree)
{
    GestureWindow w;
    ASSERT_TRUE (w.healthy);
    w.shown.view.setTool (WorkspaceView::Tool::inflexion);
    juce::StringArray commands;
    // 26 moves that end at x = 400, the point the click then uses. The pointer does not move after
    // the click, so the view has to find a new placement point without a further mouse event.
    for (int x = 300; x <= 400; x += 4)
    {
        commands.add ("mousemove");
        commands.addTokens (w.screen ({ (float) x, 300.0f }), false);
    }
    commands.addArray ({ "click", "1" });
    ASSERT_TRUE (xdotool (commands));
    ASSERT_TRUE (pumpUntil ([&] { return w.node (w.document().state.rootId).children.size() == 1; }, 5000));

    const auto point = w.shown.view.getPlacementPoint();
    // Two inflexions of the default radius just touch when their centres are two radii apart, so
    // anything nearer would overlap the one at the origin.
    EXPECT_GE (vectorLength (point), 2.0 * defaultInflexionRadius) << "not the point just filled";
    // The document's own placement rule has to accept the view's suggestion, including the axis
    // and the position on it.
    EXPECT_TRUE (w.document().canPlaceInflexion (point, w.shown.view.getPlacementAxisId(),
                                                 w.shown.view.getPlacementAxisPosition(), defaultInflexionRadius));
}

// A press and a drag that the release never follows: the gesture must end with what took the release away.
// The view sits in a window's content, as in the editor.
struct LostRelease
{
    // The view goes into its holder before the holder goes on the screen: a context started for one
    // place and moved to another leaks the driver's buffers.
    LostRelease()
        : placed (holder, shown.view)
        , window (holder, 800, 600)
        , pointer (window)
    {
        shown.document.onChange = [this] { shown.view.documentChanged(); };
        healthy = pumpUntil ([this] { return shown.view.getRenderStatus().wasOk(); }, 30000);
    }

    // The view leaves its holder and messages are pumped while the window and the view still
    // exist; the members are destroyed after that. Removing a view that a test has already removed
    // does nothing.
    ~LostRelease()
    {
        shown.document.onChange = nullptr;
        holder.removeChildComponent (&shown.view);
        pumpMessages (300);
    }

    juce::Point<float> at (Vec3 point) { return shown.impl().projection().toScreen (point).toFloat(); }

    // Leaves the button down: presses on the child and drags 20 px to the right without a release.
    // `mouse` keeps the last pointer position for the later drag and release.
    void startMove()
    {
        testing::TreeBuilder tree { shown.document };
        if (child.isEmpty())
            child = tree.addChild (tree.root(), { 2.0, 0.0, 2.0 }, 0.45);
        shown.view.documentChanged();
        const auto start = at (shown.document.findNode (child)->position);
        pointer.press (shown.view, start);
        for (int i = 1; i <= 10; ++i)
            pointer.dragTo (shown.view, start + juce::Point<float> (2.0f * (float) i, 0.0f));
        mouse = start + juce::Point<float> (20.0f, 0.0f);
    }

    // Calls mouseDrag on the view directly, so the check also works when the view is hidden or has
    // no parent. The extra 30 px would move the child if the gesture were still alive.
    void expectEnded()
    {
        EXPECT_EQ (shown.impl().gesture, Gesture::none);
        EXPECT_TRUE (shown.document.mergeKey.isEmpty()) << "the document is not left inside the gesture";
        const auto after = shown.document.findNode (child)->position;
        shown.view.mouseDrag (testing::mouseEventAt (shown.view, mouse + juce::Point<float> (30.0f, 0.0f),
                                                     juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (shown.document.findNode (child)->position, after) << "later drags do nothing";
    }

    // Holds no data. It is a member so that its constructor runs between those of `shown` and
    // `window`, which puts the view into the holder at that point.
    struct Placed
    {
        Placed (juce::Component& holder, juce::Component& view)
        {
            holder.addAndMakeVisible (view);
            view.setBounds (0, 0, 800, 600);
        }
    };

    // The order of these declarations is the order of construction, whatever the initialiser list
    // says: holder, view, placing, window, pointer. Moving `window` up would put the holder on the
    // screen before it has the view.
    juce::Component holder;
    testing::ShownView shown;
    Placed placed;
    testing::TestWindow window;
    testing::Pointer pointer;
    bool healthy = false;
    juce::String child;
    juce::Point<float> mouse;
};

TEST (LostRelease, FocusTakenAwayEndsTheDrag)
{
    LostRelease l;
    ASSERT_TRUE (l.healthy);
    l.startMove();
    ASSERT_EQ (l.shown.impl().gesture, Gesture::moveInSlice);
    // The view has to own the focus first, or taking it away would prove nothing.
    ASSERT_TRUE (l.shown.view.hasKeyboardFocus (false));

    juce::TextEditor other;
    l.holder.addAndMakeVisible (other);
    other.setBounds (10, 10, 100, 24);
    other.grabKeyboardFocus();
    l.expectEnded();
    // Comes after the checks, so this release cannot be what ended the gesture. The same order is
    // used in the tests below.
    l.pointer.release (l.shown.view, l.mouse);
    l.holder.removeChildComponent (&other);
}

// Each in a window of its own: a view shown again after hiding gets a new context, and the driver keeps
// the old one's buffers.
TEST (LostRelease, HidingTheViewEndsTheDrag)
{
    LostRelease l;
    ASSERT_TRUE (l.healthy);
    l.startMove();
    ASSERT_EQ (l.shown.impl().gesture, Gesture::moveInSlice);
    l.shown.view.setVisible (false);
    l.expectEnded();
    l.pointer.release (l.shown.view, l.mouse);
}

TEST (LostRelease, RemovingTheViewEndsTheDrag)
{
    LostRelease l;
    ASSERT_TRUE (l.healthy);
    l.startMove();
    ASSERT_EQ (l.shown.impl().gesture, Gesture::moveInSlice);
    // Takes the view out of its parent without destroying it; `shown` still owns it, so
    // expectEnded can go on calling it.
    l.holder.removeChildComponent (&l.shown.view);
    l.expectEnded();
}

TEST (LostRelease, AModalBoxOpeningEndsTheDragAndTakesTheRelease)
{
    // A box that takes the keyboard focus, and one that leaves it where it was.
    for (const auto takesFocus : { true, false })
    {
        SCOPED_TRACE (takesFocus ? "a box taking the focus" : "a box leaving the focus");
        LostRelease l;
        ASSERT_TRUE (l.healthy);
        l.shown.view.setTool (WorkspaceView::Tool::axis);
        // Copied before the press, so an axis left behind by the drag itself would show up in the
        // comparison as well.
        const auto before = l.shown.document.state;

        const auto to = l.at ({ 0.0, 0.0, 8.0 });
        l.pointer.press (l.shown.view, l.at ({ 1.0, 0.0, 1.0 }));
        l.pointer.dragTo (l.shown.view, to);
        // Shows that the drag was under way, so the `none` after the box opens is a real change.
        ASSERT_EQ (l.shown.impl().gesture, Gesture::drawAxis);

        juce::Component box;
        box.setSize (200, 100);
        box.setWantsKeyboardFocus (takesFocus);
        // Gives the box a desktop window of its own, outside the view's window.
        box.addToDesktop (juce::ComponentPeer::windowIsTemporary);
        box.setVisible (true);
        // Does not block: it returns at once, and the pumping that follows lets the view react to
        // the modal state.
        box.enterModalState (takesFocus);
        pumpMessages (100);
        EXPECT_EQ (l.shown.impl().gesture, Gesture::none);
        EXPECT_TRUE (l.shown.document.mergeKey.isEmpty());
        l.pointer.release (l.shown.view, to);
        EXPECT_EQ (l.shown.document.state, before) << "a release the box took adds no axis";
        // The box lives on the stack, so it leaves the modal state and the desktop before the loop
        // body ends.
        box.exitModalState (0);
        box.removeFromDesktop();
    }
}
} // namespace
} // namespace kestrovane

/*
 * Drives a WorkspaceView through travels between nested workspaces on a hand-set clock, checking
 * after each step the document's workspace, the running transition, the queued target and the
 * camera of the current frame. A request reads the time from Travel::now, and tickAt moves that
 * time on and runs the timer callback, so a travel advances or ends without a window or real
 * waiting. The document's workspace changes when a travel starts, while the camera follows over
 * 500 ms shared equally between the legs. Tests that need a settled view must therefore tick past
 * the end first.
 */
#include "tests/support/TreeBuilder.h"
#include "tests/workspace/MouseEvents.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"

namespace kestrovane
{
namespace
{
// root > a > b, a > sibling; root > cousin. The view is never shown: its clock is the test's.
struct Travel
{
    Travel()
    {
        // Must be in place before the first request, because a transition takes its start time
        // from this clock and the ticks are measured against it.
        impl().clock = [this] { return now; };
        view.setSize (800, 600);
        // Passes document changes on to the view, so a selection made directly on the document can
        // stop a travel.
        document.onChange = [this] { view.documentChanged(); };
    }

    // The callback captures this and uses the view, which is destroyed before the document.
    // Clearing it first keeps a late notification from reaching a dead view.
    ~Travel() { document.onChange = nullptr; }

    WorkspaceView::Impl& impl() { return WorkspaceViewTestAccess::impl (view); }

    // One tick of the view's 60 Hz timer at this time.
    void tickAt (double ms)
    {
        // The time is set first because the callback evaluates the transition at the clock's
        // current value.
        now = ms;
        impl().timerCallback();
    }

    // Declaration order matters: the tree builder needs the document, the ids need the builder,
    // and the view comes last so that it is built on a finished tree and destroyed before the
    // document it refers to.
    Document document;
    testing::TreeBuilder tree { document };
    juce::String root = tree.root();
    juce::String a = tree.addChild (root, { 3.0, 0.0, 0.0 }, 4.0, "A");
    juce::String b = tree.addChild (a, { 0.0, 2.0, 0.0 }, 6.0, "B");
    juce::String sibling = tree.addChild (a, { 0.0, -6.0, 0.0 }, 2.0, "Sibling");
    juce::String cousin = tree.addChild (root, { -6.0, 0.0, 0.0 }, 2.0, "Cousin");
    // Times in the tests count from here: a travel requested before the clock is moved ends at
    // 10500.
    double now = 10000.0;
    WorkspaceView view { document };
};

TEST (Travel, DownTwoLevelsInOneTransition)
{
    Travel t;
    ASSERT_TRUE (t.view.enterWorkspace (t.b));
    EXPECT_EQ (t.document.workspaceId, t.b) << "the workspace changes at once";
    auto& impl = t.impl();
    ASSERT_TRUE (impl.transitionRunning());
    ASSERT_EQ (impl.transition->legs.size(), 2u);
    EXPECT_TRUE (impl.isTimerRunning());

    // Two legs get 250 ms each, so 125 ms is halfway through the first, where the smoothstep gives
    // (3 - 2 * 0.5) * 0.25 = 0.5.
    t.tickAt (10125.0);
    auto frame = impl.frameCamera();
    EXPECT_EQ (frame.outerId, t.root);
    EXPECT_EQ (frame.innerId, t.a);
    EXPECT_NEAR (frame.blend, 0.5, 1e-9);
    // 375 ms is halfway through the second leg, so the frame has moved one level in, to the pair a
    // and b.
    t.tickAt (10375.0);
    frame = impl.frameCamera();
    EXPECT_EQ (frame.outerId, t.a);
    EXPECT_EQ (frame.innerId, t.b);

    t.tickAt (10499.0);
    EXPECT_TRUE (impl.transitionRunning());
    // The end is inclusive: the tick at exactly 500 ms finishes the travel and stops the timer.
    // The frame then has only an outer workspace.
    t.tickAt (10500.0);
    EXPECT_FALSE (impl.transitionRunning());
    EXPECT_FALSE (impl.isTimerRunning());
    frame = impl.frameCamera();
    EXPECT_EQ (frame.outerId, t.b);
    EXPECT_TRUE (frame.innerId.isEmpty());
}

TEST (Travel, AfterOrbitingNearlyAFullTurnEnteringTurnsTheShortWay)
{
    Travel t;
    auto& impl = t.impl();
    // Orbit by dragging empty space, outside the workspace sphere, in 2 px steps as a pointer reports them.
    const auto left = juce::ModifierKeys::leftButtonModifier;
    const juce::Point<float> from (15.0f, 590.0f), to (784.0f, 590.0f);
    t.view.mouseDown (testing::mouseEventAt (t.view, from, left, 1));
    // The steps reach x = 783, and the drag after the loop adds the last pixel, for 769 px in all.
    for (auto x = from.x + 2.0f; x < to.x; x += 2.0f)
        t.view.mouseDrag (testing::mouseEventAt (t.view, { x, from.y }, left));
    t.view.mouseDrag (testing::mouseEventAt (t.view, to, left));
    t.view.mouseUp (testing::mouseEventAt (t.view, to, left, 1));
    const auto outerYaw = impl.camera.yaw;
    // Each pixel turns the yaw by -0.008 rad, so 769 px give -6.152, almost a full turn of 6.283.
    ASSERT_NEAR (outerYaw, ViewState().yaw - 0.008 * 769.0, 1e-9);
    ASSERT_NEAR (outerYaw, -5.6, 0.01);

    ASSERT_TRUE (t.view.enterWorkspace (t.a)); // never visited: the default yaw
    // The plain difference is about 6.152; remainder takes off a full turn and leaves about
    // -0.131, the short way.
    const auto shortTurn = std::remainder (ViewState().yaw - outerYaw, 2.0 * juce::MathConstants<double>::pi);
    ASSERT_LT (std::abs (shortTurn), 0.2);
    auto previous = outerYaw, turned = 0.0, travelled = 0.0;
    // The last tick is at 10490, so the transition is still running at each check in the loop.
    for (auto ms = 10010.0; ms < 10500.0; ms += 10.0)
    {
        t.tickAt (ms);
        ASSERT_TRUE (impl.transitionRunning());
        const auto yaw = impl.frameCamera().camera.yaw;
        // Taken modulo a full turn, so a yaw wrapped back into range between two ticks doesn't
        // count as a jump of 2 pi.
        const auto step = std::remainder (yaw - previous, 2.0 * juce::MathConstants<double>::pi);
        turned += step;
        travelled += std::abs (step);
        previous = yaw;
    }
    EXPECT_NEAR (turned, shortTurn, 0.01) << "all but the last few milliseconds of the turn";
    // The signed sum alone would hide a swing out and back; the sum of absolute steps equals the
    // short turn only if the direction never changes.
    EXPECT_LT (travelled, std::abs (shortTurn) + 1e-9) << "one way, never round the back";
    t.tickAt (10500.0);
    EXPECT_FALSE (impl.transitionRunning());
    EXPECT_EQ (impl.camera.yaw, ViewState().yaw);
}

TEST (Travel, CousinsAndUnknownIdsAreRefusedAndChangeNothing)
{
    Travel t;
    ASSERT_TRUE (t.view.enterWorkspace (t.b));
    // Past the end at 10500, so the refusals are tested on a view at rest and not against the
    // queue.
    t.tickAt (10600.0);
    ASSERT_FALSE (t.impl().transitionRunning());
    t.document.select ({ Selection::Kind::inflexion, t.b });
    const auto camera = t.impl().camera;

    EXPECT_FALSE (t.view.enterWorkspace (t.cousin));
    EXPECT_FALSE (t.view.enterWorkspace (t.sibling)) << "a sibling of the workspace is a cousin too";
    EXPECT_FALSE (t.view.enterWorkspace ("no such node"));
    EXPECT_EQ (t.document.workspaceId, t.b);
    EXPECT_EQ (t.document.selection.id, t.b);
    EXPECT_EQ (t.impl().camera, camera);
    EXPECT_FALSE (t.impl().transitionRunning());

    EXPECT_TRUE (t.view.enterWorkspace (t.b)) << "the current workspace: accepted, nothing to do";
    EXPECT_FALSE (t.impl().transitionRunning());
}

TEST (Travel, RequestsDuringAMultiLegTravelQueueAndTheLatestWins)
{
    Travel t;
    auto& impl = t.impl();
    ASSERT_TRUE (t.view.enterWorkspace (t.b)); // two legs, ends at 10500

    // Only the clock moves, without a tick, so the requests arrive in the middle of the first
    // travel.
    t.now = 10100.0;
    EXPECT_TRUE (t.view.enterWorkspace (t.a));
    EXPECT_EQ (impl.queuedTarget, t.a);
    t.now = 10150.0;
    // Reachability is judged from b, already the document's workspace, and a refusal leaves the
    // earlier queued target alone.
    EXPECT_FALSE (t.view.enterWorkspace (t.cousin)) << "refused now, not accepted and dropped later";
    EXPECT_EQ (impl.queuedTarget, t.a);
    t.now = 10200.0;
    EXPECT_TRUE (t.view.leaveWorkspace()) << "b's parent, a";
    EXPECT_TRUE (t.view.enterWorkspace (t.root));
    EXPECT_EQ (impl.queuedTarget, t.root) << "a later request replaces an earlier queued one";
    EXPECT_EQ (t.document.workspaceId, t.b) << "nothing moves before the running travel ends";

    t.tickAt (10499.0);
    EXPECT_EQ (t.document.workspaceId, t.b);
    // One tick ends the first travel and starts the queued one at the same time, so that one runs
    // until 11000.
    t.tickAt (10500.0);
    EXPECT_EQ (t.document.workspaceId, t.root) << "the queued travel starts when the first ends";
    ASSERT_TRUE (impl.transitionRunning());
    EXPECT_EQ (impl.transition->startMs, 10500.0);
    EXPECT_EQ (impl.transition->legs.size(), 2u);
    EXPECT_TRUE (impl.queuedTarget.isEmpty());
    t.tickAt (11000.0);
    EXPECT_FALSE (impl.transitionRunning());
}

TEST (Travel, AskingForTheCurrentWorkspaceDropsAQueuedTravel)
{
    Travel t;
    ASSERT_TRUE (t.view.enterWorkspace (t.b));
    t.now = 10100.0;
    ASSERT_TRUE (t.view.enterWorkspace (t.root));
    ASSERT_EQ (t.impl().queuedTarget, t.root);
    // The workspace is already b although the camera is still on its way, so this request has
    // nothing to queue and clears the queue instead.
    EXPECT_TRUE (t.view.enterWorkspace (t.b));
    EXPECT_TRUE (t.impl().queuedTarget.isEmpty()) << "the user asked to stay after all";
    t.tickAt (10500.0);
    EXPECT_EQ (t.document.workspaceId, t.b);
    EXPECT_FALSE (t.impl().transitionRunning());
}

// Unlike a travel of several legs, which queues the request, a single leg is turned round at once.
TEST (Travel, ReversingASingleLegReplansFromTheCurrentCamera)
{
    Travel t;
    auto& impl = t.impl();
    ASSERT_TRUE (t.view.enterWorkspace (t.a));
    // At 200 of 500 ms the blend is (3 - 0.8) * 0.16 = 0.352, and the reversed leg must start from
    // that value.
    t.tickAt (10200.0);
    const auto before = impl.frameCamera();

    ASSERT_TRUE (t.view.leaveWorkspace());
    EXPECT_EQ (t.document.workspaceId, t.root);
    ASSERT_TRUE (impl.transitionRunning());
    ASSERT_EQ (impl.transition->legs.size(), 1u);
    EXPECT_EQ (impl.transition->startMs, 10200.0) << "a new leg starting now";
    // The clock hasn't moved, so this is the first frame of the new leg and must match the last
    // one of the old.
    const auto after = impl.frameCamera();
    EXPECT_NEAR (after.camera.yaw, before.camera.yaw, 1e-9);
    EXPECT_NEAR (after.camera.zoom, before.camera.zoom, 1e-9);
    EXPECT_NEAR (after.camera.panX, before.camera.panX, 1e-6);
    EXPECT_NEAR (after.camera.panY, before.camera.panY, 1e-6);
    EXPECT_NEAR (after.blend, before.blend, 1e-9) << "smoothly back, no jump";
    EXPECT_EQ (after.outerId, before.outerId);

    // The way back takes a full 500 ms from 10200, however little of the way in was covered.
    t.tickAt (10700.0);
    EXPECT_FALSE (impl.transitionRunning());
    EXPECT_EQ (impl.frameCamera().outerId, t.root);
}

TEST (Travel, InputDuringATravel)
{
    Travel t;
    auto& impl = t.impl();
    ASSERT_TRUE (t.view.enterWorkspace (t.a));
    const auto event = [&] (juce::Point<float> p, juce::ModifierKeys mods, int clicks) {
        return testing::mouseEventAt (t.view, p, mods, clicks);
    };
    const auto left = juce::ModifierKeys::leftButtonModifier;

    t.view.mouseMove (event ({ 400.0f, 300.0f }, {}, 0));
    EXPECT_FALSE (impl.mouseInside) << "mouse moves are ignored";
    t.view.mouseDown (event ({ 400.0f, 300.0f }, left, 1));
    EXPECT_TRUE (impl.transitionRunning()) << "a press with Interact is ignored";

    // A double click does not enter anything while travelling, nor with the Edge tool.
    t.view.mouseDoubleClick (event ({ 400.0f, 300.0f }, left, 2));
    EXPECT_EQ (t.document.workspaceId, t.a);

    t.view.setTool (WorkspaceView::Tool::rotate);
    EXPECT_FALSE (impl.transitionRunning()) << "a tool change stops the travel";
    // Starts a fresh travel, since the tool change has ended the previous one and the press needs
    // one to stop.
    ASSERT_TRUE (t.view.leaveWorkspace());
    t.view.mouseDown (event ({ 400.0f, 300.0f }, left, 1));
    EXPECT_FALSE (impl.transitionRunning()) << "a press with a camera tool stops it and goes on";
    // Stopping a travel doesn't undo it: the workspace stays at the target.
    EXPECT_EQ (t.document.workspaceId, t.root);

    ASSERT_TRUE (t.view.enterWorkspace (t.a));
    t.document.select ({ Selection::Kind::inflexion, t.b });
    EXPECT_FALSE (impl.transitionRunning()) << "a document change made elsewhere stops it";
}

TEST (Travel, DoubleClickEntersTheChildUnderTheMouse)
{
    Travel t;
    // A front view: a lies to the right of the origin.
    DocumentView front;
    front.workspace = t.root;
    front.yaw = 0.0;
    front.pitch = 0.0;
    t.document.storedView = front;
    // Makes the view take up the stored camera, which has to happen before the click position is
    // projected from it.
    t.view.documentReplaced();
    // Uses the size given to the view in Travel's constructor, so the projected centre of a is the
    // pixel the view itself picks at.
    const auto at = Projection (t.impl().camera, 800, 600).toScreen ({ 3.0, 0.0, 0.0 }).toFloat();
    const auto doubleClick = [&] (juce::ModifierKeys mods) {
        t.view.mouseDoubleClick (testing::mouseEventAt (t.view, at, mods, 2));
    };

    // The refused clicks come first, while the root is still the workspace; the accepted one at
    // the end leaves it.
    t.view.setTool (WorkspaceView::Tool::edge);
    doubleClick (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (t.document.workspaceId, t.root) << "not with the Edge tool";
    t.view.setTool (WorkspaceView::Tool::interact);
    doubleClick (juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier));
    EXPECT_EQ (t.document.workspaceId, t.root) << "not with Shift";
    doubleClick (juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ (t.document.workspaceId, t.a);
}
} // namespace
} // namespace kestrovane

/*
 * Drives a WorkspaceView with hand-made mouse and key events and checks what they do to the
 * document, the camera, the status line, the cursor and the undo stack. Gestures joins one
 * document to one view through the change hook, so an edit made by a drag comes back to the view
 * as documentChanged, just as an edit from elsewhere does. Scenes are written straight into the
 * tree, which leaves no undo step, and need a refresh before the view is used. Screen points come
 * from the current camera through at, so the camera is set before they are taken.
 */
#include "tests/support/TreeBuilder.h"
#include "tests/workspace/MouseEvents.h"
#include "tests/workspace/WorkspaceViewTestAccess.h"
#include "workspace/Tools.h"

#include <cmath>
#include <stdexcept>

namespace kestrovane
{
namespace
{
const auto left = juce::ModifierKeys::leftButtonModifier;
// In JUCE this is Cmd on macOS and Ctrl on the other desktop systems, so one constant serves both.
const auto command = juce::ModifierKeys::commandModifier;
const auto shift = juce::ModifierKeys::shiftModifier;
// Tests compare the status with this text word for word to see that no other message is standing.
const char* const interactHint =
    "Interact: drag to move; Cmd/Ctrl-drag to resize; drag an axis to turn it. Drag empty space to rotate the view; "
    "Cmd/Ctrl-drag zooms, Shift-drag pans. X/Y/Z locks a free move to X, Y or Z. Double-click a child to enter. A "
    "click on empty space sets the orbit pivot.";

// A document and its view, never shown, driven by mouse events and keys made here as the component's
// handlers receive them; the shell's wiring (the change hook) and a clock of the test's own.
struct Gestures
{
    // The size puts the middle of the view at (400, 300), where the origin appears under the
    // default camera. The clock reads now, which no test here advances, so time as the view reads
    // it from there stands still.
    Gestures()
    {
        view.setSize (800, 600);
        impl().clock = [this] { return now; };
        document.onChange = [this] { view.documentChanged(); };
        view.onLinkPickChanged = [this] { ++linkPickChanges; };
    }

    // The hooks capture this and reach into view, which is destroyed before document because it is
    // declared after it. Clearing them first means that nothing called during the teardown can
    // land in a view that is gone.
    ~Gestures()
    {
        document.onChange = nullptr;
        view.onLinkPickChanged = nullptr;
    }

    WorkspaceView::Impl& impl() { return WorkspaceViewTestAccess::impl (view); }

    // After the tree was written directly.
    void refresh() { view.documentChanged(); }

    // Writes the camera past the view's own controls, hence the refresh. Points taken with at
    // before this call belong to the old camera.
    void lookFrom (double yaw, double pitch)
    {
        impl().camera.yaw = yaw;
        impl().camera.pitch = pitch;
        refresh();
    }

    // Rounded to float, as mouse events carry their position. Checks of places that were reached
    // by the mouse therefore allow more error than checks of pure arithmetic.
    juce::Point<float> at (Vec3 point) { return impl().projection().toScreen (point).toFloat(); }

    // An axis along X shaped by gamut, warp and bias, and a child on it at t; the child's id.
    juce::String childOnAxis (double gamut, double warp, double bias, double t)
    {
        // The axis is shaped before the child is attached, so that the child is placed by the
        // shaped spans. With gamut 0, or with warp 1 and a negative t, it ends up at the centre.
        const auto x = tree.addAxis (root);
        auto& axis = document.state.nodes.edit (root)->axes.back();
        axis.gamut = gamut;
        axis.warp = warp;
        axis.bias = bias;
        const auto child = tree.addChild (root, {}, defaultInflexionRadius);
        tree.attach (child, x, t);
        refresh();
        return child;
    }

    // Both lookups dereference what they find without a check, so the id must belong to something
    // that exists.
    const Document::Node& node (const juce::String& id) { return *document.findNode (id); }
    const Document::Axis& axis (const juce::String& id) { return *document.findAxis (id); }

    // Remembers the place in mouse, from which the next dragTo sets out.
    void press (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        view.mouseDown (testing::mouseEventAt (view, p, mods.withFlags (left), clicks));
        mouse = p;
    }

    // In steps of at most 2 px, as a pointer reports a drag.
    void dragTo (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        // At least one event is sent even when p is where the mouse already is; that is how a test
        // changes the modifiers without moving. A drag by (40, 12) is 41.8 px long and becomes 21
        // events.
        const auto steps = juce::jmax (1, (int) std::ceil (mouse.getDistanceFrom (p) / 2.0f));
        const auto from = mouse;
        for (int i = 1; i <= steps; ++i)
            view.mouseDrag (
                testing::mouseEventAt (view, from + (p - from) * ((float) i / (float) steps), mods.withFlags (left)));
        mouse = p;
    }

    // Sends the button-up alone; mouse stays as the last press or drag left it.
    void release (juce::Point<float> p, juce::ModifierKeys mods = {}, int clicks = 1)
    {
        view.mouseUp (testing::mouseEventAt (view, p, mods.withFlags (left), clicks));
    }

    void click (juce::Point<float> p, juce::ModifierKeys mods = {})
    {
        press (p, mods);
        release (p, mods);
    }

    void dragGesture (juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        press (from, mods);
        dragTo (to, mods);
        release (to, mods);
    }

    bool key (int code, juce::ModifierKeys mods = {}) { return view.keyPressed (juce::KeyPress (code, mods, 0)); }
    juce::String status() { return view.getStatusText(); }

    // The order of these members matters: tree, root and view are initialised from members above
    // them, and view, declared last, is the first to be destroyed.
    Document document;
    testing::TreeBuilder tree { document };
    juce::String root = tree.root();
    double now = 20000.0;
    int linkPickChanges = 0;
    juce::Point<float> mouse;
    WorkspaceView view { document };
};

// The gesture left one undo step, and undoing it gives back exactly the document before it.
void expectOneUndoStepBackTo (Gestures& g, const Document::State& before)
{
    // Wants an undo stack that was empty before the gesture. It also puts the document back, so
    // checks of the gesture's result have to come before this call.
    EXPECT_EQ (g.document.undoStack.size(), 1u);
    g.document.undo();
    EXPECT_EQ (g.document.state, before);
}

// Pixels from a point to the infinite screen line through a and b.
double distanceToLine (juce::Point<float> p, juce::Point<float> a, juce::Point<float> b)
{
    // The cross product of the line's direction and the offset is the area they span; divided by
    // the direction's length it is the distance. For a (0, 0), b (10, 0) and p (3, 4) that is 40 /
    // 10 = 4. a and b must differ, or the division is by zero.
    const auto d = (b - a).toDouble();
    const auto q = (p - a).toDouble();
    return std::abs (d.x * q.y - d.y * q.x) / d.getDistanceFromOrigin();
}

TEST (DragArithmetic, ResizeTurnAndAxisSteps)
{
    // The expected values follow radius * exp((dx - dy) / 100), held between 0.01 and 12. 100 px
    // to the right multiply by e, and 50 px right together with 50 px up do the same. An offset of
    // 1e6 px would overflow exp to infinity and must still end at exactly 12.
    EXPECT_NEAR (resizedRadius (1.0, 100.0, 0.0), std::exp (1.0), 1e-12);
    EXPECT_NEAR (resizedRadius (1.0, 0.0, -100.0), std::exp (1.0), 1e-12) << "up enlarges as right does";
    EXPECT_NEAR (resizedRadius (1.0, 50.0, -50.0), std::exp (1.0), 1e-12);
    EXPECT_NEAR (resizedRadius (2.0, -100.0, 0.0), 2.0 / std::exp (1.0), 1e-12);
    EXPECT_EQ (resizedRadius (1.0, 1e6, 0.0), 12.0);
    EXPECT_EQ (resizedRadius (1.0, -1e6, 0.0), 0.01);
    EXPECT_EQ (resizedRadius (0.5, 0.0, 0.0), 0.5);

    // Along an axis the mouse offset counts in units of distance (here 10 px per unit), read back through
    // the axis's spans on either side of its centre.
    struct AxisCase
    {
        const char* name;
        double warp, bias, start, pixels, expected;
    };
    // Start and result are axis positions, but the sum is done in distance. In the third case 0.5
    // of the 11.55 span is 5.775, the mouse takes off 7.21875, and the remaining -1.44375 on the
    // 5.775 span is -0.25. In the biased case 0.5 lies at 5.775 + 2.8875 = 8.6625; 11.55 less is
    // -2.8875, which is 8.6625 below the centre and so -0.5 of the 17.325 span.
    const AxisCase axisCases[] = {
        { "plain", 0.0, 0.0, 0.2, 57.75, 0.7 },
        { "plain, across the centre", 0.0, 0.0, 0.2, -34.65, -0.1 },
        { "warped, onto the short side", 0.5, 0.0, 0.5, -72.1875, -0.25 }, // spans 11.55 and 5.775
        { "warped, from the short side back", 0.5, 0.0, -0.5, 86.625, 0.5 },
        { "biased", 0.0, 0.5, 0.5, -115.5, -0.5 }, // centre 5.775, spans 5.775 and 17.325
        { "past the end", 0.5, 0.0, 0.5, -3000.0, -1.0 },
        { "past the other end", 0.0, 0.5, -0.5, 3000.0, 1.0 },
    };
    for (const auto& c : axisCases)
    {
        SCOPED_TRACE (c.name);
        Document::Axis axis;
        axis.warp = c.warp;
        axis.bias = c.bias;
        // Offset and axis both point along (0.6, 0.8), so the offset projected onto the axis is
        // c.pixels itself, sign included, and the length of (6, 8) gives the 10 px per unit.
        EXPECT_NEAR (draggedAxisPosition (axis, c.start, { 0.6 * c.pixels, 0.8 * c.pixels }, { 6.0, 8.0 }), c.expected,
                     1e-12);
    }

    // A quarter turn in the XY plane, from X toward Y.
    const auto turned = turnedDirection ({ 1, 0, 0 }, { 1, 0, 0 }, { 0, 1, 0 }, { 0, 0, 1 });
    EXPECT_NEAR (turned.x, 0.0, 1e-12);
    EXPECT_NEAR (turned.y, 1.0, 1e-12);
    // The hits go from (1, 0) to (0.6, -0.8), a turn of about -53 degrees, which takes (0, 1) to
    // (0.8, 0.6). Simply taking the direction of the current hit would give (0.6, -0.8) and make
    // the axis jump at the start of a drag.
    const auto back = turnedDirection ({ 0, 1, 0 }, { 1, 0, 0 }, { 0.6, -0.8, 0 }, { 0, 0, 1 });
    EXPECT_NEAR (back.x, 0.8, 1e-12);
    EXPECT_NEAR (back.y, 0.6, 1e-12) << "the angle swept from the start hit, applied to the direction at the press";
}

TEST (Gestures, APressOnAChildSelectsItAndSmallMovesChangeNothing)
{
    Gestures g;
    const auto a = g.tree.addChild (g.root, { 3.0, 0.0, 2.0 }, 1.0);
    g.tree.addChild (g.root, { -4.0, 0.0, -3.0 }, 1.0);
    g.refresh();
    const auto before = g.document.state;

    g.click (g.at ({ 3.0, 0.0, 2.0 }));
    EXPECT_EQ (g.document.selection, (Selection { Selection::Kind::inflexion, a }));
    EXPECT_EQ (g.impl().camera.pivotNodeId, a) << "the pivot follows the pressed child";
    // The selection and the camera lie outside state, so a press may change both and the
    // comparison still holds.
    EXPECT_EQ (g.document.state, before);

    const auto centre = g.at (g.node (a).position);
    g.press (centre);
    // This offset is 2.5 px long, just short of the 3 px at which a press turns into a drag.
    g.dragTo (centre + juce::Point<float> (2.0f, 1.5f));
    g.release (centre + juce::Point<float> (2.0f, 1.5f));
    EXPECT_EQ (g.document.state, before) << "under 3 px is no drag";
    EXPECT_TRUE (g.document.undoStack.empty());
    EXPECT_EQ (g.status(), juce::String (interactHint));
}

TEST (Gestures, AFreeMoveKeepsTheChildUnderTheMouseInOneUndoStep)
{
    Gestures g;
    const auto a = g.tree.addChild (g.root, { 3.0, 0.0, 2.0 }, 1.0);
    g.refresh();
    const auto before = g.document.state;
    const auto start = g.at ({ 3.0, 0.0, 2.0 });
    const auto end = start + juce::Point<float> (40.0f, 12.0f);

    g.press (start);
    EXPECT_EQ (g.impl().gesture, Gesture::moveInSlice);
    // The 21 drag events that follow are merged under this key, which is what keeps the undo stack
    // at one entry. It has to be set from the press on, before the first edit.
    EXPECT_EQ (g.document.mergeKey, a) << "the drag is one gesture of the document";
    g.dragTo (end);
    g.release (end);

    // The move stays in the plane through the child parallel to the frame's Z ring.
    EXPECT_NEAR (g.node (a).position.y, 0.0, 1e-9);
    EXPECT_LT (g.at (g.node (a).position).getDistanceFrom (end), 1e-3f);
    EXPECT_TRUE (g.document.mergeKey.isEmpty()) << "the release ends the gesture";
    EXPECT_EQ (g.impl().gesture, Gesture::none);
    EXPECT_EQ (g.status(), juce::String (interactHint));
    expectOneUndoStepBackTo (g, before);
}

TEST (Gestures, AMoveAlongAnAxisFollowsTheMouseAndStopsAtTheEnds)
{
    Gestures g;
    const auto x = g.tree.addAxis (g.root, { 1.0, 0.0, 0.0 });
    const auto c = g.tree.addChild (g.root, {}, 0.45);
    g.tree.attach (c, x, 0.2);
    g.refresh();
    const auto before = g.document.state;

    const auto start = g.at (g.axis (x).pointAt (0.2));
    g.press (start);
    EXPECT_EQ (g.impl().gesture, Gesture::moveAlongAxis);
    g.dragTo (g.at (g.axis (x).pointAt (0.5)));
    EXPECT_NEAR (g.node (c).axisPosition, 0.5, 1e-5);
    // Three times as far from the start as the tip is. In axis terms that is 0.2 + 3 * 0.8 = 2.6,
    // which must stop at exactly 1; the mirrored point further down lies at 0.2 - 2.4 = -2.2 and
    // must stop at exactly -1.
    const auto beyond = g.at (g.axis (x).pointAt (1.0)) + (g.at (g.axis (x).pointAt (1.0)) - start) * 2.0f;
    g.dragTo (beyond);
    EXPECT_EQ (g.node (c).axisPosition, 1.0);
    const auto otherWay = start - (beyond - start);
    g.dragTo (otherWay);
    EXPECT_EQ (g.node (c).axisPosition, -1.0);
    g.release (otherWay);

    const auto tip = g.axis (x).pointAt (-1.0);
    // The position is kept in step with axisPosition, so a child held at the end must stand on the
    // axis's own end point, not where the mouse went.
    EXPECT_NEAR (vectorLength (g.node (c).position - tip), 0.0, 1e-12) << "on the axis";
    expectOneUndoStepBackTo (g, before);
}

TEST (Gestures, AMoveAlongAnAxisStaysUnderTheMouseAcrossAWarpedOrBiasedCentre)
{
    struct Case
    {
        const char* name;
        double warp, bias, start;
        std::vector<double> path; // axis positions the mouse visits, in order
    };
    // Each path crosses the centre, where a warped or biased axis changes the span that t is
    // measured in, and then comes back. An error made in crossing would still show at the later
    // targets.
    const Case cases[] = {
        { "plain", 0.0, 0.0, 0.5, { 0.2, -0.25, -0.5, -1.0, 0.3 } },
        { "warped onto its short side", 0.5, 0.0, 0.5, { 0.1, -0.25, -0.5, -1.0, -0.5, 0.25, 0.8 } },
        { "warped, starting on its short side", 0.5, 0.0, -0.5, { -0.1, 0.25, 0.75, 0.1, -0.8 } },
        { "biased", 0.0, 0.5, 0.5, { 0.1, -0.1, -0.4, -0.9, -0.2, 0.6 } },
        { "warped the other way and biased", -0.4, -0.3, -0.6, { -0.2, 0.3, 0.9, 0.05, -0.95 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Gestures g;
        const auto child = g.childOnAxis (1.0, c.warp, c.bias, c.start);
        const auto x = g.node (child).axisId;
        const auto before = g.document.state;

        g.press (g.at (g.axis (x).pointAt (c.start)));
        // An ASSERT, since the positions below say nothing if the press took hold of something
        // other than the child.
        ASSERT_EQ (g.impl().gesture, Gesture::moveAlongAxis);
        for (const auto t : c.path)
        {
            SCOPED_TRACE (t);
            const auto target = g.at (g.axis (x).pointAt (t));
            g.dragTo (target);
            // The screen points are rounded to floats; a thousandth of a pixel is far below a visible lag.
            EXPECT_NEAR (g.node (child).axisPosition, t, 1e-4);
            EXPECT_LT (g.at (g.node (child).position).getDistanceFrom (target), 0.01f) << "under the mouse";
        }
        g.release (g.mouse);
        EXPECT_NEAR (vectorLength (g.node (child).position - g.axis (x).pointAt (c.path.back())), 0.0, 1e-3);
        expectOneUndoStepBackTo (g, before);
    }
}

TEST (Gestures, LettingGoOfCmdCtrlKeepsTheReasonAChildCannotMove)
{
    struct Case
    {
        const char* text;
        double gamut, warp, start;
    };
    // With gamut 0 the axis has no length at all. With warp 1 the negative side has none, which is
    // why that child starts at -0.5 and not at 0.5.
    const Case cases[] = {
        { "This axis has zero gamut; every position coincides at the centre.", 0.0, 0.0, 0.5 },
        { "This axis is fully warped or fully biased; this side collapses to the centre.", 1.0, 1.0, -0.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Gestures g;
        const auto child = g.childOnAxis (c.gamut, c.warp, 0.0, c.start);
        const auto start = g.at (g.node (child).position);

        g.press (start);
        EXPECT_EQ (g.status(), juce::String (c.text));
        // 20 px to the right multiply the radius of 0.45 by exp(0.2), about 1.221. A press that
        // cannot move the child is still a press on it, and so leaves resizing open.
        g.dragTo (start + juce::Point<float> (20.0f, 0.0f), command);
        EXPECT_TRUE (g.impl().resizing);
        EXPECT_NEAR (g.node (child).radius, 0.45 * std::exp (0.2), 1e-9) << "it can still be resized";
        // The status must go back to the reason given at the press. The edge-on message that
        // AChildThatCannotMoveCanStillBeResized expects would mislead here, since no other view
        // gives this side of the axis any length.
        g.dragTo (start + juce::Point<float> (30.0f, 0.0f)); // Cmd/Ctrl let go
        EXPECT_FALSE (g.impl().resizing);
        EXPECT_EQ (g.status(), juce::String (c.text)) << "rotating the view would not help";
        g.release (g.mouse);
        EXPECT_EQ (g.status(), juce::String (c.text));
        EXPECT_EQ (g.node (child).axisPosition, c.start);
    }
}

TEST (Gestures, CmdCtrlResizesAndReleasingItMovesFromWhereTheMouseIs)
{
    struct Case
    {
        const char* name;
        juce::Point<float> offset;
    };
    // Screen y grows downward, so up is the negative offset. Both directions give the same factor
    // of e.
    for (const auto c : { Case { "right", { 100.0f, 0.0f } }, Case { "up", { 0.0f, -100.0f } } })
    {
        SCOPED_TRACE (c.name);
        Gestures g;
        const auto a = g.tree.addChild (g.root, {}, 1.0);
        g.refresh();
        const auto start = g.at ({});
        g.press (start, command);
        EXPECT_TRUE (g.impl().resizing);
        g.dragTo (start + c.offset, command);
        EXPECT_EQ (g.status(), juce::String ("Resize: drag right/up to enlarge, left/down to shrink. Release Cmd/Ctrl "
                                             "to move; the inner workspace stays unchanged."));
        g.release (start + c.offset, command);
        EXPECT_NEAR (g.node (a).radius, std::exp (1.0), 1e-9);
        EXPECT_EQ (g.node (a).position, Vec3 {});
    }

    Gestures g;
    const auto a = g.tree.addChild (g.root, {}, 1.0);
    g.refresh();
    const auto before = g.document.state;
    const auto start = g.at ({});
    g.press (start, command);
    g.dragTo (start + juce::Point<float> (50.0f, 0.0f), command);
    // Sends a single event that differs from the last one in its modifiers alone. The view must
    // take this spot as the start of the move; measured from the press, the child would jump by
    // the 50 px spent on resizing.
    g.dragTo (start + juce::Point<float> (50.0f, 0.0f)); // Cmd/Ctrl let go, the mouse still
    EXPECT_FALSE (g.impl().resizing);
    EXPECT_EQ (g.impl().gesture, Gesture::moveInSlice);
    g.dragTo (start + juce::Point<float> (80.0f, 0.0f));
    g.release (start + juce::Point<float> (80.0f, 0.0f));
    EXPECT_NEAR (g.node (a).radius, std::exp (0.5), 1e-9);
    EXPECT_LT (g.at (g.node (a).position).getDistanceFrom (start + juce::Point<float> (30.0f, 0.0f)), 1e-3f)
        << "moved by the 30 px after the release of Cmd/Ctrl";
    expectOneUndoStepBackTo (g, before); // the resize and the move are one drag
}

TEST (Gestures, ShiftGathersTheConnectedInflexions)
{
    for (const auto gather : { false, true })
    {
        SCOPED_TRACE (gather ? "Shift" : "no Shift");
        Gestures g;
        const auto a = g.tree.addChild (g.root, { 0.0, 0.0, 0.0 }, 0.45);
        const auto b = g.tree.addChild (g.root, { 6.0, 0.0, 0.0 }, 0.45);
        g.refresh();
        ASSERT_TRUE (g.document.addEdge (a, b).isNotEmpty());
        // Taken after the edge was added, so the single undo at the end takes back the drag and
        // leaves the edge.
        const auto before = g.document.state;
        const auto start = g.at ({});
        // The edge is 6 long to begin with. Pulling one end 40 px away stretches it, and the
        // relaxation has to move b in both runs. The length afterwards tells them apart: over 6
        // without Shift, under 5 with it.
        g.dragGesture (start, start + juce::Point<float> (-40.0f, 0.0f), gather ? shift : juce::ModifierKeys());

        const auto length = vectorLength (g.node (a).position - g.node (b).position);
        EXPECT_LT (g.node (b).position.x, 6.0 - 0.1) << "the far end is pulled along";
        if (gather)
            EXPECT_LT (length, 5.0) << "Shift pulls it toward the dragged end";
        else
            EXPECT_GT (length, 6.0) << "without Shift it only follows toward its old length";
        EXPECT_EQ (g.document.undoStack.size(), 2u) << "the edge, then the drag with its relaxation";
        g.document.undo();
        EXPECT_EQ (g.document.state, before);
    }
}

TEST (Gestures, LockKeysDuringAFreeMove)
{
    Gestures g;
    const Vec3 p0 { 2.0, 0.0, 2.0 };
    const auto a = g.tree.addChild (g.root, p0, 0.45);
    g.refresh();
    const auto start = g.at (p0);
    EXPECT_FALSE (g.key ('x')) << "no free move runs";

    g.press (start);
    g.dragTo (start + juce::Point<float> (12.0f, 6.0f));
    // The key alone must move the child: no mouse event comes before z is checked, so the lock is
    // applied to the last known mouse position.
    EXPECT_TRUE (g.key ('x'));
    EXPECT_EQ (g.impl().lockAxis, 0);
    EXPECT_EQ (g.status(), juce::String ("Locked to X: press it again to release, or another axis key to switch."));
    EXPECT_NEAR (g.node (a).position.z, p0.z, 1e-9) << "moved onto the X line at once";
    g.dragTo (start + juce::Point<float> (40.0f, 30.0f));
    EXPECT_NEAR (g.node (a).position.y, p0.y, 1e-9);
    EXPECT_NEAR (g.node (a).position.z, p0.z, 1e-9);
    EXPECT_GT (std::abs (g.node (a).position.x - p0.x), 0.3);

    // A new press of the same lock key releases the lock, but a held key sends the same event
    // again and must not. keyStateChanged with false, as when a key goes up, is what separates the
    // two. The capital letter counts as the same key.
    EXPECT_TRUE (g.key ('X')) << "a held key repeats without a release";
    EXPECT_EQ (g.impl().lockAxis, 0);
    g.view.keyStateChanged (false);
    EXPECT_TRUE (g.key ('X'));
    EXPECT_EQ (g.impl().lockAxis, -1) << "pressed again: unlocked";
    EXPECT_EQ (g.status(), juce::String (interactHint));

    // Y is the drag slice's normal; the lock still moves the child along it, read on the plane drawn for it.
    EXPECT_TRUE (g.key ('y'));
    EXPECT_EQ (g.impl().lockAxis, 1);
    // The lock line runs through the place where the drag began, so x and z must come back to p0
    // although the X lock had carried the child along x before.
    g.dragTo (start + juce::Point<float> (0.0f, -40.0f));
    EXPECT_GT (g.node (a).position.y, p0.y + 1.0) << "up the screen is up the Y axis";
    EXPECT_NEAR (g.node (a).position.x, p0.x, 1e-9);
    EXPECT_NEAR (g.node (a).position.z, p0.z, 1e-9);

    // Switching drops the height gained under the Y lock at once, again without a mouse event,
    // because the Z line also starts from p0.
    EXPECT_TRUE (g.key ('z'));
    EXPECT_EQ (g.impl().lockAxis, 2) << "another axis key switches";
    EXPECT_NEAR (g.node (a).position.x, p0.x, 1e-9);
    EXPECT_NEAR (g.node (a).position.y, p0.y, 1e-9);
    EXPECT_FALSE (g.key ('z', shift)) << "keys with Shift belong to someone else";
    EXPECT_FALSE (g.key ('q'));
    g.release (g.mouse);
    EXPECT_EQ (g.impl().lockAxis, -1);
    // The free move, the three locks and the unlocking between them count as one drag.
    EXPECT_EQ (g.document.undoStack.size(), 1u);

    g.press (g.at (g.node (a).position), command);
    g.dragTo (g.mouse + juce::Point<float> (10.0f, 0.0f), command);
    EXPECT_FALSE (g.key ('x')) << "not while resizing";
    g.release (g.mouse, command);
}

TEST (Gestures, TurningAnAxisKeepsItUnderTheMouseAndCarriesItsChildren)
{
    Gestures g;
    const auto x = g.tree.addAxis (g.root, { 1.0, 0.0, 0.0 });
    const auto c = g.tree.addChild (g.root, {}, 0.45);
    g.tree.attach (c, x, 0.5);
    g.refresh();
    const auto before = g.document.state;

    // The child at 0.5 is 5.775 from the origin and has a radius of 0.45, so a press at 8 meets
    // the bare axis and not the child.
    const auto start = g.at ({ 8.0, 0.0, 0.0 });
    g.press (start);
    EXPECT_EQ (g.impl().gesture, Gesture::turnAxis);
    EXPECT_EQ (g.document.selection, (Selection { Selection::Kind::axis, x }));
    const auto end = start + juce::Point<float> (-20.0f, -70.0f);
    g.dragTo (end);
    g.release (end);

    const auto d = g.axis (x).direction;
    EXPECT_NEAR (vectorLength (d), 1.0, 1e-12);
    EXPECT_GT (vectorLength (d - Vec3 { 1.0, 0.0, 0.0 }), 0.2);
    // Any other multiple of d would do as well, since the distance is taken to the endless line
    // through the two points.
    EXPECT_LT (distanceToLine (end, g.at ({}), g.at (d * 12.0)), 0.5) << "the axis runs under the mouse";
    EXPECT_NEAR (vectorLength (g.node (c).position - g.axis (x).pointAt (0.5)), 0.0, 1e-12) << "its child came along";
    expectOneUndoStepBackTo (g, before);
}

TEST (Gestures, PressesThatCannotDragExplainWhyAndTheTextOutlastsTheRelease)
{
    struct Case
    {
        const char* text;
        // Builds the scene and hands back where to press. It runs before the state is saved, so
        // what it changes does not count as an effect of the drag.
        std::function<juce::Point<float> (Gestures&)> setUp; // the press point
    };
    // Gives the screen point of a child attached at t. The axis must have its shape and the camera
    // its direction before this is called.
    const auto attachedTo = [] (Gestures& g, const juce::String& axisId, double t) {
        const auto child = g.tree.addChild (g.root, {}, 0.45);
        g.tree.attach (child, axisId, t);
        g.refresh();
        return g.at (g.node (child).position);
    };
    const Case cases[] = {
        { "This axis has zero gamut; every position coincides at the centre.",
          [&] (Gestures& g) {
              const auto x = g.tree.addAxis (g.root);
              g.document.state.nodes.edit (g.root)->axes[0].gamut = 0.0;
              return attachedTo (g, x, 0.5);
          } },
        { "This axis is fully warped or fully biased; this side collapses to the centre.",
          [&] (Gestures& g) {
              const auto x = g.tree.addAxis (g.root);
              g.document.state.nodes.edit (g.root)->axes[0].warp = 1.0;
              return attachedTo (g, x, -0.5);
          } },
        { "Rotate view to move this end-on axis.",
          [&] (Gestures& g) {
              // An axis along the view direction is a single point on screen, so a mouse movement
              // has no direction along it to follow.
              const auto x = g.tree.addAxis (g.root, g.impl().projection().getBasis().view);
              return attachedTo (g, x, 0.5);
          } },
        { "Rotate view to move this inflexion; the frame's Z ring is edge-on.",
          [] (Gestures& g) {
              g.tree.addChild (g.root, { 3.0, 0.0, 0.0 }, 1.0);
              // At pitch 0 the view lies within the plane in which a free move runs. That plane is
              // seen as a line, and a point on screen no longer gives one point on it.
              g.lookFrom (0.0, 0.0);
              return g.at ({ 3.0, 0.0, 0.0 });
          } },
        { "Grab the axis farther from the origin to turn it.",
          [] (Gestures& g) {
              g.tree.addAxis (g.root);
              g.refresh();
              // A tenth of a unit from the origin, a few pixels of mouse movement would swing the
              // axis through a large angle.
              return g.at ({ 0.1, 0.0, 0.0 });
          } },
        { "Rotate view to turn this axis; its origin-centred slice is edge-on.",
          [] (Gestures& g) {
              g.tree.addAxis (g.root, g.impl().projection().getBasis().view);
              g.refresh();
              // Seen from its end, the axis is drawn at the origin, so that is the place to press.
              // No child is there to be picked before it.
              return g.at ({});
          } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        Gestures g;
        const auto at = c.setUp (g);
        const auto before = g.document.state;
        g.press (at);
        EXPECT_EQ (g.status(), juce::String (c.text));
        // 36 px, well past the 3 px threshold, so nothing moves because the drag is refused and
        // not because it is short.
        g.dragTo (at + juce::Point<float> (30.0f, -20.0f));
        g.release (at + juce::Point<float> (30.0f, -20.0f));
        EXPECT_EQ (g.status(), juce::String (c.text)) << "still explained after the release";
        EXPECT_EQ (g.document.state, before);
        EXPECT_TRUE (g.document.undoStack.empty());
    }
}

TEST (Gestures, AChildThatCannotMoveCanStillBeResized)
{
    Gestures g;
    const auto a = g.tree.addChild (g.root, { 3.0, 0.0, 0.0 }, 1.0);
    g.lookFrom (0.0, 0.0); // the Z ring is edge-on
    const auto start = g.at ({ 3.0, 0.0, 0.0 });
    g.press (start);
    // Sent as ten events of 2 px, the first of which already carries the modifier. The radius has
    // to count from the press point before it: exp(0.2) is 1.221, while counting from the first
    // event would give exp(0.18), 1.197.
    g.dragTo (start + juce::Point<float> (20.0f, 0.0f), command);
    EXPECT_TRUE (g.impl().resizing);
    EXPECT_NEAR (g.node (a).radius, std::exp (0.2), 1e-9) << "from where Cmd/Ctrl went down";
    g.dragTo (start + juce::Point<float> (20.0f, 0.0f));
    EXPECT_EQ (g.impl().gesture, Gesture::press);
    EXPECT_EQ (g.status(), juce::String ("Rotate view to move on this edge-on slice; Cmd/Ctrl-drag can still resize."));
    // The press is back to one that cannot move, so the further 40 px change neither the place nor
    // the radius.
    g.dragTo (start + juce::Point<float> (60.0f, 0.0f));
    g.release (start + juce::Point<float> (60.0f, 0.0f));
    EXPECT_EQ (g.node (a).position, (Vec3 { 3.0, 0.0, 0.0 }));
    EXPECT_NEAR (g.node (a).radius, std::exp (0.2), 1e-9);
}

TEST (Gestures, RefusedDragsExplainAndCarryOn)
{
    {
        SCOPED_TRACE ("move");
        Gestures g;
        const auto a = g.tree.addChild (g.root, { 3.0, 0.0, 0.0 }, 1.0);
        g.tree.addChild (g.root, { -3.0, 0.0, 0.0 }, 1.0);
        g.refresh();
        const auto start = g.at ({ 3.0, 0.0, 0.0 });
        g.press (start);
        // The target is the other child's own centre. Both radii are 1, so the centres have to
        // stay at least 2 apart and the last steps are refused.
        g.dragTo (g.at ({ -3.0, 0.0, 0.0 }));
        EXPECT_EQ (g.status(), juce::String ("That position would overlap an inflexion or leave the workspace; the "
                                             "inflexion stays where it last fitted."));
        EXPECT_GE (vectorLength (g.node (a).position - Vec3 { -3.0, 0.0, 0.0 }), 2.0)
            << "stopped at the last free place";
        // A refusal must not end the drag. Back on free ground the child is under the mouse again,
        // with no offset kept from the refused stretch.
        g.dragTo (start + juce::Point<float> (10.0f, 0.0f));
        EXPECT_EQ (g.status(), juce::String (interactHint)) << "the drag went on";
        EXPECT_LT (g.at (g.node (a).position).getDistanceFrom (start + juce::Point<float> (10.0f, 0.0f)), 1e-3f);
        g.release (g.mouse);
        EXPECT_EQ (g.document.undoStack.size(), 1u);
    }
    {
        SCOPED_TRACE ("resize");
        Gestures g;
        const auto a = g.tree.addChild (g.root, {}, 1.0);
        g.tree.addChild (g.root, { 3.0, 0.0, 0.0 }, 1.0);
        g.refresh();
        const auto start = g.at ({});
        g.press (start, command);
        // The neighbour's surface is 2 away from this child's centre. Steps of 2 px multiply the
        // radius by exp(0.02): at 68 px it is 1.974 and fits, at 70 px it would be 2.014 and is
        // refused. The drag therefore ends between 1.9 and 2, although 100 px ask for 2.718.
        g.dragTo (start + juce::Point<float> (100.0f, 0.0f), command);
        EXPECT_EQ (g.status(), juce::String ("That radius would overlap an inflexion or leave the workspace; the "
                                             "inflexion keeps the last radius that fitted."));
        EXPECT_LE (g.node (a).radius, 2.0);
        EXPECT_GT (g.node (a).radius, 1.9) << "as large as it could go";
        g.release (g.mouse, command);
    }
    {
        SCOPED_TRACE ("turn");
        Gestures g;
        const auto x = g.tree.addAxis (g.root);
        const auto c = g.tree.addChild (g.root, {}, 0.45);
        g.tree.attach (c, x, 0.5);
        g.tree.addChild (g.root, { 0.0, 5.775, 0.0 }, 1.0); // where the child would land a quarter turn on
        g.lookFrom (0.0, 0.0); // the axis turns in the screen plane
        g.press (g.at ({ 8.0, 0.0, 0.0 }));
        ASSERT_EQ (g.impl().gesture, Gesture::turnAxis);
        // The child keeps its 5.775 from the origin and may come no nearer to the one in its way
        // than 1.45, the sum of their radii. That stops it about 14 degrees short of the quarter
        // turn, which leaves direction.x above 0.
        g.dragTo (g.at ({ 0.0, 8.0, 0.0 }));
        EXPECT_EQ (g.status(), juce::String ("That direction would overlap an inflexion or duplicate an axis; the axis "
                                             "keeps the last direction that fitted."));
        EXPECT_GT (g.axis (x).direction.x, 0.0) << "turned only as far as the child could go";
        g.release (g.mouse);
    }
}

// After a release the status tells what the drag did: a drag whose every step was refused changed nothing, one
// that moved first and was then refused left things where they last fitted, its edges relaxed with it.
TEST (Gestures, ARefusedDragSaysWhatItDid)
{
    struct Case
    {
        const char* name;
        Vec3 start;
        bool edge;
        const char* status;
    };
    // A child of radius 1 fits up to x = 11 in a workspace of radius 12. The last case starts
    // there, so no step outward is accepted and the text must say that nothing was changed.
    const Case cases[] = {
        { "moved, then past the boundary, with an edge",
          { 3.0, 0.0, 0.0 },
          true,
          "That position would overlap an inflexion or leave the workspace; the inflexion stays where it last "
          "fitted." },
        { "moved, then past the boundary",
          { 3.0, 0.0, 0.0 },
          false,
          "That position would overlap an inflexion or leave the workspace; the inflexion stays where it last "
          "fitted." },
        { "at the boundary from the start",
          { 11.0, 0.0, 0.0 },
          true,
          "That position would overlap an inflexion or leave the workspace; nothing was changed." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Gestures g;
        const auto a = g.tree.addChild (g.root, c.start, 1.0);
        const auto b = g.tree.addChild (g.root, { -3.0, 0.0, 0.0 }, 1.0);
        g.refresh();
        if (c.edge)
        {
            ASSERT_TRUE (g.document.addEdge (a, b).isNotEmpty());
        }
        const auto before = g.document.state;
        // With an edge the stack already holds one step, so the drag is counted from here and not
        // from zero.
        const auto steps = g.document.undoStack.size();
        const auto start = g.at (c.start);
        g.dragGesture (start, g.at ({ 30.0, 0.0, 0.0 }));

        EXPECT_EQ (g.status(), juce::String (c.status));
        const auto moved = g.document.state != before;
        // The limit of 10 merely separates the starts at 3, which have room to move, from the one
        // at 11, which has none.
        EXPECT_EQ (moved, c.start.x < 10.0);
        if (!moved)
            continue;
        EXPECT_GT (g.node (a).position.x, 10.5) << "as far as it fitted";
        if (c.edge)
        {
            EXPECT_GT (g.node (b).position.x, -3.0) << "the far end followed";
        }
        EXPECT_EQ (g.document.undoStack.size(), steps + 1);
        g.document.undo();
        EXPECT_EQ (g.document.state, before) << "one undo puts both back";
    }
}

TEST (Gestures, CameraDrags)
{
    struct Case
    {
        const char* name;
        WorkspaceView::Tool tool;
        juce::ModifierKeys mods;
        bool onChild;
        juce::Point<float> offset;
        double yaw, zoom, panX, panY;
    };
    const auto defaults = ViewState {};
    // The four numbers at the end of a case are the camera expected afterwards: yaw, zoom, panX
    // and panY. One pixel turns the view by 0.008 radians, so 50 px make 0.4 one way and -25 px
    // make 0.2 the other. Zoom is exp(-dy / 100), and a pan follows the mouse pixel for pixel.
    const Case cases[] = {
        { "empty space orbits",
          WorkspaceView::Tool::interact,
          {},
          false,
          { 50.0f, 0.0f },
          defaults.yaw - 0.4,
          1.0,
          0,
          0 },
        { "Shift pans", WorkspaceView::Tool::interact, shift, false, { 50.0f, 20.0f }, defaults.yaw, 1.0, 50, 20 },
        { "Cmd/Ctrl zooms",
          WorkspaceView::Tool::interact,
          command,
          false,
          { 0.0f, -50.0f },
          defaults.yaw,
          std::exp (0.5),
          0,
          0 },
        { "Pan tool", WorkspaceView::Tool::pan, {}, true, { -30.0f, 10.0f }, defaults.yaw, 1.0, -30, 10 },
        { "Zoom tool", WorkspaceView::Tool::zoom, {}, true, { 0.0f, 50.0f }, defaults.yaw, std::exp (-0.5), 0, 0 },
        { "Rotate tool", WorkspaceView::Tool::rotate, {}, true, { -25.0f, 0.0f }, defaults.yaw + 0.2, 1.0, 0, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Gestures g;
        g.tree.addChild (g.root, { 6.0, 6.0, 0.0 }, 1.0);
        g.refresh();
        g.view.setTool (c.tool);
        const auto before = g.document.state;
        // The Pan, Zoom and Rotate tools are pressed on the child, which they must neither move
        // nor select; the Interact cases start on empty space, because there a press on the child
        // would take hold of it.
        const auto from = c.onChild ? g.at ({ 6.0, 6.0, 0.0 }) : juce::Point<float> (120.0f, 500.0f);
        g.dragGesture (from, from + c.offset, c.mods);
        EXPECT_NEAR (g.impl().camera.yaw, c.yaw, 1e-6);
        EXPECT_NEAR (g.impl().camera.zoom, c.zoom, 1e-6);
        EXPECT_NEAR (g.impl().camera.panX, c.panX, 1e-4);
        EXPECT_NEAR (g.impl().camera.panY, c.panY, 1e-4);
        EXPECT_EQ (g.document.state, before);
        EXPECT_EQ (g.document.selection.kind, Selection::Kind::none) << "a dragged release selects nothing";
    }
}

TEST (Gestures, AClickOnEmptySpaceMovesThePivotKeepingThePicture)
{
    Gestures g;
    const auto a = g.tree.addChild (g.root, { 6.0, 6.0, 0.0 }, 1.0);
    g.refresh();
    g.click (g.at ({ 6.0, 6.0, 0.0 }));
    ASSERT_EQ (g.impl().camera.pivotNodeId, a);
    // Saved while the pivot is still the child. Without a matching correction of the camera a new
    // pivot would shift the picture, and this point shows whether the correction was made.
    const auto childOnScreen = g.at ({ 6.0, 6.0, 0.0 });
    const auto empty = g.at ({ -3.0, -2.0, 0.0 });
    g.click (empty);
    EXPECT_EQ (g.document.selection.kind, Selection::Kind::none);
    EXPECT_TRUE (g.impl().camera.pivotNodeId.isEmpty());
    EXPECT_LT (g.at (g.impl().camera.pivot).getDistanceFrom (empty), 1e-3f) << "the pivot under the click";
    EXPECT_LT (g.at ({ 6.0, 6.0, 0.0 }).getDistanceFrom (childOnScreen), 1e-3f) << "nothing moved on screen";

    g.view.setTool (WorkspaceView::Tool::pan);
    g.click (childOnScreen);
    EXPECT_EQ (g.document.selection.kind, Selection::Kind::none) << "the camera tools only move the camera";
}

TEST (Gestures, InflexionTool)
{
    Gestures g;
    g.view.setTool (WorkspaceView::Tool::inflexion);
    const auto before = g.document.state;
    const juce::Point<float> centre (400.0f, 300.0f);
    // The middle of the view is where the origin appears, so the new inflexion must land at the
    // origin.
    g.click (centre);
    ASSERT_EQ (g.node (g.root).children.size(), 1u);
    const auto added = g.node (g.root).children[0];
    EXPECT_LT (vectorLength (g.node (added).position), 1e-9);
    EXPECT_EQ (g.node (added).radius, 0.45);
    EXPECT_EQ (g.document.selection, (Selection { Selection::Kind::inflexion, added }));
    EXPECT_EQ (g.status(), juce::String ("Inflexion added. Double-click it with Interact to enter."));

    g.click (centre);
    EXPECT_EQ (g.node (g.root).children.size(), 1u) << "the place is taken";
    EXPECT_EQ (g.status(), juce::String ("Inflexion: choose an unoccupied point at least 0.45 inside the boundary on "
                                         "the origin-centred slice."));

    const juce::Point<float> elsewhere (250.0f, 200.0f);
    g.dragGesture (elsewhere, elsewhere + juce::Point<float> (30.0f, 0.0f));
    EXPECT_EQ (g.node (g.root).children.size(), 1u) << "a dragged release adds nothing";

    // A double click arrives as two full pairs of press and release, the second with a click count
    // of 2. It must add one inflexion, not one for each pair.
    g.press (elsewhere);
    g.release (elsewhere);
    g.press (elsewhere, {}, 2);
    g.release (elsewhere, {}, 2);
    EXPECT_EQ (g.node (g.root).children.size(), 2u) << "a double click adds one";

    // Two undos are enough for the two inflexions, so the refused click and the dragged release
    // left no step of their own.
    g.document.undo();
    g.document.undo();
    EXPECT_EQ (g.document.state, before);
}

TEST (Gestures, ThePlacementGettersSkipAPointJustFilled)
{
    // A one-inflexion file to import, of the radius the placement is checked for.
    const juce::TemporaryFile file (".kestrovane");
    {
        // The source document ends with this block; from then on the file alone carries the
        // subtree.
        Document source;
        testing::TreeBuilder sourceTree { source };
        const auto child = sourceTree.addChild (sourceTree.root(), {}, defaultInflexionRadius, "Imported");
        ASSERT_TRUE (source.save (file.getFile(), child).wasOk());
    }
    // The three getters describe one place, so they are read together before the import changes
    // the tree. The import has to accept the place that canPlaceInflexion accepts.
    const auto expectImportable = [&] (Gestures& g) {
        const auto point = g.view.getPlacementPoint();
        const auto axisId = g.view.getPlacementAxisId();
        const auto t = g.view.getPlacementAxisPosition();
        EXPECT_TRUE (g.document.canPlaceInflexion (point, axisId, t, defaultInflexionRadius));
        const auto imported = g.document.importSubtree (file.getFile(), point, axisId, t);
        EXPECT_TRUE (imported.wasOk()) << imported.getErrorMessage();
    };
    // Moves without a button, from the first point to the last inclusive, in steps of at most 2
    // px. The view thus sees free places shortly before the one that is clicked and has something
    // to fall back on.
    const auto moveAlong = [] (Gestures& g, juce::Point<float> from, juce::Point<float> to) {
        const auto steps = juce::jmax (1, (int) std::ceil (from.getDistanceFrom (to) / 2.0f));
        for (int i = 0; i <= steps; ++i)
            g.view.mouseMove (testing::mouseEventAt (g.view, from + (to - from) * ((float) i / (float) steps)));
    };

    {
        SCOPED_TRACE ("free, at the centre");
        Gestures g;
        g.view.setTool (WorkspaceView::Tool::inflexion);
        const juce::Point<float> centre (400.0f, 300.0f);
        moveAlong (g, { 300.0f, 300.0f }, centre);
        g.click (centre);
        ASSERT_EQ (g.node (g.root).children.size(), 1u);
        EXPECT_LT (vectorLength (g.node (g.node (g.root).children[0]).position), 1e-9);
        // Two default radii, 0.9 in all, are the least distance between the centres of two such
        // spheres.
        EXPECT_GE (vectorLength (g.view.getPlacementPoint()), 2.0 * defaultInflexionRadius)
            << "not the point just filled";
        expectImportable (g);
    }
    {
        SCOPED_TRACE ("on an axis");
        Gestures g;
        const auto x = g.tree.addAxis (g.root);
        g.refresh();
        g.view.setTool (WorkspaceView::Tool::inflexion);
        const auto end = g.at (g.axis (x).pointAt (0.3));
        moveAlong (g, g.at (g.axis (x).pointAt (0.7)), end);
        g.click (end);
        ASSERT_EQ (g.node (g.root).children.size(), 1u);
        EXPECT_EQ (g.view.getPlacementAxisId(), x);
        // The new child at 0.3 keeps others 0.9 units away, which is 0.078 of the 11.55 span. The
        // nearest free place is thus at about 0.378, and the mouse passed it on the way from 0.7.
        EXPECT_GT (g.view.getPlacementAxisPosition(), 0.3 + 0.05) << "the last free place the mouse passed";
        expectImportable (g);
    }
}

TEST (Gestures, ToolChangesUnderARendererFailureStillReachTheShell)
{
    Gestures g;
    juce::StringArray statuses;
    // statuses is declared after g and so is destroyed before it; the hook that writes to it is
    // therefore taken off at the end of the test.
    g.view.onStatusChanged = [&] (const juce::String& text) { statuses.add (text); };
    g.impl().rendererStatus = rendererText::tooOld;
    g.view.setTool (WorkspaceView::Tool::edge);
    EXPECT_EQ (g.status(), juce::String (rendererText::tooOld));

    // The shell reads the tool back and refreshes its buttons from the hook.
    struct Step
    {
        const char* name;
        std::function<void()> act;
    };
    // The steps run in order and lean on one another: the first leaves the Edge tool chosen above,
    // and the third leaves the link mode begun in the second.
    const Step steps[] = {
        { "Escape back to Interact", [&] { g.key (juce::KeyPress::escapeKey); } },
        { "a link mode",
          [&] {
              const auto child = g.tree.addChild (g.root, { 4.0, 0.0, 0.0 }, 1.0);
              g.refresh();
              g.document.select ({ Selection::Kind::inflexion, child });
              g.view.beginLinkPick (WorkspaceView::LinkMode::linkAxis, child);
          } },
        { "Escape out of it", [&] { g.key (juce::KeyPress::escapeKey); } },
        { "Escape with the Style Painter",
          [&] {
              g.view.setTool (WorkspaceView::Tool::stylePainter);
              // Choosing the tool may report as well. Clearing here makes the check below count
              // what comes from Escape alone.
              statuses.clear();
              g.key (juce::KeyPress::escapeKey);
          } },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.name);
        statuses.clear();
        step.act();
        EXPECT_FALSE (statuses.isEmpty()) << "the shell heard of it";
        for (const auto& text : statuses)
            EXPECT_EQ (text, juce::String (rendererText::tooOld)) << "the failure keeps the line";
        EXPECT_EQ (g.status(), juce::String (rendererText::tooOld));
    }
    EXPECT_EQ (g.view.getTool(), WorkspaceView::Tool::interact);

    statuses.clear();
    // Moving over empty space leaves the line as it is, so the hook must not fire at all, not even
    // with the same text again.
    g.view.mouseMove (testing::mouseEventAt (g.view, { 120.0f, 520.0f }));
    g.view.mouseMove (testing::mouseEventAt (g.view, { 124.0f, 520.0f }));
    EXPECT_TRUE (statuses.isEmpty()) << "nothing changed behind the failure: " << statuses.joinIntoString (" | ");
    g.view.onStatusChanged = nullptr;
}

TEST (Gestures, AxisTool)
{
    Gestures g;
    g.view.setTool (WorkspaceView::Tool::axis);
    const auto before = g.document.state;
    g.click (g.at ({ 8.0, 0.0, 0.0 }));
    ASSERT_EQ (g.node (g.root).axes.size(), 1u);
    const auto& first = g.node (g.root).axes[0];
    EXPECT_NEAR (vectorLength (first.direction - Vec3 { 1.0, 0.0, 0.0 }), 0.0, 1e-6);
    EXPECT_EQ (g.document.selection, (Selection { Selection::Kind::axis, first.id }));
    EXPECT_EQ (g.status(), juce::String ("Axis added; the marked end defines positive values."));

    // An axis is a whole diameter, so the direction -X is the line that X already holds.
    g.click (g.at ({ -8.0, 0.0, 0.0 }));
    EXPECT_EQ (g.node (g.root).axes.size(), 1u);
    EXPECT_EQ (g.status(), juce::String ("This diameter already exists or cannot be added."));

    g.click (g.at ({}));
    EXPECT_EQ (g.status(), juce::String ("Choose a direction away from the origin on the highlighted ring."));

    // A dragged release adds the axis aimed at where it ends.
    g.dragGesture (g.at ({}), g.at ({ 0.0, 0.0, 8.0 }));
    ASSERT_EQ (g.node (g.root).axes.size(), 2u);
    EXPECT_NEAR (vectorLength (g.node (g.root).axes[1].direction - Vec3 { 0.0, 0.0, 1.0 }), 0.0, 1e-6);
    // Two undos for two axes: the refused clicks at -X and at the origin added no step.
    g.document.undo();
    g.document.undo();
    EXPECT_EQ (g.document.state, before);
}

TEST (Gestures, EdgeTool)
{
    Gestures g;
    const auto a = g.tree.addChild (g.root, { 4.0, 0.0, 0.0 }, 1.0);
    const auto b = g.tree.addChild (g.root, { -4.0, 0.0, 0.0 }, 1.0);
    g.refresh();
    g.view.setTool (WorkspaceView::Tool::edge);
    const auto atA = g.at ({ 4.0, 0.0, 0.0 }), atB = g.at ({ -4.0, 0.0, 0.0 });
    const juce::Point<float> empty (120.0f, 520.0f);

    struct Step
    {
        juce::Point<float> where;
        const char* status;
        size_t edges;
    };
    // The order matters, since each click acts on the end left pending by those before it. Empty
    // space gives the opening hint when no end is pending and cancels when one is. The click on
    // atA after the edge was added starts a new connection.
    const Step steps[] = {
        { empty, "Edge: click an inflexion to start a connection, then click a second to join them.", 0 },
        { atA, "Edge: click a second inflexion to complete the connection.", 0 },
        { atA, "Choose a different inflexion; an edge needs two distinct ends.", 0 },
        { empty, "Edge cancelled; click an inflexion to start a connection.", 0 },
        { atB, "Edge: click a second inflexion to complete the connection.", 0 },
        { atA, "Edge added; style and name it in the inspector.", 1 },
        { atA, "Edge: click a second inflexion to complete the connection.", 1 },
        { atB, "These inflexions are already connected.", 1 },
    };
    for (const auto& step : steps)
    {
        SCOPED_TRACE (step.status);
        g.click (step.where);
        EXPECT_EQ (g.status(), juce::String (step.status));
        EXPECT_EQ (g.node (g.root).edges.size(), step.edges);
    }
    EXPECT_EQ (g.impl().edgeStartId, a) << "a refused join keeps its first end";
    // The ends keep the order of the clicks: atB was the first click of the pair that made the
    // edge.
    const auto& edge = g.node (g.root).edges[0];
    EXPECT_EQ (edge.from, b);
    EXPECT_EQ (edge.to, a);

    // A first end that goes away is no end any more.
    g.document.undo();
    // The undo has taken the edge away, so no edge is left pointing at a. a was added first, which
    // makes it the first of the children; its id and its record both go before the view is told.
    g.document.state.nodes.edit (g.root)->children.erase (g.document.state.nodes.edit (g.root)->children.begin());
    g.document.state.nodes.erase (a);
    g.refresh();
    EXPECT_TRUE (g.impl().edgeStartId.isEmpty());
}

TEST (Gestures, StylePainterPicksUpAndPaints)
{
    Gestures g;
    const auto a = g.tree.addChild (g.root, { 4.0, 0.0, 0.0 }, 1.0);
    const auto b = g.tree.addChild (g.root, { -4.0, 0.0, 0.0 }, 1.0);
    // Both values go straight into the record and leave no undo step, which the check for an empty
    // stack after the pick-up relies on.
    g.document.state.nodes.edit (a)->properties.colour = juce::Colour (0xff336699);
    g.document.state.nodes.edit (a)->properties.style = 2;
    g.refresh();
    g.view.setTool (WorkspaceView::Tool::stylePainter);
    const juce::Point<float> empty (120.0f, 520.0f);

    g.click (empty);
    EXPECT_EQ (g.status(), juce::String ("Style Paint: click an axis, edge or inflexion to pick up its style."));
    g.click (g.at ({ 4.0, 0.0, 0.0 }));
    EXPECT_EQ (g.status(),
               juce::String ("Picked up the style; click other elements to paint it. Esc drops the brush."));
    EXPECT_TRUE (g.document.undoStack.empty()) << "picking up changes nothing";
    const auto before = g.document.state;
    g.click (g.at ({ -4.0, 0.0, 0.0 }));
    EXPECT_EQ (g.status(), juce::String ("Style painted; click to keep painting, Esc to drop the brush."));
    EXPECT_EQ (g.node (b).properties.colour, juce::Colour (0xff336699));
    EXPECT_EQ (g.node (b).properties.style, 2);
    EXPECT_EQ (g.document.selection, (Selection { Selection::Kind::inflexion, b }));
    // Painting the same style a second time must leave no step, or expectOneUndoStepBackTo would
    // find two on the stack.
    g.click (g.at ({ -4.0, 0.0, 0.0 }));
    EXPECT_EQ (g.status(), juce::String ("That element already carries this style."));
    g.click (empty);
    EXPECT_EQ (g.status(),
               juce::String ("Nothing to paint here; click an axis, edge or inflexion, or Esc to drop the brush."));
    expectOneUndoStepBackTo (g, before);
}

TEST (Gestures, LinkPicks)
{
    Gestures g;
    const auto x = g.tree.addAxis (g.root);
    const auto free = g.tree.addChild (g.root, { 4.0, 3.0, 0.0 }, 0.45);
    const auto attached = g.tree.addChild (g.root, {}, 0.45);
    g.tree.attach (attached, x, -0.5);
    g.refresh();
    const juce::Point<float> empty (120.0f, 520.0f);

    g.document.select ({ Selection::Kind::inflexion, free });
    g.view.beginLinkPick (WorkspaceView::LinkMode::linkAxis, free);
    // The hook fires once when the mode begins and once when it ends. The refused click in between
    // must not add to the count, so it reads 1, then 2, and 4 after the second link.
    EXPECT_EQ (g.linkPickChanges, 1);
    EXPECT_EQ (g.view.getMouseCursor(), g.impl().brushCursor) << "the brush, whatever the tool";
    g.click (empty);
    EXPECT_EQ (g.status(),
               juce::String ("Choose an axis with an unoccupied projected position; the inflexion has not moved."));
    EXPECT_EQ (g.view.getLinkPickKind(), WorkspaceView::LinkMode::linkAxis) << "a refusal keeps the mode";
    // The click is at x = 9, but it merely names the axis: the child goes to its own projection, x
    // = 4.
    g.click (g.at ({ 9.0, 0.0, 0.0 }));
    EXPECT_EQ (g.status(), juce::String ("Axis linked at the closest position."));
    EXPECT_EQ (g.view.getLinkPickKind(), WorkspaceView::LinkMode::none);
    EXPECT_EQ (g.linkPickChanges, 2);
    EXPECT_EQ (g.node (free).axisId, x);
    EXPECT_NEAR (g.node (free).position.x, 4.0, 1e-9) << "projected onto the axis";

    g.document.select ({ Selection::Kind::inflexion, attached });
    const auto free2 = g.tree.addChild (g.root, { 0.0, -5.0, 3.0 }, 0.45);
    g.refresh();
    g.view.beginLinkPick (WorkspaceView::LinkMode::linkChiralMirror, attached);
    g.click (empty);
    EXPECT_EQ (g.status(), juce::String ("Choose another unpaired sibling with an unoccupied inverse position; "
                                         "overlapping mirrors cannot be linked."));
    // attached stands at -0.5, so its mirror has to go to 0.5, at x = 5.775. The child linked
    // before stands at 4, and the 1.775 between them is more than the 0.9 that two radii of 0.45
    // need.
    g.click (g.at ({ 0.0, -5.0, 3.0 }));
    EXPECT_EQ (g.status(), juce::String ("Chiral mirrors linked; moving either moves both."));
    EXPECT_EQ (g.node (attached).chiralMirrorId, free2);
    EXPECT_EQ (g.node (free2).axisPosition, 0.5);
    EXPECT_EQ (g.view.getLinkPickKind(), WorkspaceView::LinkMode::none);
    EXPECT_EQ (g.linkPickChanges, 4);
}

TEST (Gestures, EscapeStepsBackAndOtherKeys)
{
    Gestures g;
    const auto a = g.tree.addChild (g.root, { 4.0, 0.0, 0.0 }, 1.0);
    const auto b = g.tree.addChild (g.root, { -4.0, 0.0, 0.0 }, 1.0);
    g.refresh();
    const auto escape = [&] { return g.key (juce::KeyPress::escapeKey); };

    // Escape takes back one layer at a time: here the pending end and then the tool, further down
    // the loaded brush and then the tool.
    g.view.setTool (WorkspaceView::Tool::edge);
    g.click (g.at ({ 4.0, 0.0, 0.0 }));
    ASSERT_EQ (g.impl().edgeStartId, a);
    EXPECT_TRUE (escape());
    EXPECT_TRUE (g.impl().edgeStartId.isEmpty());
    EXPECT_EQ (g.view.getTool(), WorkspaceView::Tool::edge) << "only the pending end went";
    EXPECT_EQ (g.status(),
               juce::String ("Edge: click an inflexion to start a connection, then click a second to join them."));
    EXPECT_TRUE (escape());
    EXPECT_EQ (g.view.getTool(), WorkspaceView::Tool::interact);

    g.view.setTool (WorkspaceView::Tool::stylePainter);
    EXPECT_EQ (g.view.getMouseCursor(), g.impl().brushCursor);
    g.click (g.at ({ 4.0, 0.0, 0.0 }));
    ASSERT_TRUE (g.impl().brushLoaded);
    EXPECT_TRUE (escape());
    EXPECT_FALSE (g.impl().brushLoaded);
    EXPECT_EQ (g.view.getTool(), WorkspaceView::Tool::stylePainter) << "only the brush went";
    EXPECT_TRUE (g.key (juce::KeyPress::escapeKey, shift)) << "Escape is always taken";
    EXPECT_EQ (g.view.getTool(), WorkspaceView::Tool::interact);
    EXPECT_EQ (g.view.getMouseCursor(), juce::MouseCursor (juce::MouseCursor::NormalCursor));
    EXPECT_EQ (g.status(), juce::String (interactHint));

    g.document.select ({ Selection::Kind::inflexion, b });
    g.view.beginLinkPick (WorkspaceView::LinkMode::linkAxis, b);
    EXPECT_TRUE (escape());
    EXPECT_EQ (g.view.getLinkPickKind(), WorkspaceView::LinkMode::none);
    EXPECT_EQ (g.linkPickChanges, 2);

    // Escape during a drag ends it.
    g.press (g.at ({ -4.0, 0.0, 0.0 }));
    g.dragTo (g.mouse + juce::Point<float> (20.0f, 0.0f));
    // The drag ends without a button-up. The gesture and the document's merge key must both be
    // cleared, or a later edit could still be merged into this drag's undo step.
    EXPECT_TRUE (escape());
    EXPECT_EQ (g.impl().gesture, Gesture::none);
    EXPECT_TRUE (g.document.mergeKey.isEmpty());

    // F centres on the selection, with or without Cmd/Ctrl; other Cmd/Ctrl and Alt keys are not the view's.
    g.impl().camera.panX = 40.0;
    g.impl().camera.panY = -25.0;
    EXPECT_TRUE (g.key ('f', command));
    EXPECT_EQ (g.impl().camera.panX, 0.0);
    EXPECT_EQ (g.impl().camera.panY, 0.0);
    EXPECT_EQ (g.impl().camera.pivotNodeId, b);
    EXPECT_TRUE (g.key ('F'));
    EXPECT_FALSE (g.key ('f', shift));
    EXPECT_FALSE (g.key ('z', command));
    EXPECT_FALSE (g.key ('d', juce::ModifierKeys::altModifier));
    EXPECT_FALSE (g.key ('h'));
}

TEST (Gestures, Cursors)
{
    Gestures g;
    struct Case
    {
        WorkspaceView::Tool tool;
        juce::MouseCursor::StandardCursorType cursor;
    };
    const Case cases[] = {
        { WorkspaceView::Tool::interact, juce::MouseCursor::NormalCursor },
        { WorkspaceView::Tool::inflexion, juce::MouseCursor::NormalCursor },
        { WorkspaceView::Tool::axis, juce::MouseCursor::NormalCursor },
        { WorkspaceView::Tool::edge, juce::MouseCursor::NormalCursor },
        { WorkspaceView::Tool::pan, juce::MouseCursor::DraggingHandCursor },
        { WorkspaceView::Tool::zoom, juce::MouseCursor::CrosshairCursor },
        { WorkspaceView::Tool::rotate, juce::MouseCursor::CrosshairCursor },
    };
    for (const auto& c : cases)
    {
        g.view.setTool (c.tool);
        EXPECT_EQ (g.view.getMouseCursor(), juce::MouseCursor (c.cursor)) << (int) c.tool;
    }

    // The brush: transparent around a white body outlined in black, its tip at the hot spot.
    const auto brush = makeBrushImage();
    ASSERT_EQ (brush.getWidth(), 24);
    ASSERT_EQ (brush.getHeight(), 24);
    EXPECT_EQ (brush.getPixelAt (1, 1).getAlpha(), 0);
    EXPECT_EQ (brush.getPixelAt (22, 22).getAlpha(), 0);
    EXPECT_EQ (brush.getPixelAt (11, 11), juce::Colours::white) << "inside the handle";
    EXPECT_EQ (brush.getPixelAt (18, 5), juce::Colours::white) << "inside the head";
    // The outline is tested for being fairly opaque and dark, not for exact black, which leaves
    // room for smoothing along the edge.
    const auto edge = brush.getPixelAt (9, 19);
    EXPECT_GT (edge.getAlpha(), 100);
    EXPECT_LT (edge.getBrightness(), 0.5f) << "the outline";
    EXPECT_GT (brush.getPixelAt (brushHotSpotX, brushHotSpotY).getAlpha(), 0) << "the tip";
}

TEST (Gestures, TheOwnEditFlagIsClearedOnEveryWayOutOfAnEdit)
{
    // A move interrupted by a failing change hook.
    {
        SCOPED_TRACE ("a change hook that throws");
        Gestures g;
        const auto a = g.tree.addChild (g.root, { 3.0, 0.0, 2.0 }, 1.0);
        const auto b = g.tree.addChild (g.root, { -4.0, 0.0, -3.0 }, 1.0);
        g.refresh();
        auto failOnce = false;
        // Throws on a single call, before the view hears of the change, and passes changes on
        // normally after that. exchange lowers the flag before the throw, so the later edit from
        // elsewhere goes through.
        g.document.onChange = [&] {
            if (std::exchange (failOnce, false))
                throw std::runtime_error ("the shell's refresh failed");
            g.view.documentChanged();
        };
        const auto start = g.at ({ 3.0, 0.0, 2.0 });
        g.press (start);
        g.dragTo (start + juce::Point<float> (10.0f, 0.0f));
        failOnce = true;
        // One event sent directly, because dragTo would make two of these 4 px and the throw would
        // leave it halfway, with mouse not updated.
        EXPECT_THROW (g.view.mouseDrag (testing::mouseEventAt (g.view, start + juce::Point<float> (14.0f, 0.0f), left)),
                      std::runtime_error);
        EXPECT_FALSE (g.impl().ownEdit);
        EXPECT_EQ (g.impl().gesture, Gesture::moveInSlice);
        // An edit from elsewhere under the move ends it.
        EXPECT_TRUE (g.document.setInflexionRadius (b, 0.5));
        EXPECT_EQ (g.impl().gesture, Gesture::none);
        EXPECT_TRUE (g.document.mergeKey.isEmpty());
        // The button goes up after the gesture has already ended, so this release has no drag left
        // to finish.
        g.release (start + juce::Point<float> (14.0f, 0.0f));
        juce::ignoreUnused (a);
    }
    // A step that stops before editing, on an edge-on slice.
    {
        SCOPED_TRACE ("an edge-on lock plane");
        Gestures g;
        g.tree.addChild (g.root, { 3.0, 0.0, 2.0 }, 1.0);
        const auto b = g.tree.addChild (g.root, { -4.0, 0.0, -3.0 }, 1.0);
        g.lookFrom (0.0, 0.35); // the plane drawn for a Y lock is edge-on
        const auto start = g.at ({ 3.0, 0.0, 2.0 });
        g.press (start);
        g.dragTo (start + juce::Point<float> (10.0f, 0.0f));
        ASSERT_TRUE (g.key ('y'));
        // With the plane edge-on there is no point under the mouse to move to, so the step returns
        // before it edits anything. The flag has to be clear on this way out too, which the edit
        // of b below then shows by ending the gesture.
        g.dragTo (start + juce::Point<float> (10.0f, -20.0f));
        EXPECT_EQ (g.status(), juce::String ("Rotate view to move on this edge-on slice."));
        EXPECT_FALSE (g.impl().ownEdit);
        EXPECT_TRUE (g.document.setInflexionRadius (b, 0.5));
        EXPECT_EQ (g.impl().gesture, Gesture::none) << "the edit from elsewhere was noticed";
        g.release (g.mouse);
    }
}
} // namespace
} // namespace kestrovane

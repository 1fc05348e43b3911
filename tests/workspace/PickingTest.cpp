#include "workspace/Picking.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kestrovane
{
namespace
{
// Looking straight down -z: right is +x, up is +y, and z points at the viewer.
ViewState frontCamera()
{
    ViewState camera;
    camera.yaw = 0.0;
    camera.pitch = 0.0;
    return camera;
}

constexpr int width = 1200, height = 800;
const double scale = viewScale (width, height, 1.0);

juce::Point<double> pixelOf (double x, double y)
{
    return { width * 0.5 + scale * x, height * 0.5 - scale * y };
}

struct PickingScene
{
    Document document;
    testing::TreeBuilder tree { document };
    Projection projection { frontCamera(), width, height };

    Picker picker() const { return { document, document.getWorkspaceNode(), projection }; }
    Document::Node& root() { return *document.state.nodes.edit (document.state.rootId); }

    juce::String addAxis (Vec3 direction, double gamut = 1.0, double warp = 0.0, double bias = 0.0)
    {
        const auto id = tree.addAxis (tree.root(), direction);
        auto& axis = root().axes.back();
        axis.gamut = gamut;
        axis.warp = warp;
        axis.bias = bias;
        return id;
    }
};

TEST (Picking, InflexionNearestEntryWinsInEitherOrder)
{
    for (const auto reversed : { false, true })
    {
        PickingScene s;
        const auto back = s.tree.addChild (s.tree.root(), { 1.0, 0.0, -5.0 }, 2.0);
        const auto front = s.tree.addChild (s.tree.root(), { 1.0, 0.0, 5.0 }, 2.0);
        if (reversed)
            std::reverse (s.root().children.begin(), s.root().children.end());
        EXPECT_EQ (s.picker().pickInflexion (pixelOf (1.5, 0.5)), front);
        EXPECT_EQ (s.picker().pickInflexion (pixelOf (1.0, 2.5)), juce::String()) << "beside both";
        juce::ignoreUnused (back);
    }

    // Exactly equal entries keep the earlier child.
    PickingScene s;
    const auto first = s.tree.addChild (s.tree.root(), { 0.0, 0.0, 0.0 }, 1.0);
    s.tree.addChild (s.tree.root(), { 0.0, 0.0, 0.0 }, 1.0);
    EXPECT_EQ (s.picker().pickInflexion (pixelOf (0.0, 0.0)), first);
}

TEST (Picking, AxisReachAlongAndDegenerateAxes)
{
    PickingScene s;
    const auto x = s.addAxis ({ 1.0, 0.0, 0.0 });
    double along = 0.0;
    const auto* hit = s.picker().pickAxis (pixelOf (6.0, 0.0) + juce::Point<double> (0.0, 8.9), along);
    ASSERT_NE (hit, nullptr);
    EXPECT_EQ (hit->id, x);
    EXPECT_NEAR (along, 6.0, 1e-9);
    // 9 px squared plus the tie band is the reach: 9.0005 px still counts, 9.01 px does not.
    EXPECT_NE (s.picker().pickAxis (pixelOf (6.0, 0.0) + juce::Point<double> (0.0, 9.0005), along), nullptr);
    EXPECT_EQ (s.picker().pickAxis (pixelOf (6.0, 0.0) + juce::Point<double> (0.0, 9.01), along), nullptr);
    // The whole diameter counts, whatever the gamut: beyond the tip at 12 units it stops.
    s.root().axes.back().gamut = 0.0;
    EXPECT_NE (s.picker().pickAxis (pixelOf (11.9, 0.0), along), nullptr);
    EXPECT_EQ (s.picker().pickAxis (pixelOf (12.0, 0.0) + juce::Point<double> (9.5, 0.0), along), nullptr);

    // Seen end-on an axis is a dot, measured from its midpoint.
    PickingScene endOn;
    const auto z = endOn.addAxis ({ 0.0, 0.0, 1.0 });
    hit = endOn.picker().pickAxis (pixelOf (0.0, 0.0) + juce::Point<double> (3.0, 4.0), along);
    ASSERT_NE (hit, nullptr);
    EXPECT_EQ (hit->id, z);
    EXPECT_DOUBLE_EQ (along, 0.0);

    PickingScene zero;
    zero.addAxis ({ 0.0, 0.0, 0.0 });
    EXPECT_EQ (zero.picker().pickAxis (pixelOf (0.0, 0.0), along), nullptr);
}

TEST (Picking, TiesGoToTheNearerViewerWhateverTheOrder)
{
    // Both project onto nearly the same screen line; the tilted one is 0.006 px^2 farther from the mouse
    // but nearer the viewer on the right-hand side.
    for (const auto reversed : { false, true })
    {
        PickingScene s;
        const auto flat = s.addAxis ({ 1.0, 0.0, 0.0 });
        const auto tilted = s.addAxis (normalizedVector ({ 1.0, -0.00001, 0.3 }));
        if (reversed)
            std::reverse (s.root().axes.begin(), s.root().axes.end());
        double along = 0.0;
        const auto* hit = s.picker().pickAxis (pixelOf (3.0, 0.0) + juce::Point<double> (0.0, -3.0), along);
        ASSERT_NE (hit, nullptr);
        EXPECT_EQ (hit->id, tilted) << (reversed ? "reversed" : "in order");
        // On the left-hand side the flat one is the nearer viewer (the tilted one recedes).
        hit = s.picker().pickAxis (pixelOf (-3.0, 0.0) + juce::Point<double> (0.0, -3.0), along);
        ASSERT_NE (hit, nullptr);
        EXPECT_EQ (hit->id, flat);
    }

    // Edges follow the same rule: two edges 0.006 px^2 apart, the deeper one wins in both orders.
    for (const auto reversed : { false, true })
    {
        PickingScene s;
        const auto a = s.tree.addChild (s.tree.root(), { -4.0, 0.0, 0.0 });
        const auto b = s.tree.addChild (s.tree.root(), { 4.0, 0.0, 0.0 });
        const auto c = s.tree.addChild (s.tree.root(), { -4.0, 0.0, 3.0 });
        const auto d = s.tree.addChild (s.tree.root(), { 4.0, -0.0001, 3.0 });
        s.root().edges.push_back ({ "e1", a, b, {} });
        s.root().edges.push_back ({ "e2", c, d, {} });
        if (reversed)
            std::reverse (s.root().edges.begin(), s.root().edges.end());
        const auto* edge = s.picker().pickEdge (pixelOf (0.0, 0.0) + juce::Point<double> (0.0, -2.0));
        ASSERT_NE (edge, nullptr);
        EXPECT_EQ (edge->id, juce::String ("e2"));
    }
}

TEST (Picking, FrameCompletesFromWhatExists)
{
    PickingScene s;
    const auto p = s.picker();
    EXPECT_EQ (p.frameAxis (0), (Vec3 { 1.0, 0.0, 0.0 }));
    EXPECT_EQ (p.frameAxis (1), (Vec3 { 0.0, 1.0, 0.0 }));
    EXPECT_EQ (p.frameAxis (2), (Vec3 { 0.0, 0.0, 1.0 }));

    // Inside a child without axes X points along its offset from the parent's centre.
    const auto child = s.tree.addChild (s.tree.root(), { 0.0, 3.0, 4.0 });
    const Picker inside (s.document, *s.document.findNode (child), s.projection);
    const auto x = inside.frameAxis (0), y = inside.frameAxis (1), z = inside.frameAxis (2);
    EXPECT_NEAR (x.y, 0.6, 1e-15);
    EXPECT_NEAR (x.z, 0.8, 1e-15);
    EXPECT_NEAR (dot (x, y), 0.0, 1e-15);
    EXPECT_NEAR (vectorLength (cross (x, y) - z), 0.0, 1e-15);

    // One axis gives X; two give X and Y, and Z is their normal.
    s.addAxis ({ 0.0, 0.0, 1.0 });
    s.addAxis ({ 1.0, 0.0, 0.0 });
    EXPECT_EQ (s.picker().frameAxis (0), (Vec3 { 0.0, 0.0, 1.0 }));
    EXPECT_EQ (s.picker().frameAxis (1), (Vec3 { 1.0, 0.0, 0.0 }));
    EXPECT_EQ (s.picker().frameAxis (2), (Vec3 { 0.0, 1.0, 0.0 }));
}

TEST (Picking, SlicesAndTheirHits)
{
    PickingScene s;
    const auto p = s.picker();
    const auto facing = p.sliceFrame ({});
    EXPECT_EQ (facing.n, (Vec3 { 0.0, 0.0, 1.0 }));
    EXPECT_FALSE (isEdgeOn (facing, s.projection.getBasis().view));
    Vec3 hit;
    ASSERT_TRUE (p.intersectSlice (pixelOf (2.0, 3.0), facing, hit));
    EXPECT_NEAR (vectorLength (hit - Vec3 { 2.0, 3.0, 0.0 }), 0.0, 1e-9);

    // A slice containing a direction faces the viewer as far as it can.
    const auto along = p.sliceFrame ({ 1.0, 1.0, 0.0 });
    EXPECT_NEAR (dot (along.n, { 1.0, 0.0, 0.0 }) + dot (along.n, { 0.0, 1.0, 0.0 }), 0.0, 1e-15);
    EXPECT_NEAR (along.n.z, 1.0, 1e-15);

    // Within about 2.9 degrees of the screen plane there is no hit.
    const auto edgeOn = makeSlice (normalizedVector ({ 1.0, 0.0, 0.049 }), { 0.0, 1.0, 0.0 });
    EXPECT_TRUE (isEdgeOn (edgeOn, s.projection.getBasis().view));
    EXPECT_FALSE (p.intersectSlice (pixelOf (1.0, 1.0), edgeOn, hit));
    const auto tilted = makeSlice (normalizedVector ({ 1.0, 0.0, 0.06 }), { 0.0, 1.0, 0.0 });
    EXPECT_TRUE (p.intersectSlice (pixelOf (0.0, 1.0), tilted, hit));

    // makeSlice falls back when the hint is parallel to the normal.
    const auto fallback = makeSlice ({ 0.0, 1.0, 0.0 }, { 0.0, 2.0, 0.0 });
    EXPECT_NEAR (vectorLength (fallback.u), 1.0, 1e-15);
    EXPECT_NEAR (dot (fallback.u, fallback.n), 0.0, 1e-15);
    EXPECT_EQ (anyPerpendicular ({ 0.0, 0.6, 0.8 }), (Vec3 { 1.0, 0.0, 0.0 }));
}

TEST (Picking, GhostOverGamutWarpAndBias)
{
    struct Case
    {
        const char* name;
        double gamut, warp, bias;
        double mouseX; // world x under the mouse, on the axis
        double position, pointX;
    };
    const Case cases[] = {
        { "plain", 1.0, 0.0, 0.0, 6.0, 6.0 / 11.55, 6.0 },
        { "zero gamut sits at the origin", 0.0, 0.0, 0.0, 6.0, 0.0, 0.0 },
        { "warp 1 has no negative side", 1.0, 1.0, 0.0, -6.0, 0.0, 0.0 },
        { "full bias leaves only a negative side", 1.0, 0.0, 1.0, 6.0, -5.55 / 23.1, 6.0 },
        { "biased half gamut", 0.5, 0.0, -0.5, 0.0, 1.0 / 3.0, 0.0 },
        { "beyond the tip clamps", 0.5, 0.0, 0.0, 11.9, 1.0, 5.775 },
        { "negative warp shortens the positive side", 1.0, -0.5, 0.0, 3.0, 3.0 / 5.775, 3.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        PickingScene s;
        const auto axis = s.addAxis ({ 1.0, 0.0, 0.0 }, c.gamut, c.warp, c.bias);
        const auto ghost = s.picker().findInsertionPoint (pixelOf (c.mouseX, 0.0), true);
        EXPECT_TRUE (ghost.valid);
        EXPECT_EQ (ghost.axisId, axis);
        EXPECT_NEAR (ghost.axisPosition, c.position, 1e-12);
        EXPECT_NEAR (ghost.point.x, c.pointX, 1e-9);
        EXPECT_EQ (ghost.point.y, 0.0);
    }
}

TEST (Picking, FreeGhostReachAndOccupiedPoints)
{
    PickingScene s;
    const auto free = s.picker().findInsertionPoint (pixelOf (2.0, 3.0), true);
    EXPECT_TRUE (free.valid);
    EXPECT_TRUE (free.axisId.isEmpty());
    EXPECT_NEAR (vectorLength (free.point - Vec3 { 2.0, 3.0, 0.0 }), 0.0, 1e-9);

    EXPECT_TRUE (s.picker().findInsertionPoint (pixelOf (11.55, 0.0), true).valid);
    EXPECT_FALSE (s.picker().findInsertionPoint (pixelOf (11.5501, 0.0), true).valid);

    s.tree.addChild (s.tree.root(), { 5.0, 0.0, 0.0 }, 1.0);
    EXPECT_FALSE (s.picker().findInsertionPoint (pixelOf (5.5, 0.0), true).valid) << "inside a child";
    EXPECT_TRUE (s.picker().findInsertionPoint (pixelOf (7.0, 0.0), true).valid);

    // Snapping off ignores the axis under the mouse.
    s.addAxis ({ 0.0, 1.0, 0.0 });
    EXPECT_TRUE (s.picker().findInsertionPoint (pixelOf (0.0, 2.0), false).axisId.isEmpty());
    EXPECT_FALSE (s.picker().findInsertionPoint (pixelOf (0.0, 2.0), true).axisId.isEmpty());
}

TEST (Picking, AimSnapsSquareToExistingAxes)
{
    PickingScene s;
    const auto near = normalizedVector ({ 0.02, 0.03, 0.9995 });
    EXPECT_EQ (s.picker().snapAxisDirection (near), near) << "nothing to snap to";

    s.addAxis ({ 1.0, 0.0, 0.0 });
    const auto one = s.picker().snapAxisDirection (normalizedVector ({ 0.03, 0.8, 0.6 }));
    EXPECT_NEAR (vectorLength (one - Vec3 { 0.0, 0.8, 0.6 }), 0.0, 1e-12);
    const auto far = normalizedVector ({ 0.2, 0.8, 0.6 });
    EXPECT_EQ (s.picker().snapAxisDirection (far), far) << "more than 3 degrees off square";

    s.addAxis ({ 0.0, 1.0, 0.0 });
    EXPECT_EQ (s.picker().snapAxisDirection (near), (Vec3 { 0.0, 0.0, 1.0 }));
    EXPECT_EQ (s.picker().snapAxisDirection (normalizedVector ({ 0.02, 0.03, -0.9995 })), (Vec3 { 0.0, 0.0, -1.0 }));
}

TEST (Picking, CalloutsTopmostFirst)
{
    CalloutDrawing lower, upper;
    lower.nodeId = "lower";
    lower.arc.addCentredArc (100.0f, 100.0f, 20.0f, 20.0f, 0.0f, 0.0f, 6.0f, true);
    lower.box = { 130.0f, 60.0f, 80.0f, 30.0f };
    lower.labelShown = true;
    lower.leaderStart = { 117.0f, 90.0f };
    lower.leaderEnd = { 130.0f, 75.0f };
    upper = lower;
    upper.nodeId = "upper";
    upper.labelShown = false;
    const CalloutList both { lower, upper };

    struct Case
    {
        juce::Point<float> mouse;
        const char* pick;
        const char* enter;
    };
    const Case cases[] = {
        { { 120.0f, 100.0f }, "upper", "" }, // on the arc: the last drawn is on top
        { { 150.0f, 70.0f }, "lower", "lower" }, // only the lower label is shown
        { { 128.0f, 58.0f }, "lower", "" }, // the 3 px grown box, outside the box itself
        { { 100.0f, 100.0f }, "", "" }, // the middle of the circle is not the arc
        { { 400.0f, 400.0f }, "", "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.mouse.toString());
        EXPECT_EQ (pickCallout (both, c.mouse), juce::String (c.pick));
        EXPECT_EQ (calloutEnterTarget (both, c.mouse), juce::String (c.enter));
    }
}
} // namespace
} // namespace kestrovane

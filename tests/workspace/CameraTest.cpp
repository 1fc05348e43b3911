/*
 * Pins down the camera arithmetic: the basis, the projection both ways, pivot changes, orbit,
 * zoom, wheel and pinch, and the conversion to and from a stored view. Most checks build a
 * Projection from a ViewState and compare where points land, so they hold the visible result and
 * not just the fields. Others feed in extreme or non-finite input and expect a clamped or an
 * unchanged camera. The later tests add a Document, to cover saving a view and following a pivot
 * node that moves or is deleted.
 */
#include "workspace/Camera.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrovane
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();
constexpr double pi = 3.141592653589793;

// Pixel positions of points within the workspace carry rounding of a few ulps of the view size.
constexpr double pixelTolerance = 1e-9;

void expectNear (Vec3 a, Vec3 b, double tolerance)
{
    EXPECT_NEAR (a.x, b.x, tolerance);
    EXPECT_NEAR (a.y, b.y, tolerance);
    EXPECT_NEAR (a.z, b.z, tolerance);
}

// The origin, a point on the workspace's edge at radius 12, and two points inside it off the axes.
const Vec3 samplePoints[] = { {}, { 12.0, 0.0, 0.0 }, { -3.0, 7.5, 2.25 }, { 0.1, -11.0, -4.0 } };

// Yaw, pitch, zoom, pivot and pan all differ from the defaults, so a formula that drops one of
// them cannot pass by luck.
ViewState oddCamera()
{
    ViewState camera;
    camera.yaw = -2.2;
    camera.pitch = 1.1;
    camera.zoom = 3.7;
    camera.pivot = { 1.5, -2.0, 4.0 };
    camera.panX = 33.0;
    camera.panY = -12.5;
    return camera;
}

TEST (Camera, BasisIsOrthonormalAndRightHanded)
{
    // The pitches 1.5 and -1.56 come close to a right angle, about 1.571, where the view runs
    // almost straight up or down.
    for (const auto& [yaw, pitch] : { std::pair { 0.55, 0.35 }, { -3.0, 1.5 }, { 6.0, -1.56 } })
    {
        const auto b = cameraBasis (yaw, pitch);
        EXPECT_NEAR (vectorLength (b.right), 1.0, 1e-15);
        EXPECT_NEAR (vectorLength (b.up), 1.0, 1e-15);
        EXPECT_NEAR (dot (b.right, b.up), 0.0, 1e-15);
        // As right and up are perpendicular unit vectors, this also proves that view has length 1
        // and is perpendicular to both.
        expectNear (cross (b.right, b.up), b.view, 1e-15);
    }
}

TEST (Camera, ScaleNeverZero)
{
    EXPECT_DOUBLE_EQ (viewScale (1, 1, 1.0), 0.44 / 12.0);
    // Sides below 1 count as 1, so an unsized view still gets a scale that can be divided by.
    EXPECT_DOUBLE_EQ (viewScale (0, -5, 2.0), 0.44 / 12.0 * 2.0);
    EXPECT_DOUBLE_EQ (viewScale (1200, 800, 1.0), 800 * 0.44 / 12.0);
}

TEST (Camera, ProjectionRoundTrips)
{
    for (const auto& camera : { ViewState {}, oddCamera() })
    {
        const Projection p (camera, 1200, 800);
        // A pixel's ray origin projects back onto that pixel.
        for (const auto pixel : { juce::Point<double> (0, 0), { 600, 400 }, { 1199.5, 3.25 }, { -50, 900 } })
        {
            const auto back = p.toScreen (p.fromScreen (pixel));
            EXPECT_NEAR (back.x, pixel.x, pixelTolerance);
            EXPECT_NEAR (back.y, pixel.y, pixelTolerance);
        }
        // A point's pixel gives a ray through the point: origin - point lies along the view direction.
        for (const auto& q : samplePoints)
        {
            const auto origin = p.fromScreen (p.toScreen (q));
            const auto offset = origin - q;
            // Subtracting the part along the view direction leaves the sideways error, which must
            // vanish. The depth is free, as a pixel does not determine it.
            expectNear (offset - dot (offset, p.getBasis().view) * p.getBasis().view, {}, 1e-9);
        }
    }
}

TEST (Camera, ScreenFollowsTheFormulas)
{
    const Projection p ({}, 1200, 800);
    // At the defaults the pivot sits in the middle and the workspace radius is 44% of the short side.
    const auto centre = p.toScreen ({});
    EXPECT_DOUBLE_EQ (centre.x, 600.0);
    EXPECT_DOUBLE_EQ (centre.y, 400.0);
    // 12 units at 800 * 0.44 / 12 = 29.33 px each make 352 px. Screen y grows downwards, so the
    // upper point has the smaller y.
    const auto top = p.toScreen (12.0 * p.getBasis().up);
    EXPECT_NEAR (centre.y - top.y, 0.44 * 800, pixelTolerance);
    // The ray of the middle pixel starts 48 units from the pivot along the view direction, four
    // times the workspace radius.
    EXPECT_NEAR (p.fromScreen ({ 600, 400 }).z, 48.0 * p.getBasis().view.z, 1e-12);
}

TEST (Camera, SetPivotKeepsEveryPointOnItsPixel)
{
    for (const auto& target : { Vec3 { 4.0, -1.0, 2.0 }, Vec3 {}, Vec3 { -11.0, 0.5, 0.0 } })
    {
        auto camera = oddCamera();
        const Projection before (camera, 900, 700);
        // Moving the pivot alone would shift the picture, so the pan has to absorb the shift;
        // hence the comparison of pixels before and after.
        movePivot (camera, 900, 700, target, "node", true);
        const Projection after (camera, 900, 700);
        EXPECT_EQ (camera.pivot, target);
        EXPECT_EQ (camera.pivotNodeId, juce::String ("node"));
        for (const auto& q : samplePoints)
        {
            EXPECT_NEAR (after.toScreen (q).x, before.toScreen (q).x, pixelTolerance);
            EXPECT_NEAR (after.toScreen (q).y, before.toScreen (q).y, pixelTolerance);
        }
    }

    auto camera = oddCamera();
    movePivot (camera, 900, 700, { nan, 0.0, 0.0 }, "node", true);
    EXPECT_EQ (camera, oddCamera()) << "a non-finite pivot is ignored";
}

TEST (Camera, OrbitClampsPitchAndKeepsYawFinite)
{
    ViewState camera;
    for (int i = 0; i < 1000; ++i)
        orbitBy (camera, 37.0, 50.0);
    EXPECT_DOUBLE_EQ (camera.pitch, maxCameraPitch);
    // At 0.008 rad per pixel, 1000 steps of 37 px turn through 296 rad. Yaw must therefore be
    // brought back into range on the way instead of adding up.
    EXPECT_LT (std::abs (camera.yaw), 2.0 * pi);
    for (int i = 0; i < 1000; ++i)
        orbitBy (camera, 0.0, -50.0);
    EXPECT_DOUBLE_EQ (camera.pitch, -maxCameraPitch);

    const auto before = camera;
    // One bad delta discards the whole movement: in the last two pairs the finite partner is not
    // applied either.
    for (const auto& [dx, dy] : { std::pair { nan, 0.0 }, { 0.0, nan }, { inf, 1.0 }, { 1.0, -inf } })
    {
        orbitBy (camera, dx, dy);
        EXPECT_EQ (camera, before);
    }
}

TEST (Camera, ZoomStaysInRangeAndIgnoresBadFactors)
{
    ViewState camera;
    for (int i = 0; i < 100; ++i)
        zoomBy (camera, 100.0);
    // 100 steps by 100 would give 1e200, but zoom stops at e^24, about 2.6e10. The tolerance is
    // scaled to match a number of that size.
    EXPECT_NEAR (camera.zoom, std::exp (24.0), std::exp (24.0) * 1e-12);
    // A drag of 1e6 px at 0.01 per pixel asks for a factor of exp (-10000), which underflows to 0.
    // Zoom must still end at its lower limit, e^-4, and not at 0.
    for (int i = 0; i < 100; ++i)
        dragCamera (camera, CameraDrag::zoom, 0.0, 1e6);
    EXPECT_NEAR (camera.zoom, std::exp (-4.0), 1e-15);

    camera.zoom = 2.0;
    for (const auto factor : { 0.0, -1.0, nan, inf, -inf })
    {
        // Infinity is ignored like the others and does not jump to the upper limit.
        zoomBy (camera, factor);
        EXPECT_EQ (camera.zoom, 2.0) << factor;
    }
}

TEST (Camera, DragsAndWheel)
{
    struct Case
    {
        const char* name;
        double deltaX, deltaY;
        bool command, shift;
        double yaw, pitch, zoom, panX, panY;
    };
    const ViewState start;
    // One wheel unit is worth 0.8 rad, 180 px of pan or 2 in the exponent of the zoom: 0.5 * 180 =
    // 90 and exp (2 * 0.25) = exp (0.5). The exponent is limited to 2, so a delta of 5 gives exp
    // (2) and not exp (10).
    const Case cases[] = {
        { "plain wheel orbits", 0.1, -0.2, false, false, 0.55 - 0.8 * 0.1, 0.35 - 0.8 * 0.2, 1.0, 0.0, 0.0 },
        { "shift pans", 0.5, -0.25, false, true, 0.55, 0.35, 1.0, 90.0, -45.0 },
        { "command zooms by the vertical delta", 3.0, 0.25, true, false, 0.55, 0.35, std::exp (0.5), 0.0, 0.0 },
        { "command uses x when y is idle", -0.3, 0.00005, true, false, 0.55, 0.35, std::exp (-0.6), 0.0, 0.0 },
        { "command clamps the step", 0.0, 5.0, true, false, 0.55, 0.35, std::exp (2.0), 0.0, 0.0 },
        { "command with shift still zooms", 0.0, -0.1, true, true, 0.55, 0.35, std::exp (-0.2), 0.0, 0.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto camera = start;
        applyWheel (camera, c.deltaX, c.deltaY, c.command, c.shift);
        EXPECT_NEAR (camera.yaw, c.yaw, 1e-15);
        EXPECT_NEAR (camera.pitch, c.pitch, 1e-15);
        EXPECT_NEAR (camera.zoom, c.zoom, 1e-15);
        EXPECT_DOUBLE_EQ (camera.panX, c.panX);
        EXPECT_DOUBLE_EQ (camera.panY, c.panY);
    }

    ViewState camera;
    // The three drags share one camera, so the checks also show that none of them disturbs what
    // the others set. Pan follows the pointer pixel for pixel, 50 px of zoom give exp (0.5), and
    // 10 px of orbit 0.08 rad.
    dragCamera (camera, CameraDrag::pan, 10.0, -4.0);
    dragCamera (camera, CameraDrag::zoom, 0.0, -50.0); // upward zooms in
    dragCamera (camera, CameraDrag::orbit, 10.0, 0.0);
    EXPECT_DOUBLE_EQ (camera.panX, 10.0);
    EXPECT_DOUBLE_EQ (camera.panY, -4.0);
    EXPECT_NEAR (camera.zoom, std::exp (0.5), 1e-15);
    EXPECT_NEAR (camera.yaw, 0.55 - 0.08, 1e-15);
}

TEST (Camera, CapturedViewWrapsYawAndSurvivesASave)
{
    Document document;
    ViewState camera;
    for (int i = 0; i < 10; ++i)
        orbitBy (camera, -55.625, 0.0); // yaw runs on to 5, past pi
    // Each step adds 55.625 * 0.008 = 0.445 to the 0.55 at the start. Unless yaw has passed pi,
    // the wrapping below would have nothing to do; 5 becomes 5 - 2 pi, about -1.28.
    ASSERT_GT (camera.yaw, pi);
    camera.zoom = 2.5;
    camera.panX = 30.0;
    camera.panY = -15.0;

    auto view = toDocumentView (camera, 1000, 600);
    EXPECT_LE (std::abs (view.yaw), pi);
    EXPECT_NEAR (std::remainder (view.yaw - camera.yaw, 2.0 * pi), 0.0, 1e-12) << "the same direction";
    // Must be set before the lambda below copies the view, since that copy is what gets saved.
    view.workspace = document.workspaceId;

    const auto file = juce::File::createTempFile ("inflexion");
    document.viewProvider = [view] { return view; };
    ASSERT_TRUE (document.save (file).wasOk());
    Document reopened;
    ASSERT_TRUE (reopened.load (file).wasOk());
    file.deleteFile();
    ASSERT_TRUE (reopened.storedView.has_value()) << "a stored view was dropped";
    EXPECT_DOUBLE_EQ (reopened.storedView->yaw, view.yaw);

    // Restored in a window of another size it shows the same part at the same relative size.
    const auto restored = fromDocumentView (*reopened.storedView, 500, 300);
    const Projection original (camera, 1000, 600), smaller (restored, 500, 300);
    for (const auto& q : samplePoints)
    {
        EXPECT_NEAR (smaller.toScreen (q).x * 2.0, original.toScreen (q).x, 1e-9);
        EXPECT_NEAR (smaller.toScreen (q).y * 2.0, original.toScreen (q).y, 1e-9);
    }
    // Converting back gives the same stored pan, so it does not drift when a file is saved from
    // windows of different sizes.
    const auto again = toDocumentView (restored, 500, 300);
    EXPECT_DOUBLE_EQ (again.pan.x, view.pan.x);
    EXPECT_DOUBLE_EQ (again.pan.y, view.pan.y);
}

TEST (Camera, CameraForWorkspaceFollowsItsPivotNode)
{
    Document document;
    testing::TreeBuilder tree { document };
    const auto child = tree.addChild (tree.root(), { 3.0, 0.0, 0.0 }, 2.0);
    const auto grandchild = tree.addChild (child, { 0.0, 5.0, 0.0 });

    std::map<juce::String, ViewState> remembered;
    EXPECT_EQ (cameraForWorkspace (document, remembered, child, 800, 600), ViewState {}) << "defaults";

    ViewState inside;
    inside.pivot = { 0.0, 5.0, 0.0 };
    inside.pivotNodeId = grandchild;
    remembered[child] = inside;
    // Moved after the camera was remembered, so the remembered pivot is out of date and has to be
    // taken from the node again.
    document.state.nodes.edit (grandchild)->position = { 0.0, 4.0, 0.0 };
    const auto moved = cameraForWorkspace (document, remembered, child, 800, 600);
    EXPECT_EQ (moved.pivot, (Vec3 { 0.0, 4.0, 0.0 })) << "onto the node's new centre";
    EXPECT_EQ (moved.pivotNodeId, grandchild);

    // The pivot node was deleted meanwhile: the origin, picture kept, node forgotten.
    auto* childNode = document.state.nodes.edit (child);
    childNode->children.clear();
    // With an axis the workspace is not empty, so this tests the lost pivot node and not the rule
    // for empty workspaces further down.
    childNode->axes.push_back ({});
    document.state.nodes.erase (grandchild);
    const auto orphaned = cameraForWorkspace (document, remembered, child, 800, 600);
    EXPECT_EQ (orphaned.pivot, Vec3 {});
    EXPECT_TRUE (orphaned.pivotNodeId.isEmpty());
    const Projection a (inside, 800, 600), b (orphaned, 800, 600);
    // The pivot went back to the origin, so an equal pixel shows that the pan made up for it.
    EXPECT_NEAR (a.toScreen ({ 1.0, 2.0, 3.0 }).x, b.toScreen ({ 1.0, 2.0, 3.0 }).x, pixelTolerance);

    // An empty workspace always pivots on the origin.
    ViewState free;
    free.pivot = { 2.0, 2.0, 2.0 };
    remembered[tree.root()] = free;
    document.state.nodes.edit (tree.root())->children.clear();
    EXPECT_EQ (cameraForWorkspace (document, remembered, tree.root(), 800, 600).pivot, Vec3 {});
}

TEST (Camera, PinchPansWithTheMidpointAndZoomsWithTheSpread)
{
    TouchPinch pinch;
    ViewState camera;
    EXPECT_FALSE (pinch.touchDown (0, { 100.0f, 100.0f }));
    // The move is still recorded: the pinch below starts from 110, not from 100.
    EXPECT_FALSE (pinch.touchMoved (0, { 110.0f, 100.0f }, camera)) << "one finger does not pinch";
    ASSERT_TRUE (pinch.touchDown (1, { 200.0f, 100.0f }));
    // touchDown merely reports that a pinch can start; the caller has to begin it.
    pinch.startPinch();
    EXPECT_FALSE (pinch.touchDown (2, { 300.0f, 300.0f })) << "a pinch is already running";
    // The third finger was tracked although it did not join in, so it is lifted here to leave two
    // touches.
    pinch.touchUp (2);

    // Fingers at 110 and 200: spreading the second to 290 doubles the distance and moves the midpoint.
    ASSERT_TRUE (pinch.touchMoved (1, { 290.0f, 100.0f }, camera));
    // The distance goes from 90 to 180 and the midpoint from 155 to 200, hence a zoom of 2 and a
    // pan of 45.
    EXPECT_NEAR (camera.zoom, 2.0, 1e-6);
    EXPECT_NEAR (camera.panX, 45.0, 1e-4);
    EXPECT_NEAR (camera.panY, 0.0, 1e-4);

    pinch.touchUp (0);
    EXPECT_FALSE (pinch.isPinching()) << "ends when at most one touch remains";
    EXPECT_EQ (pinch.touchCount(), 1u);
}
} // namespace
} // namespace kestrovane

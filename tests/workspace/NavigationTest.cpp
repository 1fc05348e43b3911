#include "workspace/Navigation.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace kestrovane
{
namespace
{
constexpr int width = 800, height = 600;
// Cameras are interpolated in doubles; a few ulps of the pixel scale are all that may differ.
constexpr double tolerance = 1e-9;
constexpr double pi = 3.141592653589793;

// root > a (radius 4 at (3, 0, 0)) > b (radius 6 at (0, 2, 0)); root > cousin.
struct Nesting
{
    Document document;
    testing::TreeBuilder tree { document };
    juce::String root = tree.root();
    juce::String a = tree.addChild (root, { 3.0, 0.0, 0.0 }, 4.0, "A");
    juce::String b = tree.addChild (a, { 0.0, 2.0, 0.0 }, 6.0, "B");
    juce::String cousin = tree.addChild (root, { -5.0, 0.0, 0.0 }, 2.0, "Cousin");
    std::map<juce::String, ViewState> cameras;

    Transition plan (const juce::String& from, const juce::String& to, const ViewState& camera = {}) const
    {
        Transition t;
        t.legs = planLegs (document, cameras, width, height, camera, from, *findTravelLevels (document, from, to));
        t.startMs = 1000.0;
        return t;
    }
};

void expectSameCamera (const ViewState& a, const ViewState& b)
{
    EXPECT_NEAR (a.yaw, b.yaw, tolerance);
    EXPECT_NEAR (a.pitch, b.pitch, tolerance);
    EXPECT_NEAR (a.zoom, b.zoom, tolerance);
    EXPECT_NEAR (a.pivot.x, b.pivot.x, tolerance);
    EXPECT_NEAR (a.pivot.y, b.pivot.y, tolerance);
    EXPECT_NEAR (a.pivot.z, b.pivot.z, tolerance);
    EXPECT_NEAR (a.panX, b.panX, 1e-6);
    EXPECT_NEAR (a.panY, b.panY, 1e-6);
}

TEST (Navigation, LevelsUpDownAndRefused)
{
    Nesting n;
    using Levels = std::vector<juce::String>;
    EXPECT_EQ (findTravelLevels (n.document, n.b, n.root), (Levels { n.a, n.root })) << "ancestor: nearest first";
    EXPECT_EQ (findTravelLevels (n.document, n.root, n.b), (Levels { n.a, n.b })) << "descendant: child first";
    EXPECT_EQ (findTravelLevels (n.document, n.a, n.a), Levels {});
    EXPECT_FALSE (findTravelLevels (n.document, n.b, n.cousin).has_value()) << "a cousin is neither above nor below";
    EXPECT_FALSE (findTravelLevels (n.document, n.cousin, n.b).has_value());
    EXPECT_FALSE (findTravelLevels (n.document, n.a, "missing").has_value());
}

TEST (Navigation, AParentCycleEndsTheWalk)
{
    Nesting n;
    // A tree the invariants exclude: a and b are each other's parent. The walks must still end.
    n.document.state.nodes.edit (n.a)->parent = n.b;
    EXPECT_FALSE (findTravelLevels (n.document, n.b, n.root).has_value());
    EXPECT_FALSE (findTravelLevels (n.document, n.root, n.b).has_value());
}

TEST (Navigation, LegsPerLevelWithOuterCameras)
{
    Nesting n;
    n.tree.addChild (n.b, { 1.0, 1.0, 0.0 }, 1.0); // an empty workspace would pivot on its origin
    ViewState inB;
    inB.zoom = 2.0;
    inB.pivot = { 1.0, 0.0, 0.0 };
    n.cameras[n.b] = inB;

    const auto down = n.plan (n.root, n.b);
    ASSERT_EQ (down.legs.size(), 2u);
    EXPECT_EQ (down.legs[0].outerId, n.root);
    EXPECT_EQ (down.legs[0].innerId, n.a);
    EXPECT_EQ (down.legs[1].outerId, n.a);
    EXPECT_EQ (down.legs[1].innerId, n.b);
    EXPECT_DOUBLE_EQ (down.legs[0].levelScale, 4.0 / 12.0);
    EXPECT_DOUBLE_EQ (down.legs[1].levelScale, 0.5);
    EXPECT_EQ (down.legs[1].focus, (Vec3 { 0.0, 2.0, 0.0 }));
    for (const auto& leg : down.legs)
    {
        EXPECT_EQ (leg.blendFrom, 0.0);
        EXPECT_EQ (leg.blendTo, 1.0);
    }
    // The last leg ends at b's own camera, seen from a: zoom divided by the level scale, pivot carried out.
    EXPECT_DOUBLE_EQ (down.legs[1].to.zoom, 4.0);
    EXPECT_EQ (down.legs[1].to.pivot, (Vec3 { 0.5, 2.0, 0.0 }));

    const auto up = n.plan (n.b, n.root, inB);
    ASSERT_EQ (up.legs.size(), 2u);
    EXPECT_EQ (up.legs[0].outerId, n.a);
    EXPECT_EQ (up.legs[0].innerId, n.b);
    EXPECT_EQ (up.legs[0].blendFrom, 1.0);
    EXPECT_EQ (up.legs[0].blendTo, 0.0);
    expectSameCamera (up.legs[0].from, toOuterCamera (inB, { 0.0, 2.0, 0.0 }, 0.5));
    EXPECT_EQ (up.legs[1].outerId, n.root);
}

TEST (Navigation, EachLegHasItsOwnSmoothstep)
{
    Nesting n;
    const auto t = n.plan (n.root, n.b);
    const auto blendAt = [&] (double ms) { return evaluateTransition (t, t.startMs + ms, width, height).blend; };
    struct Case
    {
        double ms;
        const char* leg;
        double blend;
    };
    const Case cases[] = {
        { 0.0, "A", 0.0 },   { 62.5, "A", 0.15625 }, { 125.0, "A", 0.5 }, { 249.9, "A", 1.0 },
        { 250.0, "B", 0.0 }, { 375.0, "B", 0.5 },    { 500.0, "B", 1.0 }, { 900.0, "B", 1.0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.ms);
        const auto frame = evaluateTransition (t, t.startMs + c.ms, width, height);
        EXPECT_EQ (frame.innerId, c.leg == juce::String ("A") ? n.a : n.b);
        EXPECT_NEAR (blendAt (c.ms), c.blend, 1e-5);
        EXPECT_NEAR (frame.highlight, 1.0 - std::clamp (c.ms / 500.0, 0.0, 1.0), tolerance);
    }
    // Each leg starts and ends exactly on its planned cameras.
    expectSameCamera (evaluateTransition (t, t.startMs, width, height).camera, t.legs[0].from);
    expectSameCamera (evaluateTransition (t, t.startMs + 500.0, width, height).camera, t.legs[1].to);
}

TEST (Navigation, YawTakesTheShorterArcAndTheFocusMovesStraight)
{
    // Each case: the two yaws, and the signed turn the camera makes between them.
    struct Case
    {
        double from, to, turn;
    };
    const Case cases[] = {
        { 3.0, -3.0, 2.0 * pi - 6.0 }, // across the half turn, not back through zero
        { -5.6, 0.55, 6.15 - 2.0 * pi }, // orbited near a full turn, then into a child at the default yaw
        { 0.55, -5.6, 2.0 * pi - 6.15 },
        { 0.2, 1.0, 0.8 }, // a plain difference already the shorter way
        { -1.0, -2.5, -1.5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " to " + juce::String (c.to));
        Transition t;
        TransitionLeg leg;
        leg.from.yaw = c.from;
        leg.to.yaw = c.to;
        t.legs.push_back (leg);
        for (const auto ms : { 0.0, 40.0, 125.0, 250.0, 410.0, 500.0 })
        {
            SCOPED_TRACE (ms);
            const auto u = ms / 500.0;
            const auto f = (3.0 - 2.0 * u) * u * u;
            const auto yaw = evaluateTransition (t, ms, width, height).camera.yaw;
            EXPECT_NEAR (std::remainder (yaw - (c.from + c.turn * f), 2.0 * pi), 0.0, tolerance);
            EXPECT_LT (std::abs (yaw), 2.0 * pi) << "kept within a turn";
        }
    }

    Transition t;
    TransitionLeg leg;
    leg.outerId = "outer";
    leg.innerId = "inner";
    leg.focus = { 2.0, 1.0, -3.0 };
    leg.from.yaw = 3.0;
    leg.to.yaw = -3.0;
    leg.to.zoom = 5.0;
    leg.to.pitch = -0.4;
    leg.to.pivot = { 2.0, 1.0, -3.0 };
    t.legs.push_back (leg);

    const auto half = evaluateTransition (t, 250.0, width, height);
    EXPECT_NEAR (half.camera.zoom, std::sqrt (5.0), tolerance) << "zoom along its logarithm";

    // The focus node's screen offset runs on the straight line between its two ends.
    const auto offset = [&] (const ViewState& c) { return Projection (c, width, height).screenOffset (leg.focus); };
    const auto a = offset (leg.from), b = offset (leg.to);
    for (const auto ms : { 40.0, 125.0, 250.0, 410.0 })
    {
        SCOPED_TRACE (ms);
        const auto u = ms / 500.0;
        const auto f = (3.0 - 2.0 * u) * u * u;
        const auto o = offset (evaluateTransition (t, ms, width, height).camera);
        EXPECT_NEAR (o.x, a.x + (b.x - a.x) * f, 1e-6);
        EXPECT_NEAR (o.y, a.y + (b.y - a.y) * f, 1e-6);
    }
}

TEST (Navigation, ReplannedReversalStartsWhereTheCameraIs)
{
    Nesting n;
    ViewState inA;
    inA.yaw = 1.2;
    inA.zoom = 1.5;
    n.cameras[n.a] = inA;
    auto running = n.plan (n.root, n.a);
    running.strength = 1.0;
    running.selection = { Selection::Kind::inflexion, n.a };

    // 200 ms into entering a, the user asks for the root again.
    const auto now = running.startMs + 200.0;
    const auto before = evaluateTransition (running, now, width, height);
    const ViewState rootCamera;
    const auto back = replanTransition (running, now, width, height, n.root, rootCamera);
    ASSERT_EQ (back.legs.size(), 1u);
    const auto after = evaluateTransition (back, now, width, height);
    expectSameCamera (after.camera, before.camera);
    EXPECT_NEAR (after.blend, before.blend, tolerance) << "no jump in the blend either";
    EXPECT_NEAR (after.highlight, before.highlight, tolerance);
    EXPECT_EQ (back.selection, running.selection);
    EXPECT_EQ (back.startMs, now);

    const auto end = evaluateTransition (back, now + 500.0, width, height);
    EXPECT_EQ (end.blend, 0.0) << "back outside";
    expectSameCamera (end.camera, rootCamera);
    EXPECT_EQ (end.highlight, 0.0);

    // And forward again, toward the inner end: its camera is carried into outer coordinates.
    const auto forward = replanTransition (back, now + 100.0, width, height, n.a, inA);
    const auto arrived = evaluateTransition (forward, now + 600.0, width, height);
    EXPECT_EQ (arrived.blend, 1.0);
    expectSameCamera (arrived.camera, toOuterCamera (inA, { 3.0, 0.0, 0.0 }, 4.0 / 12.0));
}
} // namespace
} // namespace kestrovane

/*
 * Checks the rules for where a sphere may be placed, at the exact limits where an answer changes.
 * The first tests call free functions on plain numbers and vectors: value ranges, the bounding
 * ball, overlap and directions. The later ones use a small document that is built afresh for each
 * test, and go from a single placement, through a set of children tested together, to the
 * document's own answer, which depends on the current workspace.
 */
#include "document/Placement.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <bit>
#include <limits>

namespace kestrovane
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST (Placement, ValueRanges)
{
    struct Case
    {
        double value;
        // Warp and bias share one expected column because both accept -1 to 1.
        bool radius, gamut, warpOrBias;
    };
    // Both ends of a range are accepted: radius 0.01 to 12, gamut 0 to 1, warp and bias -1 to 1.
    // NaN and the infinities are refused for each of them.
    const Case cases[] = {
        { 0.0, false, true, true },   { 0.01, true, true, true },     { 0.009999, false, true, true },
        { 1.0, true, true, true },    { -1.0, false, false, true },   { 1.0000001, true, false, false },
        { 12.0, true, false, false }, { 12.01, false, false, false }, { -1.01, false, false, false },
        { nan, false, false, false }, { inf, false, false, false },   { -inf, false, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.value);
        EXPECT_EQ (isValidRadius (c.value), c.radius);
        EXPECT_EQ (isValidGamut (c.value), c.gamut);
        EXPECT_EQ (isValidWarp (c.value), c.warpOrBias);
        EXPECT_EQ (isValidBias (c.value), c.warpOrBias);
    }
}

TEST (Placement, FitsInWorkspaceAtTheBallBoundary)
{
    EXPECT_TRUE (fitsInWorkspace ({ 11.55, 0.0, 0.0 }, 0.45));
    EXPECT_FALSE (fitsInWorkspace ({ 11.56, 0.0, 0.0 }, 0.45));
    EXPECT_TRUE (fitsInWorkspace ({}, 12.0));
    // The bound is 12 plus six ulps, not 12 itself.
    const auto bound = std::bit_cast<double> (0x4028000000000006ull);
    // An ulp is 2^-49 here, so the bound is about 1.07e-14 above 12. The subtractions are exact
    // because the results stay between 8 and 16, where doubles have the same spacing; adding the
    // radius again gives the bound itself, then the next double above it.
    EXPECT_TRUE (fitsInWorkspace ({ bound - 1.0, 0.0, 0.0 }, 1.0));
    EXPECT_FALSE (fitsInWorkspace ({ std::nextafter (bound, 13.0) - 0.5, 0.0, 0.0 }, 0.5));
    EXPECT_FALSE (fitsInWorkspace ({ nan, 0.0, 0.0 }, 0.45));
    EXPECT_FALSE (fitsInWorkspace ({}, 0.005)) << "radius below the minimum";
}

TEST (Placement, OverlapIsStrict)
{
    EXPECT_FALSE (spheresOverlap ({}, 1.0, { 2.0, 0.0, 0.0 }, 1.0)) << "touching";
    EXPECT_TRUE (spheresOverlap ({}, 1.0, { 1.999999, 0.0, 0.0 }, 1.0));
    EXPECT_TRUE (spheresOverlap ({}, 1.0, {}, 0.5)) << "inside one another";
}

TEST (Placement, NormalizeDirection)
{
    struct Case
    {
        Vec3 in;
        bool ok;
        Vec3 out;
    };
    const auto h = std::sqrt (0.5);
    // The shortest accepted length lies between 1e-11 and 2e-10. Squaring 1e300 would overflow to
    // infinity, so that case passes only if the length is found without a plain sum of squares.
    const Case cases[] = {
        { { 0.0, 0.0, 0.0 }, false, {} },
        { { 1e-11, 0.0, 0.0 }, false, {} },
        { { nan, 0.0, 1.0 }, false, {} },
        { { inf, 0.0, 0.0 }, false, {} },
        { { 1e300, 1e300, 0.0 }, true, { h, h, 0.0 } },
        { { 0.0, 2.0, 0.0 }, true, { 0.0, 1.0, 0.0 } },
        { { 0.0, 0.0, -2.0 }, true, { 0.0, 0.0, -1.0 } },
        { { 1e-200, 0.0, 0.0 }, false, {} },
        { { 2e-10, 0.0, 0.0 }, true, { 1.0, 0.0, 0.0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.in.x << ", " << c.in.y << ", " << c.in.z);
        // Starts at a value that is no unit vector, so returning true without writing the result
        // would fail the checks below.
        Vec3 out { 9.0, 9.0, 9.0 };
        ASSERT_EQ (normalizeDirection (c.in, out), c.ok);
        if (c.ok)
        {
            EXPECT_NEAR (out.x, c.out.x, 1e-15);
            EXPECT_NEAR (out.y, c.out.y, 1e-15);
            EXPECT_NEAR (out.z, c.out.z, 1e-15);
        }
    }
}

TEST (Placement, ParallelIncludesAntiparallel)
{
    EXPECT_TRUE (areParallel ({ 1.0, 0.0, 0.0 }, { -1.0, 0.0, 0.0 }));
    // For such small slopes the angle nearly equals the y component, so the limit lies between
    // 5e-6 and 2e-5 radians.
    EXPECT_TRUE (areParallel ({ 1.0, 0.0, 0.0 }, normalizedVector ({ 1.0, 5e-6, 0.0 })));
    EXPECT_FALSE (areParallel ({ 1.0, 0.0, 0.0 }, normalizedVector ({ 1.0, 2e-5, 0.0 })));
}

// A workspace with an x axis, one child attached at 0.5 and one free child.
struct PlacementFixture : ::testing::Test
{
    Document document;
    // Must stay declared after document, because members are initialised in order and the builder
    // is given the document.
    testing::TreeBuilder tree { document };
    juce::String axis, attached, free, otherNode, otherAxis;

    void SetUp() override
    {
        axis = tree.addAxis (tree.root());
        attached = tree.addChild (tree.root(), {});
        tree.attach (attached, axis, 0.5);
        // Covers y from 4 to 6 on the y axis, a range the sibling tests below rely on.
        free = tree.addChild (tree.root(), { 0.0, 5.0, 0.0 }, 1.0);
        otherNode = tree.addChild (tree.root(), { 0.0, -6.0, 0.0 }, 2.0);
        otherAxis = tree.addAxis (otherNode, { 0.0, 0.0, 1.0 });
    }

    const Document::Node& root() const { return document.getWorkspaceNode(); }
};

TEST_F (PlacementFixture, ResolvePlacementTakesTheExactAxisPoint)
{
    Vec3 out;
    const auto* x = root().findAxis (axis);
    const auto point = x->pointAt (-0.4);

    // The claimed point may be slightly off the axis point: 5e-6 is accepted and 2e-5 is refused.
    EXPECT_TRUE (root().resolvePlacement (point + Vec3 { 0.0, 5e-6, 0.0 }, axis, -0.4, 0.45, out));
    EXPECT_EQ (out, point) << "the stored position is the axis point, not the claim";
    EXPECT_FALSE (root().resolvePlacement (point + Vec3 { 0.0, 2e-5, 0.0 }, axis, -0.4, 0.45, out));
    EXPECT_FALSE (root().resolvePlacement (point, otherAxis, -0.4, 0.45, out)) << "an axis of another node";
    EXPECT_FALSE (root().resolvePlacement (x->pointAt (1.0), axis, 1.0000001, 0.45, out));
    EXPECT_FALSE (root().resolvePlacement (x->pointAt (1.0), axis, 1.0, 0.5, out)) << "the tip sphere leaves the ball";
}

TEST_F (PlacementFixture, FreePlacementNeedsAxisPositionZero)
{
    Vec3 out;
    // Same point and radius as in the next call, so the axis position alone decides: without an
    // axis it must be exactly 0, and even 1e-300 is refused.
    EXPECT_FALSE (root().resolvePlacement ({ 1.0, 1.0, 1.0 }, {}, 1e-300, 0.45, out));
    EXPECT_TRUE (root().resolvePlacement ({ 1.0, 1.0, 1.0 }, {}, 0.0, 0.45, out));
    EXPECT_EQ (out, (Vec3 { 1.0, 1.0, 1.0 }));
    EXPECT_FALSE (root().resolvePlacement ({ 1.0, 1.0, 1.0 }, {}, nan, 0.45, out));
    EXPECT_FALSE (root().resolvePlacement ({ 11.6, 0.0, 0.0 }, {}, 0.0, 0.45, out));
}

TEST_F (PlacementFixture, ChildrenFitTogetherSkipsOnlyReplacedChildren)
{
    const auto& nodes = document.state.nodes;
    // A shift of 0.1 leaves the new sphere deep inside the old one, so the first check can pass
    // only by skipping the child with the same id.
    const auto& freeNode = nodes.at (free);

    // The moving child is not tested against its own old sphere...
    EXPECT_TRUE (childrenFitTogether (root(), nodes, { { free, freeNode.position + Vec3 { 0.1, 0.0, 0.0 }, 1.0 } }));
    // ...but a new sphere is tested against every child.
    EXPECT_FALSE (childrenFitTogether (root(), nodes, { { {}, freeNode.position + Vec3 { 0.1, 0.0, 0.0 }, 1.0 } }));
    // Two entries that overlap each other are refused even where no sibling is near.
    EXPECT_FALSE (
        childrenFitTogether (root(), nodes, { { {}, { 0.0, 0.0, 8.0 }, 1.0 }, { {}, { 0.0, 0.0, 9.5 }, 1.0 } }));
    // Centres 2 apart with radii of 1 only touch, while the 1.5 of the pair above overlaps.
    EXPECT_TRUE (
        childrenFitTogether (root(), nodes, { { {}, { 0.0, 0.0, 8.0 }, 1.0 }, { {}, { 0.0, 0.0, 10.0 }, 1.0 } }));
    // Touching a sibling exactly is allowed: free is at (0, 5, 0) with radius 1.
    EXPECT_TRUE (childrenFitTogether (root(), nodes, { { {}, { 0.0, 6.45, 0.0 }, 0.45 } }));
}

TEST_F (PlacementFixture, CanPlaceInflexionInTheWorkspace)
{
    const auto* x = root().findAxis (axis);
    EXPECT_TRUE (document.canPlaceInflexion (x->pointAt (-0.5), axis, -0.5, 0.45));
    // Mirrors the accepted call above; at 0.5 the new centre falls on that of the attached child.
    EXPECT_FALSE (document.canPlaceInflexion (x->pointAt (0.5), axis, 0.5, 0.45)) << "the attached child is there";
    EXPECT_FALSE (document.canPlaceInflexion ({ 0.0, 0.0, 11.6 }, {}, 0.0, 0.45));
    EXPECT_TRUE (document.canPlaceInflexion ({ 0.0, 0.0, 11.55 }, {}, 0.0, 0.45));

    document.setWorkspace (otherNode);
    // The axis position is the distance along the axis divided by 11.55, so 3.0 / 11.55 names the
    // point 3 along z.
    EXPECT_TRUE (document.canPlaceInflexion ({ 0.0, 0.0, 3.0 }, otherAxis, 3.0 / 11.55, 0.45))
        << "inside a node, its own axes count";
    // x was fetched before the workspace changed and is still the outer node's axis, so a
    // placement accepted earlier is now refused.
    EXPECT_FALSE (document.canPlaceInflexion (x->pointAt (-0.5), axis, -0.5, 0.45));
}
} // namespace
} // namespace kestrovane

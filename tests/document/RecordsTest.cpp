/*
 * Checks the value types beneath the document: axis geometry, vector helpers, style range, node
 * lookups and id generation. The axis tests build an axis from three numbers, compare its centre
 * and spans with a worked table, then send positions through pointAt and back through positionOf.
 * The record tests rely on nodes owning their axes, edges and child ids by value, so lookups
 * return addresses inside the node and copies are independent. AxisLookup is held to the answers
 * of Node::findAxis.
 */
#include "document/AxisLookup.h"
#include "document/Document.h"

#include <gtest/gtest.h>

namespace kestrovane
{
namespace
{
// The direction stays at its default, the x axis, which is why a test below can read the result
// straight from .x.
Document::Axis makeAxis (double gamut, double warp, double bias)
{
    Document::Axis axis;
    axis.gamut = gamut;
    axis.warp = warp;
    axis.bias = bias;
    return axis;
}

// Spans are sums of a few products of 11.55; a few ulps at 23.1 is far below this.
constexpr double spanTolerance = 1e-12;

TEST (AxisSpan, CentreAndSpansFollowGamutWarpAndBias)
{
    struct Case
    {
        double gamut, warp, bias;
        double centre, positive, negative;
    };
    // Without warp the tips lie gamut * 11.55 either side of the origin; bias places the centre
    // between them and each span runs from centre to tip. For gamut 0.5 and bias -0.5 the tips are
    // at -5.775 and 5.775 and the centre at -0.5 * 5.775 = -2.8875, so the spans are 5.775 +
    // 2.8875 = 8.6625 and 5.775 - 2.8875 = 2.8875.
    const Case cases[] = {
        { 1.0, 0.0, 0.0, 0.0, 11.55, 11.55 }, // default
        { 0.0, 0.3, 0.4, 0.0, 0.0, 0.0 }, // no gamut: everything at the origin
        { 1.0, 1.0, 0.0, 0.0, 11.55, 0.0 }, // positive warp removes the negative side
        { 1.0, -1.0, 0.0, 0.0, 0.0, 11.55 }, // negative warp removes the positive side
        { 1.0, 0.0, 1.0, 11.55, 0.0, 23.1 }, // bias at the top: centre at the positive tip
        { 1.0, 0.0, -1.0, -11.55, 23.1, 0.0 }, // and at the bottom
        { 0.5, 0.0, -0.5, -2.8875, 8.6625, 2.8875 },
        { 1.0, 0.5, -1.0, -5.775, 17.325, 0.0 }, // centre clamped to the shortened negative tip
        { 1.0, -0.5, 1.0, 5.775, 0.0, 17.325 }, // clamped to the shortened positive tip
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "gamut " << c.gamut << " warp " << c.warp << " bias " << c.bias);
        const auto axis = makeAxis (c.gamut, c.warp, c.bias);
        EXPECT_NEAR (axis.getCentre(), c.centre, spanTolerance);
        EXPECT_NEAR (axis.getPositiveSpan(), c.positive, spanTolerance);
        EXPECT_NEAR (axis.getNegativeSpan(), c.negative, spanTolerance);
        // The dot product with the unit direction turns a point back into a signed distance, so
        // pointAt is tied to the spans: 1 is the positive tip, -1 the negative tip and 0 the
        // centre.
        EXPECT_NEAR (dot (axis.pointAt (1.0), axis.direction), c.centre + c.positive, spanTolerance);
        EXPECT_NEAR (dot (axis.pointAt (-1.0), axis.direction), c.centre - c.negative, spanTolerance);
        EXPECT_NEAR (dot (axis.pointAt (0.0), axis.direction), c.centre, spanTolerance);
    }
}

TEST (AxisSpan, PositionOfInvertsPointAtOnBothSides)
{
    Document::Axis axis = makeAxis (0.8, 0.3, -0.2);
    // The vector has length 3, so its unit components are thirds that binary cannot hold exactly;
    // the round trip has to survive that rounding.
    axis.direction = normalizedVector ({ 1.0, 2.0, -2.0 });
    // Dividing an integer avoids the error that repeated adding of 0.01 would build up, and makes
    // -1, 0 and 1 exact.
    for (int i = -100; i <= 100; ++i)
    {
        const auto t = i / 100.0;
        EXPECT_NEAR (axis.positionOf (dot (axis.pointAt (t), axis.direction)), t, 1e-12) << t;
    }
}

TEST (AxisSpan, PositionOfClampsAndHandlesEmptySides)
{
    const auto plain = makeAxis (1.0, 0.0, 0.0);
    // Distances past the tips at 11.55 and -11.55 clamp, so the results are exactly 1 and -1 and
    // need no tolerance.
    EXPECT_EQ (plain.positionOf (20.0), 1.0);
    EXPECT_EQ (plain.positionOf (-20.0), -1.0);

    // Warp 1 leaves a negative span of zero. Position -0.5 therefore lands on the centre, and the
    // way back must answer 0 where a plain division by the span would not be finite.
    const auto warped = makeAxis (1.0, 1.0, 0.0);
    EXPECT_EQ (warped.pointAt (-0.5), Vec3 {});
    EXPECT_EQ (warped.positionOf (-3.0), 0.0);

    const auto collapsed = makeAxis (0.0, 0.0, 0.0);
    EXPECT_EQ (collapsed.positionOf (5.0), 0.0);
    EXPECT_EQ (collapsed.pointAt (1.0), Vec3 {});

    // Here the positive span is the empty one: the centre already sits at the tip, so positions 0
    // and 1 give the same point.
    const auto topBiased = makeAxis (1.0, 0.0, 1.0);
    EXPECT_EQ (topBiased.pointAt (1.0), topBiased.pointAt (0.0));
    EXPECT_NEAR (topBiased.pointAt (-1.0).x, -11.55, spanTolerance);
}

TEST (Vectors, NormalizeAndDistance)
{
    // A vector this short counts as having no direction and yields zero, not a unit vector made
    // from rounding noise.
    EXPECT_EQ (normalizedVector ({ 1e-11, 0.0, 0.0 }), Vec3 {});
    const auto unit = normalizedVector ({ 0.0, 3.0, 4.0 });
    EXPECT_DOUBLE_EQ (unit.y, 0.6);
    EXPECT_DOUBLE_EQ (unit.z, 0.8);
    // The comparison is strict: a point is not within distance 0 of itself, and 0.5 is not within
    // 0.5. The value 0.5 is exact in binary, so rounding cannot blur that limit.
    EXPECT_FALSE (isWithinDistance ({ 1.0, 2.0, 3.0 }, { 1.0, 2.0, 3.0 }, 0.0));
    EXPECT_TRUE (isWithinDistance ({}, { 0.5, 0.0, 0.0 }, 0.6));
    EXPECT_FALSE (isWithinDistance ({}, { 0.5, 0.0, 0.0 }, 0.5));
    EXPECT_FALSE (isFiniteVector ({ 0.0, std::numeric_limits<double>::quiet_NaN(), 0.0 }));
    EXPECT_FALSE (isFiniteVector ({ std::numeric_limits<double>::infinity(), 0.0, 0.0 }));
}

TEST (Records, StyleRangeAndPropertiesEquality)
{
    for (int style : { 0, 1, 2 })
        EXPECT_TRUE (isValidStyle (style));
    // The neighbours of the valid range 0 to 2 and both ends of int.
    for (int style : { -1, 3, std::numeric_limits<int>::min(), std::numeric_limits<int>::max() })
        EXPECT_FALSE (isValidStyle (style));

    Document::Properties a, b;
    EXPECT_EQ (a.colour, juce::Colour (0xFF75C8DDu));
    EXPECT_TRUE (a == b);
    b.description = "x";
    EXPECT_FALSE (a == b);
}

TEST (Records, NodeFindsItsOwnAxesEdgesAndChildren)
{
    Document::Node node;
    node.axes.push_back ({ .id = "a1" });
    node.edges.push_back ({ .id = "e1", .from = "c1", .to = "c2" });
    node.children = { "c1", "c2" };
    // Comparing addresses shows that the lookup returns the node's own element and not a copy;
    // adding axes later may move it.
    EXPECT_EQ (node.findAxis ("a1"), &node.axes[0]);
    EXPECT_EQ (node.findAxis ("e1"), nullptr);
    EXPECT_EQ (node.findEdge ("e1"), &node.edges[0]);
    EXPECT_TRUE (node.hasChild ("c2"));
    EXPECT_FALSE (node.hasChild ("a1"));
}

// The lookup saving uses finds the axis the node's own walk finds, for nodes of few axes and of
// many: each id, the first of a repeated one, none for an id no axis has, and each node its own.
TEST (Records, AxisLookupFindsWhatTheNodesWalkFinds)
{
    // The empty node is included, so a lookup with nothing to index is covered too.
    for (const int count : { 0, 3, 8, 9, 40, 1000 })
    {
        SCOPED_TRACE (count);
        Document::Node node, other;
        for (int i = 0; i < count; ++i)
        {
            node.axes.push_back ({ .id = "a" + juce::String (i) });
            other.axes.push_back ({ .id = "a" + juce::String (i) });
        }
        // The repeated id goes last, so for a count of 3 the ids are a0, a1, a2, a1, and finding
        // the final one would be wrong.
        if (count > 1)
            node.axes.push_back ({ .id = "a1" });
        AxisLookup lookup;
        // One lookup serves both nodes in turn, and the second round returns to each after the
        // other was asked for. As both use the same ids, an answer kept by id alone would point
        // into the wrong node.
        for (int round = 0; round < 2; ++round)
        {
            for (const auto& axis : node.axes)
                EXPECT_EQ (lookup.find (node, axis.id), node.findAxis (axis.id));
            for (const auto& axis : other.axes)
                EXPECT_EQ (lookup.find (other, axis.id), &axis);
            if (count > 1)
            {
                EXPECT_EQ (lookup.find (node, "a1"), &node.axes[1]);
            }
            EXPECT_EQ (lookup.find (node, "b"), nullptr);
            EXPECT_EQ (lookup.find (node, ""), nullptr);
        }
    }
}

TEST (Records, CopiesAreDeep)
{
    Document::Node node;
    node.axes.push_back ({ .id = "a1" });
    auto copy = node;
    copy.axes[0].gamut = 0.5;
    copy.children.push_back ("x");
    EXPECT_EQ (node.axes[0].gamut, 1.0);
    EXPECT_TRUE (node.children.empty());
}

TEST (Identifiers, FreshIdsAreHexAndAvoidTheUsedSet)
{
    std::set<juce::String> used { "a", "b" };
    std::set<juce::String> made;
    for (int i = 0; i < 1000; ++i)
    {
        // The set is passed by reference and grows with each call, so the 2 ids it starts with and
        // the 1000 made here give the 1002 checked at the end.
        const auto id = makeUniqueId (used);
        EXPECT_EQ (id.length(), 32);
        EXPECT_TRUE (id.containsOnly ("0123456789abcdef")) << id;
        EXPECT_TRUE (made.insert (id).second);
        EXPECT_TRUE (used.count (id) == 1) << "the new id joins the set";
    }
    EXPECT_EQ (used.size(), 1002u);
}
} // namespace
} // namespace kestrovane

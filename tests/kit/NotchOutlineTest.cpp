/*
 * Pins down the geometry of a toolbar outline with recesses cut into its sides, in three stages
 * that build on one another. buildOutline turns a rectangle and its boxes into a clockwise list of
 * points, cornerRadii gives each point a radius from its kind and the room around it, and
 * createRoundedPath turns points and radius settings into a closed path. Kind links the stages: 0
 * is a corner of the rectangle, 1 and 2 are the mouth of a recess, 3 and 4 its floor. The inputs
 * are plain numbers, so no window or component is involved.
 */
#include "kit/NotchToolbar.h"

#include <gtest/gtest.h>

namespace
{
using Point = NotchToolbar::OutlinePoint;
using Box = NotchToolbar::NotchBox;

// Outlines are compared as text, so a failed EXPECT_EQ prints both walks in full. Coordinates are
// rounded to two decimals, which hides smaller differences.
juce::String describe (const std::vector<Point>& points)
{
    juce::StringArray parts;
    for (const auto& p : points)
        parts.add ("(" + juce::String (p.x, 2) + " " + juce::String (p.y, 2) + " k" + juce::String (p.kind) + ")");
    return parts.joinIntoString (" ");
}

// Serves failure messages only; the radii themselves are compared as numbers with a tolerance.
juce::String describe (const std::vector<float>& radii)
{
    juce::StringArray parts;
    for (auto r : radii)
        parts.add (juce::String (r, 3));
    return parts.joinIntoString (" ");
}

const juce::Rectangle<float> vertical { 0.0f, 0.0f, 36.0f, 200.0f };
const juce::Rectangle<float> horizontal { 0.0f, 0.0f, 200.0f, 36.0f };
// In order: the radius for kind 0, for kinds 1 and 2, for kinds 3 and 4, then a bit mask of the
// rectangle's corners that may be rounded. With a first radius of 0 the rectangle's corners stay
// square although mask 15 allows all four.
const NotchToolbar::Radii plain { 0.0f, 4.0f, 7.0f, 15 };
} // namespace

TEST (NotchOutline, WalksTheRectangleClockwiseWithARecessPerBox)
{
    struct Case
    {
        const char* name;
        juce::Rectangle<float> rect;
        // A box is an edge, a rectangle and a solid flag. Edges count 0 left, 1 top, 2 right, 3
        // bottom: { 2, { 6, 50, 30, 64 } } reaches from x = 6 to the right side at 36, and from y
        // = 50 to 114.
        std::vector<Box> boxes;
        // Boxes flagged solid are cut out only when this is true; the others are cut out either
        // way.
        bool includeSolid;
        std::vector<Point> points;
    };
    const std::vector<Point> plainRect { { 0, 0, 0 }, { 36, 0, 0 }, { 36, 200, 0 }, { 0, 200, 0 } };
    // Down the right side: mouth, floor, floor, mouth.
    const std::vector<Point> rightNotch { { 0, 0, 0 },   { 36, 0, 0 },   { 36, 50, 1 },  { 6, 50, 3 },
                                          { 6, 114, 4 }, { 36, 114, 2 }, { 36, 200, 0 }, { 0, 200, 0 } };
    // Kinds 1 and 3 mark the end of a box with the smaller coordinate, 2 and 4 the end with the
    // larger one, whichever way the walk goes. The top and right sides therefore read 1, 3, 4, 2,
    // while the bottom and left sides, walked backwards, read 2, 4, 3, 1.
    const Case cases[] = {
        { "no notch", vertical, {}, false, plainRect },
        { "a notch on the right side", vertical, { { 2, { 6, 50, 30, 64 }, false } }, false, rightNotch },
        // Walked from right to left, so the right end of the box is met first.
        { "a notch on the bottom side",
          horizontal,
          { { 3, { 50, 6, 64, 30 }, false } },
          false,
          { { 0, 0, 0 },
            { 200, 0, 0 },
            { 200, 36, 0 },
            { 114, 36, 2 },
            { 114, 6, 4 },
            { 50, 6, 3 },
            { 50, 36, 1 },
            { 0, 36, 0 } } },
        { "notches on the left and top sides, given out of order",
          juce::Rectangle<float> (0, 0, 100, 100),
          { { 1, { 60, 0, 20, 10 }, false },
            { 0, { 0, 70, 10, 20 }, false },
            { 1, { 20, 0, 20, 10 }, false },
            { 0, { 0, 10, 10, 20 }, false } },
          false,
          { { 0, 0, 0 },   { 20, 0, 1 }, { 20, 10, 3 }, { 40, 10, 4 },   { 40, 0, 2 },  { 60, 0, 1 }, { 60, 10, 3 },
            { 80, 10, 4 }, { 80, 0, 2 }, { 100, 0, 0 }, { 100, 100, 0 }, { 0, 100, 0 }, { 0, 90, 2 }, { 10, 90, 4 },
            { 10, 70, 3 }, { 0, 70, 1 }, { 0, 30, 2 },  { 10, 30, 4 },   { 10, 10, 3 }, { 0, 10, 1 } } },
        { "a solid notch left out", vertical, { { 2, { 6, 50, 30, 64 }, true } }, false, plainRect },
        { "a solid notch taken in", vertical, { { 2, { 6, 50, 30, 64 }, true } }, true, rightNotch },
        { "an empty box is ignored, an edge-0 box cuts the left side",
          vertical,
          { { 2, { 6, 50, 0, 64 }, false }, { 0, { 0, 50, 30, 64 }, false } },
          false,
          { { 0, 0, 0 },
            { 36, 0, 0 },
            { 36, 200, 0 },
            { 0, 200, 0 },
            { 0, 114, 2 },
            { 30, 114, 4 },
            { 30, 50, 3 },
            { 0, 50, 1 } } },
        // Two boxes touching along the side share a mouth point: the second one is skipped.
        { "touching notches",
          vertical,
          { { 2, { 6, 50, 30, 64 }, false }, { 2, { 6, 114, 30, 36 }, false } },
          false,
          { { 0, 0, 0 },
            { 36, 0, 0 },
            { 36, 50, 1 },
            { 6, 50, 3 },
            { 6, 114, 4 },
            { 36, 114, 2 },
            { 6, 114, 3 },
            { 6, 150, 4 },
            { 36, 150, 2 },
            { 36, 200, 0 },
            { 0, 200, 0 } } },
        // As deep as the toolbar: the floor lies on the opposite side, and a notch at the very top starts at
        // the corner, so the corner and the first mouth are one point.
        { "a full-depth notch at the top end",
          vertical,
          { { 2, { 0, 0, 36, 64 }, false } },
          false,
          { { 0, 0, 0 }, { 36, 0, 0 }, { 0, 0, 3 }, { 0, 64, 4 }, { 36, 64, 2 }, { 36, 200, 0 }, { 0, 200, 0 } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (describe (NotchToolbar::buildOutline (c.rect, c.boxes, c.includeSolid)), describe (c.points));
    }
}

TEST (NotchOutline, RadiiFollowKindsCornersAndShrinkWhereCornersCrowd)
{
    struct Case
    {
        const char* name;
        std::vector<Box> boxes;
        NotchToolbar::Radii radii;
        // One radius per outline point, in the order buildOutline returns them.
        std::vector<float> expected;
    };
    // The mouth gets 2.18 and the floor corner 3.82, which together use up the 6 px.
    const auto shallow = 6.0f / 11.0f; // a 6-px recess wants 4 + 7 px: both corners scaled by 6 / 11
    // Mask bits follow the corners clockwise: bit 0 top left, 1 top right, 2 bottom right, 3
    // bottom left. cornerMaskFor (3) is 12, bits 2 and 3, hence { 0, 0, 7, 7 }.
    const Case cases[] = {
        { "no notch, no corner radius", {}, plain, { 0, 0, 0, 0 } },
        { "no notch, all corners", {}, { 7, 4, 7, 15 }, { 7, 7, 7, 7 } },
        { "no notch, left corners", {}, { 7, 4, 7, NotchToolbar::cornerMaskFor (0) }, { 7, 0, 0, 7 } },
        { "no notch, bottom corners", {}, { 7, 4, 7, NotchToolbar::cornerMaskFor (3) }, { 0, 0, 7, 7 } },
        { "negative radii count as none", {}, { -3, 4, 7, 15 }, { 0, 0, 0, 0 } },
        { "a notch", { { 2, { 6, 50, 30, 64 }, false } }, plain, { 0, 0, 4, 7, 7, 4, 0, 0 } },
        { "a shallow notch",
          { { 2, { 30, 50, 6, 64 }, false } },
          plain,
          { 0, 0, 4 * shallow, 7 * shallow, 7 * shallow, 4 * shallow, 0, 0 } },
        // Two mouths 2 px apart: 4 + 4 is scaled down to 1 + 1.
        { "nearly touching notches",
          { { 2, { 6, 50, 30, 64 }, false }, { 2, { 6, 116, 30, 34 }, false } },
          plain,
          { 0, 0, 4, 7, 7, 1, 1, 7, 7, 4, 0, 0 } },
        // A corner radius of 30 does not fit twice into a 36-px end: each end's pair is scaled to 18 + 18.
        { "a crowded corner", {}, { 30, 4, 7, 15 }, { 18, 18, 18, 18 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto points = NotchToolbar::buildOutline (vertical, c.boxes, false);
        const auto radii = NotchToolbar::cornerRadii (points, c.radii);
        // Has to stop the test on a mismatch, because the loops below index both lists by the same
        // i.
        ASSERT_EQ (radii.size(), c.expected.size()) << describe (points);
        for (size_t i = 0; i < radii.size(); ++i)
            EXPECT_NEAR (radii[i], c.expected[i], 1.0e-3) << i << ": " << describe (radii);

        // However the radii were scaled, neighbouring corners never overlap.
        for (size_t i = 0; i < points.size(); ++i)
        {
            const auto& p = points[i];
            // The modulo pairs the last point with the first, so the closing side is checked too.
            const auto& q = points[(i + 1) % points.size()];
            // Scaled pairs may fill a side completely, such as 18 + 18 on 36 px, so rounding needs
            // a little slack.
            EXPECT_LE (radii[i] + radii[(i + 1) % points.size()], std::hypot (q.x - p.x, q.y - p.y) + 1.0e-3f);
        }
    }
}

TEST (NotchOutline, CornerMaskNamesTheRoundedSide)
{
    EXPECT_EQ (NotchToolbar::cornerMaskFor (std::nullopt), 15);
    EXPECT_EQ (NotchToolbar::cornerMaskFor (0), 9);
    // Sides are numbered differently here than box edges: 6 is bits 1 and 2, the two right-hand
    // corners, and 3 in the next line is the two top ones, whereas edge 1 of a box is the top and
    // edge 2 the right.
    EXPECT_EQ (NotchToolbar::cornerMaskFor (1), 6);
    EXPECT_EQ (NotchToolbar::cornerMaskFor (2), 3);
    EXPECT_EQ (NotchToolbar::cornerMaskFor (3), 12);
    // Numbers outside 0 to 3 act like no side at all and round all four corners.
    EXPECT_EQ (NotchToolbar::cornerMaskFor (4), 15);
    EXPECT_EQ (NotchToolbar::cornerMaskFor (-1), 15);
}

TEST (NotchOutline, RoundedPathCutsTheRecessAndRoundsTheCorners)
{
    const std::vector<Box> boxes { { 2, { 6, 50, 30, 64 }, false } };
    const auto points = NotchToolbar::buildOutline (vertical, boxes, false);

    const auto sharp = NotchToolbar::createRoundedPath (points, plain);
    // Exact equality is possible because the square corners lie on the rectangle itself.
    EXPECT_EQ (sharp.getBounds(), vertical);
    EXPECT_TRUE (sharp.contains (0.5f, 0.5f)) << "a radius-0 corner stays square";
    EXPECT_TRUE (sharp.contains (3.0f, 80.0f)) << "the spine beside the recess";
    EXPECT_FALSE (sharp.contains (20.0f, 80.0f)) << "inside the recess";
    EXPECT_TRUE (sharp.contains (20.0f, 120.0f));
    // The floor corners (radius 7) fill the recess's inner corners; the mouths (radius 4) round the body.
    EXPECT_TRUE (sharp.contains (6.8f, 50.8f));
    // The mouth's arc is centred at (32, 46) with radius 4. This point is 3.5 px from it both
    // ways, about 4.95 in all, so it is rounded off the body.
    EXPECT_FALSE (sharp.contains (35.5f, 49.5f));
    EXPECT_TRUE (sharp.contains (30.0f, 45.0f));

    const auto round = NotchToolbar::createRoundedPath (points, { 7, 4, 7, 15 });
    // The corner arc is centred at (7, 7): this point is about 9.2 px away, beyond the radius of
    // 7, while (3, 3) is about 5.7 px away and stays inside.
    EXPECT_FALSE (round.contains (0.5f, 0.5f));
    EXPECT_TRUE (round.contains (3.0f, 3.0f));
    EXPECT_NEAR (round.getBounds().getWidth(), 36.0f, 1.0e-3);
    EXPECT_NEAR (round.getBounds().getHeight(), 200.0f, 1.0e-3);

    // A full-depth notch splits the body in two, and the path still closes around both.
    const auto split = NotchToolbar::createRoundedPath (
        NotchToolbar::buildOutline (vertical, { { 2, { 0, 50, 36, 64 }, false } }, false), plain);
    // The pieces span y = 0 to 50 and 114 to 200. Between them the recess floor runs down x = 0
    // and the closing side runs back up the same line, so the link has no width.
    EXPECT_TRUE (split.contains (18.0f, 25.0f));
    EXPECT_TRUE (split.contains (18.0f, 150.0f));
    EXPECT_FALSE (split.contains (18.0f, 80.0f));
    EXPECT_FALSE (split.isEmpty());

    // Two points enclose no area, and the result is an empty path instead of a line.
    EXPECT_TRUE (NotchToolbar::createRoundedPath ({ { 0, 0, 0 }, { 10, 0, 0 } }, plain).isEmpty());
}

TEST (NotchOutline, CornersAreQuarterCircleBeziers)
{
    // A 20 x 20 square with radius 10 at every corner is a circle to within the Bezier's 0.03 % error.
    const std::vector<Point> square { { 0, 0, 0 }, { 20, 0, 0 }, { 20, 20, 0 }, { 0, 20, 0 } };
    // Two radii of 10 just fit a 20-px side, so nothing is scaled down and no straight part is
    // left between the arcs.
    const auto circle = NotchToolbar::createRoundedPath (square, { 10, 4, 7, 15 });
    for (int i = 0; i < 32; ++i)
    {
        const auto angle = juce::MathConstants<float>::twoPi * (float) i / 32.0f;
        juce::Point<float> point;
        // The path is flattened to line segments for this search; the fine 0.001 tolerance keeps
        // that error well below the 0.01 allowed below.
        circle.getNearestPoint ({ 10.0f + 10.0f * std::cos (angle), 10.0f + 10.0f * std::sin (angle) }, point, {},
                                0.001f);
        EXPECT_NEAR (point.getDistanceFrom ({ 10.0f, 10.0f }), 10.0f, 0.01f) << i;
    }
}

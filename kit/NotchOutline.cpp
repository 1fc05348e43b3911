/*
 * Turns a rectangle with notches cut into its sides into a closed path with rounded corners.
 * buildOutline() walks the rectangle clockwise and tags each point with a kind: 0 for the
 * rectangle's corners, 1 and 2 for a notch's mouth, 3 and 4 for its floor. createRoundedPath() has
 * cornerRadii() turn the kinds into radii that fit the edges, then replaces each rounded corner
 * with a curve.
 */
#include "kit/NotchToolbar.h"

#include <algorithm>
#include <cmath>

namespace
{
using Point = NotchToolbar::OutlinePoint;

constexpr float samePointDistance = 0.001f;
constexpr float cornerTolerance = 0.5f;
// Control-point distance of a quarter circle drawn as one cubic Bezier, per unit of radius.
constexpr float bezierCircle = 0.5522848f;

float distance (const Point& a, const Point& b)
{
    return std::hypot (b.x - a.x, b.y - a.y);
}

// One side of the rectangle, walked clockwise.
struct Side
{
    juce::Point<float> from, to;
    juce::Point<float> normal; // inward
    int edge; // the notch edge that cuts into this side
    bool ascending; // the walk runs towards larger x or y
};
} // namespace

// Bits are 1 top left, 2 top right, 4 bottom right and 8 bottom left, as in cornerRadii(). Sides
// here count 0 left, 1 right, 2 top, 3 bottom, unlike a notch's edge, where 1 is the top: side 1
// gives 2 + 4 = 6.
int NotchToolbar::cornerMaskFor (std::optional<int> side)
{
    if (!side.has_value())
        return 15;
    switch (*side)
    {
        case 0:
            return 9;
        case 1:
            return 6;
        case 2:
            return 3;
        case 3:
            return 12;
        default:
            return 15;
    }
}

std::vector<NotchToolbar::OutlinePoint>
NotchToolbar::buildOutline (juce::Rectangle<float> rect, const std::vector<NotchBox>& boxes, bool includeSolid)
{
    const auto tl = rect.getTopLeft(), tr = rect.getTopRight();
    const auto br = rect.getBottomRight(), bl = rect.getBottomLeft();
    const Side sides[] = {
        { tl, tr, { 0.0f, 1.0f }, 1, true },
        { tr, br, { -1.0f, 0.0f }, 2, true },
        { br, bl, { 0.0f, -1.0f }, 3, false },
        { bl, tl, { 1.0f, 0.0f }, 0, false },
    };

    std::vector<Point> points;
    // Of two coinciding points the first stays, with its kind. This drops the corner each side
    // shares with the one before, and a mouth that starts exactly on a corner remains a kind 0
    // point.
    const auto add = [&points] (juce::Point<float> p, int kind) {
        const Point point { p.x, p.y, kind };
        if (points.empty() || distance (points.back(), point) >= samePointDistance)
            points.push_back (point);
    };

    for (const auto& side : sides)
    {
        add (side.from, 0);
        const auto horizontal = side.edge == 1 || side.edge == 3;
        // Where the walk meets a box and where it leaves it, along the side.
        const auto meet = [&] (const NotchBox& b) {
            if (horizontal)
                return side.ascending ? b.box.getX() : b.box.getRight();
            return side.ascending ? b.box.getY() : b.box.getBottom();
        };
        const auto leave = [&] (const NotchBox& b) {
            if (horizontal)
                return side.ascending ? b.box.getRight() : b.box.getX();
            return side.ascending ? b.box.getBottom() : b.box.getY();
        };

        std::vector<const NotchBox*> cut;
        for (const auto& b : boxes)
            if (b.edge == side.edge && b.box.getWidth() > 0.0f && b.box.getHeight() > 0.0f &&
                (includeSolid || !b.solid))
                cut.push_back (&b);
        // Cuts must follow the walk or the outline would double back; on the bottom and left sides
        // that means the largest coordinate first.
        std::stable_sort (cut.begin(), cut.end(), [&] (const NotchBox* a, const NotchBox* b) {
            return side.ascending ? meet (*a) < meet (*b) : meet (*a) > meet (*b);
        });

        // Kinds name the end of the notch by coordinate, not by walking order: 1 and 3 lie at the
        // smaller x or y. A top notch thus yields 1, 3, 4, 2 and a bottom one 2, 4, 3, 1.
        const auto firstMouth = side.ascending ? 1 : 2, secondMouth = side.ascending ? 2 : 1;
        const auto firstFloor = side.ascending ? 3 : 4, secondFloor = side.ascending ? 4 : 3;
        for (const auto* b : cut)
        {
            const auto depth = horizontal ? b->box.getHeight() : b->box.getWidth();
            const auto onSide = [&] (float along) {
                return horizontal ? juce::Point<float> (along, side.from.y) : juce::Point<float> (side.from.x, along);
            };
            // Points are measured from the side itself, so only the box's extent along it and its
            // depth count. A top box from x 40 to 76, 30 deep, on a side at y 0 gives (40,0),
            // (40,30), (76,30), (76,0).
            const auto a = onSide (meet (*b)), z = onSide (leave (*b));
            add (a, firstMouth);
            add (a + side.normal * depth, firstFloor);
            add (z + side.normal * depth, secondFloor);
            add (z, secondMouth);
        }
        add (side.to, 0);
    }

    if (points.size() > 1 && distance (points.back(), points.front()) < samePointDistance)
        points.pop_back();
    return points;
}

std::vector<float> NotchToolbar::cornerRadii (const std::vector<OutlinePoint>& points, const Radii& radii)
{
    std::vector<float> result (points.size(), 0.0f);
    if (points.empty())
        return result;

    auto minX = points[0].x, maxX = points[0].x, minY = points[0].y, maxY = points[0].y;
    for (const auto& p : points)
    {
        minX = juce::jmin (minX, p.x);
        maxX = juce::jmax (maxX, p.x);
        minY = juce::jmin (minY, p.y);
        maxY = juce::jmax (maxY, p.y);
    }
    const auto near = [] (float a, float b) { return std::abs (a - b) <= cornerTolerance; };
    const auto cornerClass = [&] (const Point& p) {
        if (near (p.y, minY) && near (p.x, minX))
            return 1;
        if (near (p.y, minY) && near (p.x, maxX))
            return 2;
        if (near (p.y, maxY) && near (p.x, maxX))
            return 4;
        if (near (p.y, maxY) && near (p.x, minX))
            return 8;
        return 0;
    };

    for (size_t i = 0; i < points.size(); ++i)
    {
        const auto& p = points[i];
        float r = 0.0f;
        if (p.kind == 0)
            r = (cornerClass (p) & radii.cornerMask) != 0 ? radii.corner : 0.0f;
        else if (p.kind == 1 || p.kind == 2)
            r = radii.inner;
        else if (p.kind == 3 || p.kind == 4)
            r = radii.outer;
        result[i] = juce::jmax (0.0f, r);
    }

    const auto n = points.size();
    // The curves at both ends of an edge share its length: radii 8 and 12 on an edge of 10 are
    // halved to 4 and 6. Radii only shrink, so an edge that fits goes on fitting, and further
    // passes just settle rounding.
    for (int pass = 0; pass < 8; ++pass)
    {
        bool changed = false;
        for (size_t i = 0; i < n; ++i)
        {
            const auto j = (i + 1) % n;
            const auto d = distance (points[i], points[j]);
            const auto sum = result[i] + result[j];
            if (d < sum)
            {
                const auto scale = sum > 0.0f ? d / sum : 0.0f;
                result[i] *= scale;
                result[j] *= scale;
                changed = true;
            }
        }
        if (!changed)
            break;
    }
    return result;
}

juce::Path NotchToolbar::createRoundedPath (const std::vector<OutlinePoint>& points, const Radii& radii)
{
    juce::Path path;
    const auto n = points.size();
    if (n < 3)
        return path;
    const auto r = cornerRadii (points, radii);

    for (size_t i = 0; i < n; ++i)
    {
        const juce::Point<float> a { points[(i + n - 1) % n].x, points[(i + n - 1) % n].y };
        const juce::Point<float> p { points[i].x, points[i].y };
        const juce::Point<float> b { points[(i + 1) % n].x, points[(i + 1) % n].y };
        const auto toP = p.getDistanceFrom (a), fromP = b.getDistanceFrom (p);
        const auto rounded = r[i] > 0.0f && toP > 0.0f && fromP > 0.0f;

        // The curve leaves the incoming edge at s and joins the outgoing one at e, each r from the
        // corner. For a top-left corner at (0,0) with r 10, s is (0,10), e is (10,0) and the
        // control points are about (0,4.5) and (4.5,0).
        auto s = p, e = p;
        juce::Point<float> u, v;
        if (rounded)
        {
            u = (p - a) / toP;
            v = (b - p) / fromP;
            s = p - u * r[i];
            e = p + v * r[i];
        }
        if (i == 0)
            path.startNewSubPath (s);
        else
            path.lineTo (s);
        if (rounded)
            path.cubicTo (s + u * (r[i] * bezierCircle), e - v * (r[i] * bezierCircle), e);
    }
    path.closeSubPath();
    return path;
}

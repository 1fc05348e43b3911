/*
 * Checks the triangles MeshEmitter builds for lines, rings, spheres and axes, by counting them and
 * reading their vertices. Emitting starts an emitter with a head-on camera and keeps its scale, so
 * that tests can give sizes in pixels and convert them to world units. begin comes before the add
 * calls, because it supplies the camera, view size and triangle budget they work with. Triangles
 * then accumulate in the emitter until writeSorted puts them out from back to front, which is why
 * most cases use a fresh Emitting.
 */
#include "workspace/MeshEmitters.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kestrovane
{
namespace
{
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// Looking straight down -z: camera x, y and z are world x, y and z around the pivot.
struct Emitting
{
    explicit Emitting (int size = 1000, double zoom = 1.0, Vec3 pivot = {})
    {
        ViewState camera;
        camera.yaw = 0.0;
        camera.pitch = 0.0;
        camera.zoom = zoom;
        camera.pivot = pivot;
        emitter.begin (camera, size, size);
        // Read after begin, which has just received the zoom and view size; px divides by it.
        scale = emitter.getScale();
    }

    // World units for a number of pixels.
    double px (double pixels) const { return pixels / scale; }

    // Triangles whose colour has this 8-bit alpha.
    size_t countWithAlpha (int alpha) const
    {
        // Looks at the first vertex of each triangle only, so it relies on a triangle having one
        // alpha throughout. Rounding to 8 bits avoids comparing floats exactly.
        size_t count = 0;
        for (size_t i = 0; i < emitter.getTriangleCount(); ++i)
            count += juce::roundToInt (emitter.getTriangle (i)->colour[3] * 255.0f) == alpha ? 1 : 0;
        return count;
    }

    // The extent along camera x of the vertices in a colour of this alpha.
    juce::Range<double> extentWithAlpha (int alpha) const
    {
        // The limits start inverted so that the first matching vertex sets both. With no match,
        // Range raises its end to its start, which leaves an empty range at the largest double.
        auto low = std::numeric_limits<double>::max(), high = -low;
        for (size_t i = 0; i < emitter.getTriangleCount(); ++i)
            for (int k = 0; k < 3; ++k)
                if (const auto& v = emitter.getTriangle (i)[k]; juce::roundToInt (v.colour[3] * 255.0f) == alpha)
                    low = std::min (low, (double) v.position[0]), high = std::max (high, (double) v.position[0]);
        return { low, high };
    }

    MeshEmitter emitter;
    double scale = 1.0;
};

const auto opaque = juce::Colour (0xff336699);

TEST (MeshEmitters, TessellationFollowsProjectedSize)
{
    // The results fit one piece per whole 16 px, plus one: 100 / 16 = 6.25 gives 7. By that count
    // 1600 px would give 101, but the cap is 96.
    EXPECT_EQ (linePieces (0.0), 1);
    EXPECT_EQ (linePieces (100.0), 7);
    EXPECT_EQ (linePieces (1600.0), 96) << "not 101";
    // An infinite length falls back to one piece, not to the cap.
    EXPECT_EQ (linePieces (std::numeric_limits<double>::infinity()), 1);
    // The segment count is held between 32 and 192, whatever the radius.
    EXPECT_EQ (ringSegments (1.0), 32);
    EXPECT_EQ (ringSegments (100.0), 90);
    EXPECT_EQ (ringSegments (10000.0), 192);
    // The pair is segments around, then bands from pole to pole, with half as many bands as
    // segments. Segments stay between 12 and 64.
    EXPECT_EQ (sphereDivisions (5.0), (std::pair { 12, 6 }));
    EXPECT_EQ (sphereDivisions (16.0), (std::pair { 20, 10 }));
    EXPECT_EQ (sphereDivisions (400.0), (std::pair { 64, 32 }));
}

TEST (MeshEmitters, LinePiecesAndClipping)
{
    struct Case
    {
        const char* name;
        double ax, ay, bx, by; // pixels from the view centre
        int viewSize;
        size_t triangles;
    };
    // Each piece is a quad of two triangles, so 7 pieces give 14. The long line is first clipped
    // to 1000 px plus 2 px on each side: 1004 / 16 = 62.75 gives 63 pieces. The view edge lies 500
    // px from the centre, so x = 503 is beyond the margin and x = 501 is within it.
    const Case cases[] = {
        { "100 px", -50.0, 0.0, 50.0, 0.0, 1000, 14 },
        { "1600 px is cut into 96 pieces", -800.0, 0.0, 800.0, 0.0, 2000, 192 },
        { "clipped to the view before cutting", -5000.0, 0.0, 5000.0, 0.0, 1000, 2 * 63 },
        { "more than 2 px outside", 503.0, -100.0, 503.0, 100.0, 1000, 0 },
        { "inside the 2 px margin", 501.0, -100.0, 501.0, 100.0, 1000, 2 * 13 },
        { "zero length", 10.0, 10.0, 10.0, 10.0, 1000, 2 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Emitting e (c.viewSize);
        e.emitter.addLine ({ e.px (c.ax), e.px (c.ay), 0.0 }, { e.px (c.bx), e.px (c.by), 0.0 }, opaque, 2.0);
        EXPECT_EQ (e.emitter.getTriangleCount(), c.triangles);
    }

    // A zero-length segment: offset along camera x by half the width, stretched up by the full width.
    Emitting e;
    // With a width of 2 around x = 10, the sides fall at 9 and 11, and the third vertex rises from
    // y = 10 to 12. Even without a direction the line leaves a visible mark.
    e.emitter.addLine ({ e.px (10.0), e.px (10.0), 0.0 }, { e.px (10.0), e.px (10.0), 0.0 }, opaque, 2.0);
    const auto* t = e.emitter.getTriangle (0);
    EXPECT_NEAR (t[0].position[0] * e.scale, 9.0, 1e-3);
    EXPECT_NEAR (t[1].position[0] * e.scale, 11.0, 1e-3);
    EXPECT_NEAR (t[2].position[1] * e.scale, 12.0, 1e-3);
    EXPECT_EQ (t[0].normal[0], 0.0f);
    EXPECT_EQ (t[0].material, Material::solid);
}

TEST (MeshEmitters, GlowLinesCarryTheirCrossCoordinate)
{
    Emitting e;
    // The line runs along y = 0, so the sign of a vertex's y tells which edge of the strip it
    // belongs to. Glow lines use the first normal component for that side, where a solid line has
    // 0.
    e.emitter.addGlowLine ({ -1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 }, opaque, 6.0);
    ASSERT_GT (e.emitter.getTriangleCount(), 0u);
    for (size_t i = 0; i < e.emitter.getTriangleCount(); ++i)
        for (int k = 0; k < 3; ++k)
        {
            const auto& v = e.emitter.getTriangle (i)[k];
            EXPECT_EQ (v.material, Material::glowLine);
            // Below the line (camera -y) the strip's minus side, above it the plus side.
            EXPECT_EQ (v.normal[0], v.position[1] < 0.0f ? -1.0f : 1.0f);
        }
}

TEST (MeshEmitters, RingsAndSpheresAtThePartsSizes)
{
    Emitting e;
    // A radius of 1 px still gets the minimum of 32 segments, at two triangles each.
    e.emitter.addRing ({}, { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, e.px (1.0), opaque, 0.65);
    EXPECT_EQ (e.emitter.getTriangleCount(), 2u * 32);

    struct Case
    {
        double pixels;
        size_t triangles; // segments x (2 bands - 2): the pole bands give one triangle per segment
    };
    // For 5 px the divisions are 12 and 6, so 12 x (2 x 6 - 2) = 120 triangles.
    for (const auto c : { Case { 5.0, 12 * 10 }, Case { 16.0, 20 * 18 }, Case { 400.0, 64 * 62 } })
    {
        SCOPED_TRACE (c.pixels);
        Emitting sphere;
        sphere.emitter.addSphere ({}, sphere.px (c.pixels), opaque, Material::soapFilm);
        EXPECT_EQ (sphere.emitter.getTriangleCount(), c.triangles);
        const auto& v = sphere.emitter.getTriangle (0)[0];
        EXPECT_EQ (v.material, Material::soapFilm);
        EXPECT_NEAR (std::hypot (v.normal[0], v.normal[1], v.normal[2]), 1.0, 1e-6);
    }

    Emitting off;
    // The disc reaches from 510 to 530 px, wholly outside the 502 px where the margin ends.
    off.emitter.addSphere ({ off.px (520.0), 0.0, 0.0 }, off.px (10.0), opaque, Material::solid);
    EXPECT_EQ (off.emitter.getTriangleCount(), 0u) << "its disc lies beyond the margin";
}

TEST (MeshEmitters, AxisSpansTailsAndTips)
{
    const auto colour = juce::Colour (0xff40c0ff);
    // The parts of an axis are told apart by alpha alone: 255 for the positive half, 140 for the
    // negative half and 89 for the dotted tails. The axis colour must be opaque for these numbers
    // to hold.
    const int full = 255, negativeHalf = juce::roundToInt (0.55f * 255.0f), tail = juce::roundToInt (0.35f * 255.0f);

    Emitting plain;
    // The direction has length 2, yet the tips are expected at 12: its length must not stretch the
    // axis.
    plain.emitter.addAxis ({}, { 2.0, 0.0, 0.0 }, 12.0, colour, 0.0, 0, 1.0, 0.0, 0.0);
    EXPECT_EQ (plain.countWithAlpha (tail), 0u) << "no dotted tails at full gamut";
    // The tips sit on the sphere: the arrow heads reach 12 units, plus at most half a line width.
    EXPECT_NEAR (plain.extentWithAlpha (full).getEnd(), 12.0, plain.px (0.5));
    EXPECT_NEAR (plain.extentWithAlpha (negativeHalf).getStart(), -12.0, plain.px (0.5));

    Emitting half;
    half.emitter.addAxis ({}, { 1.0, 0.0, 0.0 }, 12.0, colour, 0.0, 0, 0.5, 0.0, 0.0);
    // Two sides of 12 dashes at two triangles each make 48.
    EXPECT_EQ (half.countWithAlpha (tail), 2u * 2 * 12) << "12 dashes a side, one piece each";

    Emitting warped;
    // Only the eighth argument differs in kind from the plain axis. At 1.0 the negative half gives
    // way to a tail of 24 dashes, twice the number on one side at half gamut.
    warped.emitter.addAxis ({}, { 1.0, 0.0, 0.0 }, 12.0, colour, 0.0, 0, 1.0, 1.0, 0.0);
    EXPECT_EQ (warped.countWithAlpha (tail), 2u * 24) << "the negative tail covers the whole radius";
    EXPECT_EQ (warped.countWithAlpha (negativeHalf), 0u) << "no negative half";
    EXPECT_GT (warped.extentWithAlpha (full).getStart(), -0.2) << "no negative tip, only the centre dot";

    Emitting dashed;
    // A dashed style breaks up the negative half itself, so its 24 dashes carry the half's alpha,
    // not the tail's.
    dashed.emitter.addAxis ({}, { 1.0, 0.0, 0.0 }, 12.0, colour, 1.0, 1, 1.0, 0.0, 0.0);
    EXPECT_EQ (dashed.countWithAlpha (negativeHalf), 2u * 24) << "24 dashes on the negative side";

    Emitting zero;
    // A zero vector has no direction to draw along, so the whole axis is left out.
    zero.emitter.addAxis ({}, {}, 12.0, colour, 0.0, 0, 1.0, 0.0, 0.0);
    EXPECT_EQ (zero.emitter.getTriangleCount(), 0u) << "not even the centre dot";
}

TEST (MeshEmitters, NonFiniteAndInvisibleGeometryIsDropped)
{
    Emitting e;
    // NaN is placed in a different argument each time: an end point, a centre, a radius, a ring
    // axis and an axis length. The last line is finite but fully transparent. They share one
    // emitter, so a single triangle from any of them fails the count.
    e.emitter.addLine ({ nan, 0.0, 0.0 }, { 1.0, 0.0, 0.0 }, opaque, 1.0);
    e.emitter.addSphere ({ 0.0, nan, 0.0 }, 1.0, opaque, Material::solid);
    e.emitter.addSphere ({}, nan, opaque, Material::solid);
    e.emitter.addRing ({}, { nan, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, 1.0, opaque, 1.0);
    e.emitter.addAxis ({}, { 1.0, 0.0, 0.0 }, nan, opaque, 0.0, 0, 1.0, 0.0, 0.0);
    e.emitter.addLine ({}, { 1.0, 0.0, 0.0 }, opaque.withAlpha ((juce::uint8) 0), 1.0);
    EXPECT_EQ (e.emitter.getTriangleCount(), 0u);
    for (size_t i = 0; i < e.emitter.getTriangleCount(); ++i)
        EXPECT_TRUE (std::isfinite (e.emitter.getDepth (i)));
}

TEST (MeshEmitters, SortIsBackToFrontAndStable)
{
    Emitting e;
    const auto red = juce::Colour (0xffff0000), green = juce::Colour (0xff00ff00), blue = juce::Colour (0xff0000ff);
    // Emitted as red, blue, green, at depths 0, -2 and 0: blue must move to the front of the list,
    // while red and green tie. The grey sphere adds triangles at depths around them.
    e.emitter.addLine ({ -1.0, 0.0, 0.0 }, { 1.0, 0.0, 0.0 }, red, 1.0);
    e.emitter.addLine ({ -1.0, 1.0, -2.0 }, { 1.0, 1.0, -2.0 }, blue, 1.0);
    e.emitter.addLine ({ -1.0, 2.0, 0.0 }, { 1.0, 2.0, 0.0 }, green, 1.0);
    e.emitter.addSphere ({ 0.0, -3.0, 0.0 }, 1.0, juce::Colour (0xff808080), Material::solid);
    VertexBuffer sorted;
    e.emitter.writeSorted (sorted);
    ASSERT_EQ (sorted.size(), 3 * e.emitter.getTriangleCount());

    double previous = -std::numeric_limits<double>::max();
    for (size_t i = 0; i < sorted.size(); i += 3)
    {
        // A triangle's depth is the mean z of its three vertices. The camera looks down -z, so a
        // smaller z is farther away and the values must not decrease.
        const auto depth = ((double) sorted[i].position[2] + sorted[i + 1].position[2] + sorted[i + 2].position[2]) / 3;
        EXPECT_GE (depth, previous);
        previous = depth;
    }
    // The far blue line first; of the two lines at depth 0, red (emitted first) before green.
    EXPECT_EQ (sorted.front().colour[2], 1.0f);
    // Keeps the red channel of pure red and pure green triangles, 1 and 0, in output order. Blue
    // and grey both have a blue component and are skipped. A descending list means that no green
    // came before a red.
    std::vector<float> atZero;
    for (size_t i = 0; i < sorted.size(); i += 3)
        if (sorted[i].colour[2] == 0.0f && (sorted[i].colour[0] == 1.0f || sorted[i].colour[1] == 1.0f))
            atZero.push_back (sorted[i].colour[0]);
    ASSERT_FALSE (atZero.empty());
    EXPECT_TRUE (std::is_sorted (atZero.begin(), atZero.end(), std::greater<>())) << "red ones, then green ones";
}

TEST (MeshEmitters, GeometryAtTheZoomLimitStaysInsideTheView)
{
    // At e^24 one pixel is about 1e-12 units: a sphere of radius 12 whose rim passes through the pivot
    // must still be stored relative to the pivot, within the view, or floats would scatter its edge.
    Emitting e (1000, std::exp (24.0), { 12.0, 0.0, 0.0 });
    e.emitter.addSphere ({}, 12.0, opaque, Material::soapFilm);
    e.emitter.addRing ({}, { 1.0, 0.0, 0.0 }, { 0.0, 1.0, 0.0 }, 12.0, opaque, 1.0);
    // Without any triangles the bounds below would pass without checking anything.
    ASSERT_GT (e.emitter.getTriangleCount(), 0u);
    // The 2 px margin, and half the ring's width beyond it.
    const auto reach = e.px (502.5) * (1.0 + 1e-6);
    for (size_t i = 0; i < e.emitter.getTriangleCount(); ++i)
        for (int k = 0; k < 3; ++k)
        {
            const auto& v = e.emitter.getTriangle (i)[k];
            EXPECT_LE (std::abs (v.position[0]), reach);
            EXPECT_LE (std::abs (v.position[1]), reach);
        }
}

TEST (MeshEmitters, StopsAtTheBudget)
{
    Emitting e;
    ViewState camera;
    // Begins again on the same emitter, this time with a budget of 100 triangles as the fourth
    // argument.
    e.emitter.begin (camera, 1000, 1000, 100);
    for (int i = 0; i < 100; ++i)
        e.emitter.addLine ({ -1.0, 0.1 * i, 0.0 }, { 1.0, 0.1 * i, 0.0 }, opaque, 1.0);
    // A drawn line takes at least two triangles, so the loop asks for more than the budget allows.
    // The count must stop exactly at 100, and reachedBudget tells the caller that geometry was cut
    // off.
    EXPECT_EQ (e.emitter.getTriangleCount(), 100u);
    EXPECT_TRUE (e.emitter.reachedBudget());
}
} // namespace
} // namespace kestrovane

/*
 * Turns lines, rings, spheres and axes given in world space into camera-space triangles, clipped
 * in x and y to the view plus a small margin. After begin has fixed camera and budget, the shapes
 * are transformed, clipped and passed to addTriangle, which writes to the open block or else to
 * the loose storage. A list of parts records ranges of both in order of emission, and triangle
 * indices run through that list. finish sorts the triangles and gives storage and order to a
 * Scene; recycle takes the storage back once nobody else holds the scene.
 */
#include "workspace/MeshEmitters.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kestrovane
{
namespace
{
constexpr double pi = 3.141592653589793;
constexpr double clipMargin = 2.0; // pixels beyond every edge of the view
// Lines are cut at about this length so that each piece gets a depth of its own in the sort.
constexpr double pieceLength = 16.0; // pixels
constexpr int maxPieces = 96;

// Factors above 1 pass through, since addAxis uses 1.8 to strengthen a colour; negative and
// non-finite ones make it invisible.
double alphaFactor (double f)
{
    return std::isfinite (f) ? std::max (0.0, f) : 0.0;
}

juce::Colour times (juce::Colour colour, double f)
{
    return colour.withMultipliedAlpha ((float) alphaFactor (f));
}

void toFloats (juce::Colour colour, float rgba[4])
{
    rgba[0] = colour.getFloatRed();
    rgba[1] = colour.getFloatGreen();
    rgba[2] = colour.getFloatBlue();
    rgba[3] = colour.getFloatAlpha();
}

} // namespace

// 40 pixels give 1 + trunc (2.5) = 3 pieces. From 1520 pixels on the count stays at 96 and the
// pieces grow longer; a non-finite length gives one piece.
int linePieces (double pixels)
{
    return (int) std::clamp (1.0 + std::trunc (std::isfinite (pixels) ? pixels / pieceLength : 0.0), 1.0,
                             (double) maxPieces);
}

// Grows with the square root of the radius: 100 pixels give 90 segments. Below about 12.6 pixels
// the minimum of 32 holds, from about 455 the maximum of 192, which also serves an infinite
// radius.
int ringSegments (double projectedRadius)
{
    const auto segments = 9.0 * std::sqrt (std::max (0.0, projectedRadius));
    return (int) std::trunc (std::clamp (std::isfinite (segments) ? segments : 192.0, 32.0, 192.0));
}

// Returns segments around and bands from pole to pole. A radius of 100 pixels gives 50 and 25;
// below 5.76 pixels the smallest grid of 12 by 6 is used, and 64 by 32 is the largest.
std::pair<int, int> sphereDivisions (double projectedRadius)
{
    const auto k = std::sqrt (std::max (0.0, projectedRadius));
    if (!(5.0 * k >= 12.0))
        return { 12, 6 };
    const auto segments = (int) std::trunc (std::min (64.0, 5.0 * k));
    return { segments, segments / 2 };
}

namespace
{
// Projected radii below which a detail cuts by chord length, and the chord it aims at (pixels).
double smallRadius (Detail detail)
{
    // Full detail has a limit of 0, so no radius of zero or more counts as small there.
    return detail == Detail::reduced ? 12.0 : detail == Detail::coarse ? 32.0 : 0.0;
}

// At 10 pixels the circumference is 62.8: reduced detail makes ceil (62.8 / 4) = 16 segments,
// coarse ceil (62.8 / 8) = 8. ringSegments is never below 32, so the clamp's bounds stay in order.
int chordSegments (double projectedRadius, Detail detail)
{
    const auto chord = detail == Detail::coarse ? 8.0 : 4.0;
    const auto segments = std::ceil (2.0 * pi * std::max (0.0, projectedRadius) / chord);
    return (int) std::clamp (std::isfinite (segments) ? segments : 6.0, 6.0, (double) ringSegments (projectedRadius));
}
} // namespace

int ringSegments (double projectedRadius, Detail detail)
{
    return projectedRadius < smallRadius (detail) ? chordSegments (projectedRadius, detail)
                                                  : ringSegments (projectedRadius);
}

// Zero means that the sphere gets its full grid. addSphere and sphereTriangles both decide by this
// value, which keeps the predicted count in step with what is drawn.
int sphereConeSegments (double projectedRadius, Detail detail)
{
    return projectedRadius < smallRadius (detail) ? chordSegments (projectedRadius, detail) : 0;
}

// Counts with the arc length, which is at least the chord's, for a ring seen face on. Tilting and
// clipping only shorten the segments, so for perpendicular unit axes addRing needs no more. A
// radius of 100 gives 90 segments of one piece each, 180 triangles.
size_t ringTriangles (double projectedRadius, Detail detail)
{
    const auto segments = ringSegments (projectedRadius, detail);
    const auto chord = 2.0 * pi * std::max (0.0, projectedRadius) / segments;
    return (size_t) segments * 2 * (size_t) linePieces (chord);
}

// Each column has two triangles per band except in the two pole bands, which have one: a radius of
// 100 gives 50 * (2 * 25 - 2) = 2400. Triangles cut at the view's edge may split into more.
size_t sphereTriangles (double projectedRadius, Detail detail)
{
    if (const auto cones = sphereConeSegments (projectedRadius, detail); cones > 0)
        return 2 * (size_t) cones;
    const auto [segments, bands] = sphereDivisions (projectedRadius);
    return (size_t) segments * (size_t) (2 * bands - 2);
}

// The count so far stands, so raising the budget lets emission go on and lowering it below the
// count stops it.
void MeshEmitter::setBudget (size_t triangles) noexcept
{
    budget = triangles;
    budgetReached = triangleCount >= budget;
}

// Must run before any shape is added. It empties the parts and the loose storage, and decides
// whether blocks built for an earlier picture still fit this one.
void MeshEmitter::begin (const ViewState& camera, int width, int height, size_t triangleBudget, bool keepBlocks)
{
    basis = cameraBasis (camera.yaw, camera.pitch);
    pivot = camera.pivot;
    panX = camera.panX;
    panY = camera.panY;
    scale = viewScale (width, height, camera.zoom);
    // In camera units, not pixels: at a width of 800 and a scale of 100 this is (400 + 2) / 100 =
    // 4.02.
    halfWidth = (width * 0.5 + clipMargin) / scale;
    halfHeight = (height * 0.5 + clipMargin) / scale;
    budget = triangleBudget;
    budgetReached = false;
    detail = Detail::full;

    // The same picture when only the pivot moved and the pan took the move up: x and y of every point are
    // then what they were (to far below a pixel), and z differs by one constant, which the anchor keeps out.
    const auto samePicture = [&] {
        if (epochWidth != width || epochHeight != height || epochCamera.yaw != camera.yaw ||
            epochCamera.pitch != camera.pitch || epochCamera.zoom != camera.zoom)
            return false;
        // The signs follow toCamera: a pivot move along right lowers x, which a larger panX must
        // make up, while panY enters y with a minus. Both remainders are in pixels.
        const auto moved = camera.pivot - epochCamera.pivot;
        const auto dx = (camera.panX - epochCamera.panX) - scale * dot (basis.right, moved);
        const auto dy = (camera.panY - epochCamera.panY) + scale * dot (basis.up, moved);
        return std::abs (dx) < 1e-6 && std::abs (dy) < 1e-6;
    };
    kept = keepBlocks && samePicture();
    if (!kept)
    {
        // A new picture starts here. While it is kept, this camera and anchor stay put, so small
        // tolerated differences are measured from one reference and cannot add up from build to
        // build.
        epochCamera = camera;
        epochWidth = width;
        epochHeight = height;
        anchor = camera.pivot;
        triangleSort.forget();
    }
    // Stored depths are relative to the anchor; adding this shift makes them relative to the
    // current pivot. It is zero when a new picture starts.
    depthShift = dot (basis.view, anchor - pivot);

    // The loose triangles go into storage a released scene left, when there is some.
    if (spareLoose != nullptr)
        loose = std::move (spareLoose);
    else if (loose == nullptr)
        loose = std::make_shared<MeshBlock>();
    spareLoose.reset();
    // Clearing keeps the capacity, so a build of similar size need not allocate again.
    loose->vertices.clear();
    loose->depths.clear();
    building.reset();
    parts.clear();
    looseRunStart = 0;
    triangleCount = 0;
}

// The pan is in pixels and is divided by the scale. x and y are relative to the pivot, but z to
// the anchor, so that the depths in kept blocks stay comparable with new ones.
Vec3 MeshEmitter::toCamera (const Vec3& point) const
{
    const auto d = point - pivot;
    return { dot (basis.right, d) + panX / scale, dot (basis.up, d) - panY / scale, dot (basis.view, point - anchor) };
}

// Both outputs are written even when the result is false; they then hold the unclipped points.
bool MeshEmitter::clipSegment (const Vec3& a, const Vec3& b, Vec3& outA, Vec3& outB) const
{
    outA = toCamera (a);
    outB = toCamera (b);
    return clipCamera (outA, outB);
}

// Cuts the segment in place to the view's x and y range and returns false when nothing is left; z
// is not limited. Non-finite ends are refused first, since the comparisons below could not sort
// them out.
bool MeshEmitter::clipCamera (Vec3& pa, Vec3& pb) const
{
    if (!isFiniteVector (pa) || !isFiniteVector (pb))
        return false;
    // Most segments lie inside the slab: nothing to cut.
    if (std::abs (pa.x) <= halfWidth && std::abs (pb.x) <= halfWidth && std::abs (pa.y) <= halfHeight &&
        std::abs (pb.y) <= halfHeight)
        return true;

    // The visible part as fractions of the segment, narrowed by each axis in turn. From x = -2 to
    // 2 with half = 1, t0 is 0.25 and t1 is 0.75, which leaves -1 to 1.
    auto enter = 0.0, exit = 1.0;
    const auto clipAxis = [&] (double start, double end, double half) {
        const auto extent = end - start;
        // A segment parallel to these two sides would divide by almost zero; it lies wholly
        // between them or wholly outside.
        if (std::abs (extent) < 1e-20)
            return std::abs (start) <= half;
        auto t0 = (-half - start) / extent, t1 = (half - start) / extent;
        if (t0 > t1)
            std::swap (t0, t1);
        enter = std::max (enter, t0);
        exit = std::min (exit, t1);
        return enter <= exit;
    };
    if (!clipAxis (pa.x, pb.x, halfWidth) || !clipAxis (pa.y, pb.y, halfHeight))
        return false;

    // The direction is saved and pb computed first, because both ends are measured from the old
    // pa.
    const auto d = pb - pa;
    pb = pa + d * exit;
    pa = pa + d * enter;
    return true;
}

void MeshEmitter::addLine (const Vec3& a, const Vec3& b, juce::Colour colour, double width)
{
    addStrip (a, b, colour, width, false);
}

void MeshEmitter::addGlowLine (const Vec3& a, const Vec3& b, juce::Colour colour, double width)
{
    addStrip (a, b, colour, width, true);
}

void MeshEmitter::addStrip (const Vec3& a, const Vec3& b, juce::Colour colour, double width, bool glow)
{
    if (colour.getAlpha() == 0 || budgetReached)
        return;
    float rgba[4];
    toFloats (colour, rgba);
    addCameraStrip (toCamera (a), toCamera (b), rgba, width, glow);
}

// Draws a line as a flat strip facing the viewer, width in pixels. Only the centre line is
// clipped, so the strip's edges may reach half a width beyond the clip range.
void MeshEmitter::addCameraStrip (Vec3 start, Vec3 end, const float rgba[4], double width, bool glow)
{
    if (!clipCamera (start, end))
        return;

    const auto dx = end.x - start.x, dy = end.y - start.y;
    // Clipped ends lie within the view's slab, far from overflow.
    const auto length = std::sqrt (dx * dx + dy * dy);
    // In pixels, unlike the member of the same name, which it hides here.
    const auto halfWidth = width * 0.5;
    // The line's direction turned by 90 degrees in the view plane and scaled to half the width. A
    // line without length has no direction and is widened along x; with the stretch below it
    // becomes a square of width by width.
    const auto offset =
        length >= 1e-20 ? Vec3 { -dy, dx, 0.0 } * (halfWidth / (scale * length)) : Vec3 { halfWidth / scale, 0.0, 0.0 };
    const auto pixels = scale * length;
    // A line too short to see is stretched along camera up, so that it still shows as a dot.
    if (pixels < 0.3)
        end.y += width / scale;
    const auto pieces = linePieces (pixels);

    const auto material = glow ? Material::glowLine : Material::solid;
    // On glow strips the normal's x runs from -1 on one edge to 1 on the other, so interpolation
    // gives the position across the strip. Solid strips carry a zero normal.
    const Vec3 minus = glow ? Vec3 { -1.0, 0.0, 0.0 } : Vec3 {};
    const Vec3 plus = glow ? Vec3 { 1.0, 0.0, 0.0 } : Vec3 {};
    const auto step = end - start;
    for (int i = 0; i < pieces; ++i)
    {
        // Neighbouring pieces compute their common end from the same fraction, so they meet
        // exactly.
        const auto p0 = i == 0 ? start : start + step * ((double) i / pieces);
        const auto p1 = start + step * ((double) (i + 1) / pieces);
        const CameraPoint p0m { p0 - offset, minus }, p0p { p0 + offset, plus };
        const CameraPoint p1m { p1 - offset, minus }, p1p { p1 + offset, plus };
        addTriangle (p0m, p0p, p1p, rgba, material);
        addTriangle (p0m, p1p, p1m, rgba, material);
    }
}

// u and v span the ring's plane; for a true circle they must be perpendicular unit vectors.
void MeshEmitter::addRing (const Vec3& centre, const Vec3& u, const Vec3& v, double radius, juce::Colour colour,
                           double width)
{
    if (colour.getAlpha() == 0 || budgetReached || !std::isfinite (radius * scale))
        return;
    const auto segments = ringSegments (radius * scale, detail);
    const auto& circle = unitCircle (segments);
    float rgba[4];
    toFloats (colour, rgba);
    // The camera transform is linear: each point is transformed once and serves both its segments.
    const auto c = toCamera (centre);
    // Directions are only rotated and scaled; pivot, pan and anchor are already in the transformed
    // centre.
    const auto turn = [this, radius] (const Vec3& w) {
        return Vec3 { dot (basis.right, w), dot (basis.up, w), dot (basis.view, w) } * radius;
    };
    const auto cu = turn (u), cv = turn (v);
    auto previous = c + cu;
    for (int i = 1; i <= segments && !budgetReached; ++i)
    {
        const auto [cosine, sine] = circle[(size_t) i];
        const auto point = c + (cu * cosine + cv * sine);
        addCameraStrip (previous, point, rgba, width, false);
        previous = point;
    }
}

// Circles are computed once per segment count and kept. Each has segments + 1 entries, the last
// closing the circle, so users need no wrap-around. The reference holds only until a call with a
// larger count resizes the table.
const std::vector<std::pair<double, double>>& MeshEmitter::unitCircle (int segments)
{
    if (circles.size() <= (size_t) segments)
        circles.resize ((size_t) segments + 1);
    auto& circle = circles[(size_t) segments];
    if (circle.empty())
        for (int i = 0; i <= segments; ++i)
        {
            const auto theta = 2.0 * pi * i / segments;
            circle.emplace_back (std::cos (theta), std::sin (theta));
        }
    return circle;
}

// Tests the disc's bounding square, so a disc just outside a corner may pass; the clipping of its
// triangles removes it later.
bool MeshEmitter::isDiscInView (const Vec3& c, double radius) const
{
    return std::abs (c.x) - radius <= halfWidth && std::abs (c.y) - radius <= halfHeight;
}

void MeshEmitter::addSphere (const Vec3& centre, double radius, juce::Colour colour, float material)
{
    // Written as a negation so that a NaN radius is refused as well.
    if (colour.getAlpha() == 0 || budgetReached || !(radius > 0.0))
        return;
    const auto cameraCentre = toCamera (centre);
    if (!isFiniteVector (cameraCentre) || !std::isfinite (radius) || !isDiscInView (cameraCentre, radius))
        return;

    float rgba[4];
    toFloats (colour, rgba);
    if (const auto cones = sphereConeSegments (radius * scale, detail); cones > 0)
    {
        addCones (cameraCentre, radius, cones, rgba, material);
        return;
    }
    const auto [segments, bands] = sphereDivisions (radius * scale);

    // The grid of camera-space points and normals, rows from the north pole (+y) to the south pole.
    const auto columns = (size_t) segments + 1;
    // The extra column repeats the first at the seam, so j + 1 never has to wrap. 50 segments and
    // 25 bands take 26 rows of 51 points.
    sphereGrid.resize ((size_t) (bands + 1) * columns);
    cosines.resize (columns);
    sines.resize (columns);
    for (size_t j = 0; j < columns; ++j)
    {
        const auto phi = (double) j * 2.0 * pi / segments;
        cosines[j] = std::cos (phi);
        sines[j] = std::sin (phi);
    }
    for (int i = 0; i <= bands; ++i)
    {
        const auto theta = i * pi / bands;
        const auto sinTheta = std::sin (theta), cosTheta = std::cos (theta);
        for (size_t j = 0; j < columns; ++j)
        {
            const Vec3 direction { sinTheta * cosines[j], cosTheta, sinTheta * sines[j] };
            // The direction is in world axes, so the normal is turned into camera axes; it also
            // gives the position, as the radius is the same in every direction.
            const Vec3 normal { dot (basis.right, direction), dot (basis.up, direction), dot (basis.view, direction) };
            sphereGrid[(size_t) i * columns + j] = { cameraCentre + radius * normal, normal };
        }
    }

    for (int i = 0; i < bands; ++i)
        for (int j = 0; j < segments; ++j)
        {
            const auto& v00 = sphereGrid[(size_t) i * columns + (size_t) j];
            const auto& v01 = sphereGrid[(size_t) i * columns + (size_t) j + 1];
            const auto& v10 = sphereGrid[(size_t) (i + 1) * columns + (size_t) j];
            const auto& v11 = sphereGrid[(size_t) (i + 1) * columns + (size_t) j + 1];
            // In the first band v00 and v01 are both the north pole, and in the last v10 and v11
            // the south pole. The triangle with both of these corners would have no area and is
            // left out.
            if (i > 0)
                addClippedTriangle (v00, v10, v01, rgba, material);
            if (i < bands - 1)
                addClippedTriangle (v10, v11, v01, rgba, material);
        }
}

// Stands in for a small sphere with two cones that share a rim, 2 * segments triangles in all. The
// apexes lie one radius before and behind the centre, so the mean depths are a third of the radius
// off it and the near cone sorts apart from the far one.
void MeshEmitter::addCones (const Vec3& c, double radius, int segments, const float rgba[4], float material)
{
    // The far cone first: its apex is the sphere's far pole, the near cone's its near pole; rims on the
    // silhouette, normals as the sphere's there.
    const auto& circle = unitCircle (segments);
    for (const auto side : { -1.0, 1.0 })
    {
        const CameraPoint apex { c + Vec3 { 0.0, 0.0, side * radius }, { 0.0, 0.0, side } };
        CameraPoint previous { c + Vec3 { radius, 0.0, 0.0 }, { 1.0, 0.0, 0.0 } };
        for (int j = 1; j <= segments; ++j)
        {
            // Wound the other way round on the far side, as the sphere's far half would be.
            const auto [cosine, sine] = circle[(size_t) j];
            const Vec3 normal { cosine, side * sine, 0.0 };
            const CameraPoint rim { c + radius * normal, normal };
            addClippedTriangle (apex, previous, rim, rgba, material);
            previous = rim;
        }
    }
}

// Only x and y are tested. A triangle wholly inside goes on unchanged, and one wholly outside
// yields nothing.
void MeshEmitter::addClippedTriangle (const CameraPoint& a, const CameraPoint& b, const CameraPoint& c,
                                      const float rgba[4], float material)
{

    const auto inside = [this] (const CameraPoint& p) {
        return std::abs (p.position.x) <= halfWidth && std::abs (p.position.y) <= halfHeight;
    };
    if (inside (a) && inside (b) && inside (c))
    {
        addTriangle (a, b, c, rgba, material);
        return;
    }

    // Sutherland-Hodgman against the four sides of the slab. Far-off vertices would lose their place
    // when rounded to floats; clipped ones lie within the view.
    CameraPoint polygon[2][9];
    // Each side can add at most one corner to a convex polygon, so three corners grow to seven at
    // most, within the nine slots.
    int count = 3;
    polygon[0][0] = a, polygon[0][1] = b, polygon[0][2] = c;
    int current = 0;
    const double limits[4] = { halfWidth, -halfWidth, halfHeight, -halfHeight };
    for (int side = 0; side < 4 && count > 0; ++side)
    {
        // Zero or more means inside. Sides 0 and 1 bound x, 2 and 3 bound y; the even ones are
        // upper limits and the odd ones lower.
        const auto distance = [&] (const CameraPoint& p) {
            const auto value = side < 2 ? p.position.x : p.position.y;
            return side % 2 == 0 ? limits[side] - value : value - limits[side];
        };
        const auto* in = polygon[current];
        auto* out = polygon[1 - current];
        int kept = 0;
        for (int i = 0; i < count; ++i)
        {
            const auto& p = in[i];
            const auto& q = in[(i + 1) % count];
            const auto dp = distance (p), dq = distance (q);
            if (dp >= 0.0)
                out[kept++] = p;
            if ((dp >= 0.0) != (dq >= 0.0))
            {
                // The signs differ, so the divisor is not zero. With dp = 3 and dq = -1 the cut
                // lies at t = 0.75 from p to q. Normals are interpolated too and not made unit
                // length again.
                const auto t = dp / (dp - dq);
                out[kept++] = { p.position + (q.position - p.position) * t, p.normal + (q.normal - p.normal) * t };
            }
        }
        count = kept;
        current = 1 - current;
    }
    // The polygon stays convex, so a fan from its first corner covers it; fewer than three corners
    // give no triangle.
    for (int i = 1; i + 1 < count; ++i)
        addTriangle (polygon[current][0], polygon[current][i], polygon[current][i + 1], rgba, material);
}

// All shapes end here, which makes this the one place that enforces the budget on new triangles
// and counts them.
void MeshEmitter::addTriangle (const CameraPoint& a, const CameraPoint& b, const CameraPoint& c, const float rgba[4],
                               float material)
{
    if (triangleCount >= budget)
    {
        budgetReached = true;
        return;
    }

    Vertex corners[3];
    const CameraPoint* points[3] = { &a, &b, &c };
    // One sum is not finite exactly when some term is not (the terms are far below the double range).
    auto sum = 0.0;
    for (size_t i = 0; i < 3; ++i)
    {
        auto& v = corners[i];
        const auto& p = *points[i];
        v.position[0] = (float) p.position.x;
        v.position[1] = (float) p.position.y;
        v.position[2] = (float) p.position.z;
        v.normal[0] = (float) p.normal.x;
        v.normal[1] = (float) p.normal.y;
        v.normal[2] = (float) p.normal.z;
        std::copy (rgba, rgba + 4, v.colour);
        v.material = material;
        sum += (double) v.position[0] + v.position[1] + v.position[2] + v.normal[0] + v.normal[1] + v.normal[2];
    }
    // Checked after the conversion, so a double too large for a float is caught too. The dropped
    // triangle uses up no budget.
    if (!std::isfinite (sum))
        return;

    // Three vertices and one depth are appended together; every index into a block relies on that
    // ratio. The depth is the mean z of the corners.
    auto& target = building != nullptr ? *building : *loose;
    target.vertices.insert (target.vertices.end(), corners, corners + 3);
    target.depths.push_back (
        ((double) corners[0].position[2] + (double) corners[1].position[2] + (double) corners[2].position[2]) / 3.0);
    ++triangleCount;
}

// Draws both halves of the axis, faint dashes out to the radius, a tip at each end and a marker at
// the shifted centre. Nothing is drawn when the direction cannot be normalised or the radius is
// not finite.
void MeshEmitter::addAxis (const Vec3& c, const Vec3& directionIn, double radius, juce::Colour colour, double highlight,
                           int lineStyle, double gamut, double warp, double bias)
{
    const auto d = normalizedVector (directionIn);
    if (vectorLength (d) < 0.5 || !std::isfinite (radius))
        return;

    const auto width = 0.65 + 0.55 * highlight;
    // With radius 1, gamut 0.8, warp 0.5 and bias 0.25: g is 0.8, positive 0.8, negative 0.4 and
    // offset 0.2, so both halves measure 0.6 from a centre at 0.2. Positive warp shortens the
    // negative side, negative warp the positive one.
    const auto g = std::clamp (std::isfinite (gamut) ? gamut : 0.0, 0.0, 1.0) * radius;
    const auto positive = (1.0 + std::min (0.0, warp)) * g;
    const auto negative = (1.0 - std::max (0.0, warp)) * g;
    // Keeps the centre between the two ends, so neither half gets a negative length.
    const auto offset = std::min (positive, std::max (-negative, bias * g));
    const auto positiveLength = positive - offset;
    const auto negativeLength = offset + negative;
    const auto centre = c + d * offset;

    if (lineStyle == 2)
    {
        if (positiveLength > 1e-9 || negativeLength > 1e-9)
        {
            // A wide strip at half alpha under a narrow one. The halves are not told apart by
            // alpha in this style.
            addGlowLine (c - d * negative, c + d * positive, times (colour, 0.5), 6.0);
            addGlowLine (c - d * negative, c + d * positive, colour, width);
        }
    }
    else if (lineStyle == 1)
    {
        // Each half has 24 steps counted outward from the shifted centre, with 60 percent of each
        // step drawn. A half of 0.6 has steps of 0.025 and dashes of 0.015.
        for (int i = 0; i < 24; ++i)
        {
            if (positiveLength > 1e-9)
                addLine (centre + d * (i * positiveLength / 24.0), centre + d * ((i + 0.6) * positiveLength / 24.0),
                         colour, width);
            if (negativeLength > 1e-9)
                addLine (centre - d * (i * negativeLength / 24.0), centre - d * ((i + 0.6) * negativeLength / 24.0),
                         times (colour, 0.55), width);
        }
    }
    else
    {
        if (negativeLength > 1e-9)
            addLine (centre - d * negativeLength, centre, times (colour, 0.55), width);
        if (positiveLength > 1e-9)
            addLine (centre, centre + d * positiveLength, colour, width);
    }

    for (const auto side : { -1.0, 1.0 })
    {
        const auto reach = side > 0.0 ? positive : negative;
        const auto gap = radius - reach;
        if (gap <= 1e-9)
            continue;
        // Keeps the spacing near 1/24 of the radius whatever the gap: 0.2 of the radius gives ceil
        // (4.8) = 5 dashes, with half of each step drawn. A zero radius has no gap and never
        // reaches the division.
        const auto dashes = (int) std::clamp (std::ceil (24.0 * gap / radius), 2.0, 24.0);
        for (int i = 0; i < dashes; ++i)
            addLine (c + d * (side * (reach + gap * i / dashes)), c + d * (side * (reach + gap * (i + 0.5) / dashes)),
                     times (colour, 0.35), 0.65);
    }

    for (const auto side : { -1.0, 1.0 })
    {
        const auto reach = side > 0.0 ? positive : negative;
        if (reach <= 1e-9)
            continue;
        const auto tip = c + d * (side * reach);
        // Perpendicular to both axis and view, so the tip shows at its full width. An axis
        // pointing along the view has no such direction and takes the camera's right.
        auto across = normalizedVector (cross (d, basis.view));
        if (vectorLength (across) < 0.5)
            across = basis.right;
        const auto halfWidth = 0.016 * radius;
        const auto base = tip - d * (side * 0.04 * radius);
        for (const auto wing : { base + across * halfWidth, base - across * halfWidth })
            addStrip (tip, wing, colour, 0.65, lineStyle == 2);
    }

    addSphere (centre, 0.014 * radius, times (colour, 1.8), lineStyle == 2 ? Material::glowShell : Material::solid);
}

// --- blocks, the sort and the hand-over ---

void MeshEmitter::closeLooseRun()
{
    if (loose == nullptr)
        return; // handed over already
    const auto size = loose->depths.size();
    if (size > looseRunStart)
        parts.push_back (
            { nullptr, loose.get(), (std::uint32_t) looseRunStart, (std::uint32_t) (size - looseRunStart) });
    looseRunStart = size;
}

// Until endBlock, all new triangles go into this block; blocks do not nest. The loose run is
// closed first so that the parts keep the order of emission.
void MeshEmitter::beginBlock (size_t expectedTriangles)
{
    jassert (building == nullptr);
    closeLooseRun();
    if (spareBlocks.empty())
    {
        building = std::make_shared<MeshBlock>();
    }
    else
    {
        building = std::move (spareBlocks.back());
        spareBlocks.pop_back();
        building->vertices.clear();
        building->depths.clear();
    }
    building->vertices.reserve (3 * expectedTriangles);
    building->depths.reserve (expectedTriangles);
}

// Rebuilds a block in its old storage when the caller held the only reference. If someone else
// still holds it, its contents must not change, so a fresh block is taken with the old size as a
// guide. The caller's pointer is left empty either way.
void MeshEmitter::beginBlock (std::shared_ptr<const MeshBlock>&& replaced, size_t expectedTriangles)
{
    auto old = std::move (replaced);
    if (old == nullptr || old.use_count() != 1)
    {
        beginBlock (old != nullptr && old->getTriangleCount() > 0 ? old->getTriangleCount() : expectedTriangles);
        return;
    }
    jassert (building == nullptr);
    closeLooseRun();
    building = std::const_pointer_cast<MeshBlock> (std::move (old));
    building->vertices.clear();
    building->depths.clear();
}

std::shared_ptr<const MeshBlock> MeshEmitter::endBlock()
{
    jassert (building != nullptr);
    std::shared_ptr<const MeshBlock> block = std::move (building);
    building.reset();
    // An empty block is returned but gets no part. Its triangles were counted as they were added,
    // so the count is not raised here.
    if (block != nullptr && block->getTriangleCount() > 0)
        parts.push_back ({ block, block.get(), 0, (std::uint32_t) block->getTriangleCount() });
    return block;
}

// Takes a finished block whole or not at all: with a budget of 100 and 90 used, a block of 15 is
// refused and one of 10 accepted. The vertices are in camera space, so the block must stem from
// the same picture.
bool MeshEmitter::addBlock (const std::shared_ptr<const MeshBlock>& block)
{
    jassert (building == nullptr);
    if (block == nullptr || triangleCount + block->getTriangleCount() > budget)
        return false;
    if (block->getTriangleCount() == 0)
        return true;
    closeLooseRun();
    parts.push_back ({ block, block.get(), 0, (std::uint32_t) block->getTriangleCount() });
    triangleCount += block->getTriangleCount();
    return true;
}

// Indices run through the closed parts, then the open loose run, then the block being built. With
// parts of 10 and 4, index 12 is the third triangle of the second part. The index must be below
// the triangle count.
std::pair<const MeshBlock*, size_t> MeshEmitter::locate (size_t i) const
{
    for (const auto& part : parts)
    {
        if (i < part.count)
            return { part.data, part.first + i };
        i -= part.count;
    }
    const auto open = loose != nullptr ? loose->depths.size() - looseRunStart : 0;
    if (i < open)
        return { loose.get(), looseRunStart + i };
    return { building.get(), i - open };
}

double MeshEmitter::getDepth (size_t i) const
{
    const auto [block, local] = locate (i);
    return block->depths[local];
}

const Vertex* MeshEmitter::getTriangle (size_t i) const
{
    const auto [block, local] = locate (i);
    return block->vertices.data() + 3 * local;
}

void MeshEmitter::sortTriangles()
{
    // A block still open is not among the parts and would be missing from the order.
    jassert (building == nullptr);
    closeLooseRun();
    triangleSort.sort (parts, order);
}

// Hands over without copying vertices: the scene shares the blocks and takes over the loose
// storage and the order.
void MeshEmitter::finish (Scene& scene)
{
    sortTriangles();
    const std::shared_ptr<const MeshBlock> looseTriangles = loose;
    scene.parts.clear();
    scene.parts.reserve (parts.size());
    for (const auto& part : parts)
        scene.parts.push_back ({ part.block != nullptr ? part.block : looseTriangles, part.first, part.count });
    scene.order = std::move (order);
    order = std::move (spareOrder);
    spareOrder = {};

    // The loose triangles now belong to the scene; the next build writes into other storage.
    loose.reset();
    // The emitter's parts hold the loose block too, so their raw pointers stay valid even if the
    // scene goes first.
    for (auto& part : parts)
        if (part.block == nullptr)
            part.block = looseTriangles;
}

// Takes back storage only if the caller held the last reference to the scene; the caller's pointer
// is emptied either way.
void MeshEmitter::recycle (std::shared_ptr<Scene>&& scene)
{
    if (scene == nullptr || scene.use_count() != 1)
    {
        scene.reset();
        return;
    }
    // Storage that only this scene held can be written again.
    std::vector<std::shared_ptr<const MeshBlock>> blocks;
    blocks.reserve (scene->parts.size());
    for (const auto& part : scene->parts)
        blocks.push_back (part.block);
    // Loose storage can appear in several parts. Each copy counts as a reference, so duplicates
    // must go before a count of one can mean that nobody else holds the block.
    std::sort (blocks.begin(), blocks.end());
    blocks.erase (std::unique (blocks.begin(), blocks.end()), blocks.end());
    auto orderStorage = std::move (scene->order);
    // The scene's own references must be gone before the counts below are read.
    scene.reset();
    // The largest takes the next loose triangles; the others serve later blocks.
    for (auto& block : blocks)
        if (block.use_count() == 1)
        {
            auto spare = std::const_pointer_cast<MeshBlock> (std::move (block));
            // After the swap, spare holds the smaller storage, or nothing if there was no spare
            // before. What exceeds maxSpareBlocks is freed.
            if (spareLoose == nullptr || spare->vertices.capacity() > spareLoose->vertices.capacity())
                std::swap (spare, spareLoose);
            if (spare != nullptr && spareBlocks.size() < maxSpareBlocks)
                spareBlocks.push_back (std::move (spare));
        }
    if (orderStorage.capacity() > spareOrder.capacity())
        spareOrder = std::move (orderStorage);
}

void MeshEmitter::writeSorted (VertexBuffer& out)
{
    sortTriangles();
    out.resize (order.size() * 3);
    auto* target = out.data();
    for (const auto n : order)
    {
        const auto* source = getTriangle (n);
        std::copy (source, source + 3, target);
        target += 3;
    }
}

// Resolves the scene's order into a flat list, three vertices per triangle, using the same
// numbering through the parts as the emitter.
VertexBuffer Scene::verticesInDrawingOrder() const
{
    std::vector<std::uint32_t> firstOfPart;
    std::uint32_t total = 0;
    for (const auto& part : parts)
    {
        firstOfPart.push_back (total);
        total += part.count;
    }
    VertexBuffer out (order.size() * 3);
    auto* target = out.data();
    for (const auto n : order)
    {
        // Finds the last part that starts at or before n. Parts of 10, 4 and 5 start at 0, 10 and
        // 14; for n = 12 the bound is index 2, so the part is 1 and the triangle its third.
        const auto p =
            (size_t) (std::upper_bound (firstOfPart.begin(), firstOfPart.end(), n) - firstOfPart.begin()) - 1;
        const auto& part = parts[p];
        const auto* source = part.block->vertices.data() + 3 * (part.first + (n - firstOfPart[p]));
        std::copy (source, source + 3, target);
        target += 3;
    }
    return out;
}
} // namespace kestrovane

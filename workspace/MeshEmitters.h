#pragma once

#include "workspace/Scene.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace kestrovane
{
// No scene holds more triangles than this, whatever the document: emitters stop adding once it is reached.
constexpr size_t sceneTriangleBudget = 2'000'000;

// Tessellation by projected size (pixels): pieces of a line (about 16 px each, 1 to 96), segments of a
// ring (32 to 192) and longitude segments and latitude bands of a sphere (12 by 6 up to 64 by 32).
int linePieces (double pixels);
int ringSegments (double projectedRadius);
std::pair<int, int> sphereDivisions (double projectedRadius);

/*  The triangle list of one scene build and the five emitters that fill it: flat and glow lines,
    rings, spheres and the axis glyph. Inputs are world points of the walked workspace; output is
    camera space, computed relative to the pivot in double precision and clipped to the view (2 px
    beyond every edge) before it is rounded to floats, so geometry stays steady at any zoom.

    Every triangle carries its own depth key (the mean camera-space z of its stored vertices). A
    triangle with a non-finite coordinate, or drawn in a colour with zero alpha, is never added.
    The buffers are kept between builds: begin() clears them without giving back their memory.
*/
class MeshEmitter
{
public:
    // Starts a new list for the frame camera and view size; budget = most triangles to accept.
    void begin (const ViewState& camera, int width, int height, size_t budget = sceneTriangleBudget);

    // World point to camera space (pan applied).
    Vec3 toCamera (const Vec3& point) const;
    // Transforms both ends to camera space and clips the segment to the view's slab; false when
    // nothing remains.
    bool clipSegment (const Vec3& a, const Vec3& b, Vec3& outA, Vec3& outB) const;

    void addLine (const Vec3& a, const Vec3& b, juce::Colour colour, double width);
    void addGlowLine (const Vec3& a, const Vec3& b, juce::Colour colour, double width);
    void addRing (const Vec3& centre, const Vec3& u, const Vec3& v, double radius, juce::Colour colour, double width);
    void addSphere (const Vec3& centre, double radius, juce::Colour colour, float material);
    void addAxis (const Vec3& centre, const Vec3& direction, double radius, juce::Colour colour, double highlight,
                  int lineStyle, double gamut, double warp, double bias);

    // Back-to-front order (stable: equal depths keep their emission order), written as vertices.
    void writeSorted (VertexBuffer& out);

    size_t getTriangleCount() const noexcept { return depths.size(); }
    bool reachedBudget() const noexcept { return budgetReached; }
    double getScale() const noexcept { return scale; }
    const CameraBasis& getBasis() const noexcept { return basis; }
    // Depth key and vertices of triangle i, in emission order.
    double getDepth (size_t i) const { return depths[i]; }
    const Vertex* getTriangle (size_t i) const { return vertices.data() + 3 * i; }

private:
    struct CameraPoint
    {
        Vec3 position, normal;
    };

    void addStrip (const Vec3& a, const Vec3& b, juce::Colour colour, double width, bool glow);
    void addClippedTriangle (const CameraPoint& a, const CameraPoint& b, const CameraPoint& c, juce::Colour colour,
                             float material);
    void addTriangle (const CameraPoint& a, const CameraPoint& b, const CameraPoint& c, const float rgba[4],
                      float material);
    bool isDiscInView (const Vec3& cameraCentre, double radius) const;

    CameraBasis basis;
    Vec3 pivot;
    double panX = 0.0, panY = 0.0, scale = 1.0;
    double halfWidth = 1.0, halfHeight = 1.0; // the clip slab in world units
    size_t budget = sceneTriangleBudget;
    bool budgetReached = false;

    VertexBuffer vertices; // three per triangle, in emission order
    std::vector<double> depths;
    std::vector<std::uint64_t> keys, keysSwap; // depth bits above the triangle index, for the sort
    std::vector<CameraPoint> sphereGrid;
    std::vector<double> cosines, sines;
};
} // namespace kestrovane

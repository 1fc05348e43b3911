#pragma once

#include "workspace/Scene.h"
#include "workspace/TriangleSort.h"

#include <cstdint>
#include <memory>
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

/*  How finely rings and spheres are cut. Full follows the projected size alone, as above. Reduced cuts
    rings only a few pixels wide (under 12 px in radius) into chords of about 4 px, and draws such a
    sphere as two cones seen end on (its near and far halves), which is all a few pixels can show.
    Coarse does the same up to 32 px with chords of about 8 px: what a scene falls back to when its
    children would not fit the triangle budget otherwise.
*/
enum class Detail
{
    full,
    reduced,
    coarse
};
int ringSegments (double projectedRadius, Detail detail);
// Segments of each cone of a small sphere, or 0 when the sphere is drawn as a latitude/longitude shell.
int sphereConeSegments (double projectedRadius, Detail detail);
// Triangles a ring or a sphere of that projected radius takes at most before clipping (budget planning).
size_t ringTriangles (double projectedRadius, Detail detail);
size_t sphereTriangles (double projectedRadius, Detail detail);

/*  The triangles of one scene build and the five emitters that fill them: flat and glow lines,
    rings, spheres and the axis glyph. Inputs are world points of the walked workspace; output is
    camera space, x and y computed relative to the pivot in double precision and clipped to the view
    (2 px beyond every edge) before they are rounded to floats, so geometry stays steady at any zoom.

    Every triangle carries its own depth key (the mean camera-space z of its stored vertices). A
    triangle with a non-finite coordinate, or drawn in a colour with zero alpha, is never added.

    What a caller emits between beginBlock and endBlock becomes a block that a later build may add
    again whole, as long as its camera differs from this one's at most by a pivot moved with the
    picture kept (begin says so): its x and y are then unchanged, and z is measured from a depth
    anchor that stays put while blocks are kept. The sort then keeps the previous order of the kept
    triangles and only sorts the new ones into it, so a build that changes little costs little.
    The buffers are kept between builds: begin() clears them without giving back their memory.
*/
class MeshEmitter
{
public:
    // Starts a new list for the frame camera and view size; budget = most triangles to accept. With
    // keepBlocks, blocks of the previous build stay valid when the camera allows it (blocksKept).
    void begin (const ViewState& camera, int width, int height, size_t budget = sceneTriangleBudget,
                bool keepBlocks = false);
    bool blocksKept() const noexcept { return kept; }
    // Camera z of the depth anchor seen from the pivot: added to the stored z, it gives pivot-relative z.
    double getDepthShift() const noexcept { return depthShift; }

    // World point to camera space (pan applied; z from the depth anchor).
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

    // Blocks: see above; the block's storage is made for the expected count. addBlock is false when the
    // block would pass the budget (nothing is added).
    void beginBlock (size_t expectedTriangles = 0);
    // A block in place of one drawn before: its storage is written again when nothing else holds it,
    // else new storage is made for as many triangles as it had, or as expected when it had none.
    void beginBlock (std::shared_ptr<const MeshBlock>&& replaced, size_t expectedTriangles = 0);
    std::shared_ptr<const MeshBlock> endBlock();
    bool addBlock (const std::shared_ptr<const MeshBlock>& block);

    // Sorts back to front (stable: equal depths keep their emission order) and hands everything emitted
    // to the scene: the parts and the drawing order.
    void finish (Scene& scene);
    // What a scene no reader holds any more leaves for the next build's storage.
    void recycle (std::shared_ptr<Scene>&& scene);
    // Back-to-front vertices of everything emitted since begin (tests).
    void writeSorted (VertexBuffer& out);

    // Rings and spheres emitted from now on are cut at this detail (full after begin).
    void setDetail (Detail newDetail) noexcept { detail = newDetail; }
    Detail getDetail() const noexcept { return detail; }
    // Moves the budget within a build, so that a part of the scene can be kept from using all of it.
    void setBudget (size_t triangles) noexcept;
    size_t getBudget() const noexcept { return budget; }

    size_t getTriangleCount() const noexcept { return triangleCount; }
    bool reachedBudget() const noexcept { return budgetReached; }
    double getScale() const noexcept { return scale; }
    const CameraBasis& getBasis() const noexcept { return basis; }
    // Depth key and vertices of triangle i, in emission order.
    double getDepth (size_t i) const;
    const Vertex* getTriangle (size_t i) const;

private:
    struct CameraPoint
    {
        Vec3 position, normal;
    };

    // A run of the loose triangles (null block), or a whole block; `data` is where its triangles are.
    using Part = TriangleSort::Part;

    void addStrip (const Vec3& a, const Vec3& b, juce::Colour colour, double width, bool glow);
    // A strip between camera-space ends, clipped to the slab first.
    void addCameraStrip (Vec3 start, Vec3 end, const float rgba[4], double width, bool glow);
    // Clips camera-space ends to the slab in place; false when nothing remains.
    bool clipCamera (Vec3& a, Vec3& b) const;
    void addCones (const Vec3& cameraCentre, double radius, int segments, const float rgba[4], float material);
    void addClippedTriangle (const CameraPoint& a, const CameraPoint& b, const CameraPoint& c, const float rgba[4],
                             float material);
    void addTriangle (const CameraPoint& a, const CameraPoint& b, const CameraPoint& c, const float rgba[4],
                      float material);
    bool isDiscInView (const Vec3& cameraCentre, double radius) const;
    void closeLooseRun();
    void sortTriangles();
    std::pair<const MeshBlock*, size_t> locate (size_t i) const;

    CameraBasis basis;
    Vec3 pivot, anchor;
    double panX = 0.0, panY = 0.0, scale = 1.0, depthShift = 0.0;
    double halfWidth = 1.0, halfHeight = 1.0; // the clip slab in world units
    size_t budget = sceneTriangleBudget;
    bool budgetReached = false, kept = false;
    Detail detail = Detail::full;
    // The camera the depth anchor was set for; blocks are kept while a build's camera shows what it showed.
    ViewState epochCamera;
    int epochWidth = 0, epochHeight = 0;

    std::shared_ptr<MeshBlock> loose = std::make_shared<MeshBlock>(), building, spareLoose;
    // Storage of blocks that released scenes left, for the blocks of later builds (a crowd of children
    // drawn afresh each frame then allocates nothing).
    static constexpr size_t maxSpareBlocks = 65'536;
    std::vector<std::shared_ptr<MeshBlock>> spareBlocks;
    size_t looseRunStart = 0, triangleCount = 0;
    std::vector<Part> parts;
    TriangleOrder order, spareOrder;
    TriangleSort triangleSort;
    std::vector<CameraPoint> sphereGrid;
    std::vector<double> cosines, sines;
    // Cosine and sine of 2 pi i / n for i = 0 .. n, by n: rings and cones of one size share them.
    const std::vector<std::pair<double, double>>& unitCircle (int segments);
    std::vector<std::vector<std::pair<double, double>>> circles;
};
} // namespace kestrovane

#pragma once

#include "workspace/BulkMemory.h"
#include "workspace/Camera.h"

#include <array>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace kestrovane
{
// The GPU vertex: 44 tightly packed bytes of 32-bit floats.
struct Vertex
{
    float position[3]; // camera space in world units: x right, y up, z toward the viewer, pan applied
    float normal[3]; // camera space; zero for flat geometry; x runs -1 .. +1 across a glow line
    float colour[4]; // straight red, green, blue, alpha in 0 .. 1
    float material; // one of Material
};
static_assert (sizeof (Vertex) == 44, "the renderer's attribute layout assumes 44-byte vertices");

// Leaves new elements uninitialised on resize: vertex buffers are always written right after growing. Their
// storage is bulk memory, kept for the next buffers when released.
template <typename T> struct DefaultInitAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    T* allocate (std::size_t n)
    {
        if (n > std::size_t (-1) / sizeof (T))
            throw std::bad_array_new_length();
        return static_cast<T*> (BulkMemory::allocate (n * sizeof (T)));
    }
    void deallocate (T* p, std::size_t n) noexcept { BulkMemory::release (p, n * sizeof (T)); }
    template <typename U> void construct (U* p) noexcept { ::new ((void*) p) U; }
    template <typename U, typename... Args> void construct (U* p, Args&&... args)
    {
        ::new ((void*) p) U (std::forward<Args> (args)...);
    }
};
using VertexBuffer = std::vector<Vertex, DefaultInitAllocator<Vertex>>;
// Triangle numbers in drawing order.
using TriangleOrder = std::vector<std::uint32_t, DefaultInitAllocator<std::uint32_t>>;

// How the fragment shader lights a vertex's triangle.
namespace Material
{
constexpr float solid = 0.0f;
constexpr float soapFilm = 1.0f;
constexpr float glowLine = 2.0f;
constexpr float glowShell = 3.0f;
} // namespace Material

// A text drawn over the workspace, centred on (x, y) in view pixels. Tips name an axis end.
struct Label
{
    juce::String text;
    float x = 0.0f, y = 0.0f;
    juce::Colour colour;
    bool isTip = false;
};

// Triangles emitted together: three vertices and one depth key (mean camera z) each. A block that a
// scene shares is never changed again, so later scenes of an unchanged camera may share it too.
struct MeshBlock
{
    VertexBuffer vertices;
    std::vector<double> depths;

    size_t getTriangleCount() const noexcept { return depths.size(); }
};

// Triangles first .. first + count - 1 of one block.
struct MeshPart
{
    std::shared_ptr<const MeshBlock> block;
    std::uint32_t first = 0, count = 0;
};

/*  One finished frame of the workspace: camera-space triangles with their back-to-front order, and the
    labels painted on top. Built on the message thread, published behind the view's mutex and never
    changed afterwards; the render thread and the painting read it without a lock.

    The triangles are those of the parts laid end to end, numbered from 0 in that (emission) order; the
    drawing order lists these numbers from the farthest triangle to the nearest.
*/
struct Scene
{
    int width = 1, height = 1; // view pixels at build time
    std::array<float, 16> projection {}; // column-major
    std::vector<MeshPart> parts;
    TriangleOrder order; // triangle numbers, back to front
    juce::Colour backgroundColour;
    juce::Colour accentColour;
    juce::String rendererStatus; // a renderer failure, else empty
    std::vector<Label> labels;

    size_t getTriangleCount() const noexcept { return order.size(); }
    // The vertices of every triangle in drawing order.
    VertexBuffer verticesInDrawingOrder() const;
};

// The camera a frame is drawn from: the live camera, or the interpolated one of a transition.
struct FrameCamera
{
    ViewState camera;
    juce::String outerId; // the workspace walked
    juce::String innerId; // the child being entered or left during a transition, else empty
    double blend = 0.0; // 0 = fully outside at outerId, 1 = fully inside innerId
    double highlight = 1.0; // strength of the selection highlight, 0 .. 1
    double levelScale = 1.0; // inner radius / 12
};
} // namespace kestrovane

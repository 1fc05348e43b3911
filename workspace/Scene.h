#pragma once

#include "workspace/Camera.h"

#include <array>
#include <cstdint>
#include <memory>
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

// Leaves new elements uninitialised on resize: vertex buffers are always written right after growing.
template <typename T> struct DefaultInitAllocator : std::allocator<T>
{
    template <typename U> struct rebind
    {
        using other = DefaultInitAllocator<U>;
    };
    using std::allocator<T>::allocator;
    template <typename U> void construct (U* p) noexcept { ::new ((void*) p) U; }
    template <typename U, typename... Args> void construct (U* p, Args&&... args)
    {
        ::new ((void*) p) U (std::forward<Args> (args)...);
    }
};
using VertexBuffer = std::vector<Vertex, DefaultInitAllocator<Vertex>>;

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

/*  One finished frame of the workspace: depth-sorted camera-space triangles (back to front) and the
    labels painted on top. Built on the message thread, published behind the view's mutex and never
    changed afterwards; the render thread and the painting read it without a lock.
*/
struct Scene
{
    int width = 1, height = 1; // view pixels at build time
    std::array<float, 16> projection {}; // column-major
    VertexBuffer vertices; // three per triangle, in drawing order
    juce::Colour backgroundColour;
    juce::Colour accentColour;
    juce::String rendererStatus; // a renderer failure, else empty
    std::vector<Label> labels;

    size_t getTriangleCount() const noexcept { return vertices.size() / 3; }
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

// Scene building as the view does it when the camera turns: a full build of the workspace, published
// and then released, with the builder's buffers kept between builds. Counters: triangles per scene.
// Run with --benchmark_min_time=3: the first build also pays for growing the buffers.

#include "bench/workspace/BenchDocuments.h"

#include <benchmark/benchmark.h>

namespace kestrovane
{
namespace
{
void buildScenes (benchmark::State& state, const Document& document)
{
    SceneBuilder builder;
    auto inputs = bench::defaultInputs (document);
    const auto yaw = inputs.frame.camera.yaw;
    size_t triangles = 0;
    auto turn = false;
    for (auto _ : state)
    {
        // A camera turned by a hair each time: nothing of the last build can be kept, as in an orbit.
        inputs.frame.camera.yaw = turn ? yaw + 1e-9 : yaw;
        turn = !turn;
        auto scene = builder.build (document, inputs);
        triangles = scene->getTriangleCount();
        benchmark::DoNotOptimize (scene->order.data());
        builder.recycle (std::move (scene));
    }
    state.counters["triangles"] = (double) triangles;
    state.counters["vertexMB"] = (double) triangles * 3.0 * sizeof (Vertex) / 1e6;
}

void Build100Children3Axes50Edges (benchmark::State& state)
{
    static const auto document = bench::makeWorkspace (100, 0.6, 50);
    buildScenes (state, document);
}

void Build1000Children (benchmark::State& state)
{
    static const auto document = bench::makeWorkspace (1000, 0.3, 0);
    buildScenes (state, document);
}

// 20,000 children of radius 0.11 (about 3 px wide at the default camera), as a large stored document holds.
void Build20000Children (benchmark::State& state)
{
    static const auto document = bench::makeWorkspace (20000, 0.11, 0);
    buildScenes (state, document);
}

// What a hover adds to the view's scene: the camera stays, the hovered child alternates between two.
void HoverRebuild (benchmark::State& state)
{
    const auto& document = state.range (0) == 20000 ? []() -> const Document& {
        static const auto d = bench::makeWorkspace (20000, 0.11, 0);
        return d;
    }()
        : []() -> const Document& {
              static const auto d = bench::makeWorkspace (1000, 0.11, 0);
              return d;
          }();
    SceneBuilder builder;
    auto inputs = bench::defaultInputs (document);
    const auto& children = document.findNode (document.workspaceId)->children;
    size_t i = 0;
    for (auto _ : state)
    {
        inputs.hoveredInflexionId = children[++i % 2];
        auto scene = builder.build (document, inputs);
        benchmark::DoNotOptimize (scene->order.data());
        builder.recycle (std::move (scene));
    }
}

// Children of radius 12 at the origin, 200 deep: each as large on screen as its parent.
void BuildDeepNesting (benchmark::State& state)
{
    static const auto document = [] {
        Document d;
        auto parent = d.state.rootId;
        for (int i = 0; i < 200; ++i)
        {
            Document::Node child;
            child.id = juce::Uuid().toString();
            child.parent = parent;
            child.radius = workspaceRadius;
            d.state.nodes.edit (parent)->children.push_back (child.id);
            const auto id = child.id;
            d.state.nodes.insert (id, std::move (child));
            parent = id;
        }
        return d;
    }();
    buildScenes (state, document);
}

BENCHMARK (Build100Children3Axes50Edges)->Unit (benchmark::kMillisecond);
BENCHMARK (Build1000Children)->Unit (benchmark::kMillisecond);
BENCHMARK (Build20000Children)->Unit (benchmark::kMillisecond);
BENCHMARK (HoverRebuild)->Arg (1000)->Arg (20000)->Unit (benchmark::kMillisecond);
BENCHMARK (BuildDeepNesting)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace kestrovane

// Saving a root whose 40,000 children are attached to 100, 1,000 or 4,000 axes, all on their axis
// points, beside two controls: the same children at the same places, free, in a root without axes,
// and in the root with its axes. Saving finds each attached child's axis to see whether the child
// stands on its point; the three should cost about the same whatever the number of axes (the
// attached children's text is a little longer: their axis ids and positions).

#include "bench/BenchTime.h"
#include "document/Document.h"
#include "document/DocumentValidation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace kestrovane
{
namespace
{
constexpr int childCount = 40000;

struct Sample
{
    ~Sample() { file.deleteFile(); }

    Document document;
    juce::File file;
};

enum class Children
{
    freeWithoutAxes,
    freeBesideAxes,
    attached,
};

/*  `axisCount` axes through the root, spread over a half sphere so that no two are parallel, with
    the same number of children of radius 0.01 on each, both ways from 2 to 11 units out; or those
    children free at the same places, in a root with or without the axes.
*/
std::unique_ptr<Sample> makeSample (int axisCount, Children kind)
{
    auto sample = std::make_unique<Sample>();
    auto& state = sample->document.state;
    auto root = state.nodes.at (state.rootId);
    std::vector<Document::Axis> axes;
    for (int a = 0; a < axisCount; ++a)
    {
        // A Fibonacci lattice on the half sphere z > 0.
        const auto z = 1.0 - (a + 0.5) / axisCount;
        const auto r = std::sqrt (1.0 - z * z);
        const auto angle = a * 2.399963229728653;
        Document::Axis axis;
        axis.id = juce::Uuid().toString();
        axis.direction = normalizedVector ({ r * std::cos (angle), r * std::sin (angle), z });
        axis.properties.name = "Axis";
        axes.push_back (axis);
    }

    const auto perAxis = childCount / axisCount, perSide = perAxis / 2;
    std::vector<ChildSphere> spheres;
    for (const auto& axis : axes)
        for (int j = 0; j < perAxis; ++j)
        {
            const auto distance = (j < perSide ? 1.0 : -1.0) * (2.0 + 9.0 * ((j % perSide) + 0.5) / perSide);
            Document::Node child;
            child.id = juce::Uuid().toString();
            child.parent = root.id;
            child.radius = 0.01;
            child.properties.name = "Inflexion";
            child.axisPosition = axis.positionOf (distance);
            child.position = axis.pointAt (child.axisPosition);
            if (kind == Children::attached)
                child.axisId = axis.id;
            else
                child.axisPosition = 0.0;
            spheres.push_back ({ {}, child.position, child.radius });
            root.children.push_back (child.id);
            const auto id = child.id;
            state.nodes.insert (id, std::move (child));
        }
    if (anySpheresOverlap (spheres))
    {
        std::fprintf (stderr, "the children overlap\n");
        std::abort();
    }
    if (kind != Children::freeWithoutAxes)
        root.axes = std::move (axes);
    const auto rootId = root.id;
    state.nodes.insert (rootId, std::move (root));

    sample->file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                       .getChildFile ("kestrovane-axes-bench-" + juce::String (axisCount) + ".inflexion");
    return sample;
}

// One sample kept at a time, so that every case is measured with the same memory in use.
Sample& sampleOf (int axisCount, Children kind)
{
    static std::pair<int, Children> current;
    static std::unique_ptr<Sample> sample;
    if (sample == nullptr || current != std::pair (axisCount, kind))
    {
        sample.reset();
        sample = makeSample (axisCount, kind);
        current = { axisCount, kind };
    }
    return *sample;
}

void save (benchmark::State& state, int axisCount, Children kind)
{
    auto& sample = sampleOf (axisCount, kind);
    for (auto _ : state)
        if (sample.document.save (sample.file).failed())
            state.SkipWithError ("save failed");
    state.counters["axes"] = (double) sample.document.state.nodes.at (sample.document.state.rootId).axes.size();
    state.counters["MB"] = (double) sample.file.getSize() / 1e6;
}

const int registered = [] {
    const std::pair<const char*, Children> kinds[] = { { "freeWithoutAxes", Children::freeWithoutAxes },
                                                       { "freeBesideAxes", Children::freeBesideAxes },
                                                       { "attached", Children::attached } };
    for (const auto axisCount : { 100, 1000, 4000 })
        for (const auto& [kindName, kind] : kinds)
        {
            const auto name = juce::String ("Save40000Children/") + kindName + "/" + juce::String (axisCount);
            benchmark::RegisterBenchmark (name.toRawUTF8(), save, axisCount, kind)
                ->Unit (benchmark::kMillisecond)
                ->MinTime (bench::minTime (1.0));
        }
    return 0;
}();
} // namespace
} // namespace kestrovane

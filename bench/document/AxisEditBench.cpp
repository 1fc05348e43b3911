// What one step of a drag or a slider costs when the edit moves many spheres or tests one against
// many siblings: gamut, warp, bias and direction edits of an axis carrying N attached children of
// radius 0.01, and a free child moved among N siblings. Each step runs inside a gesture, as the view
// and the inspector frame them. The sizes show how the cost grows with N.

#include "document/Document.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <stdexcept>

namespace
{
using kestrovane::Document;
using kestrovane::Selection;
using kestrovane::Vec3;

constexpr double childRadius = 0.01;

// A root with one axis (1, 0, 0) and `count` children of radius 0.01 spread evenly over it.
juce::String buildAttached (Document& document, int count)
{
    Document::Axis axis;
    axis.id = juce::Uuid().toString();
    const auto axisId = axis.id;
    document.state.nodes.edit (document.state.rootId)->axes.push_back (axis);
    for (int i = 0; i < count; ++i)
    {
        Document::Node node;
        node.id = juce::Uuid().toString();
        node.parent = document.state.rootId;
        node.radius = childRadius;
        node.axisId = axisId;
        node.axisPosition = count == 1 ? 0.0 : -1.0 + 2.0 * i / (count - 1);
        node.position = axis.pointAt (node.axisPosition);
        document.state.nodes.edit (document.state.rootId)->children.push_back (node.id);
        const auto id = node.id;
        document.state.nodes.insert (id, std::move (node));
    }
    return axisId;
}

// Every step alternates between two values that both keep the children apart, so every step moves
// all of them.
template <typename Edit> void axisSteps (benchmark::State& state, Edit&& edit)
{
    const auto count = (int) state.range (0);
    Document document;
    const auto axisId = buildAttached (document, count);
    document.beginGesture (axisId);
    auto flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        if (!edit (document, axisId, flip))
            throw std::logic_error ("the benchmark's axis edit was refused");
    }
    document.endGesture();
    state.counters["children"] = count;
    state.SetComplexityN (count);
}

void BM_AxisGamut (benchmark::State& state)
{
    axisSteps (state, [] (Document& d, const juce::String& a, bool f) { return d.setAxisGamut (a, f ? 0.99 : 1.0); });
}

void BM_AxisWarp (benchmark::State& state)
{
    axisSteps (state, [] (Document& d, const juce::String& a, bool f) { return d.setAxisWarp (a, f ? 0.005 : 0.0); });
}

void BM_AxisBias (benchmark::State& state)
{
    axisSteps (state, [] (Document& d, const juce::String& a, bool f) { return d.setAxisBias (a, f ? 0.005 : 0.0); });
}

void BM_AxisDirection (benchmark::State& state)
{
    axisSteps (state, [] (Document& d, const juce::String& a, bool f) {
        return d.setAxisDirection (a, f ? Vec3 { 1.0, 0.001, 0.0 } : Vec3 { 1.0, 0.0, 0.0 });
    });
}

// Single edits outside any gesture, as a typed value or a menu command makes them: every step records its
// own undo state, and the undo stack fills to its limit and then drops its oldest step, as in a long session.
template <typename Edit> void singleAxisEdits (benchmark::State& state, Edit&& edit)
{
    const auto count = (int) state.range (0);
    Document document;
    const auto axisId = buildAttached (document, count);
    auto flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        if (!edit (document, axisId, flip))
            throw std::logic_error ("the benchmark's axis edit was refused");
    }
    state.counters["children"] = count;
    state.counters["undo_steps"] = (double) document.undoStack.size();
}

void BM_SingleAxisGamut (benchmark::State& state)
{
    singleAxisEdits (state,
                     [] (Document& d, const juce::String& a, bool f) { return d.setAxisGamut (a, f ? 0.99 : 1.0); });
}

void BM_SingleAxisWarp (benchmark::State& state)
{
    singleAxisEdits (state,
                     [] (Document& d, const juce::String& a, bool f) { return d.setAxisWarp (a, f ? 0.005 : 0.0); });
}

void BM_SingleAxisBias (benchmark::State& state)
{
    singleAxisEdits (state,
                     [] (Document& d, const juce::String& a, bool f) { return d.setAxisBias (a, f ? 0.005 : 0.0); });
}

void BM_SingleAxisDirection (benchmark::State& state)
{
    singleAxisEdits (state, [] (Document& d, const juce::String& a, bool f) {
        return d.setAxisDirection (a, f ? Vec3 { 1.0, 0.001, 0.0 } : Vec3 { 1.0, 0.0, 0.0 });
    });
}

// A root with `count` free children of radius 0.01 on a cubic lattice of spacing 0.2 around the
// centre; the first sits at a corner, with room to move outward.
juce::String buildSiblings (Document& document, int count)
{
    const auto side = (int) std::ceil (std::cbrt ((double) count));
    juce::String first;
    for (int i = 0; i < count; ++i)
    {
        Document::Node node;
        node.id = juce::Uuid().toString();
        node.parent = document.state.rootId;
        node.radius = childRadius;
        node.position = { 0.2 * (i % side - side / 2), 0.2 * (i / side % side - side / 2),
                          0.2 * (i / (side * side) - side / 2) };
        document.state.nodes.edit (document.state.rootId)->children.push_back (node.id);
        if (i == 0)
            first = node.id;
        const auto id = node.id;
        document.state.nodes.insert (id, std::move (node));
    }
    return first;
}

void BM_MoveAmongSiblings (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    Document document;
    const auto moved = buildSiblings (document, count);
    const auto start = document.findNode (moved)->position;
    document.beginGesture (moved);
    auto flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        if (!document.moveInflexion (moved, start + Vec3 { flip ? -0.05 : 0.0, 0.0, 0.0 }))
            throw std::logic_error ("the benchmark's move was refused");
    }
    document.endGesture();
    state.counters["siblings"] = count;
    state.SetComplexityN (count);
}

// A move after an edit elsewhere in the document (a colour), as when a drag follows the inspector.
void BM_MoveAfterRecolour (benchmark::State& state)
{
    const auto count = (int) state.range (0);
    Document document;
    const auto moved = buildSiblings (document, count);
    const auto start = document.findNode (moved)->position;
    auto flip = false;
    for (auto _ : state)
    {
        flip = !flip;
        document.applyStyle (Selection::Kind::inflexion, moved, juce::Colour (flip ? 0xff102030u : 0xff405060u), 0);
        if (!document.moveInflexion (moved, start + Vec3 { flip ? -0.05 : 0.0, 0.0, 0.0 }))
            throw std::logic_error ("the benchmark's move was refused");
    }
    state.counters["siblings"] = count;
}

BENCHMARK (BM_AxisGamut)->Arg (125)->Arg (250)->Arg (500)->Arg (1000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (BM_AxisWarp)->Arg (125)->Arg (250)->Arg (500)->Arg (1000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (BM_AxisBias)->Arg (125)->Arg (250)->Arg (500)->Arg (1000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (BM_AxisDirection)->Arg (125)->Arg (250)->Arg (500)->Arg (1000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (BM_SingleAxisGamut)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SingleAxisWarp)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SingleAxisBias)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_SingleAxisDirection)->Arg (1000)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_MoveAmongSiblings)->Arg (1000)->Arg (10000)->Arg (100000)->Unit (benchmark::kMillisecond)->Complexity();
BENCHMARK (BM_MoveAfterRecolour)->Arg (100000)->Unit (benchmark::kMillisecond);
} // namespace

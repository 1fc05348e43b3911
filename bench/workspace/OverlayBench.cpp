// What a mouse move, a refresh of the depth-path bar, opening the depth picker and planning a travel cost
// with large input: names of a megabyte, paths thousands of levels deep. The view is never shown; its clock
// is the benchmark's, so callouts stay in the state set up.

#include "bench/workspace/BenchDocuments.h"
#include "tests/workspace/MouseEvents.h"
#include "workspace/WorkspaceViewImpl.h"

#include <benchmark/benchmark.h>

namespace kestrovane
{
struct WorkspaceViewTestAccess
{
    static WorkspaceView::Impl& impl (WorkspaceView& view) { return *view.impl; }
};

namespace
{
using Access = WorkspaceViewTestAccess;

juce::String nameOfLength (int length, int index)
{
    if (length <= 0)
        return "Inflexion " + juce::String (index);
    // Shared text: a thousand levels of megabyte names cost one megabyte.
    static std::map<int, juce::String> texts;
    auto& text = texts[length];
    if (text.isEmpty())
        text = juce::String::repeatedString ("x", length);
    return text;
}

// 100 children, every name (children, axes, edges) of the given length, labels on, a callout open over
// the child under the mouse; each iteration is one mouse move there.
void MouseMoveWithCallout (benchmark::State& state)
{
    const auto length = (int) state.range (0);
    auto document = bench::makeWorkspace (100, 0.6, 50);
    auto* root = document.state.nodes.edit (document.state.rootId);
    for (auto& axis : root->axes)
        axis.properties.name = nameOfLength (length, 0);
    for (auto& edge : root->edges)
        edge.properties.name = nameOfLength (length, 1);
    for (const auto& id : std::vector<juce::String> (root->children))
        document.state.nodes.edit (id)->properties.name = nameOfLength (length, 2);

    WorkspaceView view (document);
    auto& impl = Access::impl (view);
    auto now = 1000.0;
    impl.clock = [&] { return now; };
    view.setSize (1200, 800);
    view.setAxisLabelsVisible (true);
    view.setEdgeLabelsVisible (true);
    const auto* child = document.findNode (root->children.front());
    const auto at = impl.projection().toScreen (child->position).toFloat();
    view.mouseMove (testing::mouseEventAt (view, at));
    now += 2000.0;
    view.mouseMove (testing::mouseEventAt (view, at));
    if (impl.calloutAnimations.empty() || impl.calloutAnimations.back().state != CalloutState::shown)
    {
        state.SkipWithError ("no callout opened");
        return;
    }
    for (auto _ : state)
        view.mouseMove (testing::mouseEventAt (view, at));
    state.counters["textWidthsCached"] = (double) impl.textWidths.size();
}

// What measuring and laying out one such name cost on every move before names were cut and widths cached.
void MeasureWholeName (benchmark::State& state)
{
    const auto text = nameOfLength ((int) state.range (0), 0);
    const juce::Font font (juce::FontOptions (13.0f));
    for (auto _ : state)
        benchmark::DoNotOptimize (juce::GlyphArrangement::getStringWidth (font, text));
}

// Painting one scene label of that length in its 120 x 18 box, as the overlay does every frame; cut (as
// now) or whole (before).
void PaintLabel (benchmark::State& state)
{
    const auto whole = nameOfLength ((int) state.range (0), 0);
    const auto text = state.range (1) != 0 ? displayText (whole) : whole;
    juce::Image image (juce::Image::ARGB, 200, 40, true);
    juce::Graphics g (image);
    g.setFont (juce::FontOptions (11.0f));
    for (auto _ : state)
        g.drawText (text, juce::Rectangle<float> (40.0f, 11.0f, 120.0f, 18.0f), juce::Justification::centred, false);
}

// A chain of `depth` nested inflexions with names of `length` characters, entered at the deepest.
struct Chain
{
    Chain (int depth, int length)
    {
        auto parent = document.state.rootId;
        for (int i = 0; i < depth; ++i)
        {
            Document::Node node;
            node.id = juce::Uuid().toString();
            node.parent = parent;
            node.position = { 1.0, 0.5, 0.0 };
            node.radius = 6.0;
            node.properties.name = nameOfLength (length, i);
            document.state.nodes.edit (parent)->children.push_back (node.id);
            parent = node.id;
            document.state.nodes.insert (node.id, std::move (node));
        }
        document.workspaceId = parent;
    }

    Document document;
};

// A refresh with the bar unchanged (what every document change costs), or rebuilt (a renamed level).
void RefreshBar (benchmark::State& state)
{
    Chain chain ((int) state.range (0), (int) state.range (1));
    WorkspaceView view (chain.document);
    view.setSize (1200, 800);
    auto& impl = Access::impl (view);
    const auto rebuild = state.range (2) != 0;
    auto* deepest = chain.document.state.nodes.edit (chain.document.workspaceId);
    int i = 0;
    for (auto _ : state)
    {
        if (rebuild)
            deepest->properties.name = "Level " + juce::String (++i);
        impl.syncBreadcrumb();
        impl.deleteRetired();
    }
    state.counters["chips"] = (double) impl.breadcrumbTokens.size();
}

void OpenDepthPicker (benchmark::State& state)
{
    Chain chain ((int) state.range (0), (int) state.range (1));
    WorkspaceView view (chain.document);
    view.setSize (1200, 800);
    auto& impl = Access::impl (view);
    for (auto _ : state)
    {
        impl.showDepthPicker();
        impl.hideDepthPicker();
        impl.deleteRetired();
    }
}

// Planning a travel from the deepest level to the root and back: one leg per level.
void PlanTravel (benchmark::State& state)
{
    Chain chain ((int) state.range (0), 8);
    WorkspaceView view (chain.document);
    view.setSize (1200, 800);
    auto& impl = Access::impl (view);
    const auto deepest = chain.document.workspaceId;
    for (auto _ : state)
    {
        impl.travelTo (chain.document.state.rootId);
        impl.stopTransition();
        impl.travelTo (deepest);
        impl.stopTransition();
        impl.deleteRetired();
    }
}

BENCHMARK (MouseMoveWithCallout)->Arg (0)->Arg (1 << 20)->Unit (benchmark::kMillisecond);
BENCHMARK (MeasureWholeName)->Arg (12)->Arg (1 << 16)->Unit (benchmark::kMillisecond);
BENCHMARK (PaintLabel)->Args ({ 1 << 16, 1 })->Args ({ 1 << 16, 0 })->Unit (benchmark::kMicrosecond);
BENCHMARK (RefreshBar)
    ->Args ({ 6, 20, 0 })
    ->Args ({ 6, 20, 1 })
    ->Args ({ 6, 1 << 20, 1 })
    ->Args ({ 10000, 20, 0 })
    ->Args ({ 10000, 20, 1 })
    ->Unit (benchmark::kMicrosecond);
BENCHMARK (OpenDepthPicker)
    ->Args ({ 6, 20 })
    ->Args ({ 1000, 20 })
    ->Args ({ 10000, 20 })
    ->Args ({ 1000, 1 << 20 })
    ->Unit (benchmark::kMillisecond);
BENCHMARK (PlanTravel)->Arg (6)->Arg (1000)->Arg (10000)->Unit (benchmark::kMillisecond);

} // namespace
} // namespace kestrovane

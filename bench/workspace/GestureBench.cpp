// One step of a drag as the view takes it from the pointer: the document edit, the edge relaxation and the
// refresh with its scene rebuild, wired as the shell wires the view. Each iteration is one drag event of a
// 2 px step, back and forth, so the drag never runs out of room. The view is never shown; its clock is the
// benchmark's. Counters: refused steps (should be 0) and triangles per scene.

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
const auto left = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);

struct DragBench
{
    explicit DragBench (Document& d)
        : document (d)
        , view (document)
    {
        Access::impl (view).clock = [this] { return now; };
        view.setSize (1200, 800);
        document.onChange = [this] { view.documentChanged(); };
        view.documentChanged();
    }

    ~DragBench() { document.onChange = nullptr; }

    WorkspaceView::Impl& impl() { return Access::impl (view); }
    juce::Point<float> at (Vec3 p) { return impl().projection().toScreen (p).toFloat(); }

    // Presses at `from` and drags 10 px along `step`'s direction, so the next steps are real drag steps.
    void start (juce::Point<float> from, juce::Point<float> step)
    {
        view.mouseDown (testing::mouseEventAt (view, from, left, 1));
        origin = from + step * 5.0f;
        for (int i = 1; i <= 5; ++i)
            view.mouseDrag (testing::mouseEventAt (view, from + step * (float) i, left));
        this->step = step;
    }

    void run (benchmark::State& state, const std::function<juce::String()>& value)
    {
        auto forth = true;
        auto refused = 0;
        for (auto _ : state)
        {
            const auto before = value();
            view.mouseDrag (testing::mouseEventAt (view, forth ? origin + step : origin, left));
            forth = !forth;
            refused += value() == before ? 1 : 0;
        }
        state.counters["refused"] = (double) refused;
        std::shared_ptr<const Scene> scene;
        {
            const std::scoped_lock lock (impl().sceneMutex);
            scene = impl().scene;
        }
        state.counters["triangles"] = scene != nullptr ? (double) scene->getTriangleCount() : 0.0;
        view.mouseUp (testing::mouseEventAt (view, origin, left, 1));
    }

    Document& document;
    WorkspaceView view;
    double now = 1000.0;
    juce::Point<float> origin, step;
};

juce::String text (const Vec3& v)
{
    return juce::String (v.x, 12) + " " + juce::String (v.y, 12) + " " + juce::String (v.z, 12);
}

// An inflexion of radius 0.45 dragged among 999 siblings, with five edges to relax.
void DragAmong1000Siblings (benchmark::State& state)
{
    auto document = bench::makeWorkspace (1000, 0.45, 0);
    auto* root = document.state.nodes.edit (document.state.rootId);
    const auto children = root->children;
    DragBench b (document);

    // The child nearest the view centre that the mouse picks at its own centre and can move both ways.
    juce::String dragged;
    for (const auto& id : children)
    {
        const auto centre = b.at (document.findNode (id)->position);
        if (b.impl().pickInflexion (centre) != id)
            continue;
        const auto* node = document.findNode (id);
        const auto crowded = std::any_of (children.begin(), children.end(), [&] (const juce::String& other) {
            const auto* sibling = document.findNode (other);
            return other != id &&
                   vectorLength (sibling->position - node->position) < node->radius + sibling->radius + 0.3;
        });
        if (!crowded && vectorLength (node->position) < 10.0)
        {
            dragged = id;
            break;
        }
    }
    if (dragged.isEmpty())
    {
        state.SkipWithError ("no child has room to move");
        return;
    }
    root = document.state.nodes.edit (document.state.rootId);
    for (int i = 0; i < 5; ++i)
        root->edges.push_back ({ juce::Uuid().toString(),
                                 dragged,
                                 children[(size_t) (i * 97 + 13) % children.size()] == dragged
                                     ? children[0]
                                     : children[(size_t) (i * 97 + 13) % children.size()],
                                 { "Edge", {}, juce::Colour (0xff75c8dd), 0 } });
    b.view.documentChanged();

    b.start (b.at (document.findNode (dragged)->position), { 2.0f, 0.0f });
    if (b.impl().gesture != Gesture::moveInSlice)
    {
        state.SkipWithError ("the press did not start a move");
        return;
    }
    b.run (state, [&] { return text (document.findNode (dragged)->position); });
}

// An axis turned with 1,000 children of radius 0.01 along it.
void TurnAxisWith1000Children (benchmark::State& state)
{
    Document document;
    auto* root = document.state.nodes.edit (document.state.rootId);
    Document::Axis axis;
    axis.id = juce::Uuid().toString();
    axis.direction = { 1.0, 0.0, 0.0 };
    root->axes.push_back (axis);
    for (int i = 0; i < 1000; ++i)
    {
        Document::Node node;
        node.id = juce::Uuid().toString();
        node.parent = document.state.rootId;
        node.radius = 0.01;
        node.axisId = axis.id;
        node.axisPosition = -0.999 + 0.002 * i;
        node.position = axis.pointAt (node.axisPosition);
        root->children.push_back (node.id);
        const auto id = node.id;
        document.state.nodes.insert (id, std::move (node));
    }
    DragBench b (document);

    // Beside the axis, clear of its children, far from the origin; dragged square to the axis on screen.
    const auto along = b.at (axis.pointAt (0.7)) - b.at ({});
    const auto across = juce::Point<float> (-along.y, along.x) / along.getDistanceFromOrigin();
    b.start (b.at (axis.pointAt (0.7)) + across * 4.0f, across * 2.0f);
    if (b.impl().gesture != Gesture::turnAxis)
    {
        state.SkipWithError ("the press did not start a turn");
        return;
    }
    b.run (state, [&] { return text (document.findAxis (axis.id)->direction); });
}

// Finding the pending insertion point for the shell's Import again, as every refresh does, among 1,000
// siblings. Control
// (argument 0): the newest point under the mouse is still free. Crafted (argument 1): it and all 16 earlier
// points of the trail are filled; argument 2 refills the trail before every refresh, so each one tries all
// 17 points (the first refresh after a placement), where argument 1 shows the refreshes after it.
void RefreshWithAPendingPlacement (benchmark::State& state)
{
    auto document = bench::makeWorkspace (1000, 0.45, 0);
    DragBench b (document);
    auto& impl = b.impl();
    std::vector<juce::Point<float>> filled, free;
    for (auto y = 150.0f; y < 650.0f && (filled.size() < 17 || free.empty()); y += 7.0f)
        for (auto x = 350.0f; x < 850.0f; x += 7.0f)
        {
            const auto placement = impl.findInsertionPoint ({ x, y });
            if (!placement.valid && vectorLength (placement.point) < 11.0)
                filled.push_back ({ x, y });
            else if (placement.valid)
                free.push_back ({ x, y });
        }
    if (filled.size() < 17 || free.empty())
    {
        state.SkipWithError ("no filled or free points to pend");
        return;
    }
    const auto crafted = state.range (0) >= 1;
    const auto refill = state.range (0) == 2;
    impl.placementPending = true;
    impl.placementMouse = crafted ? filled.back() : free.front();
    impl.placementTrail.assign (filled.begin(), filled.begin() + 16);
    for (auto _ : state)
    {
        if (refill)
            impl.placementTrail.assign (filled.begin(), filled.begin() + 16);
        impl.refreshGhost();
    }
    state.counters["valid"] = impl.pendingPlacement.valid ? 1.0 : 0.0;
}

BENCHMARK (DragAmong1000Siblings)->Unit (benchmark::kMillisecond);
BENCHMARK (RefreshWithAPendingPlacement)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);
BENCHMARK (TurnAxisWith1000Children)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace kestrovane

// What the view's refresh paths cost in one workspace of many children (20,000 of radius 0.11, as a large
// stored document holds) beside a control of 100: opening a document file (loading it alone is the
// control: the rest is what the view adds, its refresh on the change, taking over the stored view and the
// enter hint), entering the workspace from its parent and a mouse move from one child onto another.
// The view is never shown; its clock is the benchmark's.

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

const Document& workspaceOf (int children)
{
    static std::map<int, Document> documents;
    auto found = documents.find (children);
    if (found == documents.end())
        found = documents.emplace (children, bench::makeWorkspace (children, 0.11, 0)).first;
    return found->second;
}

// The same children one level down: the root holds one inflexion that holds them all.
Document nestedWorkspaceOf (int children)
{
    auto document = workspaceOf (children);
    const auto rootId = document.state.rootId;
    auto inner = *document.findNode (rootId);
    inner.id = juce::Uuid().toString();
    inner.parent = rootId;
    inner.position = {};
    inner.radius = 6.0;
    for (const auto& id : inner.children)
        document.state.nodes.edit (id)->parent = inner.id;
    auto* root = document.state.nodes.edit (rootId);
    root->children = { inner.id };
    root->axes.clear();
    const auto innerId = inner.id;
    document.state.nodes.insert (innerId, std::move (inner));
    return document;
}

// The workspace saved once, with a view turned from the default one as a file stores it.
const juce::File& fileOf (int children)
{
    static std::map<int, juce::File> files;
    auto found = files.find (children);
    if (found == files.end())
    {
        static const juce::TemporaryFile folder;
        folder.getFile().createDirectory();
        const auto file = folder.getFile().getChildFile (juce::String (children) + ".inflexion");
        auto document = workspaceOf (children);
        document.viewProvider = [] {
            DocumentView view;
            view.yaw = 0.8;
            view.pitch = 0.3;
            return view;
        };
        if (document.save (file).failed())
            return files[children];
        found = files.emplace (children, file).first;
    }
    return found->second;
}

void LoadDocument (benchmark::State& state)
{
    const auto& file = fileOf ((int) state.range (0));
    Document document;
    for (auto _ : state)
        if (document.load (file).failed())
            state.SkipWithError ("the document did not load");
}

// As the shell opens a file: the load (the view is not refreshed for the change it reports), then the view
// taken over from the file.
void OpenDocument (benchmark::State& state)
{
    const auto& file = fileOf ((int) state.range (0));
    Document document;
    WorkspaceView view (document);
    view.setSize (1200, 800);
    auto replacing = false;
    document.onChange = [&] {
        if (!replacing)
            view.documentChanged();
    };
    auto& impl = Access::impl (view);
    impl.clock = [] { return 1000.0; };
    const auto builtBefore = impl.scenesBuilt;
    for (auto _ : state)
    {
        replacing = true;
        const auto loaded = document.load (file);
        replacing = false;
        if (loaded.failed())
            state.SkipWithError ("the document did not load");
        view.documentReplaced();
    }
    state.counters["enterHints"] = (double) impl.calloutAnimations.size();
    state.counters["sceneBuilds"] = (double) (impl.scenesBuilt - builtBefore) / (double) state.iterations();
}

void EnterWorkspace (benchmark::State& state)
{
    auto document = nestedWorkspaceOf ((int) state.range (0));
    const auto rootId = document.state.rootId;
    const auto innerId = document.findNode (rootId)->children.front();
    WorkspaceView view (document);
    view.setSize (1200, 800);
    auto& impl = Access::impl (view);
    auto now = 1000.0;
    impl.clock = [&] { return now; };
    for (auto _ : state)
    {
        // Into the workspace, the first frame of the travel, and the travel's end: what the view does on
        // its own besides drawing the frames between.
        view.enterWorkspace (innerId);
        now += 1000.0;
        impl.timerCallback();
        state.PauseTiming();
        view.leaveWorkspace();
        now += 1000.0;
        impl.timerCallback();
        state.ResumeTiming();
    }
}

void HoverChild (benchmark::State& state)
{
    auto document = workspaceOf ((int) state.range (0));
    WorkspaceView view (document);
    view.setSize (1200, 800);
    auto& impl = Access::impl (view);
    impl.clock = [] { return 1000.0; };
    const auto* root = document.findNode (document.workspaceId);
    std::vector<juce::Point<float>> points;
    for (const auto& id : root->children)
    {
        const auto at = impl.projection().toScreen (document.findNode (id)->position).toFloat();
        if (impl.pickInflexion (at) == id)
            points.push_back (at);
        if (points.size() == 2)
            break;
    }
    if (points.size() < 2)
    {
        state.SkipWithError ("no two children to hover");
        return;
    }
    view.mouseMove (testing::mouseEventAt (view, points[0]));
    size_t i = 0;
    for (auto _ : state)
        view.mouseMove (testing::mouseEventAt (view, points[++i % 2]));
    state.counters["triangles"] = (double) impl.scene->getTriangleCount();
}

// Few iterations: one open or travel at 20,000 children is a whole refresh.
BENCHMARK (LoadDocument)->Arg (100)->Arg (20000)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (OpenDocument)->Arg (100)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (EnterWorkspace)->Arg (100)->Arg (2000)->Arg (20000)->Unit (benchmark::kMillisecond)->Iterations (5);
BENCHMARK (HoverChild)->Arg (100)->Arg (20000)->Unit (benchmark::kMillisecond);
} // namespace
} // namespace kestrovane

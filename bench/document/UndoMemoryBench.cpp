// What the undo history costs: bytes it holds beyond the live document, and time per edit,
// for a document of 10,000 nodes and 128 single-node edits.

#include "document/Document.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <stdexcept>

namespace
{
std::atomic<long long> liveBytes { 0 };
} // namespace

void* operator new (std::size_t size)
{
    if (auto* p = std::malloc (size))
    {
        liveBytes += (long long) malloc_usable_size (p);
        return p;
    }
    throw std::bad_alloc();
}

namespace
{
void release (void* p) noexcept
{
    if (p != nullptr)
        liveBytes -= (long long) malloc_usable_size (p);
    std::free (p);
}
} // namespace

void operator delete (void* p) noexcept
{
    release (p);
}

void operator delete (void* p, std::size_t) noexcept
{
    release (p);
}

namespace
{
using kestrovane::Document;
using kestrovane::Vec3;

// A root with 100 children of 99 children each, on grids that keep every sphere apart.
std::vector<juce::String> buildDocument (Document& document)
{
    std::vector<juce::String> leaves;
    auto add = [&] (const juce::String& parent, Vec3 position, double radius) {
        Document::Node node;
        node.id = juce::Uuid().toString();
        node.parent = parent;
        node.position = position;
        node.radius = radius;
        node.properties.name = "Inflexion";
        node.properties.description = "A described element of the benchmark document.";
        document.state.nodes.edit (parent)->children.push_back (node.id);
        const auto id = node.id;
        document.state.nodes.insert (id, std::move (node));
        return id;
    };
    for (int i = 0; i < 100; ++i)
    {
        const auto child =
            add (document.state.rootId, { (i % 5) * 2.2 - 4.4, (i / 5 % 5) * 2.2 - 4.4, (i / 25) * 2.2 - 3.3 }, 1.0);
        for (int j = 0; j < 99; ++j)
            leaves.push_back (
                add (child, { (j % 5) * 1.5 - 3.0, (j / 5 % 5) * 1.5 - 3.0, (j / 25) * 1.5 - 2.25 }, 0.45));
    }
    return leaves;
}

// One recorded edit: a small move of a leaf inside its parent.
void moveLeaf (Document& document, const juce::String& id, double dz)
{
    const auto* node = document.findNode (id);
    // Siblings' insides are entered by way of the root.
    document.setWorkspace (document.state.rootId);
    document.setWorkspace (node->parent);
    auto position = node->position;
    position.z += dz;
    if (!document.moveInflexion (id, position))
        throw std::logic_error ("the benchmark's move was refused");
}

void BM_UndoHistoryMemory (benchmark::State& state)
{
    for (auto _ : state)
    {
        state.PauseTiming();
        Document document;
        const auto empty = liveBytes.load();
        const auto leaves = buildDocument (document);
        const auto baseline = liveBytes.load();
        state.counters["document_bytes"] = (double) (baseline - empty);
        state.ResumeTiming();

        for (int i = 0; i < 128; ++i)
            moveLeaf (document, leaves[(size_t) (i * 77) % leaves.size()], 1e-3);

        state.PauseTiming();
        const auto undoBytes = (double) (liveBytes.load() - baseline);
        state.counters["undo_bytes"] = undoBytes;
        state.counters["undo_in_documents"] = undoBytes / state.counters["document_bytes"];
        state.counters["nodes"] = (double) document.state.nodes.size();
        state.ResumeTiming();
    }
    state.SetItemsProcessed (state.iterations() * 128);
}
BENCHMARK (BM_UndoHistoryMemory)->Unit (benchmark::kMillisecond)->Iterations (3);

// Steady state: the history is full, so every edit also drops the oldest step.
void BM_EditWithFullHistory (benchmark::State& state)
{
    Document document;
    const auto leaves = buildDocument (document);
    for (int i = 0; i < 128; ++i)
        moveLeaf (document, leaves[(size_t) i], 1e-3);
    size_t next = 0;
    for (auto _ : state)
        moveLeaf (document, leaves[next++ % leaves.size()], 1e-3);
    state.SetItemsProcessed (state.iterations());
}
BENCHMARK (BM_EditWithFullHistory)->Unit (benchmark::kMicrosecond);
} // namespace

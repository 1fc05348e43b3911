// Save and load of generated documents, beside a bare juce::JSON::parse of the same bytes and the
// document reader's own parser alone. Sizes: 1,000, 10,000 and 100,000 nodes, and the largest whose
// multi-line text stays under the 64 MiB file limit. Throughput is in bytes of the file per second.
// The reader's peak memory on that document is in ReaderMemoryBench. Saving and loading a large
// document use a few threads: the CPU column counts every thread of the process, the time column is
// how long the caller (the message thread) waits.

#include "bench/BenchTime.h"
#include "bench/document/BenchDocuments.h"
#include "document/Document.h"
#include "document/DocumentFileAccess.h"
#include "document/DocumentKeys.h"
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "document/Json.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <map>

namespace kestrovane
{
namespace
{
constexpr size_t nearLimit = 0; // stands for the largest document under the file limit

struct Sample
{
    ~Sample() { file.deleteFile(); }

    Document document;
    juce::File file;
    std::string text;
    juce::String juceText;
};

// The sample for one size, built on first use. Only one is kept, so that every size is measured
// with the same amount of memory in use.
const Sample& sampleOf (size_t nodes)
{
    static size_t currentNodes = 0;
    static std::unique_ptr<Sample> current;
    if (current != nullptr && currentNodes == nodes)
        return *current;
    current.reset();
    currentNodes = nodes;

    current = std::make_unique<Sample>();
    current->file = juce::File::getSpecialLocation (juce::File::tempDirectory)
                        .getChildFile ("kestrovane-bench-" + juce::String ((juce::int64) nodes) + ".inflexion");
    // Near the limit: the largest document whose multi-line text fits, as the editor saves it.
    std::string text;
    current->document = nodes == nearLimit ? bench::largestDocument (text) : bench::makeDocument (nodes);
    if (const auto saved = current->document.save (current->file); saved.failed())
    {
        std::fprintf (stderr, "%s\n", saved.getErrorMessage().toRawUTF8());
        std::abort();
    }
    current->text = current->file.loadFileAsString().toStdString();
    current->juceText = juce::String::fromUTF8 (current->text.data(), (int) current->text.size());
    return *current;
}

void describe (benchmark::State& state, const Sample& sample)
{
    state.SetBytesProcessed ((int64_t) state.iterations() * (int64_t) sample.text.size());
    state.counters["nodes"] = (double) sample.document.state.nodes.size();
    state.counters["MB"] = (double) sample.text.size() / 1e6;
}

void save (benchmark::State& state, size_t nodes)
{
    auto& sample = const_cast<Sample&> (sampleOf (nodes));
    for (auto _ : state)
        if (sample.document.save (sample.file).failed())
            state.SkipWithError ("save failed");
    describe (state, sample);
}

// The control for saving: the same bytes written and put in place as saving does, with nothing to format.
void write (benchmark::State& state, size_t nodes)
{
    const auto& sample = sampleOf (nodes);
    for (auto _ : state)
        if (replaceFileContent (sample.file, sample.text).failed())
            state.SkipWithError ("write failed");
    describe (state, sample);
}

void load (benchmark::State& state, size_t nodes)
{
    const auto& sample = sampleOf (nodes);
    for (auto _ : state)
    {
        Document document;
        if (document.load (sample.file).failed())
            state.SkipWithError ("load failed");
        benchmark::DoNotOptimize (document.state.nodes.size());
    }
    describe (state, sample);
}

void juceParse (benchmark::State& state, size_t nodes)
{
    const auto& sample = sampleOf (nodes);
    for (auto _ : state)
    {
        juce::var result;
        if (juce::JSON::parse (sample.juceText, result).failed())
            state.SkipWithError ("parse failed");
        benchmark::DoNotOptimize (result);
    }
    describe (state, sample);
}

void readerParse (benchmark::State& state, size_t nodes)
{
    const auto& sample = sampleOf (nodes);
    for (auto _ : state)
    {
        juce::var result;
        if (parseJson (sample.text.data(), sample.text.size(), documentKeys().all, result).failed())
            state.SkipWithError ("parse failed");
        benchmark::DoNotOptimize (result);
    }
    describe (state, sample);
}

const int registered = [] {
    const std::pair<const char*, size_t> sizes[] = {
        { "1000", 1000 }, { "10000", 10000 }, { "100000", 100000 }, { "near64MiB", nearLimit }
    };
    const std::pair<const char*, void (*) (benchmark::State&, size_t)> kinds[] = { { "Save", save },
                                                                                   { "Write", write },
                                                                                   { "Load", load },
                                                                                   { "JuceParse", juceParse },
                                                                                   { "ReaderParse", readerParse } };
    for (const auto& [name, nodes] : sizes)
        for (const auto& [kind, function] : kinds)
            benchmark::RegisterBenchmark ((std::string (kind) + "/" + name).c_str(), function, nodes)
                ->Unit (benchmark::kMillisecond)
                ->MeasureProcessCPUTime()
                ->MinTime (bench::minTime (3.0));
    return 0;
}();
} // namespace
} // namespace kestrovane

// The reader's peak memory and time for a valid document just under the 64 MiB file limit and for
// hostile files of 16 and 64 MiB that are cheap to write but were costly to read: empty node
// objects with the header after them, empty arrays under a name the reader does not know, one node
// with millions of one-letter children, and a view made of empty arrays. Peak memory is the rise
// of the process's resident high-water mark over the read (reset before it, with the heap trimmed),
// beside the file's size; the label is the reader's answer.

#include "bench/document/BenchDocuments.h"
#include "document/DocumentReader.h"
#include "document/DocumentWriter.h"
#include "tests/document/DocumentSamples.h"

#include <benchmark/benchmark.h>

#include <fstream>
#include <malloc.h>
#include <string>

namespace kestrovane
{
namespace
{
// A field of /proc/self/status in KiB.
long long statusKiB (const char* field)
{
    std::ifstream status ("/proc/self/status");
    std::string line;
    while (std::getline (status, line))
        if (line.rfind (field, 0) == 0)
            return std::stoll (line.substr (std::string (field).size()));
    return -1;
}

void resetPeak()
{
    malloc_trim (0);
    std::ofstream ("/proc/self/clear_refs") << "5";
}

using testing::CostlyFile;

// The writer's document, or one of the costly files.
struct Sample
{
    std::optional<CostlyFile> costly;
    friend bool operator== (const Sample&, const Sample&) = default;
};

std::string makeText (Sample sample, size_t size)
{
    if (sample.costly.has_value())
        return testing::costlyFileText (*sample.costly, size);
    std::string text;
    bench::largestDocument (text);
    return text;
}

const std::string& sampleText (Sample sample, size_t size)
{
    static std::pair<Sample, size_t> current {};
    static std::string text;
    if (text.empty() || current != std::pair (sample, size))
    {
        text = {};
        text = makeText (sample, size);
        current = { sample, size };
    }
    return text;
}

void read (benchmark::State& state, Sample sample)
{
    const auto& text = sampleText (sample, (size_t) state.range (0) << 20);
    long long peakKiB = 0;
    juce::String answer;
    for (auto _ : state)
    {
        state.PauseTiming();
        resetPeak();
        const auto before = statusKiB ("VmRSS:");
        state.ResumeTiming();
        {
            juce::String rootId;
            Document::NodeMap nodes;
            std::optional<DocumentView> view;
            const auto result = readDocumentBytes (text.data(), text.size(), rootId, nodes, &view);
            answer = result.wasOk() ? juce::String ("read ") + juce::String ((int) nodes.size()) + " nodes"
                                    : result.getErrorMessage();
        }
        state.PauseTiming();
        peakKiB = std::max (peakKiB, statusKiB ("VmHWM:") - before);
        state.ResumeTiming();
    }
    state.counters["file_MB"] = (double) text.size() / 1e6;
    state.counters["peak_MB"] = (double) peakKiB * 1024.0 / 1e6;
    state.counters["peak_per_byte"] = (double) peakKiB * 1024.0 / (double) text.size();
    state.SetLabel (answer.toStdString());
}

const int registered = [] {
    benchmark::RegisterBenchmark ("Read/Valid", [] (benchmark::State& s) { read (s, {}); })
        ->Arg (64)
        ->Unit (benchmark::kMillisecond)
        ->Iterations (3);
    const std::pair<const char*, CostlyFile> costly[] = {
        { "Read/ValidManyAxes", CostlyFile::manyAxes },
        { "Read/ValidManyEdges", CostlyFile::manyEdges },
        { "Read/EmptyNodesBeforeHeader", CostlyFile::emptyNodesBeforeHeader },
        { "Read/UnknownArrays", CostlyFile::unknownArrays },
        { "Read/OneLetterChildren", CostlyFile::oneLetterChildren },
        { "Read/ViewOfArrays", CostlyFile::viewOfArrays },
    };
    for (const auto& [name, kind] : costly)
    {
        auto* b = benchmark::RegisterBenchmark (name, [kind = kind] (benchmark::State& s) { read (s, { kind }); });
        if (kind != CostlyFile::manyAxes && kind != CostlyFile::manyEdges)
            b->Arg (16);
        b->Arg (64)->Unit (benchmark::kMillisecond)->Iterations (1);
    }
    return 0;
}();
} // namespace
} // namespace kestrovane

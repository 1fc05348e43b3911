// What a manifest costs the check: manifests of 1,048,574 bytes (the check fetches at most 1 MiB) of many
// distinct member names, in either order, and of many distinct platform objects, each beside the same size
// of one name repeated (the control), and of a release's formats listed over and over. "Read" is
// UpdaterClient::parseManifest alone. "Check" is a user's check by the real updater against a loopback
// feed, from the request to its answer: the process's CPU, the message thread's CPU, and "held ms", the
// longest the message thread went without running a 1 ms timer meanwhile.
//
// JUCE pools every name it reads once for the whole process: between runs the names are let go, as at
// each start of the editor.

#include "tests/support/MessagePump.h"
#include "tests/updater/LoopbackHttps.h"
#include "tests/updater/ScopedVariable.h"
#include "updater/AppUpdater.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <time.h>

namespace
{
using kestrovane::testing::ScopedVariable;

constexpr size_t manifestBytes = 1048574;

// Where a shape's members go: after the platforms block, inside it, or into the release's list of formats.
enum class Place
{
    top,
    platforms,
    formats
};

struct Shape
{
    const char* name;
    const char* label;
    Place place;
    std::function<juce::String (int)> member; // the i-th member, each of one width
};

juce::String numbered (const char* prefix, int n, const char* value)
{
    return juce::String (", \"") + prefix + juce::String (n).paddedLeft ('0', 7) + "\": " + value;
}

const Shape shapes[] = {
    { "one_name", "control: one name repeated", Place::top, [] (int) { return numbered ("n", 0, "0"); } },
    { "ascending_names", "distinct names, ascending", Place::top, [] (int i) { return numbered ("n", i, "0"); } },
    { "descending_names", "distinct names, descending", Place::top,
      [] (int i) { return numbered ("n", 9999999 - i, "0"); } },
    { "one_platform", "control: one platform object repeated", Place::platforms,
      [] (int) { return numbered ("p", 0, "{}"); } },
    { "distinct_platforms", "distinct platform objects", Place::platforms,
      [] (int i) { return numbered ("p", i, "{}"); } },
    { "formats", "one format listed over and over", Place::formats,
      [] (int i) { return juce::String (i == 0 ? "0" : ",0"); } },
    { "distinct_formats", "distinct formats", Place::formats,
      [] (int i) { return (i == 0 ? juce::String() : juce::String (",")) + juce::String (i); } },
    { "one_text_format", "one text format listed over and over", Place::formats,
      [] (int i) { return juce::String (i == 0 ? "\"z\"" : ",\"z\""); } },
};

// A release that the check finds up to date, padded to manifestBytes.
juce::String manifestOf (const Shape& shape)
{
    const auto place = (size_t) shape.place;
    const char* const opening[] = { " } }", " }", ", \"formats\": [" };
    const char* const closing[] = { " }", " } }", "] } } }" };
    const auto head = R"({ "product": "kestrovane", "kind": "app", "platforms": { "linux": { "version": "0.1.3", )"
                      R"("url": "https://example.com/k.zip", "sha256": ")" +
                      juce::String::repeatedString ("ab", 32) + "\"" + opening[place];
    const juce::String tail = closing[place];

    juce::MemoryOutputStream out;
    out << head;
    for (int i = 0;; ++i)
    {
        const auto next = shape.member (i);
        if (out.getDataSize() + (size_t) next.getNumBytesAsUTF8() + (size_t) tail.getNumBytesAsUTF8() > manifestBytes)
            break;
        out << next;
    }
    while (out.getDataSize() + (size_t) tail.getNumBytesAsUTF8() < manifestBytes)
        out << " ";
    out << tail;
    return out.toUTF8();
}

double processCpuMs()
{
    rusage use {};
    getrusage (RUSAGE_SELF, &use);
    const auto ms = [] (const timeval& t) { return (double) t.tv_sec * 1000.0 + (double) t.tv_usec / 1000.0; };
    return ms (use.ru_utime) + ms (use.ru_stime);
}

double threadCpuMs()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec * 1000.0 + (double) t.tv_nsec / 1.0e6;
}

void forgetPooledNames()
{
    juce::StringPool::getGlobalPool().garbageCollect();
}

void BM_Read (benchmark::State& state, const Shape& shape)
{
    const auto text = manifestOf (shape);
    for (auto _ : state)
    {
        const auto info = orv::UpdaterClient::parseManifest (text, "linux", "0.1.3");
        if (!info.isUsable())
            state.SkipWithError (info.error.toRawUTF8());
        state.PauseTiming();
        forgetPooledNames();
        state.ResumeTiming();
    }
    state.SetBytesProcessed (state.iterations() * (juce::int64) text.getNumBytesAsUTF8());
    state.SetLabel (shape.label);
}

// The longest time between two calls of a 1 ms timer on the message thread.
class HoldWatch : private juce::Timer
{
public:
    HoldWatch()
    {
        last = juce::Time::getMillisecondCounterHiRes();
        startTimer (1);
    }
    ~HoldWatch() override { stopTimer(); }

    double longestMs() const { return longest; }

private:
    void timerCallback() override
    {
        const auto now = juce::Time::getMillisecondCounterHiRes();
        longest = juce::jmax (longest, now - last);
        last = now;
    }

    double last = 0, longest = 0;
};

void BM_Check (benchmark::State& state, const Shape& shape)
{
    const auto home = juce::File::createTempFile ("manifest-bench");
    home.createDirectory();
    const ScopedVariable homeVariable ("HOME", home.getFullPathName());
    const ScopedVariable configVariable ("XDG_CONFIG_HOME", home.getChildFile ("config").getFullPathName());

    kestrovane::testing::LoopbackHttpsServer server;
    const auto manifest = server.files().getChildFile ("feed/kestrovane/update.json");
    if (!server.isRunning() || !manifest.getParentDirectory().createDirectory() ||
        !manifest.replaceWithText (manifestOf (shape)))
    {
        state.SkipWithError ("the loopback feed did not start");
        return;
    }
    const ScopedVariable feed ("KESTROVANE_UPDATE_FEED", server.url ("/files/feed"));

    juce::Component parent;
    juce::String answer;
    kestrovane::AppUpdater::Options options;
    options.executable = home.getChildFile ("app/Kestrovane");
    options.ask = [&] (const kestrovane::UpdateBox& box, std::function<void (int)>) { answer = box.message; };
    double processCpu = 0, threadCpu = 0, held = 0;
    for (auto _ : state)
    {
        answer = {};
        auto updater = std::make_unique<kestrovane::AppUpdater> (parent, options);
        const HoldWatch watch;
        const auto started = juce::Time::getMillisecondCounterHiRes();
        const auto cpu = processCpuMs();
        const auto ownCpu = threadCpuMs();
        updater->checkForUpdates (true);
        kestrovane::testing::pumpUntil ([&] { return answer.isNotEmpty(); }, 600000);
        state.SetIterationTime ((juce::Time::getMillisecondCounterHiRes() - started) / 1000.0);
        processCpu += processCpuMs() - cpu;
        threadCpu += threadCpuMs() - ownCpu;
        held = juce::jmax (held, watch.longestMs());
        if (answer != "Kestrovane is up to date (0.1.3).")
            state.SkipWithError (answer.toRawUTF8());
        updater.reset();
        forgetPooledNames();
    }
    const auto runs = (double) state.iterations();
    state.counters["process cpu ms"] = processCpu / runs;
    state.counters["message thread cpu ms"] = threadCpu / runs;
    state.counters["held ms"] = held;
    state.SetLabel (shape.label);
    home.deleteRecursively();
}

// Three runs of each; one in the short pass of scripts/test.
const bool registered = [] {
    const auto runs = std::getenv ("KESTROVANE_BENCH_SHORT") != nullptr ? 1 : 3;
    for (const auto& shape : shapes)
        benchmark::RegisterBenchmark ((std::string ("BM_Read/") + shape.name).c_str(), BM_Read, shape)
            ->Unit (benchmark::kMillisecond)
            ->Iterations (runs);
    for (const auto& shape : shapes)
        benchmark::RegisterBenchmark ((std::string ("BM_Check/") + shape.name).c_str(), BM_Check, shape)
            ->Unit (benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations (runs);
    return true;
}();
} // namespace

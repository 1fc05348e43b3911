#include "tests/app/EditorProcess.h"
#include "tests/app/IdleDocuments.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>

// The editor's executable left alone, as a user leaves it: CPU and wakeups a second while nothing moves, with a
// hundred-child document open beside the empty workspace it starts with.

namespace
{
using namespace kestrovane::testing;

void idle (benchmark::State& state, bool withDocument)
{
    UserHome user;
    const auto documents = user.root.getChildFile ("documents");
    documents.createDirectory();
    juce::StringArray arguments;
    if (withDocument)
        arguments.add (writeHundredChildren (documents.getChildFile ("Hundred.inflexion")).getFullPathName());
    EditorProcess process (juce::File (KESTROVANE_EDITOR), arguments, user);
    if (process.findWindow (withDocument ? "Hundred - Kestrovane" : "").isEmpty())
    {
        state.SkipWithError ("the editor's window did not show");
        return;
    }
    settleIdle();
    UseRate use;
    for (auto _ : state)
        use = measureUse (process.pid(), 3000);
    state.counters["cpu_percent"] = use.cpuPercent;
    state.counters["wakeups_per_s"] = use.wakeupsPerSecond;
    state.counters["preemptions_per_s"] = use.preemptionsPerSecond;
    state.counters["switches_per_s"] = use.wakeupsPerSecond + use.preemptionsPerSecond;
    // Who wakes: each thread by its name.
    const auto threads = measureThreadUse (process.pid(), 3000);
    state.counters["threads"] = (double) threads.size();
    std::printf ("%s: switches a second by thread\n%s", withDocument ? "hundred children" : "empty workspace",
                 describeThreadUse (threads).toRawUTF8());
    process.signal (SIGTERM);
    process.waitForExit();
}

void EmptyWorkspace (benchmark::State& state)
{
    idle (state, false);
}
void HundredChildren (benchmark::State& state)
{
    idle (state, true);
}
BENCHMARK (EmptyWorkspace)->Iterations (1)->Unit (benchmark::kMillisecond);
BENCHMARK (HundredChildren)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

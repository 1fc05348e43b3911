#include "document/Document.h"
#include "tests/app/EditorProcess.h"

#include <benchmark/benchmark.h>

#include <csignal>
#include <ctime>
#include <unistd.h>

// The editor's executable started on a document as a user opens one from the command line: how long its main
// thread is busy from the start until it stays idle, and how much CPU that takes, for a crowd of small children
// beside a hundred of them (the control) and beside Document::load of the same file, which any open pays.
// What the crowd costs beyond those two is what the view adds on its way to the first idle frame.

namespace
{
using namespace kestrovane;
using namespace kestrovane::testing;

// The root holding `children` free children of radius 0.11 in a cubic grid about the centre, all on screen.
juce::File writeGrid (const juce::File& file, int children)
{
    Document document;
    auto side = 1;
    while (side * side * side < children)
        ++side;
    const auto spacing = 0.3;
    const auto offset = 0.5 * spacing * (side - 1);
    std::vector<Document::Node> nodes;
    for (int i = 0; i < children; ++i)
    {
        Document::Node node;
        node.id = juce::Uuid().toString();
        node.parent = document.state.rootId;
        node.position = { spacing * (i % side) - offset, spacing * ((i / side) % side) - offset,
                          spacing * (i / (side * side)) - offset };
        node.radius = 0.11;
        node.properties.name = "Inflexion " + juce::String (i);
        nodes.push_back (std::move (node));
    }
    auto* root = document.state.nodes.edit (document.state.rootId);
    for (auto& node : nodes)
    {
        root->children.push_back (node.id);
        const auto id = node.id;
        document.state.nodes.insert (id, std::move (node));
    }
    return document.save (file).wasOk() ? file : juce::File();
}

double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1e-9;
}

// The main thread's CPU ticks so far (utime + stime of its task), or -1 once it is gone.
long long mainThreadTicks (int pid)
{
    const auto stat =
        juce::File ("/proc/" + juce::String (pid) + "/task/" + juce::String (pid) + "/stat").loadFileAsString();
    const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
    return fields.size() > 13 ? fields[11].getLargeIntValue() + fields[12].getLargeIntValue() : -1;
}

struct OpenUse
{
    double busySeconds = 0.0; // from the start to the last sample that saw the main thread run
    double cpuSeconds = 0.0; // the main thread's CPU over that time
    double loadSeconds = 0.0; // Document::load of the same file, here
    bool ok = false;
};

// Samples every 0.25 s; idle once a whole second passes without a tick.
OpenUse openAndWait (const juce::File& file)
{
    OpenUse use;
    {
        Document document;
        const auto before = threadCpuSeconds();
        if (document.load (file).failed())
            return use;
        use.loadSeconds = threadCpuSeconds() - before;
    }

    UserHome user;
    // The pointer rests outside the window, or its arrival would count as input.
    runCommand ({ "xdotool", "mousemove", "0", "0" });
    const auto start = juce::Time::getMillisecondCounterHiRes();
    EditorProcess process (juce::File (KESTROVANE_EDITOR), { file.getFullPathName() }, user);
    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    long long last = 0;
    auto lastChange = start;
    for (;;)
    {
        juce::Thread::sleep (250);
        const auto now = juce::Time::getMillisecondCounterHiRes();
        const auto ticks = mainThreadTicks (process.pid());
        if (ticks < 0)
            return use;
        if (ticks != last)
        {
            last = ticks;
            lastChange = now;
        }
        else if (now - lastChange >= 1000.0)
            break;
        if (now - start > 120000.0)
            return use;
    }
    use.busySeconds = (lastChange - start) / 1000.0;
    use.cpuSeconds = (double) last / ticksPerSecond;
    // The document was the one shown, not a refusal.
    use.ok = process.findWindow (file.getFileNameWithoutExtension() + " - Kestrovane", 5000).isNotEmpty();
    process.signal (SIGTERM);
    process.waitForExit();
    return use;
}

void OpenFromCommandLine (benchmark::State& state)
{
    const juce::TemporaryFile folder;
    folder.getFile().createDirectory();
    const auto control = writeGrid (folder.getFile().getChildFile ("Hundred.inflexion"), 100);
    const auto crowd = writeGrid (folder.getFile().getChildFile ("Crowd.inflexion"), (int) state.range (0));
    if (!control.existsAsFile() || !crowd.existsAsFile())
    {
        state.SkipWithError ("the documents were not written");
        return;
    }
    OpenUse a, b;
    for (auto _ : state)
    {
        a = openAndWait (control);
        b = openAndWait (crowd);
        if (!a.ok || !b.ok)
        {
            state.SkipWithError ("the editor did not open and settle");
            return;
        }
    }
    state.counters["busy_s"] = b.busySeconds;
    state.counters["cpu_s"] = b.cpuSeconds;
    state.counters["load_s"] = b.loadSeconds;
    state.counters["control_busy_s"] = a.busySeconds;
    state.counters["control_cpu_s"] = a.cpuSeconds;
    state.counters["control_load_s"] = a.loadSeconds;
    // What the crowd costs the main thread beyond the control and beyond loading it.
    state.counters["beyond_cpu_s"] = (b.cpuSeconds - b.loadSeconds) - (a.cpuSeconds - a.loadSeconds);
    state.counters["beyond_busy_s"] = (b.busySeconds - b.loadSeconds) - (a.busySeconds - a.loadSeconds);
}
BENCHMARK (OpenFromCommandLine)->Arg (8000)->Arg (20000)->Iterations (1)->Unit (benchmark::kMillisecond);
} // namespace

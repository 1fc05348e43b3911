#include "tests/app/EditorProcess.h"
#include "tests/support/SilentTcpServer.h"
#include "tests/updater/ClosedPort.h"

#include <benchmark/benchmark.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <csignal>
#include <unistd.h>

// What a hanging update check costs the user: the editor's executable started on a fresh account whose update
// feed takes the connection and never starts TLS, beside one whose feed refuses it at once. The automatic check
// at start-up is then running (or over): how long the first edit takes to show, and how long a quit (SIGTERM, or
// the window's close button) takes to end the process.

namespace
{
using namespace kestrovane::testing;

enum class Feed
{
    hanging,
    refused
};

enum class Quit
{
    signal,
    closeButton
};

const juce::String untitled = "Untitled - Kestrovane";

double now()
{
    return juce::Time::getMillisecondCounterHiRes();
}

// The CPU the editor's threads have used so far, in ms (in clock ticks of 10 ms).
double cpuMs (int pid)
{
    return 1000.0 * (double) processUse (pid).cpuTicks / (double) sysconf (_SC_CLK_TCK);
}

// The editor's window read straight from the X server, every millisecond or two: xdotool's own start-up would
// be most of what is measured.
class Watch
{
public:
    Watch()
        : display (XOpenDisplay (nullptr))
    {
        // A window that goes away while it is read is no reason to end the benchmark.
        XSetErrorHandler ([] (Display*, XErrorEvent*) { return 0; });
    }
    ~Watch()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }

    bool isOpen() const { return display != nullptr; }

    // The window's WM_NAME, which JUCE writes as UTF-8 (XFetchName reads only Latin-1 names).
    juce::String title (const juce::String& window) const
    {
        Atom type = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty (display, (Window) window.getLargeIntValue(), XA_WM_NAME, 0, 1024, False,
                                AnyPropertyType, &type, &format, &count, &after, &data) != Success ||
            data == nullptr)
            return {};
        const auto text = juce::String::fromUTF8 ((const char*) data, (int) count);
        XFree (data);
        return text;
    }

    juce::Point<int> size (const juce::String& window) const
    {
        XWindowAttributes attributes {};
        if (XGetWindowAttributes (display, (Window) window.getLargeIntValue(), &attributes) == 0)
            return {};
        return { attributes.width, attributes.height };
    }

    // The time at which the predicate first held, or 0 after timeoutMs.
    static double when (const std::function<bool()>& predicate, double timeoutMs)
    {
        const auto end = now() + timeoutMs;
        while (now() < end)
        {
            if (predicate())
                return now();
            juce::Thread::sleep (1);
        }
        return 0;
    }

private:
    Display* display;
};

// The editor on an untitled workspace, its window shown and in place, the automatic check against the feed
// started.
struct Launch
{
    explicit Launch (Feed feed)
    {
        if (!watch.isOpen() || !internWindowManagerAtoms() || !silent.isListening())
            return;
        user.environment["KESTROVANE_UPDATE_FEED"] =
            feed == Feed::hanging ? silent.url() : "https://127.0.0.1:" + juce::String (closedLoopbackPort());
        const auto launched = now();
        process = std::make_unique<EditorProcess> (juce::File (KESTROVANE_EDITOR), juce::StringArray(), user);
        window = process->findWindow (untitled);
        // The window is first shown small in a corner, then moved and sized.
        shown = window.isEmpty() ? 0 : watch.when ([&] { return watch.size (window).x == 1200; }, 30000);
        launchToWindowMs = shown - launched;
    }

    bool isUp() const { return shown > 0; }

    // Whether the check has reached the hanging feed, where it waits for a TLS handshake that never starts.
    bool isHanging() const { return silent.connections() > 0; }

    SilentTcpServer silent;
    UserHome user;
    Watch watch;
    std::unique_ptr<EditorProcess> process;
    juce::String window;
    double shown = 0, launchToWindowMs = 0;
};

// Whether the editor is up for the test: its window in place and, with the hanging feed, its check waiting
// there. The time at which it was, or 0.
double readyAt (Launch& launch, Feed feed)
{
    if (!launch.isUp())
        return 0;
    return feed == Feed::hanging ? Watch::when ([&] { return launch.isHanging(); }, 10000) : launch.shown;
}

void firstEdit (benchmark::State& state, Feed feed)
{
    for (auto _ : state)
    {
        Launch launch (feed);
        const auto ready = readyAt (launch, feed);
        if (ready == 0)
        {
            state.SkipWithError ("the editor's window did not show, or its check never reached the feed");
            return;
        }
        // An inflexion placed in the middle of the workspace, left of the inspector, with the Inflexion tool
        // chosen by its key.
        const auto& window = launch.window;
        const auto cpuBefore = cpuMs (launch.process->pid());
        const auto size = launch.watch.size (window);
        const auto x = size.x / 2 - 150, y = size.y / 2 + 20;
        runCommand ({ "xdotool", "windowfocus", "--sync", window });
        runCommand ({ "xdotool", "key", "ctrl+1" });
        runCommand ({ "xdotool", "mousemove", "--window", window, juce::String (x - 4), juce::String (y) });
        runCommand ({ "xdotool", "mousemove", "--sync", "--window", window, juce::String (x), juce::String (y) });
        const auto clicked = now();
        runCommand ({ "xdotool", "click", "1" });
        const auto edited =
            launch.watch.when ([&] { return launch.watch.title (window) == "Untitled * - Kestrovane"; }, 30000);
        if (edited == 0)
        {
            state.SkipWithError ("the edit never showed in the title");
            return;
        }
        state.SetIterationTime ((edited - ready) / 1000.0);
        state.counters["launch_to_window_ms"] = launch.launchToWindowMs;
        state.counters["window_to_ready_ms"] = ready - launch.shown;
        state.counters["ready_to_edit_ms"] = edited - ready;
        state.counters["click_to_edit_ms"] = edited - clicked;
        state.counters["editor_cpu_ms"] = cpuMs (launch.process->pid()) - cpuBefore;
        state.counters["still_hanging"] = feed == Feed::hanging && launch.isHanging() ? 1 : 0;
        launch.process->signal (SIGKILL);
        launch.process->waitForExit();
    }
}

void quitting (benchmark::State& state, Feed feed, Quit quit)
{
    for (auto _ : state)
    {
        Launch launch (feed);
        if (readyAt (launch, feed) == 0)
        {
            state.SkipWithError ("the editor's window did not show, or its check never reached the feed");
            return;
        }
        // Well inside the hanging check's 15 s connection timeout; the refused one has long ended.
        juce::Thread::sleep (200);
        const auto asked = now();
        if (quit == Quit::signal)
            launch.process->signal (SIGTERM);
        else
            requestClose (launch.window);
        const auto ended = Watch::when ([&] { return !launch.process->isRunning(); }, 30000);
        if (ended == 0)
        {
            state.SkipWithError ("the editor did not end");
            return;
        }
        state.SetIterationTime ((ended - asked) / 1000.0);
        state.counters["quit_to_exit_ms"] = ended - asked;
        state.counters["exit_code"] = launch.process->waitForExit();
    }
}

// Each case is one launch, timed by the figures it reads, not by the benchmark's clock.
void onceByItsOwnClock (benchmark::internal::Benchmark* b)
{
    b->Iterations (1)->UseManualTime()->Unit (benchmark::kMillisecond);
}

BENCHMARK_CAPTURE (firstEdit, hanging_feed, Feed::hanging)->Apply (onceByItsOwnClock);
BENCHMARK_CAPTURE (firstEdit, refused_feed, Feed::refused)->Apply (onceByItsOwnClock);
BENCHMARK_CAPTURE (quitting, sigterm_hanging_feed, Feed::hanging, Quit::signal)->Apply (onceByItsOwnClock);
BENCHMARK_CAPTURE (quitting, sigterm_refused_feed, Feed::refused, Quit::signal)->Apply (onceByItsOwnClock);
BENCHMARK_CAPTURE (quitting, close_hanging_feed, Feed::hanging, Quit::closeButton)->Apply (onceByItsOwnClock);
BENCHMARK_CAPTURE (quitting, close_refused_feed, Feed::refused, Quit::closeButton)->Apply (onceByItsOwnClock);
} // namespace

#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <map>
#include <thread>
#include <vector>

namespace kestrovane::testing
{
// Runs a command to its end and gives its standard output; -1 as the exit code when it could not start.
int runCommand (const juce::StringArray& command, juce::String* output = nullptr);

// Whether this is the sanitizer build, whose editor starts, draws and idles as no shipped one does.
bool underSanitizers();

// Waits until the predicate holds, checking every 50 ms; its last value.
bool waitUntil (const std::function<bool()>& predicate, int timeoutMs = 20000);

/*  A home of its own for the editor's settings and runtime folder, as a fresh user account has them,
    with the environment that a person's shell would give the editor.
*/
struct UserHome
{
    UserHome();
    ~UserHome();

    juce::File home() const { return root.getChildFile ("home"); }
    juce::File runtime() const { return root.getChildFile ("run"); }
    // The editor's environment: HOME, XDG_RUNTIME_DIR, DISPLAY, PATH and no update feed, plus extras.
    std::map<juce::String, juce::String> environment;

    juce::File root;
};

/*  The editor's executable started as a user starts it: with arguments, in a working folder, with an
    environment, optionally in a terminal of its own (a pseudo-terminal whose line discipline turns
    Ctrl+C into an interrupt of the editor's process group). Ended by its process id when still running.
*/
class EditorProcess
{
public:
    EditorProcess (const juce::File& executable, const juce::StringArray& arguments, const UserHome& user,
                   const juce::File& workingFolder = {}, bool inTerminal = false);
    ~EditorProcess();

    int pid() const noexcept { return processId; }
    bool isRunning();
    // The exit code once ended (waits at most timeoutMs), or -1.
    int waitForExit (int timeoutMs = 20000);
    // Types into the terminal, as a person at its keyboard does.
    void typeInTerminal (const char* bytes);
    void signal (int number);
    // What it printed, when not started in a terminal.
    juce::String output() const { return log.loadFileAsString(); }
    // The lines of that output that report an X error: JUCE's debug build prints each one its handler is given
    // ("ERROR: X returned ..."), an optimised build none at all.
    juce::StringArray xErrors() const;

    // The editor's visible top-level window with this title prefix, as xdotool finds it by process id, or "".
    juce::String findWindow (const juce::String& titlePrefix = "", int timeoutMs = 30000);

private:
    int processId = -1;
    int terminal = -1;
    juce::File log;
    // Reads what the editor writes to its terminal, as a terminal window would: unread, the terminal's
    // buffer fills (a debug build reports every X error there) and the editor stops in its next write.
    std::thread terminalReader;
    int exitCode = -1;
    bool ended = false;
};

// What every thread of a process has used so far: CPU in clock ticks and context switches.
struct ProcessUse
{
    long long cpuTicks = 0;
    long long voluntarySwitches = 0; // the process's own waits: its wakeups
    long long involuntarySwitches = 0; // preemption, which depends on what else the machine runs
};
ProcessUse processUse (int pid);

// A process's use over a stretch of time, per second of it.
struct UseRate
{
    double cpuPercent = 0, wakeupsPerSecond = 0, preemptionsPerSecond = 0;
};
UseRate measureUse (int pid, int milliseconds);

// The same for each thread, with its name (its comm, as the thread set it; the program's name when it set none).
struct ThreadRate
{
    int tid = 0;
    juce::String name;
    UseRate rate;
};
// Threads that started or ended during the stretch are left out. Busiest (most switches) first.
std::vector<ThreadRate> measureThreadUse (int pid, int milliseconds);
// One line per thread: name, id, wakeups and preemptions a second, CPU.
juce::String describeThreadUse (const std::vector<ThreadRate>& rates);

// What xdotool and xwininfo say about a window.
juce::String windowName (const juce::String& window);
juce::Rectangle<int> windowGeometry (const juce::String& window);
bool isViewable (const juce::String& window);
// The close button of the window's title bar pressed: the window manager's WM_DELETE_WINDOW request, sent
// by the test itself as no window manager runs here. False when it could not be sent.
bool requestClose (const juce::String& window);
// Creates the window manager's protocol atoms on the X server, as a desktop's window manager has before any
// program starts: JUCE looks them up only if they exist, once, and without them ignores the close request.
bool internWindowManagerAtoms();
// The visible windows whose title starts with the text, of any process.
juce::StringArray windowsNamed (const juce::String& titlePrefix);

// The window's pixels as the X server shows them, written as a PNG into the test output folder; false when
// that failed.
bool saveWindowShot (const juce::String& window, const juce::String& fileName);
juce::File testOutputFolder();
} // namespace kestrovane::testing

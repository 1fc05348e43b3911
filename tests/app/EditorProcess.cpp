/*
 * Starts the editor's executable as a child process in a home of its own, and watches and drives
 * it from outside through xdotool, xwininfo, Xlib and /proc. A UserHome supplies the folders and
 * the child's whole environment, and an EditorProcess forks, runs and finally reaps the child. The
 * helpers that look at windows run a short command and parse its text, so a state that takes time
 * to arrive is polled for with waitUntil. The use figures come from two snapshots of the
 * per-thread counters, turned into rates over the time that really passed.
 */
#include "tests/app/EditorProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

namespace kestrovane::testing
{
// Gives the program's exit code, or -1 when it could not be started; output is left untouched in
// that case.
int runCommand (const juce::StringArray& command, juce::String* output)
{
    juce::ChildProcess process;
    if (!process.start (command, juce::ChildProcess::wantStdOut))
        return -1;
    // Read to its end before the wait: a program that fills the pipe would otherwise block on its
    // writing and never finish. The 20 seconds therefore count only from the end of the output.
    const auto text = process.readAllProcessOutput();
    process.waitForProcessToFinish (20000);
    if (output != nullptr)
        *output = text;
    return (int) process.getExitCode();
}

namespace
{
// The editor is started from scratch for each case, on a CI machine that runs other GUI tests beside it, and
// the sanitizer build starts and draws several times slower: every bound is stretched, as a wait that is met
// returns at once.
// gcc names AddressSanitizer by a macro, clang by a feature.
#if defined(__SANITIZE_ADDRESS__)
#define KESTROVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test sits on a line of its own because a compiler without __has_feature cannot parse
// the call, even behind a && that is already false.
#define KESTROVANE_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(KESTROVANE_ADDRESS_SANITIZER)
constexpr juce::uint32 waitScale = 4;
#else
constexpr juce::uint32 waitScale = 2;
#endif
} // namespace

// Settled when the tests are compiled, and by AddressSanitizer alone: a build with only the
// undefined behaviour checks answers false.
bool underSanitizers()
{
#if defined(KESTROVANE_ADDRESS_SANITIZER)
    return true;
#else
    return false;
#endif
}

// Polls about every 50 ms on the calling thread and dispatches no messages meanwhile. The timeout
// is multiplied by waitScale: 5000 ms means up to 10 s, or 20 s with AddressSanitizer.
bool waitUntil (const std::function<bool()>& predicate, int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounter() + waitScale * (juce::uint32) timeoutMs;
    while (!predicate())
    {
        // The predicate gets one last try after the deadline, so that a condition met during the
        // final sleep still counts.
        if (juce::Time::getMillisecondCounter() >= end)
            return predicate();
        juce::Thread::sleep (50);
    }
    return true;
}

UserHome::UserHome()
    : root (juce::File::createTempFile ("editor-user"))
{
    // createTempFile only picks an unused name, so the folder has to be made here.
    root.createDirectory();
    home().createDirectory();
    runtime().createDirectory();
    ::chmod (runtime().getFullPathName().toRawUTF8(), 0700);
    // This is all the child gets, as execve replaces the environment instead of adding to it. A
    // variable the editor needs from the test's own environment has to be copied, as DISPLAY and
    // the sanitizer options are.
    environment = { { "HOME", home().getFullPathName() },
                    { "XDG_RUNTIME_DIR", runtime().getFullPathName() },
                    { "DISPLAY", juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}) },
                    { "PATH", "/usr/local/bin:/usr/bin:/bin" },
                    { "KESTROVANE_UPDATE_FEED", "" } };
    for (const auto* name : { "ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS" })
        if (const auto* value = std::getenv (name))
            environment[name] = value;
    // On the way out the editor leaves two small blocks allocated inside the X and GL libraries, whose
    // stacks cannot be unwound (so no suppression names them), and a leak report would end it with code 1.
    // Its own objects are checked for leaks by the tests that build the main component in their process.
    if (environment.count ("ASAN_OPTIONS") != 0)
        environment["ASAN_OPTIONS"] += ":detect_leaks=0";
}

UserHome::~UserHome()
{
    root.deleteRecursively();
}

EditorProcess::EditorProcess (const juce::File& executable, const juce::StringArray& arguments, const UserHome& user,
                              const juce::File& workingFolder, bool inTerminal)
{
    // Everything the child needs is made before the fork: it only makes system calls.
    std::vector<std::string> strings { executable.getFullPathName().toStdString() };
    for (const auto& a : arguments)
        strings.push_back (a.toStdString());
    std::vector<std::string> environment;
    for (const auto& [name, value] : user.environment)
        environment.push_back ((name + "=" + value).toStdString());
    // The pointers are taken only once both string vectors are complete: a later push_back could
    // move the strings and leave the pointers dangling.
    std::vector<char*> argv, envp;
    for (auto& s : strings)
        argv.push_back (s.data());
    argv.push_back (nullptr);
    for (auto& s : environment)
        envp.push_back (s.data());
    envp.push_back (nullptr);
    const auto folder = (workingFolder == juce::File() ? user.root : workingFolder).getFullPathName().toStdString();
    // The random number keeps apart the logs of several editors started for one user. The log lies
    // in the user's folder and goes away with it.
    log = user.root.getChildFile ("editor-" + juce::String (juce::Random::getSystemRandom().nextInt()) + ".log");
    const auto logPath = log.getFullPathName().toStdString();

    // Runs in the child only and never returns. It leaves through _exit, so that the exit handlers
    // of the copied test process do not run: waitForExit then gives 126 for a folder that could
    // not be entered and 127 for an executable that could not be run.
    const auto start = [&] {
        if (::chdir (folder.c_str()) != 0)
            ::_exit (126);
        // With a terminal, forkpty has already made it the child's input, output and error, so
        // nothing is redirected and no log is written.
        if (!inTerminal)
        {
            const auto out = ::open (logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2 (out, 1);
            ::dup2 (out, 2);
            // Reading the standard input gives end of file at once, so the editor cannot wait on
            // the terminal the tests run in.
            const auto in = ::open ("/dev/null", O_RDONLY);
            ::dup2 (in, 0);
        }
        ::execve (argv[0], argv.data(), envp.data());
        ::_exit (127);
    };

    if (inTerminal)
    {
        processId = ::forkpty (&terminal, nullptr, nullptr, nullptr);
        if (processId == 0)
            start();
        // Output to the terminal is read and dropped: with no reader its buffer would fill up and
        // the editor would block while writing. The descriptor is captured by value, so the thread
        // uses no member of the object.
        if (processId > 0)
            terminalReader = std::thread ([fd = terminal] {
                char buffer[4096];
                // Ends when the editor has closed its side (EIO) or the test closes ours.
                for (;;)
                {
                    const auto n = ::read (fd, buffer, sizeof (buffer));
                    if (n == 0 || (n < 0 && errno != EINTR))
                        return;
                }
            });
    }
    else
    {
        processId = ::fork();
        if (processId == 0)
            start();
    }
}

EditorProcess::~EditorProcess()
{
    // The order matters: the kill closes the editor's side of the terminal, which ends the
    // reader's loop, so the join can return. The descriptor is closed last, as its number could
    // otherwise be reused while the thread still reads from it.
    if (isRunning())
    {
        ::kill (processId, SIGKILL);
        waitForExit (5000);
    }
    if (terminalReader.joinable())
        terminalReader.join();
    if (terminal >= 0)
        ::close (terminal);
}

// Also collects the exit status, which waitpid hands out only once. After that the system may give
// the process id to another process, so ended keeps this object from using it again. A failed fork
// counts as not running.
bool EditorProcess::isRunning()
{
    if (processId <= 0 || ended)
        return false;
    int status = 0;
    const auto r = ::waitpid (processId, &status, WNOHANG);
    if (r == processId)
    {
        ended = true;
        // An end by a signal is reported as a shell does it: SIGTERM, number 15, gives 143, which
        // cannot be confused with a clean exit of 0.
        exitCode = WIFEXITED (status) ? WEXITSTATUS (status) : 128 + WTERMSIG (status);
        return false;
    }
    return r == 0;
}

// -1 means that no exit status was collected: the process still runs after the timeout, or was
// never forked.
int EditorProcess::waitForExit (int timeoutMs)
{
    waitUntil ([this] { return !isRunning(); }, timeoutMs);
    return ended ? exitCode : -1;
}

// The bytes arrive as if typed, so in the terminal's usual mode the control character 3 becomes an
// interrupt signal, as Ctrl+C does. Does nothing for an editor started without a terminal.
void EditorProcess::typeInTerminal (const char* bytes)
{
    if (terminal >= 0)
        (void) !::write (terminal, bytes, std::strlen (bytes));
}

juce::StringArray EditorProcess::xErrors() const
{
    juce::StringArray lines;
    for (const auto& line : juce::StringArray::fromLines (output()))
        if (line.contains ("X returned"))
            lines.add (line);
    return lines;
}

void EditorProcess::signal (int number)
{
    // The check comes first so that a process already reaped is not signalled. One that ends just
    // after it keeps its id until it is reaped, so the signal cannot reach a stranger.
    if (isRunning())
        ::kill (processId, number);
}

juce::String EditorProcess::findWindow (const juce::String& titlePrefix, int timeoutMs)
{
    juce::String found;
    waitUntil (
        [&] {
            juce::String ids;
            runCommand ({ "xdotool", "search", "--onlyvisible", "--pid", juce::String (processId) }, &ids);
            for (const auto& id : juce::StringArray::fromLines (ids.trim()))
                if (id.isNotEmpty() && windowName (id).startsWith (titlePrefix))
                {
                    found = id.trim();
                    return true;
                }
            // Stops the wait when the editor has ended, as no window can come any more; found is
            // then still empty.
            return !isRunning();
        },
        timeoutMs);
    return found;
}

juce::String windowName (const juce::String& window)
{
    juce::String name;
    runCommand ({ "xdotool", "getwindowname", window }, &name);
    // Only the line end that xdotool adds is removed; spaces belong to the title, which callers
    // compare exactly.
    return name.trimCharactersAtEnd ("\n");
}

// The position is counted from the root window's corner, so a point inside the window can be added
// to it to get a place on the screen. A label that is not found reads as 0, so a window that is
// gone gives an empty rectangle.
juce::Rectangle<int> windowGeometry (const juce::String& window)
{
    juce::String text;
    runCommand ({ "xwininfo", "-id", window }, &text);
    const auto value = [&] (const char* label) {
        return text.fromFirstOccurrenceOf (label, false, false)
            .upToFirstOccurrenceOf ("\n", false, false)
            .trim()
            .getIntValue();
    };
    return { value ("Absolute upper-left X:"), value ("Absolute upper-left Y:"), value ("Width:"), value ("Height:") };
}

bool isViewable (const juce::String& window)
{
    juce::String text;
    runCommand ({ "xwininfo", "-id", window }, &text);
    return text.contains ("Map State: IsViewable");
}

bool internWindowManagerAtoms()
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    // False for only_if_exists makes the server create the atoms. They belong to the server, not
    // to this connection, and outlast it until the server resets; a client that asks only for
    // existing atoms finds them from then on.
    const auto made =
        XInternAtom (display, "WM_PROTOCOLS", False) != 0 && XInternAtom (display, "WM_DELETE_WINDOW", False) != 0;
    XCloseDisplay (display);
    return made;
}

// Sends the message a window manager sends for a click on the close button. True says only that it
// was sent: the editor may still ask a question or stay open, so the caller has to wait for the
// outcome.
bool requestClose (const juce::String& window)
{
    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
        return false;
    XEvent event {};
    event.xclient.type = ClientMessage;
    // The id has to be in decimal, as xdotool prints it.
    event.xclient.window = (Window) window.getLargeIntValue();
    event.xclient.message_type = XInternAtom (display, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = (long) XInternAtom (display, "WM_DELETE_WINDOW", False);
    event.xclient.data.l[1] = CurrentTime;
    const auto sent = XSendEvent (display, event.xclient.window, False, NoEventMask, &event) != 0;
    XFlush (display);
    XCloseDisplay (display);
    return sent;
}

juce::StringArray windowsNamed (const juce::String& titlePrefix)
{
    juce::String ids;
    // xdotool takes the name as a regular expression, so special characters in the prefix act as a
    // pattern. A caller that needs one exact title compares windowName as well.
    runCommand ({ "xdotool", "search", "--onlyvisible", "--name", "^" + titlePrefix }, &ids);
    juce::StringArray result;
    for (const auto& id : juce::StringArray::fromLines (ids.trim()))
        if (id.isNotEmpty())
            result.add (id.trim());
    return result;
}

juce::File testOutputFolder()
{
    const auto path = juce::SystemStats::getEnvironmentVariable ("KESTROVANE_TEST_OUTPUT", {});
    auto folder =
        path.isNotEmpty()
            ? juce::File (path)
            : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestrovane-test-output");
    folder.createDirectory();
    return folder;
}

bool saveWindowShot (const juce::String& window, const juce::String& fileName)
{
    const auto file = testOutputFolder().getChildFile (fileName);
    // An older picture is removed first, so that the file's existence afterwards proves that this
    // shot was written.
    file.deleteFile();
    return runCommand ({ "import", "-window", window, file.getFullPathName() }) == 0 && file.existsAsFile();
}
namespace
{
struct TaskUse
{
    juce::String name;
    ProcessUse use;
};

std::map<int, TaskUse> taskUses (int pid)
{
    std::map<int, TaskUse> tasks;
    for (const auto& task :
         juce::File ("/proc/" + juce::String (pid) + "/task").findChildFiles (juce::File::findDirectories, false))
    {
        auto& entry = tasks[task.getFileName().getIntValue()];
        // utime and stime are the 14th and 15th fields, counted after the parenthesised name.
        const auto stat = task.getChildFile ("stat").loadFileAsString();
        // Cut at the last closing parenthesis because a thread's name may itself contain spaces
        // and parentheses.
        entry.name = stat.fromFirstOccurrenceOf ("(", false, false).upToLastOccurrenceOf (")", false, false);
        const auto fields = juce::StringArray::fromTokens (stat.fromLastOccurrenceOf (")", false, false), " ", "");
        if (fields.size() > 13)
            entry.use.cpuTicks += fields[11].getLargeIntValue() + fields[12].getLargeIntValue();
        for (const auto& line : juce::StringArray::fromLines (task.getChildFile ("status").loadFileAsString()))
        {
            // Matched at the start of the line, since the nonvoluntary label contains this one.
            if (line.startsWith ("voluntary_ctxt_switches:"))
                entry.use.voluntarySwitches += line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
            else if (line.startsWith ("nonvoluntary_ctxt_switches:"))
                entry.use.involuntarySwitches +=
                    line.fromFirstOccurrenceOf (":", false, false).trim().getLargeIntValue();
        }
    }
    return tasks;
}

UseRate rateOf (const ProcessUse& before, const ProcessUse& after, double seconds)
{
    const auto ticksPerSecond = (double) sysconf (_SC_CLK_TCK);
    // 100 percent is one core kept busy: at 100 ticks a second, 25 ticks over 5 seconds give 5
    // percent. Several busy threads together can pass 100.
    return { 100.0 * (double) (after.cpuTicks - before.cpuTicks) / ticksPerSecond / seconds,
             (double) (after.voluntarySwitches - before.voluntarySwitches) / seconds,
             (double) (after.involuntarySwitches - before.involuntarySwitches) / seconds };
}
} // namespace

// Adds up the threads alive at this moment. One that ends takes its counts with it, so a later sum
// can be smaller.
ProcessUse processUse (int pid)
{
    ProcessUse use;
    for (const auto& [tid, task] : taskUses (pid))
    {
        use.cpuTicks += task.use.cpuTicks;
        use.voluntarySwitches += task.use.voluntarySwitches;
        use.involuntarySwitches += task.use.involuntarySwitches;
    }
    return use;
}

std::vector<ThreadRate> measureThreadUse (int pid, int milliseconds)
{
    const auto before = taskUses (pid);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (milliseconds);
    const auto after = taskUses (pid);
    // The time is measured, as the sleep may last longer than asked.
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    std::vector<ThreadRate> rates;
    // Only threads present in both snapshots have a difference to report; those started or ended
    // in between are left out.
    for (const auto& [tid, task] : after)
        if (const auto found = before.find (tid); found != before.end())
            rates.push_back ({ tid, task.name, rateOf (found->second.use, task.use, seconds) });
    const auto switches = [] (const ThreadRate& r) { return r.rate.wakeupsPerSecond + r.rate.preemptionsPerSecond; };
    // Busiest first, by switches of both kinds; the stable sort keeps equals in the map's order,
    // by thread id.
    std::stable_sort (rates.begin(), rates.end(),
                      [&] (const ThreadRate& a, const ThreadRate& b) { return switches (a) > switches (b); });
    return rates;
}

juce::String describeThreadUse (const std::vector<ThreadRate>& rates)
{
    juce::String text;
    // Linux cuts thread names to 15 characters, so a width of 16 always leaves a gap before the
    // next column.
    for (const auto& r : rates)
        text << juce::String (r.name).paddedRight (' ', 16) << juce::String (r.tid).paddedLeft (' ', 8)
             << juce::String (r.rate.wakeupsPerSecond, 1).paddedLeft (' ', 8) << " wakeups/s"
             << juce::String (r.rate.preemptionsPerSecond, 1).paddedLeft (' ', 7) << " preemptions/s"
             << juce::String (r.rate.cpuPercent, 2).paddedLeft (' ', 7) << "% cpu\n";
    return text;
}

// Unlike the per-thread measurement, this counts a thread started in between, with everything it
// has used since its start.
UseRate measureUse (int pid, int milliseconds)
{
    const auto before = processUse (pid);
    const auto start = juce::Time::getMillisecondCounterHiRes();
    juce::Thread::sleep (milliseconds);
    const auto after = processUse (pid);
    const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
    return rateOf (before, after, seconds);
}

} // namespace kestrovane::testing

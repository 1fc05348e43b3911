/*
 * Runs a private Xvfb server and, on request, a window manager on it, each as a child process. The
 * constructor learns the display number from the server through a pipe and only then points
 * DISPLAY at it; painting and the manager both reach the server through that stored name. Both
 * process ids go through the same helper that ends them, the manager's before the server's.
 */
#include "tests/app/FreshDisplay.h"

#include "tests/app/EditorProcess.h"

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace kestrovane::testing
{
namespace
{
// Starts a program with these arguments and environment additions; its process id, or -1.
int spawn (const std::vector<std::string>& arguments, const std::vector<std::string>& environment, int keptFd = -1)
{
    // The parent returns here with the child's id, or -1 if the fork failed; all that follows runs
    // in the child alone.
    const auto pid = ::fork();
    if (pid != 0)
        return pid;
    for (const auto& assignment : environment)
        ::putenv (const_cast<char*> (assignment.c_str()));
    const auto quiet = ::open ("/dev/null", O_RDWR);
    ::dup2 (quiet, 1);
    ::dup2 (quiet, 2);
    // Descriptors opened by the parent, such as its X connections, would otherwise stay open in
    // the child; keptFd is spared because the server writes its number there.
    for (int fd = 3; fd < 256; ++fd)
        if (fd != keptFd)
            ::close (fd);
    std::vector<char*> argv;
    for (const auto& a : arguments)
        argv.push_back (const_cast<char*> (a.c_str()));
    argv.push_back (nullptr);
    ::execvp (argv[0], argv.data());
    ::_exit (127);
}

// Waiting after the signal reaps the child, and the reset to -1 makes a second call do nothing, so
// the manager can be stopped by hand and again by the destructor.
void end (int& pid)
{
    if (pid <= 0)
        return;
    ::kill (pid, SIGTERM);
    ::waitpid (pid, nullptr, 0);
    pid = -1;
}

// The atom is looked up without being created: None means no client has made it on this server
// yet.
bool hasManager (Display* display)
{
    const auto check = XInternAtom (display, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None)
        return false;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    const auto read = XGetWindowProperty (display, DefaultRootWindow (display), check, 0, 1, False, XA_WINDOW, &type,
                                          &format, &items, &left, &data) == Success;
    if (data != nullptr)
        XFree (data);
    return read && items == 1;
}
} // namespace

FreshDisplay::FreshDisplay (int width, int height)
    : previousDisplay (juce::SystemStats::getEnvironmentVariable ("DISPLAY", {}))
{
    int ready[2];
    if (::pipe (ready) != 0)
        return;
    // With -noreset the server keeps its state, the painted root included, when its last client
    // disconnects.
    serverPid = spawn ({ "Xvfb", "-displayfd", std::to_string (ready[1]), "-screen", "0",
                         std::to_string (width) + "x" + std::to_string (height) + "x24", "+extension", "GLX", "+render",
                         "-noreset", "-nolisten", "tcp" },
                       {}, ready[1]);
    ::close (ready[1]);
    juce::String number;
    pollfd reader { ready[0], POLLIN, 0 };
    char c = 0;
    // A server writing "99" and a newline gives the name ":99". One that exits early closes the
    // last write end, so the read returns 0 and the loop ends without the full 10 seconds.
    while (::poll (&reader, 1, 10000) > 0 && ::read (ready[0], &c, 1) == 1 && c != '\n')
        number += juce::String::charToString (c);
    ::close (ready[0]);
    if (number.isEmpty())
    {
        end (serverPid);
        return;
    }
    name = ":" + number;
    ::setenv ("DISPLAY", name.toRawUTF8(), 1);
}

FreshDisplay::~FreshDisplay()
{
    stopWindowManager();
    end (serverPid);
    if (previousDisplay.isNotEmpty())
        ::setenv ("DISPLAY", previousDisplay.toRawUTF8(), 1);
}

bool FreshDisplay::paintRoot (juce::uint32 rgb)
{
    auto* display = XOpenDisplay (name.toRawUTF8());
    if (display == nullptr)
        return false;
    XSetWindowBackground (display, DefaultRootWindow (display), rgb);
    XClearWindow (display, DefaultRootWindow (display));
    // Returns once the server has handled the requests, so the colour is in place before the
    // caller goes on.
    XSync (display, False);
    XCloseDisplay (display);
    return true;
}

bool FreshDisplay::startWindowManager (const juce::File& home, const juce::String& manager)
{
    std::vector<std::string> command { manager.toStdString() };
    if (manager == "openbox")
        command.push_back ("--sm-disable");
    managerPid = spawn (command, { "DISPLAY=" + name.toStdString(), "HOME=" + home.getFullPathName().toStdString() });
    if (managerPid <= 0)
        return false;
    auto* display = XOpenDisplay (name.toRawUTF8());
    if (display == nullptr)
        return false;
    // A manager that could not be executed still gave a process id, so only the root window's
    // property shows that it runs.
    const auto managing = waitUntil ([&] { return hasManager (display); }, 10000);
    XCloseDisplay (display);
    return managing;
}

void FreshDisplay::stopWindowManager()
{
    end (managerPid);
}
} // namespace kestrovane::testing

// What the update end-to-end test offers as the new build in the sanitizer build, where the editor itself is
// some 320 MB to download and hash: it shows a window under the editor's title and ends on SIGTERM, which is
// all the test asks of the new build once it is in place.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main()
{
    sigset_t ending;
    sigemptyset (&ending);
    sigaddset (&ending, SIGTERM);
    sigaddset (&ending, SIGINT);
    pthread_sigmask (SIG_BLOCK, &ending, nullptr);

    auto* display = XOpenDisplay (nullptr);
    if (display == nullptr)
    {
        std::fprintf (stderr, "no display\n");
        return 1;
    }
    const auto window = XCreateSimpleWindow (display, DefaultRootWindow (display), 0, 0, 640, 480, 0, 0, 0);
    XStoreName (display, window, "Untitled - Kestrovane");
    // Its process id, as JUCE sets it on the editor's window: the test finds the new build's process by it.
    const auto pid = (long) getpid();
    XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                     (const unsigned char*) &pid, 1);
    XMapWindow (display, window);
    XSync (display, False);

    int signal = 0;
    sigwait (&ending, &signal);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
    return 0;
}

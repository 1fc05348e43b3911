// What the update end-to-end test offers as the new build in the sanitizer build, where the editor itself is
// some 320 MB to download and hash: it shows a window under the editor's title and ends on SIGTERM, which is
// all the test asks of the new build once it is in place.

#include <X11/Xlib.h>

#include <csignal>
#include <cstdio>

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
    XMapWindow (display, window);
    XSync (display, False);

    int signal = 0;
    sigwait (&ending, &signal);
    XDestroyWindow (display, window);
    XCloseDisplay (display);
    return 0;
}

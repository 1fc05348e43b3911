#include "tests/app/FrameWatch.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

// The watch's pictures are the window's own: a window that leaves the screen while the watch looks at it is
// reported gone, never pictured as the screen behind it.

namespace kestrovane::testing
{
namespace
{
// A plain window of this process on a connection of its own, filled by the X server with one colour.
struct ProbeWindow
{
    Display* display = XOpenDisplay (nullptr);
    Window window = None;

    ProbeWindow (const char* title, juce::uint32 colour, juce::uint32 rootColour)
    {
        if (display == nullptr)
            return;
        const auto root = DefaultRootWindow (display);
        XSetWindowBackground (display, root, rootColour);
        XClearWindow (display, root);
        window = XCreateSimpleWindow (display, root, 100, 100, 300, 200, 0, 0, colour);
        XStoreName (display, window, title);
        const auto pid = (unsigned long) ::getpid();
        XChangeProperty (display, window, XInternAtom (display, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                         reinterpret_cast<const unsigned char*> (&pid), 1);
        XMapWindow (display, window);
        XSync (display, False);
    }

    ~ProbeWindow()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

bool allOf (const WindowFrame& frame, juce::uint32 colour)
{
    for (const auto pixel : frame.pixels)
        if (pixel != colour)
            return false;
    return !frame.pixels.empty();
}
} // namespace

TEST (FrameWatch, AWindowThatGoesOrMovesAsItIsPicturedIsNeverTheScreenBehindIt)
{
    enum class Change
    {
        unmapped,
        destroyed,
        moved
    };
    struct Case
    {
        const char* name;
        Change change;
    };
    const Case cases[] = { { "unmapped", Change::unmapped },
                           { "destroyed", Change::destroyed },
                           { "moved", Change::moved } };
    // Colours a 24-bit TrueColor screen stores as they are.
    const juce::uint32 colour = 0xeeeeee, rootColour = 0x204080;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ProbeWindow probe ("Frame watch probe", colour, rootColour);
        ASSERT_NE (probe.window, (Window) None);

        FrameWatch watch (::getpid(), "Frame watch probe");
        ASSERT_TRUE (watch.untilSettled (200, 5000));
        // Between the watch finding the window on screen and taking its picture, the window changes, with time
        // for the X server to carry that out.
        int looks = 0;
        watch.beforePicture = [&] {
            if (++looks != 3)
                return;
            if (c.change == Change::unmapped)
                XUnmapWindow (probe.display, probe.window);
            else if (c.change == Change::destroyed)
                XDestroyWindow (probe.display, probe.window);
            else
                XMoveWindow (probe.display, probe.window, 250, 180);
            XFlush (probe.display);
            juce::Thread::sleep (200);
        };
        if (c.change == Change::moved)
        {
            EXPECT_TRUE (watch.untilSettled (300, 5000));
            ASSERT_FALSE (watch.shownAreas.empty());
            EXPECT_EQ (watch.shownAreas.back(), juce::Rectangle<int> (250, 180, 300, 200));
        }
        else
        {
            EXPECT_TRUE (watch.untilGone (5000));
        }
        EXPECT_GE (looks, 3);

        for (const auto& frame : watch.frames)
        {
            EXPECT_TRUE (allOf (frame, colour)) << "at " << frame.ms << " ms, " << frame.area.toString() << ", "
                                                << juce::String::toHexString (frame.at (0, 0));
            if (!allOf (frame, colour))
            {
                frame.save ("frame-watch-stray-picture-" + juce::String (c.name) + ".png");
            }
        }
    }
}
} // namespace kestrovane::testing

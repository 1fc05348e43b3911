#include "tests/app/AnotherClientWindow.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kestrovane::testing
{
AnotherClientWindow::AnotherClientWindow (juce::Rectangle<int> areaToCover, juce::Colour colour)
    : area (areaToCover)
{
    auto* d = XOpenDisplay (nullptr);
    if (d == nullptr)
        return;
    display = d;
    const auto screen = DefaultScreen (d);
    XSetWindowAttributes attributes {};
    // No window manager places or frames it: it lands exactly over the area.
    attributes.override_redirect = True;
    attributes.background_pixel = colour.getARGB() & 0xffffffu;
    attributes.event_mask = StructureNotifyMask;
    window = XCreateWindow (d, RootWindow (d, screen), area.getX(), area.getY(), (unsigned) area.getWidth(),
                            (unsigned) area.getHeight(), 0, DefaultDepth (d, screen), InputOutput,
                            DefaultVisual (d, screen), CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised (d, window);
    // Mapped once the server says so; the other client hears of the pointer's crossing after that.
    for (XEvent event; !mapped;)
    {
        XWindowEvent (d, window, StructureNotifyMask, &event);
        mapped = event.type == MapNotify;
    }
}

AnotherClientWindow::~AnotherClientWindow()
{
    auto* d = static_cast<Display*> (display);
    if (d == nullptr)
        return;
    if (window != 0)
        XDestroyWindow (d, window);
    XCloseDisplay (d);
}
} // namespace kestrovane::testing

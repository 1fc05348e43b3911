#include "tests/app/FrameWatch.h"

#include "tests/app/EditorProcess.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace kestrovane::testing
{
namespace
{
// A window can go between two requests about it: its errors are expected, not fatal.
int ignoreErrors (Display*, XErrorEvent*)
{
    return 0;
}

int windowPid (Display* display, Window window)
{
    const auto atom = XInternAtom (display, "_NET_WM_PID", True);
    if (atom == None)
        return -1;
    Atom type = None;
    int format = 0;
    unsigned long items = 0, left = 0;
    unsigned char* data = nullptr;
    int pid = -1;
    if (XGetWindowProperty (display, window, atom, 0, 1, False, XA_CARDINAL, &type, &format, &items, &left, &data) ==
            Success &&
        data != nullptr && items == 1 && format == 32)
        pid = (int) *reinterpret_cast<unsigned long*> (data);
    if (data != nullptr)
        XFree (data);
    return pid;
}

juce::String windowTitle (Display* display, Window window)
{
    XTextProperty text {};
    if (XGetWMName (display, window, &text) == 0 || text.value == nullptr)
        return {};
    const juce::String title (juce::CharPointer_UTF8 ((const char*) text.value), (size_t) text.nitems);
    XFree (text.value);
    return title;
}

// The process's window with this title among the root's children and theirs (a window manager's frames).
Window findWindow (Display* display, Window parent, int pid, const juce::String& title, int depth)
{
    Window root = None, up = None, *children = nullptr;
    unsigned int count = 0;
    if (XQueryTree (display, parent, &root, &up, &children, &count) == 0)
        return None;
    Window found = None;
    for (unsigned int i = 0; i < count && found == None; ++i)
    {
        if (windowPid (display, children[i]) == pid && windowTitle (display, children[i]) == title)
            found = children[i];
        else if (depth > 0)
            found = findWindow (display, children[i], pid, title, depth - 1);
    }
    if (children != nullptr)
        XFree (children);
    return found;
}

// Told of every change of place, mapping and parent of the window and the windows it sits in (a window
// manager's frame): a window off the screen because one of those went is not viewable either.
void watchStructure (Display* display, Window window)
{
    while (window != None && window != DefaultRootWindow (display))
    {
        XSelectInput (display, window, StructureNotifyMask);
        Window root = None, parent = None, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree (display, window, &root, &parent, &children, &count) == 0)
            return;
        if (children != nullptr)
            XFree (children);
        window = parent;
    }
}

// Whether the events queued now report a change of the window's structure that the X server made after the
// request numbered `from` and before the one numbered `to`. An event carries the number of the last request of
// this connection the server had carried out when the event came about, and comes before the reply to any
// later request.
bool changedBetween (Display* display, unsigned long from, unsigned long to)
{
    auto changed = false;
    while (XPending (display) > 0)
    {
        XEvent event {};
        XNextEvent (display, &event);
        const auto type = event.type;
        if ((type == UnmapNotify || type == DestroyNotify || type == ConfigureNotify || type == ReparentNotify) &&
            event.xany.serial >= from && event.xany.serial < to)
            changed = true;
    }
    return changed;
}

bool near (juce::uint32 a, juce::uint32 b)
{
    for (int shift = 0; shift < 24; shift += 8)
        if (std::abs ((int) ((a >> shift) & 0xff) - (int) ((b >> shift) & 0xff)) > 3)
            return false;
    return true;
}
} // namespace

struct FrameWatch::Connection
{
    Display* display = XOpenDisplay (nullptr);
    Window window = None;
    ~Connection()
    {
        if (display != nullptr)
            XCloseDisplay (display);
    }
};

juce::Image WindowFrame::toImage() const
{
    juce::Image image (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    const juce::Image::BitmapData data (image, juce::Image::BitmapData::writeOnly);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
            data.setPixelColour (x, y, juce::Colour (0xff000000 | at (x, y)));
    return image;
}

bool WindowFrame::save (const juce::String& fileName) const
{
    const auto file = testOutputFolder().getChildFile (fileName);
    file.deleteFile();
    juce::FileOutputStream out (file);
    return out.openedOk() && juce::PNGImageFormat().writeImageToStream (toImage(), out);
}

FrameWatch::FrameWatch (int p, const juce::String& t)
    : connection (std::make_unique<Connection>())
    , pid (p)
    , title (t)
    , started (juce::Time::getMillisecondCounterHiRes())
{
    XSetErrorHandler (ignoreErrors);
}

FrameWatch::~FrameWatch() = default;

FrameWatch::Seen FrameWatch::grab()
{
    auto* display = connection->display;
    if (display == nullptr)
        return Seen::gone;

    XWindowAttributes attributes {};
    unsigned long lookedAt = 0;
    const auto viewable = [&] {
        lookedAt = NextRequest (display);
        return connection->window != None && XGetWindowAttributes (display, connection->window, &attributes) != 0 &&
               attributes.map_state == IsViewable;
    };
    // Told afresh each time: a window manager may have put it into a frame since.
    watchStructure (display, connection->window);
    // Looked for afresh whenever it is not on screen: JUCE remakes a window as it is set up.
    if (!viewable())
    {
        connection->window = findWindow (display, DefaultRootWindow (display), pid, title, 2);
        watchStructure (display, connection->window);
        if (!viewable())
            return wasShown ? Seen::gone : Seen::notYet;
    }
    Window child = None;
    int x = 0, y = 0;
    if (XTranslateCoordinates (display, connection->window, DefaultRootWindow (display), 0, 0, &x, &y, &child) == 0)
        return wasShown ? Seen::gone : Seen::notYet;

    const juce::Rectangle<int> screen (0, 0, DisplayWidth (display, DefaultScreen (display)),
                                       DisplayHeight (display, DefaultScreen (display)));
    const auto area = juce::Rectangle<int> (x, y, attributes.width, attributes.height).getIntersection (screen);
    if (area.isEmpty())
        return Seen::shown;
    if (shownAreas.empty() || shownAreas.back() != area)
        shownAreas.push_back (area);
    wasShown = true;

    if (beforePicture)
        beforePicture();
    const auto pictured = NextRequest (display);
    auto* image = XGetImage (display, DefaultRootWindow (display), area.getX(), area.getY(),
                             (unsigned int) area.getWidth(), (unsigned int) area.getHeight(), AllPlanes, ZPixmap);
    // A window that went or moved between the look and the picture (an editor hiding it as it quits) would be
    // pictured as the screen behind it: a picture no one saw of it. The next look finds where it is now.
    if (changedBetween (display, lookedAt, pictured))
    {
        if (image != nullptr)
            XDestroyImage (image);
        return Seen::shown;
    }
    if (image == nullptr)
        return Seen::shown;
    WindowFrame frame { juce::Time::getMillisecondCounterHiRes() - started, area, {} };
    frame.pixels.resize ((size_t) area.getWidth() * (size_t) area.getHeight());
    const auto direct = image->bits_per_pixel == 32 && image->red_mask == 0xff0000 && image->blue_mask == 0xff;
    for (int row = 0; row < area.getHeight(); ++row)
    {
        auto* out = frame.pixels.data() + (size_t) row * (size_t) area.getWidth();
        if (direct)
        {
            std::memcpy (out, image->data + (size_t) row * (size_t) image->bytes_per_line,
                         (size_t) area.getWidth() * 4);
            for (int column = 0; column < area.getWidth(); ++column)
                out[column] &= 0xffffff;
        }
        else
        {
            for (int column = 0; column < area.getWidth(); ++column)
                out[column] = (juce::uint32) XGetPixel (image, column, row) & 0xffffff;
        }
    }
    XDestroyImage (image);
    if (frames.empty() || frames.back().area != area || frames.back().pixels != frame.pixels)
        frames.push_back (std::move (frame));
    return Seen::shown;
}

bool FrameWatch::untilSettled (int settleMs, int timeoutMs, const std::function<bool (const WindowFrame&)>& accept)
{
    double shownSince = -1;
    while (juce::Time::getMillisecondCounterHiRes() - started < timeoutMs)
    {
        // Not on screen for a moment, as it is remade, is not the end here.
        const auto seen = grab();
        const auto now = juce::Time::getMillisecondCounterHiRes() - started;
        if (seen == Seen::shown && shownSince < 0)
            shownSince = now;
        if (shownSince >= 0 && !frames.empty() && now - frames.back().ms >= settleMs && now - shownSince >= settleMs &&
            (accept == nullptr || accept (frames.back())))
            return true;
    }
    return false;
}

bool FrameWatch::untilGone (int timeoutMs)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (grab() == Seen::gone)
            return true;
    return false;
}

double strayShare (const WindowFrame& frame, const WindowFrame& reference, juce::uint32 background)
{
    if (frame.pixels.empty())
        return 0;
    size_t stray = 0;
    for (int y = 0; y < frame.area.getHeight(); ++y)
        for (int x = 0; x < frame.area.getWidth(); ++x)
        {
            const auto pixel = frame.at (x, y);
            if (near (pixel, background))
                continue;
            if (x < reference.area.getWidth() && y < reference.area.getHeight() && near (pixel, reference.at (x, y)))
                continue;
            ++stray;
        }
    return (double) stray / (double) frame.pixels.size();
}

double drawnShare (const WindowFrame& frame, juce::uint32 background)
{
    if (frame.pixels.empty())
        return 0;
    const auto drawn = std::count_if (frame.pixels.begin(), frame.pixels.end(),
                                      [&] (juce::uint32 pixel) { return !near (pixel, background); });
    return (double) drawn / (double) frame.pixels.size();
}

double lostShare (const WindowFrame& frame, const WindowFrame& reference, juce::uint32 background)
{
    if (frame.pixels.empty())
        return 0;
    size_t lost = 0;
    for (int y = 0; y < juce::jmin (frame.area.getHeight(), reference.area.getHeight()); ++y)
        for (int x = 0; x < juce::jmin (frame.area.getWidth(), reference.area.getWidth()); ++x)
            if (!near (reference.at (x, y), background) && near (frame.at (x, y), background))
                ++lost;
    return (double) lost / (double) frame.pixels.size();
}
} // namespace kestrovane::testing

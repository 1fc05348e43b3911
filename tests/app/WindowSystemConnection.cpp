// JUCE's declarations of its X11 layer come with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "tests/app/WindowSystemConnection.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <poll.h>

namespace kestrovane::testing
{
WindowSystemConnection windowSystemConnection()
{
    // Does not create the window system, so asking cannot open a connection by itself.
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (system == nullptr || system->getDisplay() == nullptr)
        return {};
    auto* display = system->getDisplay();
    auto& x = *juce::X11Symbols::getInstance();
    juce::XWindowSystemUtilities::ScopedXLock lock;
    // A timeout of 0 makes poll() return at once, and QueuedAlready counts events without reading
    // from the connection, so what waits there stays unread.
    pollfd connection { x.xConnectionNumber (display), POLLIN, 0 };
    return { ::poll (&connection, 1, 0) > 0 && (connection.revents & POLLIN) != 0,
             x.xEventsQueued (display, QueuedAlready) };
}
} // namespace kestrovane::testing

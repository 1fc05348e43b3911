#pragma once

namespace kestrovane::testing
{
// What waits on JUCE's own connection to the X server, the one its message loop sleeps on: data that the
// loop's poll() would see, and events already read into Xlib's queue. Message thread.
struct WindowSystemConnection
{
    bool unreadData = false;
    int queuedEvents = 0;
};
WindowSystemConnection windowSystemConnection();
} // namespace kestrovane::testing

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrovane
{
/*  Keeps the window's input flowing while the workspace's OpenGL context draws. On X11 a frame presented on
    JUCE's display connection could read the window's pending key and mouse events off it while waiting for the
    server, and JUCE's loop, asleep until the connection has new data, then slept on while those events waited.
    The contexts now talk to the server over a connection of their own (a patch of ours to JUCE), so frames
    leave this one alone; for a short while after each frame, every few milliseconds, this still looks for
    events left waiting on it, and when there are some sends the window a message of its own, which wakes
    JUCE's loop to take them all. The loop also looks at Xlib's queue before it sleeps (another patch of ours).
    Message thread; nothing on other platforms.
*/
class QueuedInputWake
{
public:
    explicit QueuedInputWake (juce::Component& window);
    ~QueuedInputWake();

    // After the workspace drew a frame (or frames): watch for events it left waiting.
    void frameDrawn();
    bool isWatching() const;

    class Impl;

private:
    std::unique_ptr<Impl> impl;
};
} // namespace kestrovane

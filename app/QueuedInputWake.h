#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace kestrovane
{
/*  Keeps the window's input flowing while the workspace's OpenGL context draws. On X11 that context shares
    JUCE's display connection, and a frame it presents can read the window's pending key and mouse events
    off the connection while waiting for the server. JUCE's loop, asleep until the connection has new data,
    then sleeps on while those events wait, unseen, for the next one to arrive (a key typed during a frame
    is acted on only with the next key or mouse move). For a short while after each frame, every few
    milliseconds, this looks for events left waiting so, and when there are some sends the window a message
    of its own, which wakes JUCE's loop to take them all. Between frames only the message thread reads the
    connection, and the loop looks at Xlib's queue before it sleeps (a patch of ours to JUCE), so nothing
    is polled. Message thread; nothing on other platforms.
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

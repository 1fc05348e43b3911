/*
 * Turns SIGINT and SIGTERM into a callback on JUCE's message loop through a pipe: the handler
 * writes a byte, the loop sees the read end become readable and runs the callback. The write end
 * is a file-level variable because a signal handler receives no context pointer, so one object at
 * a time may own it.
 */
#include "app/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace kestrovane
{
namespace
{
int writeEnd = -1;

// Async-signal-safe: one byte into the pipe that the message loop watches.
void onSignal (int)
{
    const char byte = 1;
    (void) !::write (writeEnd, &byte, 1);
}

void setHandler (int signal, void (*handler) (int))
{
    struct sigaction action
    {};
    action.sa_handler = handler;
    sigemptyset (&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction (signal, &action, nullptr);
}
} // namespace

QuitSignals::QuitSignals (std::function<void()> handler)
    : onQuitRequest (std::move (handler))
{
    int ends[2];
    // O_NONBLOCK ends the drain loop below once the pipe is empty, and keeps the handler from
    // blocking on a full pipe.
    if (::pipe2 (ends, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    juce::LinuxEventLoop::registerFdCallback (readEnd, [this] (int fd) {
        char bytes[64];
        // Signals that arrive before the loop gets here are drained together and give one call.
        while (::read (fd, bytes, sizeof (bytes)) > 0)
        {}
        if (onQuitRequest)
            onQuitRequest();
    });
    setHandler (SIGINT, &onSignal);
    setHandler (SIGTERM, &onSignal);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;
    // Default handling returns before the pipe closes, so that later signals do not write to a
    // closed descriptor.
    setHandler (SIGINT, SIG_DFL);
    setHandler (SIGTERM, SIG_DFL);
    juce::LinuxEventLoop::unregisterFdCallback (readEnd);
    ::close (readEnd);
    ::close (writeEnd);
    writeEnd = -1;
}
} // namespace kestrovane

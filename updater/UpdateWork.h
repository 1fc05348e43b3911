#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <mutex>

namespace kestrovane
{
/*  Failure: how an update job reports that it cannot go on. The message is already the sentence the user
    sees. It is thrown by value inside a job and caught at the job's edge; it never crosses a subsystem
    boundary, and it deliberately does not derive from std::exception, so that the job's catch of
    std::exception (for allocation failures and the like) never mistakes one for the other.
*/
struct Failure
{
    juce::String message;
};

// Throws Failure { sentence } unless the condition holds.
void failUnless (bool condition, const juce::String& sentence);

// A download in progress that another thread can end: cancel makes its blocked connect or read return at
// once. Safe from any thread, any number of times, also once the download is over.
class CancellableStream
{
public:
    virtual ~CancellableStream() = default;
    virtual void cancel() = 0;
};

/*  Work: the cancel record that the message thread shares with every job on the updater's worker thread.

    cancelled is set once and never cleared. The lock guards only the active stream, the download that a
    job currently reads, so that cancel can close its connection and make a blocked connect or read
    return. The stream is cancelled after the lock is left: closing a connection may wait on the network,
    and the worker must never wait on the lock for that long.
*/
class Work
{
public:
    Work() = default;

    // Message thread (any thread is safe): sets the flag, then closes the active stream, if any.
    void cancel();

    // Throws Failure ("Update cancelled.") once cancel has been called.
    void throwIfCancelled() const;

    // Registers the stream a job is about to read, or null for none. Throws Failure ("Update cancelled.")
    // and leaves the registered stream as it was once cancel has been called, so no download can start
    // after cancelling has begun.
    void setActiveStream (std::shared_ptr<CancellableStream> stream);

    std::shared_ptr<CancellableStream> getActiveStream() const;

    std::atomic<bool> cancelled { false };

private:
    mutable std::mutex lock;
    std::shared_ptr<CancellableStream> activeStream;

    JUCE_DECLARE_NON_COPYABLE (Work)
};
} // namespace kestrovane

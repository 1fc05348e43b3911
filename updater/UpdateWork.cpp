#include "updater/UpdateWork.h"

namespace kestrovane
{
namespace
{
const char* const cancelledSentence = "Update cancelled.";
} // namespace

void failUnless (bool condition, const juce::String& sentence)
{
    if (!condition)
        throw Failure { sentence };
}

void Work::cancel()
{
    cancelled = true;
    std::shared_ptr<CancellableStream> stream;
    {
        const std::scoped_lock sl (lock);
        stream = activeStream;
    }
    if (stream != nullptr)
        stream->cancel();
}

void Work::throwIfCancelled() const
{
    failUnless (!cancelled, cancelledSentence);
}

void Work::setActiveStream (std::shared_ptr<CancellableStream> stream)
{
    const std::scoped_lock sl (lock);
    // Checked under the lock: cancel sets the flag before it takes the lock, so either it sees this stream
    // or this call sees the flag.
    throwIfCancelled();
    activeStream = std::move (stream);
}

std::shared_ptr<CancellableStream> Work::getActiveStream() const
{
    const std::scoped_lock sl (lock);
    return activeStream;
}
} // namespace kestrovane

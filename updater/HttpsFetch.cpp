#include "updater/HttpsFetch.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <pthread.h>
#include <thread>

namespace kestrovane
{
namespace
{
const char* const connectionSentence = "Could not connect securely to the update server.";
const char* const timedOutSentence = "Update download timed out.";
const char* const sizeLimitSentence = "The update exceeds the download size limit.";
const char* const wrongSizeSentence = "The update download is incomplete or has the wrong size.";
constexpr int maxRedirects = 5;
constexpr int bufferSize = 65536;

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// A signal whose only use is to end a wait of the fetch's thread early: its handler does nothing.
int wakeSignal()
{
    static const int number = [] {
        const auto chosen = SIGRTMIN + 5;
        struct sigaction action = {};
        action.sa_handler = [] (int) {};
        // Restarted calls stay restarted; select and poll never are, whatever the flags, so a wait in
        // JUCE's curl loop ends.
        action.sa_flags = SA_RESTART;
        sigemptyset (&action.sa_mask);
        ::sigaction (chosen, &action, nullptr);
        return chosen;
    }();
    return number;
}

/*  Closes the fetch's current connection when the deadline passes or the work is cancelled, and wakes the
    fetch's thread until it has noticed. The read loop checks the deadline between reads, but JUCE's read
    on Linux returns only once its whole buffer is filled or the transfer ends, and while a connection is
    being opened its loop waits in select() for up to the whole connection timeout, which closing the
    connection from another thread does not end.
*/
class DeadlineWatch
{
public:
    DeadlineWatch (double deadlineMs, const Work& workToWatch)
        : deadline (deadlineMs)
        , work (workToWatch)
        , fetchThread (::pthread_self())
        , signal (wakeSignal())
        , thread ([this] { watch(); })
    {}

    ~DeadlineWatch()
    {
        {
            const std::scoped_lock sl (lock);
            finished = true;
        }
        wake.notify_all();
        thread.join();
    }

    // The connection to close at the deadline; one opened after it is closed at once.
    void setStream (const std::shared_ptr<juce::WebInputStream>& stream)
    {
        {
            const std::scoped_lock sl (lock);
            current = stream;
            if (!cut && !work.cancelled)
                return;
        }
        stream->cancel();
    }

    bool hasPassed() const { return juce::Time::getMillisecondCounterHiRes() >= deadline; }

    // True once the deadline has closed a connection: whatever the stream reported after that is a
    // consequence of the deadline, not of the server.
    bool hasCut() const { return cut; }

private:
    static constexpr double cancelPollMs = 50.0;
    static constexpr double wakeIntervalMs = 20.0;

    void watch()
    {
        std::unique_lock<std::mutex> sl (lock);
        for (;;)
        {
            if (finished)
                return;
            if (work.cancelled)
                break;
            const auto left = deadline - juce::Time::getMillisecondCounterHiRes();
            if (left <= 0)
            {
                cut = true;
                break;
            }
            wake.wait_for (sl, std::chrono::duration<double, std::milli> (std::min (left, cancelPollMs)));
        }
        auto stream = current;
        sl.unlock();
        // Outside the lock, as Work::cancel does: closing may wait on the network.
        if (stream != nullptr)
            stream->cancel();

        // A signal that arrives just before the fetch's thread starts to wait is lost, so it is sent
        // again until the fetch has given up.
        sl.lock();
        while (!finished)
        {
            if (current != stream && current != nullptr)
            {
                stream = current;
                sl.unlock();
                stream->cancel();
                sl.lock();
                continue;
            }
            ::pthread_kill (fetchThread, signal);
            wake.wait_for (sl, std::chrono::duration<double, std::milli> (wakeIntervalMs));
        }
    }

    const double deadline;
    const Work& work;
    const pthread_t fetchThread;
    const int signal;
    std::mutex lock;
    std::condition_variable wake;
    bool finished = false;
    std::atomic<bool> cut { false };
    std::shared_ptr<juce::WebInputStream> current;
    std::thread thread;
};

// Unregisters the fetch's stream from work when the fetch unwinds, so a failed fetch leaves no open
// connection behind it. After a cancel the registration is left alone, as setActiveStream refuses it.
struct ActiveStreamRelease
{
    Work& work;
    ~ActiveStreamRelease()
    {
        try
        {
            work.setActiveStream (nullptr);
        }
        catch (const Failure&)
        {}
    }
};
} // namespace

bool isSafeHttpsUrl (const juce::String& url)
{
    if (!url.startsWithIgnoreCase ("https://"))
        return false;
    if (url.containsAnyOf ("\\\r\n\t #"))
        return false;

    const auto authority =
        url.substring (8).upToFirstOccurrenceOf ("/", false, false).upToFirstOccurrenceOf ("?", false, false);
    if (authority.isEmpty() || authority.containsChar ('@'))
        return false;

    return juce::URL (url).getDomain().isNotEmpty();
}

void fetchHttps (juce::String url, juce::OutputStream& out, juce::int64 maxBytes, Work& work, juce::int64 expectedSize,
                 const FetchTimings& timings)
{
    DeadlineWatch deadline (juce::Time::getMillisecondCounterHiRes() + timings.deadlineMs, work);
    const ActiveStreamRelease release { work };

    std::shared_ptr<juce::WebInputStream> stream;
    for (int hops = 0;;)
    {
        work.throwIfCancelled();
        failUnless (isSafeHttpsUrl (url), "An update URL (or redirect) is not an absolute HTTPS URL.");

        // Without parsing: juce::URL would re-encode the query, and a signed download address must
        // reach the server byte for byte.
        stream = std::make_shared<juce::WebInputStream> (juce::URL::createWithoutParsing (url), false);
        stream->withConnectionTimeout (timings.connectionTimeoutMs)
            .withNumRedirectsToFollow (0)
            .withExtraHeaders ("Accept-Encoding: identity\r\n");
        work.setActiveStream (stream);
        deadline.setStream (stream);

        const auto connected = stream->connect (nullptr);
        work.throwIfCancelled();
        failUnless (!deadline.hasCut(), timedOutSentence);
        // On Linux a refused connection or a failed TLS handshake still "connects", with status 0 and the
        // error flag set: without an HTTP status there is no server answer to report.
        const auto status = stream->getStatusCode();
        failUnless (connected && status > 0, connectionSentence);

        if (!isRedirect (status))
            break;

        url = stream->getResponseHeaders()["Location"].trim();
        stream->cancel();
        stream.reset();
        failUnless (++hops <= maxRedirects, "Too many update redirects.");
    }

    const auto status = stream->getStatusCode();
    failUnless (status == 200, "Update server returned HTTP " + juce::String (status) + ".");

    const auto announced = stream->getTotalLength();
    failUnless (announced <= maxBytes, sizeLimitSentence);

    juce::HeapBlock<char> buffer (bufferSize, true);
    juce::int64 total = 0;
    while (!stream->isExhausted())
    {
        work.throwIfCancelled();
        failUnless (!deadline.hasPassed(), timedOutSentence);
        const auto got = stream->read (buffer.get(), bufferSize);
        if (got < 1)
            break;
        total += got;
        failUnless (total <= maxBytes, sizeLimitSentence);
        failUnless (out.write (buffer.get(), (size_t) got), "Could not write the update download.");
    }

    work.throwIfCancelled();
    // A read cut short by the deadline ends the loop like the end of the body.
    failUnless (!deadline.hasCut(), timedOutSentence);
    const auto wrongSize = stream->isError() || total < 1 || (announced >= 0 && announced != total) ||
                           (expectedSize > 0 && expectedSize != total);
    failUnless (!wrongSize, wrongSizeSentence);

    work.setActiveStream (nullptr);
}
} // namespace kestrovane

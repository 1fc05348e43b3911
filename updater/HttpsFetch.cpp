#include "updater/HttpsFetch.h"

#include "updater/HttpsTransfer.h"

namespace kestrovane
{
namespace
{
const char* const connectionSentence = "Could not connect securely to the update server.";
const char* const unreadableSentence = "The update server's answer could not be read.";
const char* const timedOutSentence = "Update download timed out.";
const char* const sizeLimitSentence = "The update exceeds the download size limit.";
const char* const wrongSizeSentence = "The update download is incomplete or has the wrong size.";
constexpr int maxRedirects = 5;

bool isRedirect (int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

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
    const auto deadline = juce::Time::getMillisecondCounterHiRes() + timings.deadlineMs;
    const ActiveStreamRelease release { work };

    for (int hops = 0;;)
    {
        work.throwIfCancelled();
        failUnless (isSafeHttpsUrl (url), "An update URL (or redirect) is not an absolute HTTPS URL.");

        // The address goes to libcurl as given: a signed download address must reach the server byte for byte.
        const auto transfer =
            std::make_shared<HttpsTransfer> (url, out, maxBytes, expectedSize, timings.connectionTimeoutMs);
        work.setActiveStream (transfer);
        const auto end = transfer->run (deadline);
        work.throwIfCancelled();
        // Only Work::cancel cancels a registered transfer, and it sets the flag first.
        jassert (end != HttpsTransfer::End::cancelled);
        failUnless (end == HttpsTransfer::End::finished, timedOutSentence);

        // A stall is told apart from a connection that never became secure (a refused one, a failed TLS
        // handshake, the connection timeout), and both from a secure one whose answer was no HTTP status.
        const auto status = transfer->getStatus();
        if (status == 0)
            throw Failure { !transfer->wasSecured() ? connectionSentence
                                                    : (transfer->timedOut() ? timedOutSentence : unreadableSentence) };
        if (isRedirect (status))
        {
            url = transfer->getLocation();
            failUnless (++hops <= maxRedirects, "Too many update redirects.");
            continue;
        }

        failUnless (status == 200, "Update server returned HTTP " + juce::String (status) + ".");
        const auto announced = transfer->getAnnouncedLength();
        failUnless (announced <= maxBytes && !transfer->exceededLimit(), sizeLimitSentence);
        failUnless (!transfer->outputRefused(), "Could not write the update download.");
        failUnless (!transfer->brokePromise(), wrongSizeSentence);
        failUnless (!transfer->timedOut(), timedOutSentence);

        const auto total = transfer->getBodyBytes();
        const auto wrongSize = !transfer->isComplete() || total < 1 || (announced >= 0 && announced != total) ||
                               (expectedSize > 0 && expectedSize != total);
        failUnless (!wrongSize, wrongSizeSentence);

        work.setActiveStream (nullptr);
        return;
    }
}
} // namespace kestrovane

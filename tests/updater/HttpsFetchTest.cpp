#include "updater/HttpsFetch.h"

#include "tests/updater/FailureText.h"
#include "tests/updater/LoopbackHttps.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <iostream>
#include <limits>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

using kestrovane::testing::failureOf;
using kestrovane::testing::LoopbackHttpsServer;

namespace
{
constexpr juce::int64 limit = 1000;

class Fetch : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { server = new LoopbackHttpsServer(); }
    static void TearDownTestSuite() { delete server; }

    void SetUp() override { ASSERT_TRUE (server->isRunning()); }

    struct Outcome
    {
        juce::String message; // empty when the fetch succeeded
        juce::MemoryBlock body;
        double milliseconds = 0;
    };

    static Outcome fetch (const juce::String& url, juce::int64 maxBytes = limit, juce::int64 expectedSize = 0,
                          const kestrovane::FetchTimings& timings = {})
    {
        kestrovane::Work work;
        return fetchWith (work, url, maxBytes, expectedSize, timings);
    }

    static Outcome fetchWith (kestrovane::Work& work, const juce::String& url, juce::int64 maxBytes = limit,
                              juce::int64 expectedSize = 0, const kestrovane::FetchTimings& timings = {})
    {
        Outcome outcome;
        juce::MemoryOutputStream out (outcome.body, false);
        const auto start = juce::Time::getMillisecondCounterHiRes();
        outcome.message = failureOf ([&] { kestrovane::fetchHttps (url, out, maxBytes, work, expectedSize, timings); });
        outcome.milliseconds = juce::Time::getMillisecondCounterHiRes() - start;
        out.flush();
        return outcome;
    }

    // A fetch cancelled from another thread after this long; its time is counted from the cancel.
    static Outcome fetchCancelledAfter (const juce::String& url, int milliseconds)
    {
        kestrovane::Work work;
        std::atomic<double> cancelledAt { 0.0 };
        std::thread canceller ([&] {
            juce::Thread::sleep (milliseconds);
            cancelledAt = juce::Time::getMillisecondCounterHiRes();
            work.cancel();
        });
        auto outcome = fetchWith (work, url);
        outcome.milliseconds = juce::Time::getMillisecondCounterHiRes() - cancelledAt;
        canceller.join();
        return outcome;
    }

    static juce::MemoryBlock pattern (int count)
    {
        juce::MemoryBlock block ((size_t) count);
        for (int i = 0; i < count; ++i)
            block[(size_t) i] = (char) (i % 251);
        return block;
    }

    struct Case
    {
        const char* what;
        const char* path;
        juce::int64 maxBytes;
        juce::int64 expectedSize;
        const char* message; // "" when the body arrives whole
        int bytes; // of the body on success
    };

    template <size_t count> static void expectOnBothAddresses (const Case (&cases)[count])
    {
        for (const auto ipv6 : { false, true })
        {
            if (ipv6 && !server->hasIPv6())
            {
                ADD_FAILURE() << "::1 is not available on this machine";
                continue;
            }
            for (const auto& c : cases)
            {
                SCOPED_TRACE (juce::String (c.what) + (ipv6 ? " on ::1" : " on 127.0.0.1"));
                const auto outcome = fetch (server->url (c.path, ipv6), c.maxBytes, c.expectedSize);
                EXPECT_EQ (outcome.message, juce::String (c.message));
                if (*c.message == 0)
                {
                    EXPECT_TRUE (outcome.body == pattern (c.bytes));
                }
            }
        }
    }

    static LoopbackHttpsServer* server;
};

LoopbackHttpsServer* Fetch::server = nullptr;

const char* const https = "An update URL (or redirect) is not an absolute HTTPS URL.";
const char* const sizeLimit = "The update exceeds the download size limit.";
const char* const wrongSize = "The update download is incomplete or has the wrong size.";
const char* const connection = "Could not connect securely to the update server.";
} // namespace

TEST (HttpsAddress, AcceptsOnlyAbsoluteHttpsWithAHost)
{
    struct Case
    {
        const char* url;
        bool safe;
    };
    const Case cases[] = {
        { "https://example.com/feed", true },
        { "HTTPS://Example.com/feed", true },
        { "hTtPs://example.com", true },
        { "https://example.com:8443/k.zip?sig=a%2Fb", true },
        { "https://[::1]:8443/k.zip", true },
        { "http://example.com/k.zip", false },
        { "ftp://example.com/k.zip", false },
        { "//example.com/k.zip", false },
        { "/k.zip", false },
        { "https://", false },
        { "https:///k.zip", false },
        { "https://?q", false },
        { "https://user@example.com/k.zip", false },
        { "https://user:pass@example.com/k.zip", false },
        { "https://example.com/a b", false },
        { "https://example.com/a\tb", false },
        { "https://example.com/k.zip#top", false },
        { "https://example.com\\k.zip", false },
        { "https://example.com/\r\nX-Injected: 1", false },
        { "https://:443/k.zip", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.url);
        EXPECT_EQ (kestrovane::isSafeHttpsUrl (c.url), c.safe);
    }
}

TEST_F (Fetch, RulesHoldOnBothLoopbackAddresses)
{
    const Case cases[] = {
        { "a body", "/body/700", limit, 0, "", 700 },
        { "five redirects", "/redirect/5/body/100", limit, 0, "", 100 },
        { "six redirects", "/redirect/6/body/100", limit, 0, "Too many update redirects.", 0 },
        { "301", "/redirect-with/301/body/10", limit, 0, "", 10 },
        { "303", "/redirect-with/303/body/10", limit, 0, "", 10 },
        { "307", "/redirect-with/307/body/10", limit, 0, "", 10 },
        { "308", "/redirect-with/308/body/10", limit, 0, "", 10 },
        { "redirect to http", "/location/http", limit, 0, https, 0 },
        { "relative redirect", "/location/relative", limit, 0, https, 0 },
        { "redirect with user information", "/location/userinfo", limit, 0, https, 0 },
        { "empty redirect", "/location/empty", limit, 0, https, 0 },
        { "204", "/status/204", limit, 0, "Update server returned HTTP 204.", 0 },
        { "206", "/status/206", limit, 0, "Update server returned HTTP 206.", 0 },
        { "404", "/status/404", limit, 0, "Update server returned HTTP 404.", 0 },
        { "500", "/status/500", limit, 0, "Update server returned HTTP 500.", 0 },
        { "exactly the limit", "/body/1000", limit, 0, "", 1000 },
        { "announced above the limit", "/body/1001", limit, 0, sizeLimit, 0 },
        { "unannounced, exactly the limit", "/unannounced/1000", limit, 0, "", 1000 },
        { "counted above the limit", "/unannounced/1001", limit, 0, sizeLimit, 0 },
        { "counted far above the limit", "/unannounced/300000", 200000, 0, sizeLimit, 0 },
        { "many pieces", "/body/300000", 300000, 300000, "", 300000 },
        { "empty body", "/body/0", limit, 0, wrongSize, 0 },
        { "the expected size", "/body/100", limit, 100, "", 100 },
        { "not the expected size", "/body/100", limit, 101, wrongSize, 0 },
        { "cut connection", "/cut/1000/500", limit, 0, wrongSize, 0 },
        { "cut before the body", "/cut/1000/0", limit, 0, wrongSize, 0 },
    };
    expectOnBothAddresses (cases);
}

TEST_F (Fetch, WithoutALengthOnlyTheEndOfTlsEndsTheBody)
{
    // "/bare/..." ends the connection without TLS's close_notify, as a cut connection or an attacker does.
    const Case cases[] = {
        { "no length, TLS closed", "/unannounced/700", limit, 0, "", 700 },
        { "no length, only TCP closed", "/bare/unannounced/700", limit, 0, wrongSize, 0 },
        { "no length, only TCP closed, many pieces", "/bare/unannounced/300000", 300000, 0, wrongSize, 0 },
        { "no length, nothing, only TCP closed", "/bare/unannounced/0", limit, 0, wrongSize, 0 },
        { "a length, whole, only TCP closed", "/bare/body/700", limit, 0, "", 700 },
        { "a length, short", "/cut/1000/500", limit, 0, wrongSize, 0 },
        { "a length, short, only TCP closed", "/bare/cut/1000/500", limit, 0, wrongSize, 0 },
        { "chunks with the last one", "/chunked/700", limit, 0, "", 700 },
        { "chunks with the last one, only TCP closed", "/bare/chunked/700", limit, 0, "", 700 },
        { "chunks without the last one", "/chunked-cut/700", limit, 0, wrongSize, 0 },
        { "chunks without the last one, only TCP closed", "/bare/chunked-cut/700", limit, 0, wrongSize, 0 },
    };
    expectOnBothAddresses (cases);
}

TEST_F (Fetch, AsksForTheBodyUncompressedAtTheAddressAsGiven)
{
    // A signed download address must reach the server byte for byte; juce::URL would re-encode its query.
    const juce::String path = "/headers?sig=a%2Bb+c%2F&x=%7E";
    const auto outcome = fetch (server->url (path));
    EXPECT_EQ (outcome.message, "");
    const auto text = outcome.body.toString();
    EXPECT_EQ (text.upToFirstOccurrenceOf ("\n", false, false), path);
    EXPECT_TRUE (text.contains ("Accept-Encoding: identity")) << text;
}

TEST_F (Fetch, NoAnswerIsAConnectionFailureNeverHttpZero)
{
    const auto refused =
        fetch ("https://127.0.0.1:" + juce::String (kestrovane::testing::closedLoopbackPort()) + "/body/10");
    EXPECT_EQ (refused.message, connection);

    // A server whose certificate no trusted authority signed.
    kestrovane::testing::trustOnly (server->otherAuthority());
    const auto untrusted = fetch (server->url ("/body/10"));
    kestrovane::testing::trustOnly (server->authority());
    EXPECT_EQ (untrusted.message, connection);
    EXPECT_EQ (untrusted.body.getSize(), 0u);
}

TEST_F (Fetch, ASlowDripRunsIntoTheDeadline)
{
    kestrovane::FetchTimings timings;
    timings.deadlineMs = 1000;
    // 1000 bytes at one per 50 ms would take 50 s.
    const auto outcome = fetch (server->url ("/drip/1000/50"), limit, 0, timings);
    EXPECT_EQ (outcome.message, "Update download timed out.");
    EXPECT_LT (outcome.milliseconds, 5000.0) << "the deadline closes a read that is still waiting";
}

TEST_F (Fetch, CancelIsAnsweredWithinASecond)
{
    for (const auto* path : { "/stall/1000", "/drip/1000/50" })
    {
        SCOPED_TRACE (path);
        const auto outcome = fetchCancelledAfter (server->url (path), 500);
        EXPECT_EQ (outcome.message, "Update cancelled.");
        EXPECT_LT (outcome.milliseconds, 1000.0);
    }

    kestrovane::Work cancelled;
    cancelled.cancel();
    EXPECT_EQ (fetchWith (cancelled, server->url ("/body/10")).message, "Update cancelled.");
}

namespace
{
/*  A listener on 127.0.0.1 that never accepts. The kernel completes a client's TCP connection, but no TLS
    ever starts. Filled, its queue is first taken by connections of its own, so a client's connection is
    never completed either.
*/
class SilentListener
{
public:
    explicit SilentListener (bool filled)
    {
        listener = ::socket (AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t size = sizeof (address);
        if (listener < 0 || ::bind (listener, (sockaddr*) &address, size) != 0 || ::listen (listener, 0) != 0 ||
            ::getsockname (listener, (sockaddr*) &address, &size) != 0)
            return;
        port = ntohs (address.sin_port);
        for (int i = 0; filled && i < 4; ++i)
        {
            const auto filler = ::socket (AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            (void) ::connect (filler, (sockaddr*) &address, sizeof (address));
            fillers.push_back (filler);
        }
    }

    ~SilentListener()
    {
        for (const auto filler : fillers)
            ::close (filler);
        if (listener >= 0)
            ::close (listener);
    }

    juce::String url() const { return "https://127.0.0.1:" + juce::String (port) + "/body/10"; }

    // Whether the client has closed the connection it made (the kernel completed it in the listen queue).
    bool clientClosed (int timeoutMs) const
    {
        pollfd waiting { listener, POLLIN, 0 };
        if (::poll (&waiting, 1, timeoutMs) != 1)
            return false;
        const auto connection = ::accept (listener, nullptr, nullptr);
        // What the client sent (its TLS hello) is read past, up to the end of the connection.
        pollfd ended { connection, POLLIN, 0 };
        char buffer[4096];
        auto got = (ssize_t) 1;
        while (got > 0 && ::poll (&ended, 1, timeoutMs) == 1)
            got = ::recv (connection, buffer, sizeof (buffer), 0);
        ::close (connection);
        return got == 0;
    }

private:
    int listener = -1;
    int port = 0;
    std::vector<int> fillers;
};
} // namespace

TEST_F (Fetch, CancelAndTheDeadlineReachEveryPhase)
{
    const SilentListener handshake (false), connecting (true);
    const struct
    {
        const char* phase;
        juce::String url;
    } phases[] = { { "connect", connecting.url() },
                   { "TLS handshake", handshake.url() },
                   { "headers", server->url ("/hang") },
                   { "body", server->url ("/stall/1000") } };
    for (const auto& [phase, url] : phases)
    {
        SCOPED_TRACE (phase);
        const auto cancelled = fetchCancelledAfter (url, 500);
        EXPECT_EQ (cancelled.message, "Update cancelled.");
        EXPECT_LT (cancelled.milliseconds, 1000.0) << "within a second of the cancel";

        kestrovane::FetchTimings timings;
        timings.deadlineMs = 500;
        const auto late = fetch (url, limit, 0, timings);
        EXPECT_EQ (late.message, "Update download timed out.");
        EXPECT_LT (late.milliseconds, 1500.0) << "within a second of the deadline";
    }
}

TEST_F (Fetch, ACancelClosesTheConnectionAtOnce)
{
    // The cancel record keeps the cancelled fetch's registration for as long as it lives.
    const SilentListener handshake (false);
    kestrovane::Work work;
    std::thread canceller ([&] {
        juce::Thread::sleep (300);
        work.cancel();
    });
    EXPECT_EQ (fetchWith (work, handshake.url()).message, "Update cancelled.");
    canceller.join();
    EXPECT_NE (work.getActiveStream(), nullptr);
    EXPECT_TRUE (handshake.clientClosed (2000)) << "the connection stays open after the cancel";
}

namespace
{
struct RefusingStream : juce::OutputStream
{
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return 0; }
    bool write (const void*, size_t) override { return false; }
};
} // namespace

TEST_F (Fetch, AnOutputThatRefusesBytesFails)
{
    kestrovane::Work work;
    RefusingStream out;
    EXPECT_EQ (failureOf ([&] { kestrovane::fetchHttps (server->url ("/body/10"), out, limit, work, 0); }),
               "Could not write the update download.");
    EXPECT_EQ (work.getActiveStream(), nullptr) << "a failed fetch leaves no connection registered";
}

namespace
{
// Counts what a fetch writes and keeps none of it: a wrong answer may run to a gigabyte.
struct CountingStream : juce::OutputStream
{
    void flush() override {}
    bool setPosition (juce::int64) override { return false; }
    juce::int64 getPosition() override { return written; }
    bool write (const void*, size_t size) override
    {
        written += (juce::int64) size;
        return true;
    }
    juce::int64 written = 0;
};
} // namespace

TEST_F (Fetch, ThePromisedSizeBoundsWhatIsTaken)
{
    constexpr juce::int64 promised = 5173, archiveLimit = 1073741824;
    struct Case
    {
        const char* what;
        const char* path;
        const char* message;
        bool refusedAtTheHeaders;
    };
    const Case cases[] = {
        { "a length far above the promise", "/announce/900000000", wrongSize, true },
        { "a length one above", "/announce/5174", wrongSize, true },
        { "a length one below", "/announce/5172", wrongSize, true },
        { "no length and no end", "/endless", wrongSize, false },
        { "chunks without end", "/endless-chunked", wrongSize, false },
        { "no length, one byte more", "/unannounced/5174", wrongSize, false },
        { "the promise kept", "/announce/5173", "", false },
        { "the promise kept without a length", "/unannounced/5173", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        kestrovane::Work work;
        CountingStream out;
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto message =
            failureOf ([&] { kestrovane::fetchHttps (server->url (c.path), out, archiveLimit, work, promised); });
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        std::cout << c.what << ": " << out.written << " bytes taken in " << seconds << " s" << std::endl;
        EXPECT_EQ (message, juce::String (c.message));
        EXPECT_LE (out.written, promised) << "never a byte past the promise";
        if (c.refusedAtTheHeaders)
        {
            EXPECT_EQ (out.written, 0) << "a length that breaks the promise is refused before the body";
        }
        EXPECT_LT (seconds, 3.0);
    }
}

TEST_F (Fetch, EachFailureSaysWhatHappened)
{
    // A stall shows after one second here, where the updater waits as long as a connection may take.
    kestrovane::FetchTimings timings;
    timings.connectionTimeoutMs = 1000;
    const char* const unreadable = "The update server's answer could not be read.";
    const char* const timedOut = "Update download timed out.";
    const struct
    {
        const char* what;
        const char* path;
        const char* message;
    } cases[] = {
        { "a header flood", "/raw/flood", unreadable },
        { "only an interim status", "/raw/199", unreadable },
        { "a negative length", "/raw/negative-length", unreadable },
        { "no status line", "/raw/no-status-line", unreadable },
        { "no answer after the handshake", "/hang", timedOut },
        { "a stalled body", "/stall/1000", timedOut },
        { "a byte a second", "/drip/1000/1000", timedOut },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto outcome = fetch (server->url (c.path), limit, 0, timings);
        std::cout << c.what << ": \"" << outcome.message << "\" after " << outcome.milliseconds << " ms" << std::endl;
        EXPECT_EQ (outcome.message, juce::String (c.message));
    }
}

TEST_F (Fetch, ABodyThatKeepsComingIsNotCutShort)
{
    // 1000 bytes, 40 every 100 ms: two and a half times the stall window, at four times the slowest rate that
    // counts. In pieces, as servers send them: a byte a wakeup fell to the stall rate on a loaded machine.
    kestrovane::FetchTimings timings;
    timings.deadlineMs = std::numeric_limits<double>::infinity();
    timings.connectionTimeoutMs = 1000;
    const auto steady = fetch (server->url ("/drip/1000/100/40"), limit, 1000, timings);
    EXPECT_EQ (steady.message, "");
    EXPECT_EQ (steady.body.getSize(), 1000u);
    EXPECT_GT (steady.milliseconds, 2000.0) << "it lasted longer than the stall window";
}

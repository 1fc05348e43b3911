#pragma once

#include "updater/UpdateWork.h"

#include <curl/curl.h>

#include <atomic>

namespace kestrovane
{
/*  One HTTPS GET, without following redirects, on a libcurl handle of its own.

    The fetch owns the handle, rather than reading through juce::WebInputStream, for two things JUCE's
    stream cannot give: a wait that another thread can end at once (cancel wakes the transfer's poll, in
    every phase from the name lookup to the body), and how the connection ended. A body without a length
    is complete only when the server closed TLS with its close_notify; a bare end of the TCP connection is
    what a cut connection looks like too, and libcurl takes it for the end of the body.

    The body of a 200 answer goes to out as it arrives, until maxBytes would be exceeded, or, when a size is
    promised (above 0), until the first byte past it. Any other answer, one whose announced length is above
    maxBytes and one whose announced length breaks the promise, is ended once its headers are in: nothing of
    its body is read. Worker thread, except cancel.
*/
class HttpsTransfer final : public CancellableStream
{
public:
    // A body slower than 100 bytes a second over a whole connection timeout has stalled.
    HttpsTransfer (const juce::String& url, juce::OutputStream& out, juce::int64 maxBytes, juce::int64 promisedSize,
                   int connectionTimeoutMs);
    ~HttpsTransfer() override;

    enum class End
    {
        finished, // the server answered, or the connection failed
        cancelled,
        deadline
    };

    // Runs the transfer until it ends, cancel is called or the time (juce::Time::getMillisecondCounterHiRes)
    // reaches deadlineMs. Call once. A cancelled transfer has closed its connection when this returns.
    End run (double deadlineMs);

    // Any thread, also before or after run: makes run return at once.
    void cancel() override;

    // The final answer's status, 0 when no answer came (no connection, TLS failed, headers cut short).
    int getStatus() const { return status; }
    // The answer's "Location" headers (case ignored), joined with commas when there are several.
    juce::String getLocation() const { return location; }
    // The announced body length, -1 when none was given.
    juce::int64 getAnnouncedLength() const { return announced; }
    // Bytes of the body written to out.
    juce::int64 getBodyBytes() const { return bodyBytes; }
    // The body went past maxBytes (and was ended there).
    bool exceededLimit() const { return stop == Stop::tooLarge; }
    // The announced length differs from the promised size, or the body went past it (and was ended there).
    bool brokePromise() const { return stop == Stop::notPromised; }
    // The TLS handshake was completed: whatever failed after it, the server was reached securely.
    bool wasSecured() const { return secured; }
    // Ended by the connection timeout or by a stall, not by the server.
    bool timedOut() const { return result == CURLE_OPERATION_TIMEDOUT; }
    // out refused bytes (and the body was ended there).
    bool outputRefused() const { return stop == Stop::refused; }
    // The body ended as its framing says: its length reached, its last chunk read, or, without either, the
    // server's close_notify received. False after any failure.
    bool isComplete() const;

private:
    enum class Stop
    {
        none,
        unwanted,
        tooLarge,
        notPromised,
        refused
    };

    // libcurl's and OpenSSL's callbacks, with the exact types those call them through.
    struct Callbacks;

    void closeConnection();
    size_t header (const char* data, size_t size);
    size_t body (const char* data, size_t size);

    juce::OutputStream& out;
    const juce::int64 maxBytes;
    const juce::int64 promised;
    CURL* easy = nullptr;
    CURLM* multi = nullptr;
    curl_slist* requestHeaders = nullptr;
    std::atomic<bool> cancelled { false };

    bool headersDone = false;
    int status = 0;
    long httpVersion = 0;
    juce::String location;
    bool chunked = false;
    juce::int64 announced = -1;
    juce::int64 bodyBytes = 0;
    Stop stop = Stop::none;
    CURLcode result = CURLE_FAILED_INIT;
    bool secured = false;
    std::atomic<bool> tlsClosed { false };

    JUCE_DECLARE_NON_COPYABLE (HttpsTransfer)
};
} // namespace kestrovane

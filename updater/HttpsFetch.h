#pragma once

#include "updater/UpdateWork.h"

#include <limits>

namespace kestrovane
{
// True for an absolute HTTPS address with a host and no user information, backslash, control
// character, space or fragment. A query is allowed. Pure; any thread.
bool isSafeHttpsUrl (const juce::String& url);

// How long a fetch may take: a manifest's by default. Tests shorten them.
struct FetchTimings
{
    // Redirects, connection and the whole body. Infinite for an archive: a download that keeps coming is
    // never cut short, however slow the line.
    double deadlineMs = 60000.0;
    // The connection with its TLS handshake. Also the time after which an answer that brings less than 100
    // bytes a second has stalled, in every phase after the handshake.
    int connectionTimeoutMs = 15000;

    static FetchTimings forArchive() { return { std::numeric_limits<double>::infinity() }; }
};

/*  GETs url into out over HTTPS, following up to 5 redirects itself and checking every hop with
    isSafeHttpsUrl. On return out holds exactly the body, of 1 to maxBytes bytes (and of expectedSize
    bytes when that is above 0). Throws Failure with the user's sentence otherwise; out then keeps what
    was written.

    An expected size bounds what is read: an announced length that differs is refused before any of the
    body, and a body is ended at its first byte past the size.

    A body without a length counts only when the server ended it with TLS's close_notify: a bare end of
    the connection may be a cut one.

    Worker thread. Each connection is registered with work, so that Work::cancel ends its wait at once,
    in any phase from the name lookup to the body; the deadline ends it the same way.
*/
void fetchHttps (juce::String url, juce::OutputStream& out, juce::int64 maxBytes, Work& work, juce::int64 expectedSize,
                 const FetchTimings& timings = {});
} // namespace kestrovane

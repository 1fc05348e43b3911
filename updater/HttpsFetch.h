#pragma once

#include "updater/UpdateWork.h"

namespace kestrovane
{
// True for an absolute HTTPS address with a host and no user information, backslash, control
// character, space or fragment. A query is allowed. Pure; any thread.
bool isSafeHttpsUrl (const juce::String& url);

// How long a fetch may take. Only tests shorten them; the updater always uses the defaults.
struct FetchTimings
{
    double deadlineMs = 900000.0; // redirects, connection and the whole body
    int connectionTimeoutMs = 15000;
};

/*  GETs url into out over HTTPS, following up to 5 redirects itself and checking every hop with
    isSafeHttpsUrl. On return out holds exactly the body, of 1 to maxBytes bytes (and of expectedSize
    bytes when that is above 0). Throws Failure with the user's sentence otherwise; out then keeps what
    was written.

    A body without a length counts only when the server ended it with TLS's close_notify: a bare end of
    the connection may be a cut one.

    Worker thread. Each connection is registered with work, so that Work::cancel ends its wait at once,
    in any phase from the name lookup to the body; the deadline ends it the same way.
*/
void fetchHttps (juce::String url, juce::OutputStream& out, juce::int64 maxBytes, Work& work, juce::int64 expectedSize,
                 const FetchTimings& timings = {});
} // namespace kestrovane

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

    Worker thread. Each open connection is registered with work, so that Work::cancel closes it and a
    blocked connect or read returns; the deadline closes it the same way, since JUCE's read blocks until
    its buffer is full.
*/
void fetchHttps (juce::String url, juce::OutputStream& out, juce::int64 maxBytes, Work& work, juce::int64 expectedSize,
                 const FetchTimings& timings = {});
} // namespace kestrovane

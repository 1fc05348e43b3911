#include "updater/HttpsTransfer.h"

#include <openssl/ssl.h>

#include <algorithm>
#include <cmath>
#include <string_view>

namespace kestrovane
{
namespace
{
bool startsWithIgnoringCase (std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && std::equal (prefix.begin(), prefix.end(), text.begin(), [] (char a, char b) {
               return juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) a) ==
                      juce::CharacterFunctions::toLowerCase ((juce::juce_wchar) (unsigned char) b);
           });
}

juce::String headerValue (std::string_view line, size_t keyLength)
{
    const auto value = line.substr (keyLength);
    // A header that is not UTF-8 is no address: an empty one fails the address test.
    if (!juce::CharPointer_UTF8::isValidString (value.data(), (int) value.size()))
        return {};
    return juce::String::fromUTF8 (value.data(), (int) value.size()).trim();
}

// Where the TLS layer finds the transfer its connection belongs to.
int transferIndex()
{
    static const int index = SSL_CTX_get_ex_new_index (0, nullptr, nullptr, nullptr, nullptr);
    return index;
}
} // namespace

struct HttpsTransfer::Callbacks
{
    static size_t header (char* data, size_t size, size_t count, void* self)
    {
        return static_cast<HttpsTransfer*> (self)->header (data, size * count);
    }

    static size_t body (char* data, size_t size, size_t count, void* self)
    {
        return static_cast<HttpsTransfer*> (self)->body (data, size * count);
    }

    // Called by libcurl for each new connection, before its TLS session is made. libcurl (7.88, OpenSSL 3)
    // ends a body without a length at a bare TCP close as at close_notify: its own socket layer tells
    // OpenSSL of no end of file, so the read fails as a plain system error with nothing queued, which
    // libcurl takes for the end (SSL_OP_IGNORE_UNEXPECTED_EOF is not even set). The alert itself is seen here.
    static CURLcode tlsContext (CURL*, void* context, void* self)
    {
        auto* ssl = static_cast<SSL_CTX*> (context);
        SSL_CTX_set_ex_data (ssl, transferIndex(), self);
        SSL_CTX_set_info_callback (ssl, tlsInfo);
        return CURLE_OK;
    }

    static void tlsInfo (const SSL* ssl, int where, int value)
    {
        // Both bits: the close_notify that libcurl itself sends on closing is a written alert.
        if ((where & SSL_CB_READ_ALERT) != SSL_CB_READ_ALERT || (value & 0xff) != SSL_AD_CLOSE_NOTIFY)
            return;
        if (auto* transfer = static_cast<HttpsTransfer*> (SSL_CTX_get_ex_data (SSL_get_SSL_CTX (ssl), transferIndex())))
            transfer->tlsClosed = true;
    }
};

HttpsTransfer::HttpsTransfer (const juce::String& url, juce::OutputStream& output, juce::int64 limit,
                              juce::int64 promisedSize, int connectionTimeoutMs)
    : out (output)
    , maxBytes (limit)
    , promised (promisedSize)
{
    easy = curl_easy_init();
    multi = curl_multi_init();
    if (easy == nullptr || multi == nullptr)
        return;
    requestHeaders = curl_slist_append (nullptr, "Accept-Encoding: identity");

    const auto timeoutSeconds = (long) (connectionTimeoutMs + 999) / 1000;
    const auto userAgent = juce::String ("curl/") + curl_version_info (CURLVERSION_NOW)->version;
    // libcurl copies every string it is given.
    const bool set = requestHeaders != nullptr && curl_easy_setopt (easy, CURLOPT_URL, url.toRawUTF8()) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_USERAGENT, userAgent.toRawUTF8()) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_HTTPHEADER, requestHeaders) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_CONNECTTIMEOUT_MS, (long) connectionTimeoutMs) == CURLE_OK &&
                     // A connection that has stalled for as long as a connection may take is given up.
                     curl_easy_setopt (easy, CURLOPT_LOW_SPEED_LIMIT, 100L) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_LOW_SPEED_TIME, timeoutSeconds) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_HEADERFUNCTION, Callbacks::header) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_HEADERDATA, this) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_WRITEFUNCTION, Callbacks::body) == CURLE_OK &&
                     curl_easy_setopt (easy, CURLOPT_WRITEDATA, this) == CURLE_OK;
    // Where the TLS library cannot be reached, no close_notify is ever seen: a body without a length is then
    // never complete, which is the safe side.
    curl_easy_setopt (easy, CURLOPT_SSL_CTX_FUNCTION, Callbacks::tlsContext);
    curl_easy_setopt (easy, CURLOPT_SSL_CTX_DATA, this);

    if (!set || curl_multi_add_handle (multi, easy) != CURLM_OK)
    {
        curl_easy_cleanup (easy);
        easy = nullptr;
    }
}

HttpsTransfer::~HttpsTransfer()
{
    closeConnection();
    if (multi != nullptr)
        curl_multi_cleanup (multi);
    curl_slist_free_all (requestHeaders);
}

void HttpsTransfer::closeConnection()
{
    if (easy == nullptr)
        return;
    // A transfer taken away unfinished closes its connection. That may still reach the TLS callbacks,
    // which find this transfer whole.
    curl_multi_remove_handle (multi, easy);
    curl_easy_cleanup (easy);
    easy = nullptr;
}

HttpsTransfer::End HttpsTransfer::run (double deadlineMs)
{
    if (easy == nullptr)
        return End::finished;

    for (;;)
    {
        if (cancelled)
        {
            // Now, not when the last owner lets go: the cancel record keeps a cancelled transfer.
            closeConnection();
            return End::cancelled;
        }
        const auto left = deadlineMs - juce::Time::getMillisecondCounterHiRes();
        if (left <= 0)
            return End::deadline;

        int running = 0;
        if (curl_multi_perform (multi, &running) != CURLM_OK)
            return End::finished;
        if (running == 0)
            break;
        // Ends early when cancel wakes it; libcurl shortens it further for its own timeouts.
        curl_multi_poll (multi, nullptr, 0, (int) std::clamp (std::ceil (left), 1.0, 1000.0), nullptr);
    }

    int queued = 0;
    while (const auto* message = curl_multi_info_read (multi, &queued))
        if (message->msg == CURLMSG_DONE && message->easy_handle == easy)
            result = message->data.result;
    curl_off_t handshake = 0;
    secured = curl_easy_getinfo (easy, CURLINFO_APPCONNECT_TIME_T, &handshake) == CURLE_OK && handshake > 0;
    return End::finished;
}

void HttpsTransfer::cancel()
{
    cancelled = true;
    if (multi != nullptr)
        curl_multi_wakeup (multi);
}

bool HttpsTransfer::isComplete() const
{
    if (result != CURLE_OK || !headersDone)
        return false;
    // libcurl itself fails a body shorter than its length or without its last chunk, and HTTP/2 frames
    // every body. What is left ends with the connection, and only TLS can tell an end from a cut.
    const auto framed = announced >= 0 || chunked || httpVersion >= CURL_HTTP_VERSION_2_0;
    return framed || tlsClosed;
}

size_t HttpsTransfer::header (const char* data, size_t size)
{
    // Headers after the body are a chunked body's trailers.
    if (headersDone)
        return size;

    const std::string_view line (data, size);
    if (startsWithIgnoringCase (line, "HTTP/"))
    {
        // Each answer (an interim 1xx one too) starts with its status line.
        location.clear();
        chunked = false;
    }
    else if (startsWithIgnoringCase (line, "Location:"))
    {
        const auto value = headerValue (line, 9);
        location = location.isEmpty() ? value : location + "," + value;
    }
    else if (startsWithIgnoringCase (line, "Transfer-Encoding:"))
    {
        chunked = headerValue (line, 18).fromLastOccurrenceOf (",", false, false).trim().equalsIgnoreCase ("chunked");
    }
    else if (line == "\r\n" || line == "\n")
    {
        long code = 0;
        curl_easy_getinfo (easy, CURLINFO_RESPONSE_CODE, &code);
        if (code < 200)
            return size;

        headersDone = true;
        status = (int) code;
        curl_off_t length = -1;
        curl_easy_getinfo (easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
        announced = length;
        curl_easy_getinfo (easy, CURLINFO_HTTP_VERSION, &httpVersion);
        if (status != 200 || announced > maxBytes)
        {
            stop = Stop::unwanted;
            return 0;
        }
        if (promised > 0 && announced >= 0 && announced != promised)
        {
            stop = Stop::notPromised;
            return 0;
        }
    }
    return size;
}

size_t HttpsTransfer::body (const char* data, size_t size)
{
    // The promise is checked first: a body longer than it is the wrong archive, however large.
    if (promised > 0 && (juce::int64) size > promised - bodyBytes)
    {
        stop = Stop::notPromised;
        return 0;
    }
    if ((juce::int64) size > maxBytes - bodyBytes)
    {
        stop = Stop::tooLarge;
        return 0;
    }
    if (size > 0 && !out.write (data, size))
    {
        stop = Stop::refused;
        return 0;
    }
    bodyBytes += (juce::int64) size;
    return size;
}
} // namespace kestrovane

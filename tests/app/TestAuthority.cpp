// Linked only into the test build of the editor, with --wrap=curl_easy_init: every HTTPS connection it opens
// trusts the certificate authority named by KESTROVANE_TEST_AUTHORITY alone, so that it can reach the
// loopback test server with verification on. The editor itself has no such switch.

#include <curl/curl.h>

#include <cstdlib>

extern "C" CURL* __real_curl_easy_init();

extern "C" CURL* __wrap_curl_easy_init()
{
    auto* handle = __real_curl_easy_init();
    const auto* authority = std::getenv ("KESTROVANE_TEST_AUTHORITY");
    if (handle != nullptr && authority != nullptr && *authority != 0)
    {
        // libcurl copies the string; certificate and host name checks stay on.
        curl_easy_setopt (handle, CURLOPT_CAINFO, authority);
        curl_easy_setopt (handle, CURLOPT_CAPATH, nullptr);
    }
    return handle;
}

/*
 * Runs a Python HTTPS server as a child process and steers which certificate authority libcurl
 * trusts in this process. The constructor starts the server, reads its ports from a file and calls
 * trustOnly; from then on the curl_easy_init wrapper applies the stored path to each new handle. A
 * mutex guards that path, as handles may be made on other threads.
 */
#include "tests/updater/LoopbackHttps.h"

#include <curl/curl.h>
#include <mutex>
#include <string>

namespace kestrovane::testing
{
namespace
{
std::mutex trustLock;
std::string trustedFile;
} // namespace

void trustOnly (const juce::File& authority)
{
    const std::scoped_lock sl (trustLock);
    trustedFile = authority == juce::File() ? std::string() : authority.getFullPathName().toStdString();
}

LoopbackHttpsServer::LoopbackHttpsServer()
    : folder (juce::File::createTempFile ("https-server"))
{
    // An early return leaves the ports at 0, so isRunning() is false, and trust unchanged.
    if (!folder.createDirectory() || !files().createDirectory())
        return;
    if (!process.start (
            juce::StringArray { "/usr/bin/python3", KESTROVANE_TEST_HTTPS_SERVER, folder.getFullPathName() }, 0))
        return;

    const auto ports = folder.getChildFile ("ports.json");
    const auto end = juce::Time::getMillisecondCounter() + 20000;
    while (!ports.existsAsFile() && juce::Time::getMillisecondCounter() < end && process.isRunning())
        juce::Thread::sleep (20);
    // If the file never appeared, this is a void value and each port reads as 0.
    const auto json = juce::JSON::parse (ports);
    port4 = json["v4"];
    port6 = json["v6"];
    plainPort = json["plain"];
    trustOnly (authority());
}

LoopbackHttpsServer::~LoopbackHttpsServer()
{
    // Comes before the folder goes, so that no new handle is given a deleted file.
    trustOnly ({});
    process.kill();
    folder.deleteRecursively();
}

juce::String LoopbackHttpsServer::url (const juce::String& path, bool ipv6) const
{
    return ipv6 ? "https://[::1]:" + juce::String (port6) + path : "https://127.0.0.1:" + juce::String (port4) + path;
}
juce::String LoopbackHttpsServer::plainUrl (const juce::String& path) const
{
    return "http://127.0.0.1:" + juce::String (plainPort) + path;
}
} // namespace kestrovane::testing

extern "C" CURL* __real_curl_easy_init();

extern "C" CURL* __wrap_curl_easy_init()
{
    auto* handle = __real_curl_easy_init();
    const std::scoped_lock sl (kestrovane::testing::trustLock);
    if (handle != nullptr && !kestrovane::testing::trustedFile.empty())
    {
        // libcurl copies both strings; certificate and host name checks stay on.
        curl_easy_setopt (handle, CURLOPT_CAINFO, kestrovane::testing::trustedFile.c_str());
        // Without this, a default certificate directory could still add the system's authorities.
        curl_easy_setopt (handle, CURLOPT_CAPATH, nullptr);
    }
    return handle;
}

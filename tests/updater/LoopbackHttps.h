#pragma once

#include "tests/updater/ClosedPort.h"

#include <juce_core/juce_core.h>

namespace kestrovane::testing
{
/*  Makes every HTTPS connection that this test process opens from now on trust the certificates of this
    authority alone, in place of the system's; an empty file gives the system's back.

    JUCE's curl layer sets no certificate authority of its own, so the test executable is linked with
    --wrap=curl_easy_init and the wrapper hands each new handle the file. Nothing of this is in the
    program: only a test executable linked that way can trust anything but the system's authorities.
*/
void trustOnly (const juce::File& authority);

/*  The loopback HTTPS server of tests/updater/https_server.py, started for the life of this object on
    127.0.0.1 and ::1 with a certificate authority it makes for the purpose, which the process trusts
    alone for as long (trustOnly).
*/
class LoopbackHttpsServer
{
public:
    LoopbackHttpsServer();
    ~LoopbackHttpsServer();

    // Whether both addresses listen; the constructor waits for that, at most 20 s.
    bool isRunning() const { return port4 > 0; }
    bool hasIPv6() const { return port6 > 0; }

    // https://127.0.0.1:port + path, or https://[::1]:port + path.
    juce::String url (const juce::String& path, bool ipv6 = false) const;
    // The same paths without TLS: http://127.0.0.1:port + path.
    juce::String plainUrl (const juce::String& path) const;

    juce::File authority() const { return folder.getChildFile ("ca.pem"); }
    juce::File otherAuthority() const { return folder.getChildFile ("other-ca.pem"); }
    // Files served under /files/.
    juce::File files() const { return folder.getChildFile ("files"); }

private:
    juce::File folder;
    juce::ChildProcess process;
    int port4 = 0;
    int port6 = 0;
    int plainPort = 0;
};
} // namespace kestrovane::testing

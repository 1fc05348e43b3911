/*
 * Listens on loopback and accepts connections on a thread of its own, holding each socket open
 * without reading or writing until the destructor closes them. Tests watch the atomic counter to
 * learn that a client has arrived.
 */
#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrovane::testing
{
// A TCP port on loopback that takes every connection and never says a word: an update feed whose TLS
// handshake never starts.
class SilentTcpServer
{
public:
    SilentTcpServer()
    {
        listener = ::socket (AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ok = listener >= 0;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl (INADDR_LOOPBACK);
        socklen_t size = sizeof (address);
        // The zeroed address asks for port 0, so the system picks a free one and getsockname
        // reports it. The first failing call ends the chain.
        ok = ok && ::bind (listener, (sockaddr*) &address, sizeof (address)) == 0 && ::listen (listener, 16) == 0 &&
             ::getsockname (listener, (sockaddr*) &address, &size) == 0;
        port = ntohs (address.sin_port);
        thread = std::thread ([this] {
            while (!stopping)
            {
                pollfd p { listener, POLLIN, 0 };
                // The 50 ms limit lets the loop notice the stop flag while no client connects.
                if (::poll (&p, 1, 50) == 1)
                {
                    held.push_back (::accept (listener, nullptr, nullptr));
                    ++accepted;
                }
            }
        });
    }
    ~SilentTcpServer()
    {
        stopping = true;
        // Joined before closing, because the thread uses the listener and the list without a lock.
        thread.join();
        for (const auto fd : held)
            ::close (fd);
        ::close (listener);
    }
    bool isListening() const noexcept { return ok; }
    juce::String url() const { return "https://127.0.0.1:" + juce::String (port); }
    size_t connections() const noexcept { return accepted; }

private:
    int listener = -1;
    int port = 0;
    bool ok = false;
    std::atomic<bool> stopping { false };
    std::atomic<size_t> accepted { 0 };
    std::vector<int> held;
    std::thread thread;
};
} // namespace kestrovane::testing

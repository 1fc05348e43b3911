#pragma once

#include <juce_core/juce_core.h>

namespace kestrovane::testing
{
// A port on 127.0.0.1 that nothing listens on: the one a listener had a moment ago, which nothing else on
// loopback takes back that soon.
inline int closedLoopbackPort()
{
    juce::StreamingSocket socket;
    if (!socket.createListener (0, "127.0.0.1"))
        return 0;
    const auto port = socket.getBoundPort();
    socket.close();
    return port;
}
} // namespace kestrovane::testing

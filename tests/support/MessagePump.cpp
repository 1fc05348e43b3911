#include "tests/support/MessagePump.h"

#include <juce_events/juce_events.h>

namespace juce::detail
{
// JUCE's own one-message dispatcher, used by its modal loops; declared here so tests can
// drive the loop without enabling modal loops for the whole program.
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce::detail

namespace kestrovane::testing
{
void pumpMessages (int milliseconds)
{
    pumpUntil ([] { return false; }, milliseconds);
}

bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMilliseconds;
    while (!predicate())
    {
        if (juce::Time::getMillisecondCounterHiRes() >= end)
            return predicate();
        if (!juce::detail::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

juce::File outputFolder()
{
    auto path = juce::SystemStats::getEnvironmentVariable ("KESTROVANE_TEST_OUTPUT", {});
    auto folder =
        path.isNotEmpty()
            ? juce::File (path)
            : juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("kestrovane-test-output");
    folder.createDirectory();
    return folder;
}
} // namespace kestrovane::testing

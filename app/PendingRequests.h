#pragma once

#include <juce_events/juce_events.h>

#include <deque>
#include <functional>

namespace kestrovane
{
/*  Requests that come while something holds the editor (a question, a file dialog, the user's update):
    a document handed over by a later launch, a quit from the window or a signal. None is thrown away:
    each waits until its condition allows and is then carried out, in the order they came. The holders
    are boxes and jobs of their own, so the conditions are looked at again every tick rather than told.
    Message thread only.
*/
class PendingRequests : private juce::Timer
{
public:
    ~PendingRequests() override;

    // Runs the request now when nothing waits before it and mayRun holds, else once both are so.
    void add (std::function<bool()> mayRun, std::function<void()> request);
    bool isEmpty() const noexcept { return requests.empty(); }

    static constexpr int tickMs = 50;

private:
    struct Request
    {
        std::function<bool()> mayRun;
        std::function<void()> run;
    };

    void timerCallback() override;
    void runWhatMay();

    std::deque<Request> requests;
};
} // namespace kestrovane

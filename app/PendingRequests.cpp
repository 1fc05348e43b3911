#include "app/PendingRequests.h"

namespace kestrovane
{
PendingRequests::~PendingRequests()
{
    stopTimer();
}

void PendingRequests::add (std::function<bool()> mayRun, std::function<void()> request)
{
    requests.push_back ({ std::move (mayRun), std::move (request) });
    runWhatMay();
}

void PendingRequests::timerCallback()
{
    runWhatMay();
}

void PendingRequests::runWhatMay()
{
    // One at a time: a request that opens a box holds the next back until the box is closed.
    while (!requests.empty() && requests.front().mayRun())
    {
        auto next = std::move (requests.front().run);
        requests.pop_front();
        next();
    }
    if (requests.empty())
        stopTimer();
    else if (!isTimerRunning())
        startTimer (tickMs);
}
} // namespace kestrovane

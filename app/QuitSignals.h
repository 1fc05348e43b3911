#pragma once

#include <functional>

namespace kestrovane
{
/*  An interrupt (Ctrl+C in the terminal) or a termination request becomes a call of onQuitRequest on the
    message thread, so that it passes through the same unsaved-changes question as closing the window.
    JUCE's own handler would end the message loop at once and lose the document's changes. Installed by
    the application after JUCE has started; one at a time.
*/
class QuitSignals
{
public:
    explicit QuitSignals (std::function<void()> onQuitRequest);
    // Restores the default handling.
    ~QuitSignals();

private:
    std::function<void()> onQuitRequest;
    int readEnd = -1;
};
} // namespace kestrovane

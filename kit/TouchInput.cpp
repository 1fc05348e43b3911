/*
 * Answers whether a touch source exists and tells watchers when that answer flips. One shared
 * State keeps the watchers, the last answer and a global mouse listener that is installed only
 * while someone watches. Mouse events lead to sourcesMayHaveChanged(), which compares a fresh
 * answer with the stored one.
 */
#include "kit/TouchInput.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace TouchInput
{
namespace
{
// Sees every mouse event of the program; a new touch source shows up with the event it was made for.
class SourceProbe final : public juce::MouseListener
{
public:
    void mouseEnter (const juce::MouseEvent&) override { sourcesMayHaveChanged(); }
    void mouseMove (const juce::MouseEvent&) override { sourcesMayHaveChanged(); }
    void mouseDown (const juce::MouseEvent&) override { sourcesMayHaveChanged(); }
};

struct State
{
    juce::ListenerList<Watcher> watchers;
    std::function<bool()> reader;
    SourceProbe probe;
    bool probeInstalled = false;
    bool lastAnswer = false;
};

State& state()
{
    static State s;
    return s;
}

bool messageManagerExists()
{
    return juce::MessageManager::getInstanceWithoutCreating() != nullptr;
}

void installProbe (bool install)
{
    auto& s = state();
    // Without a message manager the flag stays as it was, so a later call can still do the work.
    if (s.probeInstalled == install || !messageManagerExists())
        return;
    s.probeInstalled = install;
    if (install)
        juce::Desktop::getInstance().addGlobalMouseListener (&s.probe);
    else
        juce::Desktop::getInstance().removeGlobalMouseListener (&s.probe);
}
} // namespace

bool hasTouchSource()
{
    auto& s = state();
    // A reader wins even before a message manager exists.
    if (s.reader)
        return s.reader();
    if (!messageManagerExists())
        return false;
    for (const auto& source : juce::Desktop::getInstance().getMouseSources())
        if (source.isTouch())
            return true;
    return false;
}

void addWatcher (Watcher* watcher)
{
    if (watcher == nullptr)
        return;
    auto& s = state();
    // The first watcher sets the baseline, since the stored answer may be stale from a time when
    // nobody listened.
    if (s.watchers.isEmpty())
        s.lastAnswer = hasTouchSource();
    s.watchers.add (watcher);
    installProbe (true);
}

void removeWatcher (Watcher* watcher)
{
    auto& s = state();
    s.watchers.remove (watcher);
    if (s.watchers.isEmpty())
        installProbe (false);
}

void sourcesMayHaveChanged()
{
    auto& s = state();
    const auto now = hasTouchSource();
    if (now == s.lastAnswer)
        return;
    // Stored before the calls, so a watcher that triggers another check from its callback does not
    // start the same notification again.
    s.lastAnswer = now;
    s.watchers.call ([] (Watcher& w) { w.touchSourcesChanged(); });
}

void setReader (std::function<bool()> reader)
{
    state().reader = std::move (reader);
}
} // namespace TouchInput

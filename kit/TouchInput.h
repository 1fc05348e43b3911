#pragma once

#include <functional>

// Whether the platform has a touch input source. JUCE makes touch sources lazily, at the first touch (and
// never on X11), so the answer can change while the program runs: watchers hear of each change. Message
// thread only.
namespace TouchInput
{
class Watcher
{
public:
    virtual ~Watcher() = default;
    virtual void touchSourcesChanged() = 0;
};

// Any of the desktop's mouse input sources is a touch source; false before a message manager exists.
bool hasTouchSource();

// While any watcher is registered, every mouse event in the program re-reads the answer, so the first
// touch, which creates the first touch source, tells the watchers. Null and duplicates are ignored.
void addWatcher (Watcher* watcher);
void removeWatcher (Watcher* watcher);

// Re-reads the answer and tells every watcher when it changed.
void sourcesMayHaveChanged();

// Test seam: answers in place of the desktop's sources; an empty function restores the desktop.
void setReader (std::function<bool()> reader);
} // namespace TouchInput

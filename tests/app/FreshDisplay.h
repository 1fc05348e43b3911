#pragma once

#include <juce_core/juce_core.h>

namespace kestrovane::testing
{
/*  An X server of its own that no window manager has run on yet, for as long as the object lives: this
    process's DISPLAY names it meanwhile, so the helpers' xdotool, xprop and Xlib calls and an editor started
    with a UserHome made after it use it. The protocol atoms a window manager makes stay on a server for its
    life, so a test of a manager that starts after the editor needs a server where none has run.
*/
class FreshDisplay
{
public:
    explicit FreshDisplay (int width = 1400, int height = 900);
    ~FreshDisplay();

    bool isRunning() const { return name.isNotEmpty(); }
    // Fills the empty screen with a colour no window of the editor uses, so that what no window covers is
    // told apart from black or white that a window shows.
    bool paintRoot (juce::uint32 rgb);

    // Starts a window manager on it, openbox unless named (with the user's home, so no other settings are
    // read), and waits until it manages windows; stopped with the display, or before.
    bool startWindowManager (const juce::File& home, const juce::String& manager = "openbox");
    void stopWindowManager();

    juce::String name;

private:
    int serverPid = -1;
    int managerPid = -1;
    juce::String previousDisplay;
};
} // namespace kestrovane::testing

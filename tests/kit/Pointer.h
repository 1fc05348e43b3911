#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane::testing
{
// A real desktop window around one component, for driving it with mouse and key events.
class TestWindow
{
public:
    TestWindow (juce::Component& content, int width, int height);
    ~TestWindow();

    juce::Component& getContent() noexcept { return content; }
    juce::ComponentPeer& getPeer() const;

private:
    juce::Component& content;

    JUCE_DECLARE_NON_COPYABLE (TestWindow)
};

// Mouse and key input delivered through a window's peer, as the X11 event loop delivers it. The system
// pointer is moved along, because JUCE asks the real pointer whether the mouse is over a component.
// Positions are local to the component named with each call.
class Pointer
{
public:
    explicit Pointer (TestWindow& window);

    void moveTo (juce::Component& c, juce::Point<float> local);
    void press (juce::Component& c, juce::Point<float> local);
    void dragTo (juce::Component& c, juce::Point<float> local);
    void release (juce::Component& c, juce::Point<float> local);
    void click (juce::Component& c, juce::Point<float> local);
    // A press, a drag by the offset in single-pixel steps, and a release at the end.
    void pressDragRelease (juce::Component& c, juce::Point<float> from, juce::Point<float> offset);
    // One vertical wheel event as the platform reports a notch: 50/256 per notch up on X11, negative downwards.
    void wheel (juce::Component& c, juce::Point<float> local, float deltaY);
    // True when some component used the key.
    bool key (const juce::KeyPress& key);

    static constexpr float x11Notch = 50.0f / 256.0f;

private:
    void send (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods);

    TestWindow& window;
};
} // namespace kestrovane::testing

#pragma once

#include <juce_graphics/juce_graphics.h>

namespace kestrovane::testing
{
/*  A plain window of another X client, as another program's window appearing on the screen: on a connection of
    its own to the test's display, mapped above every window over that area of the screen (in pixels) for as long
    as it lives. Message thread.
*/
class AnotherClientWindow
{
public:
    AnotherClientWindow (juce::Rectangle<int> areaToCover, juce::Colour colour);
    ~AnotherClientWindow();

    // Whether the server has mapped it.
    bool isMapped() const { return mapped; }
    juce::Rectangle<int> getArea() const { return area; }

    AnotherClientWindow (const AnotherClientWindow&) = delete;
    AnotherClientWindow& operator= (const AnotherClientWindow&) = delete;

private:
    juce::Rectangle<int> area;
    void* display = nullptr;
    unsigned long window = 0;
    bool mapped = false;
};
} // namespace kestrovane::testing

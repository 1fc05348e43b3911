#pragma once

#include <juce_graphics/juce_graphics.h>

#include <functional>
#include <vector>

namespace kestrovane::testing
{
// One picture the screen showed of a window: its pixels (0xRRGGBB, row by row) inside the window's area on the
// screen at that moment.
struct WindowFrame
{
    double ms = 0; // since the watch began
    juce::Rectangle<int> area;
    std::vector<juce::uint32> pixels;

    juce::uint32 at (int x, int y) const { return pixels[(size_t) (y * area.getWidth() + x)]; }
    juce::Image toImage() const;
    bool save (const juce::String& fileName) const; // a PNG in the test output folder
};

/*  What the screen shows of one top-level window of a process, grabbed from the X server's screen as fast
    as it goes: every picture that differs from the one before, while the window is viewable. A picture is
    kept only if the X server reports no change of the window's mapping, place or parent between the look at
    the window and the picture, so it is never the screen behind a window that went in between. Watches on the
    display that DISPLAY names.
*/
class FrameWatch
{
public:
    FrameWatch (int pid, const juce::String& title);
    ~FrameWatch();

    // Grabs until the window has shown one picture for settleMs (and been viewable for as long), a picture that
    // `accept`, if given, takes; false at the timeout.
    bool untilSettled (int settleMs, int timeoutMs, const std::function<bool (const WindowFrame&)>& accept = {});
    // Grabs until the window is no longer viewable; false at the timeout.
    bool untilGone (int timeoutMs);

    // Each distinct picture, in order, and each place and size the window was viewable with.
    std::vector<WindowFrame> frames;
    std::vector<juce::Rectangle<int>> shownAreas;

    // For the watch's own test: runs each time the window was found on screen, before its picture is taken.
    std::function<void()> beforePicture;

private:
    enum class Seen
    {
        notYet,
        shown,
        gone
    };
    Seen grab();

    struct Connection;
    std::unique_ptr<Connection> connection;
    int pid;
    juce::String title;
    double started;
    bool wasShown = false;
};

// The share of the frame's pixels that are neither (within 3 per channel) the background colour nor the
// pixel at the same place in the reference picture.
double strayShare (const WindowFrame& frame, const WindowFrame& reference, juce::uint32 background);
// The share of the frame's pixels that are not (within 3 per channel) the background colour.
double drawnShare (const WindowFrame& frame, juce::uint32 background);
// The share of the frame's pixels that the reference picture had drawn (not within 3 per channel of the
// background colour) and that are the background colour in the frame: what went from the window.
double lostShare (const WindowFrame& frame, const WindowFrame& reference, juce::uint32 background);
} // namespace kestrovane::testing

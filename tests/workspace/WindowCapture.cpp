/*
 * Reads a window's pixels from the X server into a JUCE image and measures how far apart two
 * colours lie, so that tests can check what is on screen.
 */
#include "tests/workspace/WindowCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace kestrovane::testing
{
juce::Image captureWindow (juce::Component& window)
{
    auto* peer = window.getPeer();
    if (peer == nullptr)
        return {};
    // A connection of our own: JUCE's is locked by its own threads.
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    if (display == nullptr)
        return {};
    const auto width = window.getWidth(), height = window.getHeight();
    auto* image = XGetImage (display.get(), (Window) peer->getNativeHandle(), 0, 0, (unsigned) width, (unsigned) height,
                             AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};

    juce::Image result (juce::Image::RGB, width, height, false);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            // Red sits in bits 16 to 23, green in 8 to 15, blue in 0 to 7; the casts drop the
            // higher bits, so 0xff8040 gives 255, 128, 64.
            const auto pixel = XGetPixel (image, x, y);
            result.setPixelAt (
                x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
        }
    XDestroyImage (image);
    return result;
}

int colourDistance (juce::Colour a, juce::Colour b)
{
    // Channels that differ by 2, 10 and 0 give 10, not their sum.
    return std::max ({ std::abs (a.getRed() - b.getRed()), std::abs (a.getGreen() - b.getGreen()),
                       std::abs (a.getBlue() - b.getBlue()) });
}
} // namespace kestrovane::testing

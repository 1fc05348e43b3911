/*
 * Copies a rectangle of the X root window, pixel by pixel, into a JUCE image.
 */
#include "tests/app/ScreenCapture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace kestrovane::testing
{
juce::Image captureScreen (juce::Rectangle<int> area)
{
    // A connection of our own: JUCE's is locked by its own threads.
    std::unique_ptr<Display, int (*) (Display*)> display (XOpenDisplay (nullptr), XCloseDisplay);
    // An empty area also ends here, before its size reaches XGetImage as unsigned numbers.
    if (display == nullptr || area.isEmpty())
        return {};
    auto* image = XGetImage (display.get(), DefaultRootWindow (display.get()), area.getX(), area.getY(),
                             (unsigned) area.getWidth(), (unsigned) area.getHeight(), AllPlanes, ZPixmap);
    if (image == nullptr)
        return {};
    juce::Image result (juce::Image::RGB, area.getWidth(), area.getHeight(), false);
    for (int y = 0; y < area.getHeight(); ++y)
        for (int x = 0; x < area.getWidth(); ++x)
        {
            // The casts keep the low eight bits of each shift: 0xff7e79 gives red ff, green 7e and
            // blue 79.
            const auto pixel = XGetPixel (image, x, y);
            result.setPixelAt (
                x, y, juce::Colour ((juce::uint8) (pixel >> 16), (juce::uint8) (pixel >> 8), (juce::uint8) pixel));
        }
    // Frees the pixel data too; the unique_ptr owns only the connection.
    XDestroyImage (image);
    return result;
}
} // namespace kestrovane::testing

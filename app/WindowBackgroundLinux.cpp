// JUCE's declarations of its X11 layer come with the X headers.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include "app/WindowBackground.h"

#include <X11/Xlib.h>

namespace kestrovane
{
namespace
{
// The colour's 8-bit channel placed into the visual's mask for it.
unsigned long channel (juce::uint8 value, unsigned long mask)
{
    if (mask == 0)
        return 0;
    int shift = 0;
    // A mask of 0 has no set bit to stop at, hence the early return above. Otherwise this brings
    // the lowest set bit down to bit 0: 0xF800 becomes 31 with a shift of 11.
    while ((mask & 1) == 0)
    {
        mask >>= 1;
        ++shift;
    }
    // Multiplying before dividing keeps the precision: 128 under mask 0xF800 gives 128 * 31 / 255
    // = 15, shifted to 0x7800, and 255 fills the mask.
    return ((unsigned long) value * mask / 255) << shift;
}
} // namespace

void setWindowBackground (juce::Component& window, juce::Colour colour)
{
    auto* peer = window.getPeer();
    auto* system = juce::XWindowSystem::getInstanceWithoutCreating();
    if (peer == nullptr || system == nullptr || system->getDisplay() == nullptr)
        return;
    auto* display = system->getDisplay();
    const auto handle = (::Window) peer->getNativeHandle();

    juce::XWindowSystemUtilities::ScopedXLock lock;
    XWindowAttributes attributes {};
    // Only in a TrueColor visual can a pixel be put together from the masks like this.
    if (XGetWindowAttributes (display, handle, &attributes) == 0 || attributes.visual == nullptr ||
        attributes.visual->c_class != TrueColor)
        return;
    const auto* visual = attributes.visual;
    const auto pixel = channel (colour.getRed(), visual->red_mask) | channel (colour.getGreen(), visual->green_mask) |
                       channel (colour.getBlue(), visual->blue_mask);
    XSetWindowBackground (display, handle, pixel);
    XFlush (display);
}
} // namespace kestrovane

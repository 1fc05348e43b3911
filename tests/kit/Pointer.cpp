/*
 * Puts a component into a desktop window and feeds it mouse, wheel and key events through that
 * window's peer, so JUCE's own dispatch decides which component gets them. The button gestures all
 * end in one sender, and JUCE tells press, drag and release apart by how the held buttons differ
 * from the previous event. Component, window and pointer refer to each other without owning, so
 * they must be created in that order and destroyed in reverse.
 */
#include "tests/kit/Pointer.h"

#include "tests/support/MessagePump.h"

namespace kestrovane::testing
{
TestWindow::TestWindow (juce::Component& c, int width, int height)
    : content (c)
{
    // At the bottom right of the screen, clear of the gallery, which takes its screenshots at the top left
    // while these tests may run beside it.
    const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
    content.setBounds (area.getRight() - width - 20, area.getBottom() - height - 20, width, height);
    content.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    content.setVisible (true);
    content.toFront (true);
    // The peer has to exist and the content has to show before a test sends input, as getPeer
    // asserts on a missing peer.
    pumpUntil ([this] { return content.isShowing() && content.getPeer() != nullptr; }, 5000);
    pumpMessages (30);
}

TestWindow::~TestWindow()
{
    content.removeFromDesktop();
}

juce::ComponentPeer& TestWindow::getPeer() const
{
    auto* peer = content.getPeer();
    jassert (peer != nullptr);
    return *peer;
}

Pointer::Pointer (TestWindow& w)
    : window (w)
{}

void Pointer::send (juce::Component& c, juce::Point<float> local, juce::ModifierKeys mods)
{
    auto& peer = window.getPeer();
    const auto screen = c.localPointToGlobal (local);
    // The desktop pointer takes whole pixels, while the event below keeps the fraction.
    juce::Desktop::setMousePosition (screen.roundToInt());
    juce::ModifierKeys::currentModifiers = mods;
    peer.handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer.globalToLocal (screen), mods,
                           juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                           juce::Time::currentTimeMillis());
}

void Pointer::moveTo (juce::Component& c, juce::Point<float> local)
{
    send (c, local, {});
}

void Pointer::press (juce::Component& c, juce::Point<float> local)
{
    // Arrives with no button held, so the component is already under the mouse when the button
    // goes down.
    send (c, local, {});
    send (c, local, juce::ModifierKeys::leftButtonModifier);
}

void Pointer::dragTo (juce::Component& c, juce::Point<float> local)
{
    send (c, local, juce::ModifierKeys::leftButtonModifier);
}

void Pointer::release (juce::Component& c, juce::Point<float> local)
{
    send (c, local, {});
}

void Pointer::click (juce::Component& c, juce::Point<float> local)
{
    press (c, local);
    release (c, local);
}

void Pointer::pressDragRelease (juce::Component& c, juce::Point<float> from, juce::Point<float> offset)
{
    press (c, from);
    // The longer axis sets the count: an offset of (30, -12) gives 30 steps of (1, -0.4), and (0,
    // 0) still gives one drag event.
    const auto steps = juce::jmax (1, juce::roundToInt (juce::jmax (std::abs (offset.x), std::abs (offset.y))));
    for (int i = 1; i <= steps; ++i)
        dragTo (c, from + offset * ((float) i / (float) steps));
    release (c, from + offset);
}

void Pointer::wheel (juce::Component& c, juce::Point<float> local, float deltaY)
{
    moveTo (c, local);
    auto& peer = window.getPeer();
    juce::MouseWheelDetails details {};
    details.deltaX = 0.0f;
    details.deltaY = deltaY;
    details.isReversed = false;
    details.isSmooth = false;
    details.isInertial = false;
    peer.handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse,
                           peer.globalToLocal (c.localPointToGlobal (local)), juce::Time::currentTimeMillis(), details);
}

bool Pointer::key (const juce::KeyPress& k)
{
    return window.getPeer().handleKeyPress (k);
}
} // namespace kestrovane::testing

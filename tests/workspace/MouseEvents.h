#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane::testing
{
// A mouse event of the main mouse source at a point of the component, as the component's handlers get it.
inline juce::MouseEvent mouseEventAt (juce::Component& c, juce::Point<float> p, juce::ModifierKeys mods = {},
                                      int clicks = 0)
{
    const auto now = juce::Time::getCurrentTime();
    return { juce::Desktop::getInstance().getMainMouseSource(),
             p,
             mods,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             0.0f,
             &c,
             &c,
             now,
             p,
             now,
             clicks,
             false };
}
} // namespace kestrovane::testing

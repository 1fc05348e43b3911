#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane::testing
{
// The pixels of that part of the screen as the X server shows them, every window on it included.
juce::Image captureScreen (juce::Rectangle<int> area);
} // namespace kestrovane::testing

#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace kestrovane::testing
{
// The pixels of a window as the X server shows them: the OpenGL frame and the painted layer together.
// Null when the window has no peer yet.
juce::Image captureWindow (juce::Component& window);

// Largest difference of the three channels.
int colourDistance (juce::Colour a, juce::Colour b);
} // namespace kestrovane::testing

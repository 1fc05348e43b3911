#pragma once

#include <juce_core/juce_core.h>

namespace kestrovane
{
// True when the path, its links followed, names a regular file. Asking never opens it, so a FIFO or a
// device answers at once.
bool isRegularFile (const juce::File& file);
} // namespace kestrovane

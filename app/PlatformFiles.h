#pragma once

#include <juce_core/juce_core.h>

namespace kestrovane
{
// True when the path, its links followed, names a regular file. Asking never opens it, so a FIFO or a
// device answers at once.
bool isRegularFile (const juce::File& file);

// True when both paths name one file as the file system sees it: the same path, or, through links, the
// same existing file.
bool isSameFile (const juce::File& a, const juce::File& b);
} // namespace kestrovane

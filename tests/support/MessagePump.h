#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace kestrovane::testing
{
// Runs JUCE's message loop on the calling (message) thread for about this long.
void pumpMessages (int milliseconds);

// Runs the message loop until the predicate holds or the timeout passes; returns the predicate's last value.
bool pumpUntil (const std::function<bool()>& predicate, int timeoutMilliseconds = 10000);

// Folder for files a test leaves for a person to look at (screenshots); created on demand.
juce::File outputFolder();
} // namespace kestrovane::testing

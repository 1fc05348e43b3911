#pragma once

#include <juce_core/juce_core.h>

#include <optional>

namespace kestrovane
{
/*  File access for saving and reading documents, where JUCE's streams fall short: a FIFO must
    not block the reader, and a replaced document keeps its permission bits and its symbolic link.
*/

/*  Reads a whole regular file of 1 to maxBytes bytes into `data`. Anything but a regular file is
    refused without waiting for it. Fails with the reader's sentence for the step that failed.
*/
juce::Result readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data);

// The file that saving to `file` replaces: the end of a chain of symbolic links, or the file
// itself; nothing when the links go round in a circle.
std::optional<juce::File> resolveSymbolicLinks (const juce::File& file);

// Gives `temporary` the permission bits of `target`, when the target exists.
bool copyPermissions (const juce::File& target, const juce::File& temporary);

// Replaces the target with the temporary file in one step; on failure the target is as it was.
bool replaceWithTemporary (const juce::File& temporary, const juce::File& target);
} // namespace kestrovane

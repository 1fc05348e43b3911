#pragma once

#include <juce_core/juce_core.h>

#include <optional>

// The parts of staging that differ between platforms: StagingPosix.cpp here.
namespace kestrovane::staging
{
struct RunningExecutable
{
    juce::File file; // the program file itself, links resolved
    bool startedThroughLink; // the path the program was started by names a symbolic link to it
};

// Nothing when the running program's file cannot be found.
std::optional<RunningExecutable> findRunningExecutable();

// Whether the file is an application executable of this platform.
bool isApplicationExecutable (const juce::File& file);

// Creates the folder, failing when anything exists at its path, and leaves it accessible to the user
// alone; checked after creation. On a mount that fixes every mode (FAT, many network shares) the folder
// is kept as the mount makes it if it is the user's own and no one else may write in it. False on any
// failure.
bool createPrivateDirectory (const juce::File& folder);

// Gives file the run bits that an executable needs, following like's permissions. On a mount that fixes
// every mode, the file must already run for the user and be the user's own, writable by no one else and
// without set-id or sticky bits.
bool makeExecutableLike (const juce::File& file, const juce::File& like);
} // namespace kestrovane::staging

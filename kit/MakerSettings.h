#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <functional>
#include <memory>

/*  The maker-wide settings file "Orvantle": the appearance mode, the update client's state and the keys of
    the maker's other products, written by several threads of this process and by other processes at once.

    Every write is one read-modify-write under an in-process mutex and the file's inter-process lock. Both
    are needed: JUCE's lock is an fcntl record lock on Linux, which belongs to the process and so keeps
    other processes out but lets every thread of this one in. No copy of the file is kept between writes,
    so no writer can save stale values over keys another writer put there meanwhile. Reads take no lock:
    a save replaces the file in one rename, so a reader sees the old file or the new one.
*/
namespace MakerSettings
{
// How long a write waits in all for the mutex and the lock before it gives up.
constexpr int defaultWaitMs = 5000;

// XDG_CONFIG_HOME (or ~/.config) + "Orvantle/Orvantle.settings" on Linux; JUCE's default elsewhere.
juce::File getFile();

// A fresh read of the file, which never saves itself; a missing or unreadable file reads as empty.
std::unique_ptr<juce::PropertiesFile> read();

// One read-modify-write: waits at most timeoutMs for the mutex and then the lock, reads the file afresh,
// lets change alter it and saves when a value changed. False when the wait ran out, when the file exists
// but cannot be read (it is left alone rather than replaced by these keys), or when saving failed.
// Any thread.
[[nodiscard]] bool update (const std::function<void (juce::PropertySet&)>& change, int timeoutMs = defaultWaitMs);

// The file opened with its inter-process lock, owned by the caller, for code that still saves a
// PropertiesFile itself. It does not take the in-process mutex: new writers use update.
std::unique_ptr<juce::PropertiesFile> open();
} // namespace MakerSettings

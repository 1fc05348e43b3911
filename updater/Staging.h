#pragma once

#include "updater/HttpsFetch.h"
#include "updater/UpdaterClient.h"

#include <optional>

namespace kestrovane
{
// A staged release: what the install script swaps, and the digest it must still have when it does.
struct Staged
{
    juce::File root; // the private staging folder beside the executable
    juce::File target; // the running executable, the file to be replaced
    juce::File source; // the extracted new executable, root/"extracted"/"Kestrovane.exe"
    juce::String sourceSha256; // of source, taken from disk once it was extracted and checked
};

// The executable this process runs. Throws Failure when it cannot be found, or when it was started
// through a symbolic link (the link would be replaced, not the program).
juce::File getRunningExecutable();

// A new folder beside the executable, ".kestrovane-update-" + 32 random hexadecimal digits, created
// exclusively and private to the user (where the mount fixes every mode, at least writable by the user
// alone). Throws Failure when that fails; an existing folder is never reused.
juce::File createStagingDirectory (const juce::File& executable);

/*  Removes the staging folders beside the executable that no one needs any more: every one but the newest
    (the latest update's backup or recovery files) and the newest whose update failed (its recovery files).
    Nothing is removed while an install holds its lock. Worker thread; failures are ignored.
*/
void removeOldStagingFolders (const juce::File& executable);

// The hexadecimal SHA-256 of a file; nothing when the file could not be read to its end (JUCE would
// give the digest of whatever it read, or 64 zeros).
std::optional<juce::String> sha256OfFile (const juce::File& file);

/*  Downloads info's archive into a new staging folder beside the running executable, checks its SHA-256
    and its structure, extracts the executable with the running one's permission bits and removes the
    archive. Writes nothing outside the new folder. Throws Failure, and removes the folder first: a failed
    attempt leaves nothing behind (only when the folder cannot be removed does the message end with
    "\nStaging files retained at: " + its path). Worker thread.
*/
Staged stageUpdate (const orv::UpdateInfo& info, Work& work);

// stageUpdate beside a given executable in place of the running one.
Staged stageUpdateBeside (const juce::File& executable, const orv::UpdateInfo& info, Work& work);

// Throws Failure unless the staged executable still has the digest it was checked with. Whatever installs
// it calls this last, so that nothing but the checked file is ever swapped in.
void checkStagedExecutable (const Staged& staged);
} // namespace kestrovane

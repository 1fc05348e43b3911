#pragma once

#include "updater/Staging.h"

namespace kestrovane
{
/*  The install script: a running executable cannot replace itself, so after the user has allowed the
    install the updater writes a script into the staging folder, starts it and waits until it reports that
    it watches the editor's process. The editor then writes "armed" and quits; the script waits for the
    editor to end, swaps the executables under an exclusive lock, starts the new one and rolls back when
    anything fails. Without "armed" it changes nothing.

    Files in the staging folder: the script, "started" (the script runs), "ready" (it watches the editor),
    "armed" (written by the editor), "previous-" + the executable's name (the backup), "failed-Kestrovane.exe"
    (a new executable taken out again) and "result.txt" (what happened). The lock lies beside the executable.

    The swap never leaves the program missing: the backup is a second link to the old executable, and the
    new one replaces the old in one rename.
*/

// The process whose end the script waits for: the editor itself, or a stand-in in tests. A process that
// later reuses the id has another start time, so the script cannot mistake it for the editor.
struct EditorProcess
{
    juce::int64 id = 0;
    juce::String startTime; // as the system reports it; empty where the script keeps a handle instead
};

// This process.
EditorProcess currentEditorProcess();

// The lock file an install holds beside target, which only the script that created it deletes.
juce::File installLockFor (const juce::File& target);

// Throws Failure when an earlier update left the lock beside target: the swap would fail after the
// editor had quit, so this is asked before anything is downloaded.
void checkNoStaleInstallLock (const juce::File& target);

// The Windows PowerShell script.
// A single-quoted PowerShell literal: every quote PowerShell takes as a single quote (' and U+2018 to
// U+201B) is doubled, nothing else is special. Pure.
juce::String quoteForPowerShell (const juce::String& text);
// The script for staged, waiting for the editor with that process id; lines end with "\r\n". Pure.
juce::String buildInstallScript (const Staged& staged, juce::int64 processId);
// The same for this process.
juce::String buildInstallScript (const Staged& staged);
// The text as Windows PowerShell reads it: UTF-16 little-endian behind its byte-order mark, code points
// above U+FFFF as surrogate pairs. Pure.
juce::MemoryBlock encodePowerShellScript (const juce::String& text);
// Program and arguments that run the script with Windows PowerShell from the system folder. Pure.
juce::StringArray powerShellCommand (const juce::File& systemFolder, const juce::File& script);

// The POSIX shell script, with the same steps and files.
// A single-quoted shell word: every ' becomes '\'' and nothing else is special. Pure.
juce::String quoteForShell (const juce::String& text);
// The script for staged, waiting for editor; lines end with "\n". Pure.
juce::String buildShellInstallScript (const Staged& staged, const EditorProcess& editor);

/*  Writes this platform's script into the staging folder, starts it and waits until it reports "ready"
    (at most 15 s), then checks once more that the staged executable is the verified one. The script is
    left running; on any failure it is ended. Throws Failure. Worker thread.
*/
void launchInstallHelper (const Staged& staged, Work& work);
// The same, with the script waiting for editor in place of this process.
void launchInstallHelper (const Staged& staged, Work& work, const EditorProcess& editor);
} // namespace kestrovane

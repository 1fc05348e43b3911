#pragma once

#include "updater/InstallScript.h"

#include <memory>
#include <optional>

// The parts of the install script that differ between platforms: InstallScriptPosix.cpp here.
namespace kestrovane::installer
{
// This platform's script for staged: its file name in the staging folder, its bytes, and the command
// that runs it.
struct Script
{
    juce::String fileName;
    juce::MemoryBlock content;
};
Script scriptFor (const Staged& staged, const EditorProcess& editor);
juce::StringArray commandFor (const juce::File& script);

// The process with this id as the script will see it; nothing when there is none.
std::optional<EditorProcess> describeProcess (juce::int64 id);

// Whether the path names a symbolic link (or another kind of redirecting entry) rather than the item.
bool isLink (const juce::File& file);

/*  A started script, in a session of its own with no terminal, its standard streams on the null device
    and no other file of this process open. start reports a program that could not be run, which JUCE's
    ChildProcess does not. Destroying the object leaves the process running.
*/
class HelperProcess
{
public:
    // Runs command in folder; null when it cannot be started.
    static std::unique_ptr<HelperProcess> start (const juce::StringArray& command, const juce::File& folder);
    ~HelperProcess();

    bool isRunning();
    // Waits at most this long for the process to end; true once it has.
    bool waitForExit (int milliseconds);
    // Ends the process and everything it started, and waits for it.
    void terminate();

    juce::int64 getId() const { return id; }
    // The exit code once the process has ended by itself; -1 before, or when a signal ended it.
    int getExitCode() const { return exitCode; }

private:
    explicit HelperProcess (juce::int64 processId)
        : id (processId)
    {}
    void collected (int status);

    juce::int64 id;
    bool ended = false;
    int exitCode = -1;

    JUCE_DECLARE_NON_COPYABLE (HelperProcess)
};
} // namespace kestrovane::installer

/*
 * Produces the text of the Windows PowerShell install script, its bytes on disk and the command
 * line that runs it. buildInstallScript puts the paths and the digest in front as quoted
 * assignments and appends a fixed body that uses those variables by name. The body moves from
 * waiting to locking, checking, backing up, renaming and starting; an exception on that way leads
 * to Undo-Swap, which judges by the files present. The text then has to pass through
 * encodePowerShellScript, because paths may hold characters outside ASCII.
 */
#include "updater/InstallScript.h"

// The Windows PowerShell script and how it is run. These are pure text, built and tested on every
// platform.
namespace kestrovane
{
namespace
{
// PowerShell ends a single-quoted string at any of these, not only at the ASCII quote.
bool isPowerShellSingleQuote (juce::juce_wchar c)
{
    // U+2018 to U+201B are the typographic single quotes. A folder name containing U+2019 would
    // otherwise end its literal early, and the rest of the path would be read as code.
    return c == '\'' || (c >= 0x2018 && c <= 0x201B);
}

// Everything runs from the call on the last line, so a file cut short does nothing. The process id
// goes where the placeholder stands.
const char* const powerShellBody[] = {
    "function Get-NativeFiles {",
    "    if (-not ('Kestrovane.NativeFiles' -as [type])) {",
    "        Add-Type -Namespace Kestrovane -Name NativeFiles -MemberDefinition @'",
    "[DllImport(\"kernel32.dll\", CharSet = CharSet.Unicode, SetLastError = true)]",
    "public static extern bool CreateHardLinkW(string link, string existing, System.IntPtr security);",
    "[DllImport(\"kernel32.dll\", CharSet = CharSet.Unicode, SetLastError = true)]",
    "public static extern bool MoveFileExW(string existing, string destination, int flags);",
    "'@",
    "    }",
    "}",
    "",
    "function Get-NativeError ($what) {",
    "    $code = [System.Runtime.InteropServices.Marshal]::GetLastWin32Error()",
    "    return $what + ' ' + (New-Object System.ComponentModel.Win32Exception $code).Message",
    "}",
    "",
    "# A second name of the executable in place, or where the file system has no hard links, a whole copy",
    "# put in place by one rename. The backup name therefore never holds part of a file.",
    "function Keep-Backup {",
    "    if ([Kestrovane.NativeFiles]::CreateHardLinkW($backup, $target, [System.IntPtr]::Zero)) {",
    "        return",
    "    }",
    "    try {",
    "        [System.IO.File]::Copy($target, $partial, $true)",
    "        if ((Get-FileHash -LiteralPath $partial -Algorithm SHA256).Hash -ne "
    "(Get-FileHash -LiteralPath $target -Algorithm SHA256).Hash) {",
    "            throw 'copy differs'",
    "        }",
    "        Move-Over $partial $backup 'Cannot keep the previous executable as a backup.'",
    "    } catch {",
    "        throw 'Cannot keep the previous executable as a backup.'",
    "    }",
    "}",
    "",
    "function Keep-Failed {",
    "    if (-not [Kestrovane.NativeFiles]::CreateHardLinkW($failed, $target, [System.IntPtr]::Zero)) {",
    "        [System.IO.File]::Copy($target, $failed, $true)",
    "    }",
    "}",
    "",
    "function Test-Present ($path) {",
    "    return Test-Path -LiteralPath $path",
    "}",
    "",
    "# Decided from what is on disk, not from how far the script got: the staged executable leaves its name",
    "# only by the rename that puts it in place, and the backup name only ever holds a whole executable, so",
    "# neither executable ever loses its last name here.",
    "function Undo-Swap {",
    "    if (Test-Present $partial) {",
    "        Remove-Item -LiteralPath $partial -Force",
    "    }",
    "    if (-not (Test-Present $backup)) {",
    "        return",
    "    }",
    "    if ((Test-Present $source) -and (Test-Present $target)) {",
    "        # Nothing was swapped: the backup is a spare of the executable still in place.",
    "        if ((Get-FileHash -LiteralPath $backup -Algorithm SHA256).Hash -ne "
    "(Get-FileHash -LiteralPath $target -Algorithm SHA256).Hash) {",
    "            throw 'The previous executable changed; its backup was kept.'",
    "        }",
    "        Remove-Item -LiteralPath $backup -Force",
    "    } else {",
    "        if (Test-Present $target) {",
    "            try {",
    "                Keep-Failed",
    "            } catch {",
    "                $script:failure = $script:failure + '; rollback: Cannot keep the failed executable.'",
    "            }",
    "        }",
    "        Move-Over $backup $target 'Cannot restore the previous executable.'",
    "    }",
    "    Start-Executable $target $null",
    "}",
    "",
    "# One rename that replaces the destination, so the program is never missing; never a copy.",
    "function Move-Over ($from, $to, $what) {",
    "    # MOVEFILE_REPLACE_EXISTING and MOVEFILE_WRITE_THROUGH",
    "    if (-not [Kestrovane.NativeFiles]::MoveFileExW($from, $to, 9)) {",
    "        throw (Get-NativeError $what)",
    "    }",
    "}",
    "",
    "# Started through .NET: the cmdlet would read wildcards in the path.",
    "function Start-Executable ($path, $workingFolder) {",
    "    $info = New-Object System.Diagnostics.ProcessStartInfo",
    "    $info.FileName = $path",
    "    $info.UseShellExecute = $false",
    "    if ($workingFolder) {",
    "        $info.WorkingDirectory = $workingFolder",
    "    }",
    "    [void][System.Diagnostics.Process]::Start($info)",
    "}",
    "",
    "function Invoke-KestrovaneUpdate {",
    "    try {",
    "        [System.IO.File]::WriteAllText([System.IO.Path]::Combine($root, 'started'), 'started')",
    "        $editor = Get-Process -Id @PROCESS_ID@",
    "        # The open handle keeps the wait on this very process, whatever later reuses its id.",
    "        $handle = $editor.Handle",
    "        [System.IO.File]::WriteAllText([System.IO.Path]::Combine($root, 'ready'), 'ready')",
    "        $editor.WaitForExit()",
    "        if (-not (Test-Path -LiteralPath ([System.IO.Path]::Combine($root, 'armed')) -PathType Leaf)) {",
    "            return 0",
    "        }",
    "",
    "        $script:swapLock = [System.IO.File]::Open($lockPath, [System.IO.FileMode]::CreateNew, "
    "[System.IO.FileAccess]::ReadWrite, [System.IO.FileShare]::None)",
    "        foreach ($path in @($target, $source, $root)) {",
    "            if (([System.IO.File]::GetAttributes($path) -band [System.IO.FileAttributes]::ReparsePoint) -ne 0) {",
    "                throw 'A swap path is a reparse point.'",
    "            }",
    "        }",
    "        if ((Get-FileHash -LiteralPath $source -Algorithm SHA256).Hash -ne $digest) {",
    "            throw 'The staged executable no longer matches the verified update. Nothing was installed.'",
    "        }",
    "",
    "        Get-NativeFiles",
    "        Keep-Backup",
    "        Move-Over $source $target 'Cannot put the new executable in place.'",
    "",
    "        # Written before the new version starts; failing to write it is no reason to take a running new",
    "        # version out again.",
    "        try {",
    "            [System.IO.File]::WriteAllText($result, 'Installed. Backup: ' + $backup)",
    "        } catch {",
    "        }",
    "        Start-Executable $target $folder",
    "        return 0",
    "    } catch {",
    "        $script:failure = $_.Exception.Message",
    "        try {",
    "            Undo-Swap",
    "        } catch {",
    "            $script:failure = $script:failure + '; rollback: ' + $_.Exception.Message",
    "        }",
    "        $failure = $script:failure",
    "        $message = 'Kestrovane update failed: ' + $failure + \"`n\" + 'Recovery files: ' + $root",
    "        try {",
    "            [System.IO.File]::WriteAllText($result, $message)",
    "        } catch {",
    "        }",
    "        try {",
    "            Add-Type -AssemblyName System.Windows.Forms",
    "            [void][System.Windows.Forms.MessageBox]::Show($message, 'Kestrovane update')",
    "        } catch {",
    "        }",
    "        return 1",
    "    } finally {",
    "        # A lock that another run created is never deleted.",
    "        if ($null -ne $script:swapLock) {",
    "            $script:swapLock.Dispose()",
    "            Remove-Item -LiteralPath $lockPath -Force",
    "        }",
    "    }",
    "}",
    "",
    "exit (Invoke-KestrovaneUpdate)",
};
} // namespace

juce::String quoteForPowerShell (const juce::String& text)
{
    juce::String quoted ("'");
    for (auto c : text)
    {
        quoted += c;
        // The character is doubled with itself, since PowerShell takes two quotes in a row as one:
        // it's becomes 'it''s', and a U+2019 comes back as U+2019 rather than as an ASCII quote.
        if (isPowerShellSingleQuote (c))
            quoted += c;
    }
    return quoted + "'";
}

juce::String buildInstallScript (const Staged& staged, juce::int64 processId)
{
    const auto root = staged.root.getFullPathName();
    juce::StringArray lines;
    const auto set = [&lines] (const char* name, const juce::String& value) {
        // Gives a line such as $root = 'C:\Temp\a b'. In single quotes PowerShell expands neither
        // $ nor the backtick, both of which are allowed in Windows file names.
        lines.add (juce::String ("$") + name + " = " + quoteForPowerShell (value));
    };
    // Has to come before the body: by default many cmdlet errors are only reported and the script
    // runs on. With Stop, a missing process in Get-Process or an unreadable file in Get-FileHash
    // becomes an exception, which reaches the catch block and its rollback.
    lines.add ("$ErrorActionPreference = 'Stop'");
    set ("target", staged.target.getFullPathName());
    // Move-Over calls MoveFileExW without permission to copy, so the swap fails and is rolled back
    // when source and target lie on different volumes.
    set ("source", staged.source.getFullPathName());
    set ("root", root);
    set ("backup", staged.root.getChildFile ("previous-" + staged.target.getFileName()).getFullPathName());
    // These two start in the script's scope, where the functions reach them as $script:failure and
    // $script:swapLock. The finally block deletes the lock file only when $swapLock is no longer
    // null, which is how a run that failed to create the lock leaves another run's file alone.
    lines.add ("$failure = ''");
    lines.add ("$swapLock = $null");
    // PowerShell joins this itself from $target, so no path is quoted here. The suffix has to
    // match installLockFor, where checkNoStaleInstallLock looks for a leftover lock.
    lines.add ("$lockPath = $target + '.kestrovane-update-lock'");
    // It lies in the same folder as the backup, so giving the finished copy its final name is a
    // rename within one folder.
    set ("partial", staged.root.getChildFile ("previous-" + staged.target.getFileName() + ".part").getFullPathName());
    set ("failed", staged.root.getChildFile ("failed-Kestrovane.exe").getFullPathName());
    // All the paths are absolute because .NET's file calls resolve relative ones against the
    // process's working directory, which PowerShell's own location does not change.
    set ("result", staged.root.getChildFile ("result.txt").getFullPathName());
    // The new version gets this as its working directory. Undo-Swap passes $null instead, so a
    // restored previous version inherits the script's own.
    set ("folder", staged.target.getParentDirectory().getFullPathName());
    // Needs no change of case, unlike in the shell script: PowerShell's -ne ignores case when it
    // compares strings, and Get-FileHash returns upper-case hex.
    set ("digest", staged.sourceSha256);
    lines.add ({});
    // The replacement touches only the body, not the assignments above, so a path that happens to
    // contain the placeholder's text stays as it is. The id is a plain number and goes in
    // unquoted.
    for (const auto* line : powerShellBody)
        lines.add (juce::String (line).replace ("@PROCESS_ID@", juce::String (processId)));
    // joinIntoString puts line ends only between lines, so the last line, which makes the call,
    // gets its own here.
    return lines.joinIntoString ("\r\n") + "\r\n";
}

juce::MemoryBlock encodePowerShellScript (const juce::String& text)
{
    juce::MemoryOutputStream out;
    // The mark FF FE announces little-endian UTF-16. Without a mark Windows PowerShell reads a
    // script in the system's code page, which would garble a path with other characters.
    out.writeByte ((char) 0xFF);
    out.writeByte ((char) 0xFE);
    // The loop yields whole code points, not UTF-16 units, so those above U+FFFF must be split
    // below.
    for (auto c : text)
    {
        const auto code = (juce::uint32) c;
        if (code < 0x10000)
        {
            // writeShort puts the low byte first on every machine: U+2019 is written as 19 20.
            out.writeShort ((short) code);
            continue;
        }
        // The 20 bits left after the subtraction are shared out, ten to each half. For U+1F600 the
        // offset is 0xF600: its upper bits 0x3D give D83D and its lower bits 0x200 give DE00.
        const auto offset = code - 0x10000;
        out.writeShort ((short) (0xD800 + (offset >> 10)));
        out.writeShort ((short) (0xDC00 + (offset & 0x3FF)));
    }
    return out.getMemoryBlock();
}

juce::StringArray powerShellCommand (const juce::File& systemFolder, const juce::File& script)
{
    // -File has to stay last, as PowerShell passes whatever follows the path to the script as
    // arguments. -NonInteractive makes a prompt fail instead of waiting for an answer, and
    // -NoProfile keeps the user's profile scripts from running first. The policy given here holds
    // for this one process.
    return { systemFolder.getChildFile ("WindowsPowerShell/v1.0/powershell.exe").getFullPathName(),
             "-NoProfile",
             "-NonInteractive",
             "-ExecutionPolicy",
             "Bypass",
             "-File",
             script.getFullPathName() };
}

juce::String buildInstallScript (const Staged& staged)
{
    // The start time is dropped: the script opens a handle to the process and waits on that, so
    // the id only has to be right when the script starts.
    return buildInstallScript (staged, currentEditorProcess().id);
}
} // namespace kestrovane

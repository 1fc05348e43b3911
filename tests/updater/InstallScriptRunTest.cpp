#include "updater/InstallScript.h"

#include "tests/updater/AwkwardPaths.h"
#include "tests/updater/FailureText.h"
#include "tests/updater/ScriptRun.h"

#include <csignal>

using kestrovane::installer::HelperProcess;
using kestrovane::testing::failureOf;
using kestrovane::testing::ScopedVariable;

using kestrovane::testing::inodeOf;
using kestrovane::testing::ScriptRun;
using kestrovane::testing::waitFor;

TEST_F (ScriptRun, WithoutArmingNothingChanges)
{
    install();
    startEditor();
    startScript();
    ASSERT_TRUE (becameReady());
    EXPECT_EQ (staged.root.getChildFile ("started").loadFileAsString(), "started");
    EXPECT_EQ (staged.root.getChildFile ("ready").loadFileAsString(), "ready");
    EXPECT_TRUE (helper->isRunning()) << "it waits for the editor";
    EXPECT_EQ (endEditor(), 0);
    expectUnchanged();
    EXPECT_FALSE (staged.root.getChildFile ("result.txt").exists());
    EXPECT_FALSE (markers.getChildFile ("old").exists());
}

TEST_F (ScriptRun, ArmedItSwapsKeepsABackupAndStartsTheNewProgramInItsFolder)
{
    for (const auto& awkward : kestrovane::testing::awkwardNames())
    {
        SCOPED_TRACE (awkward.what);
        install (awkward.name);
        const auto oldInode = inodeOf (target);
        ASSERT_NO_FATAL_FAILURE (startArmed());
        EXPECT_EQ (endEditor(), 0);

        expectSwapped();
        EXPECT_EQ (inodeOf (backup()), oldInode) << "the backup is the previous executable itself";
        EXPECT_FALSE (staged.source.exists());
        EXPECT_EQ (result(), "Installed. Backup: " + backup().getFullPathName());
        EXPECT_FALSE (lock().exists());
        EXPECT_FALSE (base.getParentDirectory().getChildFile ("injected").exists());

        markers.getChildFile ("new").deleteFile();
        folder.deleteRecursively();
    }
}

TEST_F (ScriptRun, AResultThatCannotBeWrittenIsNoReasonToRollBack)
{
    install();
    ASSERT_TRUE (staged.root.getChildFile ("result.txt/in the way").createDirectory());
    ASSERT_NO_FATAL_FAILURE (startArmed());
    EXPECT_EQ (endEditor(), 0);
    expectSwapped();
}

TEST_F (ScriptRun, AStaleLockStopsTheSwapBeforeAnythingMoves)
{
    install();
    ASSERT_TRUE (lock().replaceWithText ("", false, false, nullptr));
    ASSERT_NO_FATAL_FAILURE (startArmed());
    EXPECT_EQ (endEditor(), 1);
    EXPECT_EQ (result(), failure ("The update lock already exists: " + lock().getFullPathName()));
    EXPECT_TRUE (lock().exists()) << "a lock another run created is never deleted";
    EXPECT_EQ (target.loadFileAsString(), oldProgram);
    EXPECT_FALSE (backup().exists());
    EXPECT_FALSE (markers.getChildFile ("old").exists()) << "nothing was moved, so nothing is restarted";
}

TEST_F (ScriptRun, ANewExecutableThatCannotStartIsTakenOutAgain)
{
    // The failure box goes through whichever dialog program is found first.
    const auto tools = base.getChildFile ("tools");
    ASSERT_TRUE (tools.createDirectory());
    writeExecutable (tools.getChildFile ("zenity"),
                     "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > " +
                         kestrovane::quoteForShell (markers.getChildFile ("box").getFullPathName()) + "\n");
    ScopedVariable path ("PATH",
                         tools.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}));

    install ("Kestrovane", "#!/nonexistent/interpreter\n");
    const auto oldInode = inodeOf (target);
    ASSERT_NO_FATAL_FAILURE (startArmed());
    EXPECT_EQ (endEditor(), 1);

    EXPECT_EQ (target.loadFileAsString(), oldProgram);
    EXPECT_EQ (inodeOf (target), oldInode);
    EXPECT_EQ (failed().loadFileAsString(), newText);
    EXPECT_FALSE (backup().exists()) << "moved back into place";
    EXPECT_EQ (result(), failure ("Cannot start the new executable."));
    EXPECT_FALSE (lock().exists());
    EXPECT_TRUE (waitFor ([this] { return markers.getChildFile ("old").loadFileAsString().isNotEmpty(); }))
        << "the previous one runs";
    EXPECT_EQ (markers.getChildFile ("old").loadFileAsString(), folder.getFullPathName());
    ASSERT_TRUE (
        waitFor ([this] { return markers.getChildFile ("box").loadFileAsString().contains ("Recovery files: "); }));
    juce::StringArray box;
    box.addLines (markers.getChildFile ("box").loadFileAsString());
    EXPECT_TRUE (box.contains ("--no-markup"));
    EXPECT_TRUE (box.contains ("--title=Kestrovane update"));
    EXPECT_TRUE (box.contains ("--text=Kestrovane update failed: Cannot start the new executable."));
}

TEST_F (ScriptRun, KilledHalfWayTheOldProgramStillRuns)
{
    // The script is held inside the rename that would put the new executable in place.
    const auto tools = base.getChildFile ("tools");
    ASSERT_TRUE (tools.createDirectory());
    const auto reached = base.getChildFile ("reached");
    writeExecutable (tools.getChildFile ("mv"), "#!/bin/sh\n: > " +
                                                    kestrovane::quoteForShell (reached.getFullPathName()) +
                                                    "\nwhile :; do sleep 1; done\n");
    ScopedVariable path ("PATH",
                         tools.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}));

    for (const auto signal : { SIGKILL, SIGTERM })
    {
        SCOPED_TRACE (signal == SIGKILL ? "killed" : "terminated");
        install();
        startEditor();
        startScript();
        ASSERT_TRUE (becameReady());
        arm();
        editor->terminate();
        ASSERT_TRUE (waitFor ([&] { return reached.existsAsFile(); }));
        EXPECT_TRUE (backup().exists());
        ::kill (-(pid_t) helper->getId(), signal);
        ASSERT_TRUE (helper->waitForExit (20000));

        // Whenever it stops, the installed program is whole and runs.
        EXPECT_EQ (target.loadFileAsString(), oldProgram);
        juce::ChildProcess run;
        ASSERT_TRUE (run.start (target.getFullPathName()));
        EXPECT_EQ (run.readAllProcessOutput().trim(), "old");

        if (signal == SIGKILL)
        {
            // Nothing could clean up: the lock stays and stops the next run before it downloads.
            EXPECT_TRUE (lock().exists());
            EXPECT_FALSE (staged.root.getChildFile ("result.txt").exists());
            EXPECT_NE (failureOf ([this] { kestrovane::checkNoStaleInstallLock (target); }), "");
        }
        else
        {
            // Stopped, it rolls back and says so.
            EXPECT_EQ (helper->getExitCode(), 1);
            EXPECT_TRUE (result().startsWith ("Kestrovane update failed: "));
            EXPECT_FALSE (backup().exists());
            EXPECT_FALSE (lock().exists());
        }
        reached.deleteFile();
        markers.getChildFile ("old").deleteFile();
        folder.deleteRecursively();
    }
}

TEST_F (ScriptRun, AScriptCutShortDoesNothing)
{
    install();
    startEditor();
    const auto whole = kestrovane::buildShellInstallScript (staged, editorProcess);
    arm();
    const auto length = (int) whole.getNumBytesAsUTF8();
    for (auto cut = 1; cut < length - 1; cut += 131)
    {
        SCOPED_TRACE (cut);
        const juce::MemoryBlock bytes (whole.toRawUTF8(), (size_t) cut);
        startScript (juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), cut));
        ASSERT_TRUE (helper->waitForExit (5000)) << "a cut script never waits for the editor";
        EXPECT_FALSE (staged.root.getChildFile ("started").exists());
        expectUnchanged();
    }
}

TEST_F (ScriptRun, AnotherProcessWithTheEditorsIdIsNotTheEditor)
{
    install();
    startEditor();
    editorProcess.startTime = juce::String (editorProcess.startTime.getLargeIntValue() + 1);
    startScript();
    ASSERT_TRUE (helper->waitForExit (10000));
    EXPECT_EQ (helper->getExitCode(), 1);
    EXPECT_FALSE (staged.root.getChildFile ("ready").exists());
    EXPECT_EQ (result(), failure ("Cannot find the editor's process."));
    expectUnchanged();
}

TEST_F (ScriptRun, AChangedStagedExecutableIsNotSwappedIn)
{
    install();
    startEditor();
    startScript();
    ASSERT_TRUE (becameReady());
    ASSERT_TRUE (staged.source.appendText ("echo changed\n"));
    arm();
    EXPECT_EQ (endEditor(), 1);
    EXPECT_EQ (result(),
               failure ("The staged executable no longer matches the verified update. Nothing was installed."));
    EXPECT_EQ (target.loadFileAsString(), oldProgram);
    EXPECT_FALSE (backup().exists());
    EXPECT_FALSE (lock().exists());
}

TEST_F (ScriptRun, LaunchingWaitsUntilTheScriptIsReady)
{
    install ("Kestrovane's \"folder\"");
    startEditor();
    kestrovane::Work work;
    ASSERT_EQ (failureOf ([&] { kestrovane::launchInstallHelper (staged, work, editorProcess); }), "");
    EXPECT_TRUE (staged.root.getChildFile ("ready").existsAsFile());
    EXPECT_TRUE (staged.root.getChildFile ("install.sh").existsAsFile());
    arm();
    editor->terminate();
    ASSERT_TRUE (waitFor ([this] { return result().isNotEmpty(); }, 20000));
    EXPECT_EQ (result(), "Installed. Backup: " + backup().getFullPathName());
    EXPECT_EQ (target.loadFileAsString(), newText);
}

TEST_F (ScriptRun, LaunchFailuresAreReported)
{
    install();
    startEditor();
    kestrovane::Work work;
    const auto launch = [&] (const kestrovane::EditorProcess& process) {
        return failureOf ([&] { kestrovane::launchInstallHelper (staged, work, process); });
    };
    const juce::String notStarted = "Cannot start the update helper. No changes were made.";
    const juce::String notReady =
        "The update helper did not become ready. Check local permissions/PowerShell policy. No changes were made.";

    // A script that ends before its first line has written anything never ran.
    const auto started = staged.root.getChildFile ("started");
    ASSERT_TRUE (started.getChildFile ("in the way").createDirectory());
    EXPECT_EQ (launch (editorProcess), notStarted);
    ASSERT_TRUE (started.deleteRecursively());

    // One that ran but could not find the editor.
    auto other = editorProcess;
    other.startTime = "1";
    EXPECT_EQ (launch (other), notReady);
    EXPECT_EQ (result(), failure ("Cannot find the editor's process."));

    // One whose staged executable changed before the editor would arm it.
    ASSERT_TRUE (staged.source.appendText ("echo changed\n"));
    EXPECT_EQ (launch (editorProcess),
               "The staged executable no longer matches the verified update. Nothing was installed.");
    ASSERT_TRUE (staged.source.replaceWithText (newText, false, false, nullptr));

    ASSERT_TRUE (lock().replaceWithText ("", false, false, nullptr));
    EXPECT_TRUE (launch (editorProcess).startsWith ("An earlier update left its lock file behind."));
    ASSERT_TRUE (lock().deleteFile());

    ASSERT_TRUE (target.moveFileTo (folder.getChildFile ("Kestrovane-real")));
    ASSERT_TRUE (folder.getChildFile ("Kestrovane-real").createSymbolicLink (target, false));
    EXPECT_EQ (launch (editorProcess), "A staging or application path became a symbolic link.");
    ASSERT_TRUE (target.deleteFile());
    ASSERT_TRUE (folder.getChildFile ("Kestrovane-real").moveFileTo (target));

    work.cancel();
    EXPECT_EQ (launch (editorProcess), "Update cancelled.");
    EXPECT_EQ (target.loadFileAsString(), oldProgram);
}

TEST (HelperProcess, AProgramThatCannotBeRunIsNotStarted)
{
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    EXPECT_EQ (HelperProcess::start ({ "/nonexistent/sh", "x" }, folder), nullptr);
    EXPECT_EQ (HelperProcess::start ({ "/bin/sh", "-c", "exit 3" }, folder.getChildFile ("no-such-folder")), nullptr);

    const auto process = HelperProcess::start ({ "/bin/sh", "-c", "exit 3" }, folder);
    ASSERT_NE (process, nullptr);
    EXPECT_TRUE (process->waitForExit (10000));
    EXPECT_EQ (process->getExitCode(), 3);
    EXPECT_FALSE (process->isRunning());
}

TEST (HelperProcess, RunsDetachedWithNothingOfTheEditorOpen)
{
    const auto folder = juce::File::createTempFile ("detached");
    ASSERT_TRUE (folder.createDirectory());
    juce::FileOutputStream held (folder.getChildFile ("held"));
    ASSERT_TRUE (held.openedOk());
    const auto process = HelperProcess::start (
        { "/bin/sh", "-c",
          "{ pwd; echo $$; cut -d' ' -f6 /proc/$$/stat; for f in /proc/$$/fd/*; do readlink \"$f\"; done; } > report" },
        folder);
    ASSERT_NE (process, nullptr);
    ASSERT_TRUE (process->waitForExit (10000));
    juce::StringArray lines;
    lines.addLines (folder.getChildFile ("report").loadFileAsString().trim());
    ASSERT_GE (lines.size(), 4);
    EXPECT_EQ (lines[0], folder.getFullPathName()) << "it runs in the folder it was given";
    EXPECT_EQ (lines[2], lines[1]) << "it leads a session of its own";
    EXPECT_EQ (lines[3], "/dev/null") << "its input";
    for (const auto& open : lines)
        EXPECT_FALSE (open.endsWith ("/held")) << "a file the editor holds open";
    folder.deleteRecursively();
}

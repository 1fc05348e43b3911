#include "updater/InstallScript.h"

#include "tests/updater/AwkwardPaths.h"
#include "tests/updater/FailureText.h"
#include "tests/updater/ScopedVariable.h"
#include "updater/InstallScriptPlatform.h"

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <sys/stat.h>

using kestrovane::installer::HelperProcess;
using kestrovane::testing::failureOf;
using kestrovane::testing::ScopedVariable;

namespace
{
bool waitFor (const std::function<bool()>& condition, int milliseconds = 10000)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (!condition())
    {
        if (juce::Time::getMillisecondCounter() > end)
            return false;
        juce::Thread::sleep (10);
    }
    return true;
}

ino_t inodeOf (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? info.st_ino : 0;
}

// An installed program, its staged update and a stand-in for the running editor.
class ScriptRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        base = juce::File::createTempFile ("script-run");
        ASSERT_TRUE (base.createDirectory());
        markers = base.getChildFile ("markers");
        ASSERT_TRUE (markers.createDirectory());
    }

    void TearDown() override
    {
        if (editor != nullptr)
            editor->terminate();
        base.deleteRecursively();
    }

    // A program that notes, in the markers folder under its own name, the folder it runs in.
    juce::String program (const juce::String& version) const
    {
        return "#!/bin/sh\nprintf '%s' \"$PWD\" > " +
               kestrovane::quoteForShell (markers.getChildFile (version).getFullPathName()) + "\necho " + version +
               "\n";
    }

    void install (const juce::String& folderName = "Kestrovane", const juce::String& newProgram = {})
    {
        folder = base.getChildFile (folderName);
        ASSERT_TRUE (folder.createDirectory());
        target = folder.getChildFile ("Kestrovane");
        oldProgram = program ("old");
        writeExecutable (target, oldProgram);

        staged.target = target;
        staged.root = kestrovane::createStagingDirectory (target);
        ASSERT_TRUE (staged.root.getChildFile ("extracted").createDirectory());
        staged.source = staged.root.getChildFile ("extracted/Kestrovane.exe");
        newText = newProgram.isNotEmpty() ? newProgram : program ("new");
        writeExecutable (staged.source, newText);
        staged.sourceSha256 = *kestrovane::sha256OfFile (staged.source);
    }

    static void writeExecutable (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (file.replaceWithText (text, false, false, nullptr));
        ASSERT_EQ (::chmod (file.getFullPathName().toRawUTF8(), 0755), 0);
    }

    void startEditor()
    {
        editor = HelperProcess::start ({ "/bin/sleep", "600" }, base);
        ASSERT_NE (editor, nullptr);
        const auto described = kestrovane::installer::describeProcess (editor->getId());
        ASSERT_TRUE (described.has_value());
        editorProcess = *described;
    }

    // Writes the script for the stand-in editor, starts it and waits until it is ready.
    void startScript (const juce::String& text = {})
    {
        script = staged.root.getChildFile ("install.sh");
        ASSERT_TRUE (script.replaceWithText (
            text.isNotEmpty() ? text : kestrovane::buildShellInstallScript (staged, editorProcess), false, false,
            nullptr));
        helper = HelperProcess::start ({ "/bin/sh", script.getFullPathName() }, staged.root);
        ASSERT_NE (helper, nullptr);
    }

    bool becameReady() const
    {
        return waitFor ([this] { return staged.root.getChildFile ("ready").loadFileAsString() == "ready"; });
    }

    void arm() { ASSERT_TRUE (staged.root.getChildFile ("armed").replaceWithText ("install", false, false, "\r\n")); }

    // The script started for the stand-in editor, ready and armed.
    void startArmed()
    {
        startEditor();
        startScript();
        ASSERT_TRUE (becameReady());
        arm();
    }

    // The new version is in place, the previous one kept as the backup, and only the new one ran.
    void expectSwapped() const
    {
        EXPECT_EQ (target.loadFileAsString(), newText);
        EXPECT_EQ (backup().loadFileAsString(), oldProgram);
        EXPECT_FALSE (failed().exists());
        EXPECT_TRUE (waitFor ([this] { return markers.getChildFile ("new").loadFileAsString().isNotEmpty(); }));
        EXPECT_EQ (markers.getChildFile ("new").loadFileAsString(), folder.getFullPathName());
        EXPECT_FALSE (markers.getChildFile ("old").exists());
    }

    // Ends the stand-in editor and waits for the script; its exit code.
    int endEditor()
    {
        editor->terminate();
        EXPECT_TRUE (helper->waitForExit (20000));
        return helper->getExitCode();
    }

    juce::String result() const { return staged.root.getChildFile ("result.txt").loadFileAsString(); }
    juce::File backup() const { return staged.root.getChildFile ("previous-Kestrovane"); }
    juce::File failed() const { return staged.root.getChildFile ("failed-Kestrovane.exe"); }
    juce::File lock() const { return kestrovane::installLockFor (target); }
    juce::String failure (const juce::String& text) const
    {
        return "Kestrovane update failed: " + text + "\nRecovery files: " + staged.root.getFullPathName();
    }

    // Nothing of the installation changed, and the script left nothing beside it.
    void expectUnchanged() const
    {
        EXPECT_EQ (target.loadFileAsString(), oldProgram);
        EXPECT_EQ (staged.source.loadFileAsString(), newText);
        EXPECT_FALSE (backup().exists());
        EXPECT_FALSE (lock().exists());
        EXPECT_FALSE (markers.getChildFile ("new").exists());
    }

    juce::File base, markers, folder, target, script;
    juce::String oldProgram, newText;
    kestrovane::Staged staged;
    std::unique_ptr<HelperProcess> editor;
    kestrovane::EditorProcess editorProcess;
    std::unique_ptr<HelperProcess> helper;
    // No failure box from a script may appear on the test's display.
    ScopedVariable display { "DISPLAY", std::nullopt };
};
} // namespace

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

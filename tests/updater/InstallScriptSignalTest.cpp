#include "updater/InstallScript.h"

#include "tests/updater/ScratchMount.h"
#include "tests/updater/ScriptRun.h"

#include <csignal>
#include <unistd.h>

using kestrovane::testing::inodeOf;
using kestrovane::testing::ScopedVariable;
using kestrovane::testing::ScratchMount;
using kestrovane::testing::ScriptRun;
using kestrovane::testing::waitFor;

namespace
{
// How a run ended, judged from outside: which program the target holds, which one was started, and what
// result.txt says.
enum class Outcome
{
    installed, // the new one in place and running, the previous one kept as the backup
    rolledBack, // the previous one back in place and running, the new one kept aside
    untouched // nothing moved and nothing started
};

class SwapSignals : public ScriptRun
{
protected:
    // Stand-ins for the commands the script swaps with: each notes that it was reached, as
    // "<command>-<file name of its last argument>", pauses, and then does its work. Without hard links,
    // ln always fails, as on a file system that has none.
    void pauseCommands (bool hardLinks)
    {
        tools = base.getChildFile ("tools");
        reached = base.getChildFile ("reached");
        ASSERT_TRUE (tools.createDirectory());
        ASSERT_TRUE (reached.createDirectory());
        for (const auto* command : { "ln", "mv", "cp" })
        {
            const auto real = juce::File ("/bin").getChildFile (command).getFullPathName();
            const auto text = !hardLinks && juce::String (command) == "ln"
                                  ? juce::String ("#!/bin/sh\nexit 1\n")
                                  : "#!/bin/sh\nfor last; do :; done\n: > " +
                                        kestrovane::quoteForShell (reached.getFullPathName()) + "/" + command +
                                        "-\"${last##*/}\"\nsleep 0.4\nexec " + real + " \"$@\"\n";
            writeExecutable (tools.getChildFile (command), text);
        }
        path.emplace ("PATH", tools.getFullPathName() + ":" + juce::SystemStats::getEnvironmentVariable ("PATH", {}));
    }

    // The new program stays a while, so that a signal can arrive while the script checks that it started.
    juce::String lingeringNewProgram() const { return program ("new") + "sleep 1.5\n"; }

    // Once the editor has ended, waits until the script reaches step and sends it the signal there.
    int interruptAt (const juce::String& step, int signal)
    {
        editor->terminate();
        const auto reachedStep = [&] {
            return step == "start" ? markers.getChildFile ("new").exists() : reached.getChildFile (step).exists();
        };
        EXPECT_TRUE (waitFor (reachedStep)) << "the script never reached " << step;
        ::kill ((pid_t) helper->getId(), signal);
        EXPECT_TRUE (helper->waitForExit (20000));
        return helper->getExitCode();
    }

    void expectOutcome (Outcome outcome, ino_t oldInode, bool hardLinks) const
    {
        const auto installed = outcome == Outcome::installed;
        EXPECT_EQ (target.loadFileAsString(), installed ? newText : oldProgram);
        EXPECT_EQ (::access (target.getFullPathName().toRawUTF8(), X_OK), 0) << "the target stays runnable";
        EXPECT_EQ (markers.getChildFile ("new").exists(), installed);
        EXPECT_EQ (markers.getChildFile ("old").exists(), outcome == Outcome::rolledBack);
        EXPECT_FALSE (lock().exists());
        EXPECT_FALSE (juce::File (backup().getFullPathName() + ".part").exists());
        if (installed)
        {
            EXPECT_EQ (result(), "Installed. Backup: " + backup().getFullPathName());
            EXPECT_EQ (backup().loadFileAsString(), oldProgram);
            if (hardLinks)
            {
                EXPECT_EQ (inodeOf (backup()), oldInode);
            }
            return;
        }
        EXPECT_EQ (result(), failure ("The update was interrupted."));
        EXPECT_FALSE (backup().exists());
        if (hardLinks)
        {
            EXPECT_EQ (inodeOf (target), oldInode) << "the previous executable itself is back";
        }
        const auto swapped = !staged.source.exists();
        EXPECT_EQ (swapped ? failed().loadFileAsString() : staged.source.loadFileAsString(), newText)
            << "the new executable is kept";
    }

    juce::File tools, reached;
    std::optional<ScopedVariable> path;
};

const std::pair<int, const char*> signals[] = { { SIGHUP, "HUP" }, { SIGINT, "INT" }, { SIGTERM, "TERM" } };
} // namespace

TEST_F (SwapSignals, EverySignalAtEveryStepLeavesOneWholeProgramRunning)
{
    const struct
    {
        bool hardLinks;
        const char* step;
        Outcome outcome;
    } cases[] = {
        { true, "ln-previous-Kestrovane", Outcome::rolledBack },
        { true, "mv-Kestrovane", Outcome::rolledBack },
        { true, "start", Outcome::installed },
        { false, "cp-previous-Kestrovane.part", Outcome::untouched },
        { false, "mv-previous-Kestrovane", Outcome::rolledBack },
        { false, "mv-Kestrovane", Outcome::rolledBack },
        { false, "start", Outcome::installed },
    };
    for (const auto& c : cases)
    {
        for (const auto& [signal, name] : signals)
        {
            SCOPED_TRACE (juce::String (c.hardLinks ? "links, " : "no links, ") + c.step + ", " + name);
            install ("Kestrovane", lingeringNewProgram());
            ASSERT_NO_FATAL_FAILURE (pauseCommands (c.hardLinks));
            const auto oldInode = inodeOf (target);
            ASSERT_NO_FATAL_FAILURE (startArmed());
            const auto code = interruptAt (c.step, signal);
            EXPECT_EQ (code, c.outcome == Outcome::installed ? 0 : 1);
            expectOutcome (c.outcome, oldInode, c.hardLinks);

            path.reset();
            for (const auto& folderToClear : { folder, markers, tools, reached })
                folderToClear.deleteRecursively();
            ASSERT_TRUE (markers.createDirectory());
        }
    }
}

TEST_F (SwapSignals, WithoutHardLinksTheBackupIsAWholeCopy)
{
    install();
    ASSERT_NO_FATAL_FAILURE (pauseCommands (false));
    ASSERT_NO_FATAL_FAILURE (startArmed());
    EXPECT_EQ (endEditor(), 0);
    expectSwapped();
    EXPECT_EQ (result(), "Installed. Backup: " + backup().getFullPathName());
}

TEST_F (SwapSignals, OnAFatFileSystemItInstallsAndRollsBack)
{
    const auto fat = ScratchMount::fat (base.getChildFile ("fat"));
    if (!fat.isMounted())
        GTEST_SKIP() << "no FAT file system can be mounted here (as root, with vfat or with fusefat and /dev/fuse); "
                        "the copy is covered through stand-ins above";
    // What this test is for: no hard link can be made there, so the backup must be a copy.
    const auto probe = base.getChildFile ("fat/probe");
    ASSERT_TRUE (probe.replaceWithText ("probe"));
    EXPECT_NE (::link (probe.getFullPathName().toRawUTF8(), (probe.getFullPathName() + "-link").toRawUTF8()), 0);
    ASSERT_TRUE (probe.deleteFile());

    ASSERT_NO_FATAL_FAILURE (install ("fat/Kestrovane"));
    ASSERT_NO_FATAL_FAILURE (startArmed());
    EXPECT_EQ (endEditor(), 0);
    expectSwapped();
    EXPECT_EQ (result(), "Installed. Backup: " + backup().getFullPathName());
    folder.deleteRecursively();
    markers.getChildFile ("new").deleteFile();

    ASSERT_NO_FATAL_FAILURE (install ("fat/Kestrovane"));
    ASSERT_NO_FATAL_FAILURE (pauseCommands (true));
    ASSERT_NO_FATAL_FAILURE (startArmed());
    EXPECT_EQ (interruptAt ("mv-Kestrovane", SIGTERM), 1);
    expectOutcome (Outcome::rolledBack, 0, false);
    path.reset();
    folder.deleteRecursively();
}

#pragma once

#include "tests/updater/FailureText.h"
#include "tests/updater/ScopedVariable.h"
#include "tests/updater/ScratchMount.h"
#include "updater/InstallScript.h"
#include "updater/InstallScriptPlatform.h"
#include "updater/StagingPlatform.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::testing
{
using kestrovane::installer::HelperProcess;

inline bool waitFor (const std::function<bool()>& condition, int milliseconds = 10000)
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

inline ino_t inodeOf (const juce::File& file)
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
        // Staged the way the updater stages, in its private folder and with its modes.
        ASSERT_EQ (failureOf ([this] { staged.root = kestrovane::createStagingDirectory (target); }), "");
        ASSERT_TRUE (kestrovane::staging::createPrivateDirectory (staged.root.getChildFile ("extracted")));
        staged.source = staged.root.getChildFile ("extracted/Kestrovane.exe");
        newText = newProgram.isNotEmpty() ? newProgram : program ("new");
        ASSERT_TRUE (staged.source.replaceWithText (newText, false, false, nullptr));
        ASSERT_TRUE (kestrovane::staging::makeExecutableLike (staged.source, target));
        staged.sourceSha256 = *kestrovane::sha256OfFile (staged.source);
    }

    static void writeExecutable (const juce::File& file, const juce::String& text)
    {
        ASSERT_TRUE (kestrovane::testing::writeRunnable (file, text));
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
} // namespace kestrovane::testing

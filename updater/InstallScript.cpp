/*
 * Hands the swap of the executable to a script that outlives this process. launchInstallHelper
 * first refuses links and a leftover lock, then clears old marker files, writes the platform's
 * script whole and starts it in the staging folder. From then on the two sides talk only through
 * files: it polls for "ready", while "started" tells a script that ran from one that did not. The
 * staged executable is checked last, and the script is ended if that check throws Failure.
 */
#include "updater/InstallScript.h"

#include "updater/InstallScriptPlatform.h"

namespace kestrovane
{
namespace
{
constexpr double readyTimeoutMs = 15000.0;

// The whole content or nothing: written beside the file and renamed over it.
bool writeWhole (const juce::File& file, const juce::MemoryBlock& content)
{
    juce::TemporaryFile temporary (file);
    {
        // This scope closes the stream before the rename, since Windows does not by default move a
        // file that is still open.
        juce::FileOutputStream out (temporary.getFile());
        if (!out.openedOk() || !out.write (content.getData(), content.getSize()))
            return false;
        // write may only have filled the stream's buffer, so a full disk can show first at this
        // flush; the status is asked after it.
        out.flush();
        if (out.getStatus().failed())
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace

juce::File installLockFor (const juce::File& target)
{
    return juce::File (target.getFullPathName() + ".kestrovane-update-lock");
}

void checkNoStaleInstallLock (const juce::File& target)
{
    const auto lock = installLockFor (target);
    // A link whose target is gone can count as not existing, hence the second question. The shell
    // script's take_lock refuses both cases too.
    failUnless (!lock.exists() && !installer::isLink (lock),
                "An earlier update left its lock file behind. No changes were made. Once no update is running, "
                "delete " +
                    lock.getFullPathName() + " and try again.");
}

void launchInstallHelper (const Staged& staged, Work& work)
{
    launchInstallHelper (staged, work, currentEditorProcess());
}

void launchInstallHelper (const Staged& staged, Work& work, const EditorProcess& editor)
{
    work.throwIfCancelled();
    failUnless (!installer::isLink (staged.target) && !installer::isLink (staged.source) &&
                    !installer::isLink (staged.root),
                "A staging or application path became a symbolic link.");
    checkNoStaleInstallLock (staged.target);

    const auto script = installer::scriptFor (staged, editor);
    const auto file = staged.root.getChildFile (script.fileName);
    const auto started = staged.root.getChildFile ("started");
    const auto ready = staged.root.getChildFile ("ready");
    // Markers of an earlier attempt in this folder would end the wait below at once, or make a
    // script that did not run look started.
    started.deleteFile();
    ready.deleteFile();
    failUnless (writeWhole (file, script.content), "Cannot write the update helper.");

    const juce::String notStarted = "Cannot start the update helper. No changes were made.";
    auto process = installer::HelperProcess::start (installer::commandFor (file), staged.root);
    failUnless (process != nullptr, notStarted);

    const auto startTime = juce::Time::getMillisecondCounterHiRes();
    while (!ready.existsAsFile())
    {
        const auto running = process->isRunning();
        // running was sampled before terminate, so the choice of message below rests on how the
        // script stood by itself, not on its being ended here.
        if (work.cancelled || !running || juce::Time::getMillisecondCounterHiRes() - startTime > readyTimeoutMs)
        {
            process->terminate();
            // The script's first step writes "started": a script that ended without it never ran.
            failUnless (running || work.cancelled || started.existsAsFile(), notStarted);
            throw Failure { "The update helper did not become ready. Check local permissions/PowerShell policy. "
                            "No changes were made." };
        }
        // Returns early when the script ends, so a failed start is noticed without the full 50 ms
        // pause.
        process->waitForExit (50);
    }

    // The script now waits for the editor; a failure here must not leave it waiting to install.
    try
    {
        work.throwIfCancelled();
        checkStagedExecutable (staged);
    }
    catch (const Failure&)
    {
        process->terminate();
        throw;
    }
}
} // namespace kestrovane

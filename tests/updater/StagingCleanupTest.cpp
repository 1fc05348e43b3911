/*
 * Checks which staging folders removeOldStagingFolders deletes and which it keeps. Each test makes
 * real staging folders beside a dummy executable, gives each a result and an age, runs the cleanup
 * once and looks at what is left on disk. The ages come from the folders' modification times, so
 * no test has to wait.
 */
#include "updater/InstallScript.h"
#include "updater/Staging.h"

#include <gtest/gtest.h>

namespace
{
// Staging folders beside an installed program, each as an update left it, oldest first.
class StagingCleanup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("cleanup");
        ASSERT_TRUE (folder.createDirectory());
        executable = folder.getChildFile ("Kestrovane");
        ASSERT_TRUE (executable.replaceWithText ("program"));
    }

    void TearDown() override { folder.deleteRecursively(); }

    // A staging folder whose update ended with this result (none: the download failed), this many hours ago.
    juce::File staging (const juce::String& result, int hoursAgo)
    {
        const auto root = kestrovane::createStagingDirectory (executable);
        EXPECT_TRUE (root.getChildFile ("update.zip").replaceWithText ("zip"));
        if (result.isNotEmpty())
        {
            EXPECT_TRUE (root.getChildFile ("result.txt").replaceWithText (result));
        }
        // Set last, since creating update.zip or result.txt in the folder would move its
        // modification time back to now.
        EXPECT_TRUE (
            root.setLastModificationTime (juce::Time::getCurrentTime() - juce::RelativeTime::hours (hoursAgo)));
        return root;
    }

    juce::File folder, executable;
};

const juce::String installed = "Installed. Backup: /x/previous-Kestrovane";
const juce::String failed = "Kestrovane update failed: Cannot start the new executable.\nRecovery files: /x";
} // namespace

TEST_F (StagingCleanup, KeepsTheNewestAndTheNewestFailedOne)
{
    // The failed folder to keep is 40 hours old, older than the installed one of 30 hours that
    // must go, so age alone cannot decide. Of 50, 40, 30 and 20 hours, 40 and 20 stay.
    const auto oldFailed = staging (failed, 50);
    const auto newestFailed = staging ({}, 40);
    const auto oldInstalled = staging (installed, 30);
    const auto newest = staging (installed, 20);
    // Not staging folders of this program's: left alone.
    const auto other = folder.getChildFile (".kestrovane-update-notours");
    ASSERT_TRUE (other.createDirectory());
    // The name has the right form, 32 hex digits, so what sets this entry apart is being a link.
    // Its target is deleted by the cleanup, and isSymbolicLink still holds for a dangling link.
    const auto link = folder.getChildFile (".kestrovane-update-0123456789abcdef0123456789abcdef");
    ASSERT_TRUE (oldFailed.createSymbolicLink (link, false));

    kestrovane::removeOldStagingFolders (executable);
    EXPECT_TRUE (newest.isDirectory()) << "the latest update's backup";
    EXPECT_TRUE (newestFailed.isDirectory()) << "the newest failed update's recovery files";
    EXPECT_FALSE (oldInstalled.exists());
    EXPECT_FALSE (oldFailed.exists());
    EXPECT_TRUE (other.isDirectory());
    EXPECT_TRUE (link.isSymbolicLink());
    EXPECT_TRUE (executable.existsAsFile());
}

TEST_F (StagingCleanup, TheNewestFailedOneMayBeTheNewest)
{
    // One folder fills both roles here, so a single folder stays, not two.
    const auto oldFailed = staging (failed, 30);
    const auto newest = staging (failed, 20);
    kestrovane::removeOldStagingFolders (executable);
    EXPECT_TRUE (newest.isDirectory());
    EXPECT_FALSE (oldFailed.exists());
}

TEST_F (StagingCleanup, NothingGoesWhileAnInstallHoldsItsLock)
{
    // The first test shows that such a folder, installed 30 hours ago with a newer one beside it,
    // is normally removed; here the lock file alone keeps it.
    const auto old = staging (installed, 30);
    staging (installed, 20);
    ASSERT_TRUE (kestrovane::installLockFor (executable).replaceWithText (""));
    kestrovane::removeOldStagingFolders (executable);
    EXPECT_TRUE (old.isDirectory());
}

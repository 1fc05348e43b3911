/*
 * Runs the staging of an update against real files and a local HTTPS server, from the download to
 * a runnable copy beside the installed executable. A test publishes an archive, which yields
 * matching manifest fields, may then spoil those fields, and passes them to stage, which returns
 * the staged paths or the failure sentence. The server is shared by the whole suite, while each
 * test gets its own application folder. The last tests repeat the work on FAT and bindfs mounts,
 * and are skipped where these cannot be mounted.
 */
#include "updater/Staging.h"

#include "tests/updater/FailureText.h"
#include "tests/updater/LoopbackHttps.h"
#include "tests/updater/ScratchMount.h"
#include "tests/updater/ZipLayout.h"
#include "updater/StagingPlatform.h"

#include <juce_cryptography/juce_cryptography.h>

#include <gtest/gtest.h>

#include <iostream>
#include <sys/stat.h>
#include <thread>

using kestrovane::testing::failureOf;
using kestrovane::testing::LoopbackHttpsServer;
using kestrovane::testing::ScratchMount;
using kestrovane::testing::writeRunnable;

namespace
{
// The bytes of the new executable. Tests that run the staged copy expect it to print "Kestrovane
// 0.2.0", unlike the installed script, which prints 0.1.3.
const std::string payload = kestrovane::testing::samplePayload();

// Uses lstat, so a link reports its own mode and not its target's. The mask 07777 keeps the set-ID
// and sticky bits, so 04755 is not mistaken for 0755. A failed call gives -1, which equals no mode
// and also fails a check such as "& 022 is 0".
int modeOf (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
}

// Lists the whole tree as relative paths. Sorting makes two listings comparable, since a directory
// iterator promises no order.
juce::StringArray namesIn (const juce::File& folder)
{
    juce::StringArray names;
    for (const auto& entry : juce::RangedDirectoryIterator (folder, true, "*", juce::File::findFilesAndDirectories))
        names.add (entry.getFile().getRelativePathFrom (folder));
    names.sort (false);
    return names;
}

// An installed program: a folder holding the executable the update replaces.
class Installation : public ::testing::Test
{
protected:
    // Started once for the suite and reached through a static pointer, because GoogleTest's suite
    // hooks are static and run outside any test object.
    static void SetUpTestSuite() { server = new LoopbackHttpsServer(); }
    static void TearDownTestSuite() { delete server; }

    void SetUp() override
    {
        ASSERT_TRUE (server->isRunning());
        app = juce::File::createTempFile ("installation");
        ASSERT_TRUE (app.createDirectory());
        executable = app.getChildFile ("Kestrovane");
        ASSERT_TRUE (executable.replaceWithText ("#!/bin/sh\necho 'Kestrovane 0.1.3'\n", false, false, "\n"));
        // Set explicitly because the mode of a new file depends on how it is created and on the
        // umask; tests expect the staged copy to take exactly these bits.
        ASSERT_EQ (::chmod (executable.getFullPathName().toRawUTF8(), 0755), 0);
    }

    void TearDown() override { app.deleteRecursively(); }

    // A release published on the server as name, with the manifest fields that describe it.
    orv::UpdateInfo publish (const juce::String& name, const kestrovane::testing::ZipLayout& layout)
    {
        // Size and checksum are taken from the file as written, so they match even a deliberately
        // malformed archive. A failure then comes from the archive itself, unless the test changes
        // the fields afterwards.
        const auto file = server->files().getChildFile (name);
        EXPECT_TRUE (layout.writeTo (file));
        orv::UpdateInfo info;
        info.version = "0.2.0";
        info.url = server->url ("/files/" + name);
        info.sha256 = juce::SHA256 (file).toHexString();
        info.size = file.getSize();
        return info;
    }

    struct Outcome
    {
        kestrovane::Staged staged;
        juce::String message;
    };

    Outcome stage (const orv::UpdateInfo& info, kestrovane::Work& work)
    {
        // On failure the message holds the sentence and staged keeps its default values; an empty
        // message means success, so tests check it before they use staged.
        Outcome outcome;
        outcome.message = failureOf ([&] { outcome.staged = kestrovane::stageUpdateBeside (executable, info, work); });
        return outcome;
    }

    // The one staging folder that a run left beside the executable.
    juce::File stagingFolder() const
    {
        // Returns an invalid File both for no folder and for several, so it shows that nothing is
        // left just where a single run took place.
        const auto folders = app.findChildFiles (juce::File::findDirectories, false, ".kestrovane-update-*");
        return folders.size() == 1 ? folders[0] : juce::File();
    }

    // What the staging steps make of a folder on a mount, and of a program written into it.
    void expectTaken (const juce::File& mounted, const juce::File& real, bool folder, bool program, bool setIdBits)
    {
        // mounted is the folder as seen through the mount and real is the one behind it. The
        // program is written through the mount, so the mount's options decide which mode the
        // staging steps see.
        EXPECT_EQ (kestrovane::staging::createPrivateDirectory (mounted.getChildFile ("staging")), folder);
        const auto file = mounted.getChildFile ("program");
        ASSERT_TRUE (file.replaceWithText ("#!/bin/sh\n", false, false, nullptr));
        EXPECT_EQ (kestrovane::staging::makeExecutableLike (file, executable), program);
        if (!setIdBits)
            return;
        // Never a program that runs with other rights, whatever else the mount allows.
        for (const auto bits : { 04755, 02755, 01755 })
        {
            // Each mode is 0755 plus one special bit: set-user-ID, set-group-ID or sticky. It is
            // set through real because the bindfs mounts here refuse chmod. On FAT the mounted
            // files are not in real, so the caller turns this part off.
            SCOPED_TRACE (juce::String::formatted ("mode %o", bits));
            ASSERT_EQ (::chmod (real.getChildFile ("program").getFullPathName().toRawUTF8(), (mode_t) bits), 0);
            EXPECT_FALSE (kestrovane::staging::makeExecutableLike (file, executable));
        }
    }

    static LoopbackHttpsServer* server;
    juce::File app;
    juce::File executable;
};

LoopbackHttpsServer* Installation::server = nullptr;
} // namespace

TEST_F (Installation, AValidArchiveIsStagedAsAPrivateRunnableCopy)
{
    // Stored and deflated entries must give the same result, as the ZIP format lets a writer
    // choose either.
    for (const auto deflate : { false, true })
    {
        SCOPED_TRACE (deflate ? "deflated" : "stored");
        const auto before = namesIn (app);
        kestrovane::Work work;
        const auto outcome = stage (publish ("release.zip", kestrovane::testing::archiveOf (payload, deflate)), work);
        ASSERT_EQ (outcome.message, "");
        const auto& staged = outcome.staged;

        // One new folder beside the executable holding the executable alone, and nothing else written anywhere
        // near it: the archive is gone once its executable was taken out.
        EXPECT_EQ (staged.target, executable);
        EXPECT_EQ (staged.root.getParentDirectory(), app);
        EXPECT_TRUE (staged.root.getFileName().matchesWildcard (".kestrovane-update-*", false));
        // What follows "update-" must be 32 lowercase hex digits, the form the cleanup test also
        // uses for its link's name.
        const auto digits = staged.root.getFileName().fromFirstOccurrenceOf ("update-", false, false);
        EXPECT_EQ (digits.length(), 32);
        EXPECT_TRUE (digits.containsOnly ("0123456789abcdef"));
        // The expected listing is the earlier one plus exactly three entries. It is sorted the
        // same way as namesIn sorts, so an extra or a missing file shows as a difference.
        auto after = before;
        after.add (staged.root.getFileName());
        after.add (staged.root.getFileName() + "/extracted");
        after.add (staged.root.getFileName() + "/extracted/Kestrovane.exe");
        after.sort (false);
        EXPECT_EQ (namesIn (app), after);

        EXPECT_EQ (modeOf (staged.root), 0700);
        EXPECT_EQ (modeOf (staged.root.getChildFile ("extracted")), 0700);
        EXPECT_EQ (staged.source, staged.root.getChildFile ("extracted/Kestrovane.exe"));
        EXPECT_EQ (modeOf (staged.source), 0755) << "the running executable's bits";
        EXPECT_EQ (modeOf (executable), 0755);
        EXPECT_EQ (executable.loadFileAsString(), "#!/bin/sh\necho 'Kestrovane 0.1.3'\n")
            << "the installation is untouched";

        // Compared as raw bytes, since loading the file as text could alter it through decoding.
        juce::MemoryBlock written;
        ASSERT_TRUE (staged.source.loadFileAsData (written));
        EXPECT_EQ (std::string (static_cast<const char*> (written.getData()), written.getSize()), payload);
        EXPECT_EQ (staged.sourceSha256, juce::SHA256 (written).toHexString());

        // The staged file runs.
        juce::ChildProcess run;
        // Starting the file directly, not through a shell command that reads it, also proves that
        // its execute bits work.
        ASSERT_TRUE (run.start (staged.source.getFullPathName()));
        EXPECT_EQ (run.readAllProcessOutput().trim(), "Kestrovane 0.2.0");

        // The next pass then starts again with the executable alone in the folder.
        staged.root.deleteRecursively();
    }
}

// Repeats the digest check on a folder already staged: untouched, without a digest, altered and
// finally deleted. The order matters because the last two steps change the same file on disk.
TEST_F (Installation, TheStagedExecutableMustStillBeWhatWasChecked)
{
    kestrovane::Work work;
    const auto outcome = stage (publish ("release.zip", kestrovane::testing::archiveOf (payload)), work);
    ASSERT_EQ (outcome.message, "");
    const auto check = [] (const kestrovane::Staged& staged) {
        return failureOf ([&] { kestrovane::checkStagedExecutable (staged); });
    };
    const juce::String changed = "The staged executable no longer matches the verified update. Nothing was installed.";

    EXPECT_EQ (check (outcome.staged), "");
    auto noDigest = outcome.staged;
    // A missing digest must count as a mismatch, not as nothing to compare. The copy leaves the
    // outcome's own digest in place for the steps below.
    noDigest.sourceSha256 = {};
    EXPECT_EQ (check (noDigest), changed);

    ASSERT_TRUE (outcome.staged.source.appendText ("echo extra\n"));
    EXPECT_EQ (check (outcome.staged), changed);
    // A file that cannot be read gives the same sentence as one that was changed.
    ASSERT_TRUE (outcome.staged.source.deleteFile());
    EXPECT_EQ (check (outcome.staged), changed);
}

TEST_F (Installation, AWrongChecksumStopsBeforeTheArchiveIsOpened)
{
    // An archive the ZIP rules refuse: the checksum's sentence shows that they never looked at it.
    auto comment = kestrovane::testing::archiveOf (payload);
    comment.end.comment = std::string ("c");
    auto info = publish ("release.zip", comment);
    // Replaced after publish, which had filled in the matching checksum. The size still fits, so
    // the download itself is accepted and the checksum is the first thing to fail.
    info.sha256 = juce::String::repeatedString ("0", 64);
    kestrovane::Work work;
    EXPECT_EQ (stage (info, work).message, "The update SHA-256 checksum does not match. Nothing was installed.");
}

TEST_F (Installation, AFailedAttemptLeavesNothingBehind)
{
    struct Case
    {
        const char* what;
        // Edits the fields of a good release that the loop has just published. The layout helper
        // publishes another archive under the same name and replaces all fields; the served helper
        // changes the URL alone, so size and checksum still describe the good archive.
        std::function<void (orv::UpdateInfo&)> change;
        const char* message;
    };
    auto corrupt = kestrovane::testing::archiveOf (payload);
    // Flips one bit of the entry's data. publish hashes the altered archive, so its SHA-256
    // matches and the damage is first noticed when the executable is taken out.
    corrupt.entries[0].data[10] ^= 1;
    auto comment = kestrovane::testing::archiveOf (payload);
    comment.end.comment = std::string ("c");
    const auto layout = [this] (const kestrovane::testing::ZipLayout& zip) {
        return [this, zip] (orv::UpdateInfo& info) { info = publish ("release.zip", zip); };
    };
    const auto served = [] (const char* path) {
        return [path] (orv::UpdateInfo& info) { info.url = server->url (path); };
    };
    // Shared by four cases: a complete download that is one byte short of the stated size, an
    // endless one, one announcing far too much and one cut off. The size must match exactly, not
    // just stay under a limit.
    const char* const wrongSize = "The update download is incomplete or has the wrong size.";
    const Case cases[] = {
        { "an archive comment", layout (comment),
          "Unsupported ZIP: comments, multiple disks and ZIP64 are not allowed." },
        { "an empty executable", layout (kestrovane::testing::archiveOf ("")), "Empty executable in update ZIP." },
        { "a corrupt executable", layout (corrupt), "Corrupt executable in update ZIP." },
        { "a wrong checksum", [] (orv::UpdateInfo& info) { info.sha256 = juce::String::repeatedString ("0", 64); },
          "The update SHA-256 checksum does not match. Nothing was installed." },
        { "a size one above the archive's", [] (orv::UpdateInfo& info) { info.size += 1; }, wrongSize },
        { "an archive without end", served ("/endless"), wrongSize },
        { "a length of 900 MB", served ("/announce/900000000"), wrongSize },
        { "a cut archive", served ("/cut/100000/5000"), wrongSize },
        { "no server",
          [] (orv::UpdateInfo& info) {
              info.url = "https://127.0.0.1:" + juce::String (kestrovane::testing::closedLoopbackPort()) + "/k.zip";
          },
          "Could not connect securely to the update server." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto info = publish ("release.zip", kestrovane::testing::archiveOf (payload));
        c.change (info);
        const auto before = namesIn (app);
        kestrovane::Work work;
        // The time is printed for the log and not asserted, so a slow machine cannot fail the
        // test.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        const auto outcome = stage (info, work);
        const auto seconds = (juce::Time::getMillisecondCounterHiRes() - start) / 1000.0;
        juce::int64 left = 0;
        // Adds up everything below the application folder except the executable, so a partial
        // archive inside a leftover staging folder would count too.
        for (const auto& entry : juce::RangedDirectoryIterator (app, true, "*", juce::File::findFilesAndDirectories))
            left += entry.getFile() == executable ? 0 : entry.getFileSize();
        std::cout << c.what << ": " << left << " bytes left beside the program after " << seconds << " s" << std::endl;
        EXPECT_EQ (outcome.message, juce::String (c.message));
        EXPECT_EQ (namesIn (app), before) << "no folder, no archive";
        EXPECT_EQ (left, 0);
        // Finds nothing when the case passes. After a failure it clears the leftovers, which the
        // next case would otherwise add to its own count of bytes.
        for (const auto& folder : app.findChildFiles (juce::File::findDirectories, false, ".kestrovane-update-*"))
            folder.deleteRecursively();
    }
}

// stage blocks this thread on a response that stalls, so a second thread cancels it after half a
// second. The thread holds references to locals and must be joined before they go; no assertion
// that could return early stands between its start and the join.
TEST_F (Installation, CancellingDuringTheDownloadRemovesThePartialArchive)
{
    orv::UpdateInfo info;
    info.url = server->url ("/stall/100000");
    info.sha256 = juce::String::repeatedString ("a", 64);
    kestrovane::Work work;
    std::thread canceller ([&] {
        juce::Thread::sleep (500);
        work.cancel();
    });
    const auto outcome = stage (info, work);
    canceller.join();
    EXPECT_EQ (outcome.message, "Update cancelled.");
    EXPECT_EQ (stagingFolder(), juce::File());
}

TEST_F (Installation, EveryRunGetsAFolderOfItsOwn)
{
    // Both runs share one Work, so finishing a run must leave it usable for the next.
    const auto info = publish ("release.zip", kestrovane::testing::archiveOf (payload));
    kestrovane::Work work;
    const auto first = stage (info, work);
    const auto second = stage (info, work);
    ASSERT_EQ (first.message, "");
    ASSERT_EQ (second.message, "");
    EXPECT_NE (first.staged.root, second.staged.root);
    EXPECT_TRUE (first.staged.source.existsAsFile()) << "an earlier folder is neither reused nor removed";
    EXPECT_EQ (app.findChildFiles (juce::File::findDirectories, false, ".kestrovane-update-*").size(), 2);
}

TEST_F (Installation, NoStagingFolderWhereNoneCanBeMade)
{
    kestrovane::Work work;
    // The executable's parent folder does not exist, so there is no place for a staging folder
    // beside it.
    executable = app.getChildFile ("missing/Kestrovane");
    const auto outcome = stage (publish ("release.zip", kestrovane::testing::archiveOf (payload)), work);
    EXPECT_EQ (outcome.message,
               "Cannot create a private staging directory beside the app. Move the app to a writable local folder.");
}

TEST_F (Installation, PrivateFoldersAreNewAndPrivate)
{
    const auto folder = app.getChildFile ("private");
    // The umask belongs to the whole process, so it is restored before the other checks. With
    // 0277, a mkdir asking for 0700 alone would give 0500; the expected 0700 therefore needs the
    // mode to be set apart from the umask. EXPECT is used here because a failed ASSERT would
    // return without restoring it.
    const auto previous = ::umask (0);
    EXPECT_TRUE (kestrovane::staging::createPrivateDirectory (folder)) << "a umask that keeps every bit";
    ::umask (0277);
    EXPECT_TRUE (kestrovane::staging::createPrivateDirectory (app.getChildFile ("other"))) << "one that keeps too few";
    ::umask (previous);
    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_EQ (modeOf (app.getChildFile ("other")), 0700);

    // This folder is already private, with mode 0700, and is still refused: a folder that was
    // there before may hold someone else's files.
    EXPECT_FALSE (kestrovane::staging::createPrivateDirectory (folder)) << "an existing folder";
    ASSERT_TRUE (app.getChildFile ("elsewhere").createDirectory());
    ASSERT_TRUE (app.getChildFile ("elsewhere").createSymbolicLink (app.getChildFile ("link"), false));
    EXPECT_FALSE (kestrovane::staging::createPrivateDirectory (app.getChildFile ("link"))) << "a link to a folder";
}

TEST_F (Installation, OnAFatFileSystemAnUpdateIsStagedAndRuns)
{
    // The mount is a local of the test body, so it is unmounted before TearDown deletes the
    // application folder around it.
    const auto fat = ScratchMount::fat (app.getChildFile ("fat"));
    if (!fat.isMounted())
        GTEST_SKIP() << "no FAT file system can be mounted here (as root, with vfat or with fusefat and /dev/fuse)";
    // Moves the installation onto the mount, since stage works beside whatever this member names.
    executable = fat.getFolder().getChildFile ("Kestrovane");
    ASSERT_TRUE (writeRunnable (executable, "#!/bin/sh\necho 'Kestrovane 0.1.3'\n"));
    // If chmod worked here, the rest would pass without showing anything about a file system that
    // keeps no modes.
    ASSERT_NE (::chmod (executable.getFullPathName().toRawUTF8(), 0700), 0) << "a file system that keeps no modes";

    kestrovane::Work work;
    const auto outcome = stage (publish ("release.zip", kestrovane::testing::archiveOf (payload, true)), work);
    ASSERT_EQ (outcome.message, "");
    const auto& staged = outcome.staged;
    EXPECT_EQ (staged.root.getParentDirectory(), fat.getFolder());
    // The mount decides the mode, so 0700 cannot be demanded. What counts is that the write bits
    // of group and others are clear: 0755 passes, 0775 does not.
    EXPECT_EQ (modeOf (staged.root) & 022, 0) << "no one else may write in it";
    EXPECT_EQ (staged.sourceSha256, juce::SHA256 (staged.source).toHexString());
    juce::ChildProcess run;
    ASSERT_TRUE (run.start (staged.source.getFullPathName()));
    EXPECT_EQ (run.readAllProcessOutput().trim(), "Kestrovane 0.2.0");
}

TEST_F (Installation, WhereTheMountFixesTheModesOnlyWhatIsPrivateIsTaken)
{
    struct Case
    {
        const char* what;
        juce::StringArray bindOptions; // none: FAT
        bool folderTaken, executableTaken;
    };
    // The flags tell whether the folder and the program are accepted. A program stored as 0644 has
    // no execute bit and cannot gain one where chmod is refused; "a+x" shows it as 0755, which
    // will do. Adding "g+w" shows 0775, which lets others write, so both are refused. In the last
    // case the mode is fine but the owner is not this user.
    const Case cases[] = {
        { "FAT", {}, true, true },
        { "modes kept, chmod refused", { "--chmod-deny" }, true, false },
        { "runnable, chmod refused", { "--chmod-deny", "--perms=a+x" }, true, true },
        { "group-writable", { "--chmod-deny", "--perms=a+x,g+w" }, false, false },
        { "other-writable", { "--chmod-deny", "--perms=a+x,o+w" }, false, false },
        { "another owner", { "--chmod-deny", "--perms=a+x", "--force-user=nobody" }, false, false },
    };
    // Cases that cannot be mounted are collected and reported at the end, so the others are still
    // checked.
    juce::StringArray notMounted;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto real = app.getChildFile ("real");
        const auto where = app.getChildFile ("mounted");
        ASSERT_TRUE (real.createDirectory());
        {
            // The mount lives to the end of this inner block, so it is gone before both folders
            // are deleted and the next case uses the same paths again.
            const auto mount =
                c.bindOptions.isEmpty() ? ScratchMount::fat (where) : ScratchMount::bound (real, where, c.bindOptions);
            if (!mount.isMounted())
                notMounted.add (c.what);
            else
                expectTaken (where, real, c.folderTaken, c.executableTaken, !c.bindOptions.isEmpty());
        }
        real.deleteRecursively();
        where.deleteRecursively();
    }
    // Skipping this late hides no failure: GoogleTest reports a test with a failed check as failed
    // even if it is also skipped.
    if (!notMounted.isEmpty())
        GTEST_SKIP() << "could not mount (as root, with fusefat and bindfs): " << notMounted.joinIntoString (", ");
}

/*
 * Turns an update description into a checked executable lying in a private folder beside the app,
 * and clears out such folders from earlier runs. stageUpdate finds the running executable and
 * hands it to stageUpdateBeside, which downloads the archive, compares its digest, extracts the
 * one executable and records that file's own digest in the returned Staged. checkStagedExecutable
 * later hashes the file again and compares it with that record. The folder name ties creation to
 * cleanup: removeOldStagingFolders deletes only folders whose names have the shape
 * createStagingDirectory gives them.
 */
#include "updater/Staging.h"

#include "updater/InstallScript.h"
#include "updater/StagingPlatform.h"
#include "updater/UpdateArchive.h"

#include <juce_cryptography/juce_cryptography.h>

#include <algorithm>

namespace kestrovane
{
namespace
{
constexpr juce::int64 archiveLimit = 1073741824;

// Runs the staging steps and removes the folder when they fail: nothing in it is of any use then, neither a
// partial or wrong archive nor an executable that was not checked. Only a folder that stays is named.
template <typename Step> auto removingOnFailure (const juce::File& root, Step&& step)
{
    try
    {
        return step();
    }
    catch (const Failure& failure)
    {
        // A deletion that reports failure still counts when the folder is gone, and the first
        // error then goes on unchanged.
        if (root.deleteRecursively() || !root.exists())
            throw;
        throw Failure { failure.message + "\nStaging files retained at: " + root.getFullPathName() };
    }
    catch (...)
    {
        // An exception of another type has no message to extend, so it passes on as it was, even
        // if the folder could not be removed.
        root.deleteRecursively();
        throw;
    }
}
} // namespace

juce::File getRunningExecutable()
{
    const auto running = staging::findRunningExecutable();
    failUnless (running && staging::isApplicationExecutable (running->file), "Cannot locate the running executable.");
    failUnless (!running->startedThroughLink && !running->file.isSymbolicLink(),
                "Self-update will not replace a symbolic link.");
    return running->file;
}

juce::File createStagingDirectory (const juce::File& executable)
{
    // A dashed UUID has 36 characters; without its 4 dashes 32 lowercase hex digits remain, which
    // is exactly what isStagingFolder demands. Change both together, or old folders are no longer
    // recognised.
    const auto digits = juce::Uuid().toDashedString().removeCharacters ("-").toLowerCase();
    const auto folder = executable.getSiblingFile (".kestrovane-update-" + digits);
    failUnless (staging::createPrivateDirectory (folder),
                "Cannot create a private staging directory beside the app. Move the app to a writable local folder.");
    return folder;
}

namespace
{
const char* const stagingPrefix = ".kestrovane-update-";

// Guards the recursive deletion. The prefix must open the name: "x.kestrovane-update-" plus 32 hex
// digits yields valid digits but fails startsWith.
bool isStagingFolder (const juce::File& folder)
{
    const auto name = folder.getFileName();
    const auto digits = name.fromFirstOccurrenceOf (stagingPrefix, false, false);
    return name.startsWith (stagingPrefix) && digits.length() == 32 && digits.containsOnly ("0123456789abcdef") &&
           folder.isDirectory() && !folder.isSymbolicLink();
}

// A missing or unreadable result.txt loads as an empty string, so such a folder counts as failed.
bool installed (const juce::File& folder)
{
    return folder.getChildFile ("result.txt").loadFileAsString().startsWith ("Installed. Backup: ");
}
} // namespace

void removeOldStagingFolders (const juce::File& executable)
{
    // While the lock exists no folder is touched, since an install may still need its own.
    if (installLockFor (executable).exists())
        return;
    auto folders = executable.getParentDirectory().findChildFiles (juce::File::findDirectories, false,
                                                                   juce::String (stagingPrefix) + "*");
    folders.removeIf ([] (const juce::File& folder) { return !isStagingFolder (folder); });
    std::sort (folders.begin(), folders.end(), [] (const juce::File& a, const juce::File& b) {
        return a.getLastModificationTime() > b.getLastModificationTime();
    });
    auto keptFailed = false;
    for (int i = 0; i < folders.size(); ++i)
    {
        const auto failed = !installed (folders[i]);
        // Folders run from newest to oldest. The newest stays whatever its outcome, and so does
        // the newest failed one: of installed, failed, failed, installed, the first two stay. If
        // the newest itself failed, it alone stays.
        if (i == 0 || (failed && !keptFailed))
        {
            keptFailed = keptFailed || failed;
            continue;
        }
        // False keeps the deletion from following symbolic links out of the folder.
        folders[i].deleteRecursively (false);
    }
}

std::optional<juce::String> sha256OfFile (const juce::File& file)
{
    juce::FileInputStream in (file);
    if (!in.openedOk())
        return std::nullopt;
    // Taken before hashing, to compare with the position reached: if reading a 1000-byte file
    // stops at 600, the result is nothing instead of the digest of a part.
    const auto length = in.getTotalLength();
    // JUCE's digest reads 64 bytes at a time, a system call each without a buffer.
    juce::BufferedInputStream buffered (in, 65536);
    const juce::SHA256 digest (buffered, -1);
    // JUCE hashes what it managed to read and says nothing of a failed read.
    if (in.getStatus().failed() || buffered.getPosition() != length)
        return std::nullopt;
    return digest.toHexString();
}

Staged stageUpdate (const orv::UpdateInfo& info, Work& work)
{
    return stageUpdateBeside (getRunningExecutable(), info, work);
}

Staged stageUpdateBeside (const juce::File& executable, const orv::UpdateInfo& info, Work& work)
{
    Staged staged;
    staged.target = executable;
    staged.root = createStagingDirectory (executable);

    return removingOnFailure (staged.root, [&] {
        const auto zipFile = staged.root.getChildFile ("update.zip");
        {
            // The inner scope closes the stream before the file is hashed. The status is asked
            // after the flush, so that a failed write of the last buffered bytes is noticed too.
            juce::FileOutputStream out (zipFile, 16384);
            failUnless (out.openedOk(), "Cannot write the update artifact.");
            fetchHttps (info.url, out, archiveLimit, work, info.size, FetchTimings::forArchive());
            out.flush();
            failUnless (out.getStatus().wasOk(), "Could not flush the update artifact to disk.");
        }
        work.throwIfCancelled();

        // The digest is compared before the archive is opened, so a wrong download is never
        // unpacked.
        const auto digest = sha256OfFile (zipFile);
        failUnless (digest.has_value(), "Cannot read the update artifact.");
        failUnless (digest->equalsIgnoreCase (info.sha256),
                    "The update SHA-256 checksum does not match. Nothing was installed.");
        work.throwIfCancelled();

        {
            const auto archive = validateUpdateZip (zipFile, work);
            const auto extracted = staged.root.getChildFile ("extracted");
            failUnless (staging::createPrivateDirectory (extracted), "Cannot create the extraction directory.");
            staged.source = extracted.getChildFile (updateExecutableName);
            extractUpdateExecutable (archive, staged.source, work);
            failUnless (staging::makeExecutableLike (staged.source, staged.target), "Cannot extract Kestrovane.exe.");
        }
        // The install needs the executable alone, checked again by its own digest: the archive would only
        // double what the update keeps on disk.
        zipFile.deleteFile();

        // The digest of the file as it now lies on disk, which is what an install must find again.
        const auto sourceDigest = sha256OfFile (staged.source);
        failUnless (sourceDigest.has_value(), "Cannot read the staged executable.");
        staged.sourceSha256 = *sourceDigest;

        // Cancelling even here throws inside removingOnFailure, so the finished folder is removed
        // as well.
        work.throwIfCancelled();
        return staged;
    });
}

void checkStagedExecutable (const Staged& staged)
{
    const auto digest = sha256OfFile (staged.source);
    // An empty recorded digest is refused, so a Staged that was not filled in cannot pass. Case
    // matters here, as both digests come from sha256OfFile.
    failUnless (staged.sourceSha256.isNotEmpty() && digest.has_value() && *digest == staged.sourceSha256,
                "The staged executable no longer matches the verified update. Nothing was installed.");
}
} // namespace kestrovane

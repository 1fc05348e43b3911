#include "updater/StagingPlatform.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane::staging
{
namespace
{
std::optional<struct stat> statOf (const juce::File& file)
{
    struct stat info;
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return std::nullopt;
    return info;
}

bool isSymbolicLink (const juce::File& file)
{
    struct stat info;
    return ::lstat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISLNK (info.st_mode);
}

// What chmod answers on a file system that keeps no modes of its own, where the mount gives every file
// and folder the same ones: FAT and exFAT through FUSE (ENOSYS) or the kernel (EPERM), network shares.
bool modesFixedByMount (int error)
{
    return error == ENOSYS || error == EPERM || error == EOPNOTSUPP;
}

bool writableByOwnerAlone (const struct stat& info)
{
    return info.st_uid == ::geteuid() && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The first argument the process was started with, as the kernel keeps it.
juce::String invokedName()
{
    juce::FileInputStream in (juce::File ("/proc/self/cmdline"));
    if (!in.openedOk())
        return {};
    juce::MemoryOutputStream first;
    for (char c; in.read (&c, 1) == 1 && c != 0;)
        first.writeByte (c);
    return first.toUTF8();
}

// The path that the name started the program by, resolved the way the shell did: relative to the
// working folder when it holds a '/', else through PATH.
std::optional<juce::File> invokedPath (const juce::String& name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (name.containsChar ('/'))
        return juce::File::getCurrentWorkingDirectory().getChildFile (name);

    juce::StringArray folders;
    folders.addTokens (juce::SystemStats::getEnvironmentVariable ("PATH", {}), ":", {});
    for (const auto& folder : folders)
    {
        const auto candidate =
            (folder.isEmpty() ? juce::File::getCurrentWorkingDirectory() : juce::File (folder)).getChildFile (name);
        if (::access (candidate.getFullPathName().toRawUTF8(), X_OK) == 0 && candidate.existsAsFile())
            return candidate;
    }
    return std::nullopt;
}
} // namespace

std::optional<RunningExecutable> findRunningExecutable()
{
    // The kernel's link to the program file is the one path that is always right; JUCE's own answer is
    // the start name taken against whatever the working folder is at its first call.
    const juce::File self ("/proc/self/exe");
    if (!self.isSymbolicLink())
        return std::nullopt;
    const auto file = self.getLinkedTarget();
    const auto program = statOf (file);
    if (!program)
        return std::nullopt;

    // That path has every link resolved, so a link the program was started through shows only in the
    // path it was started by. When that path has gone (the working folder changed), nothing shows.
    auto throughLink = false;
    if (const auto invoked = invokedPath (invokedName()); invoked && isSymbolicLink (*invoked))
        if (const auto linked = statOf (*invoked))
            throughLink = linked->st_dev == program->st_dev && linked->st_ino == program->st_ino;

    return RunningExecutable { file, throughLink };
}

bool isApplicationExecutable (const juce::File& file)
{
    const auto info = statOf (file);
    return info && S_ISREG (info->st_mode) && ::access (file.getFullPathName().toRawUTF8(), X_OK) == 0;
}

bool createPrivateDirectory (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    // mkdir fails when anything, a link included, already has the name: the folder is always new.
    if (::mkdir (path.toRawUTF8(), 0700) != 0)
        return false;

    const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    auto ok = ::fstat (fd, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid();
    if (ok)
    {
        // The mode is set, not assumed: a umask may have cleared bits, and setting it also masks any entries
        // that an inherited default ACL granted to others. Where the mount fixes every mode, the folder is
        // taken as the kernel shows it, if no one else may write in it.
        if (::fchmod (fd, 0700) == 0)
            ok = ::fstat (fd, &info) == 0 && (info.st_mode & 07777) == 0700;
        else
            ok = modesFixedByMount (errno) && writableByOwnerAlone (info);
    }
    ::close (fd);
    return ok;
}

bool makeExecutableLike (const juce::File& file, const juce::File& like)
{
    // Read and run bits as the running executable has them, and all of them for the user; never
    // set-id or sticky bits.
    const auto info = statOf (like);
    const auto mode = (info ? info->st_mode & 0755 : 0) | 0700;
    const auto path = file.getFullPathName();
    if (::chmod (path.toRawUTF8(), (mode_t) mode) == 0)
        return true;

    // Where the mount fixes every mode, the file is taken as it is if it already runs, as the same plain
    // program that chmod would have made.
    struct stat own;
    return modesFixedByMount (errno) && ::lstat (path.toRawUTF8(), &own) == 0 && S_ISREG (own.st_mode) &&
           writableByOwnerAlone (own) && (own.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) == 0 &&
           ::faccessat (AT_FDCWD, path.toRawUTF8(), X_OK, AT_EACCESS) == 0;
}
} // namespace kestrovane::staging

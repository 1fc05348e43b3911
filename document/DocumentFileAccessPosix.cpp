#include "document/DocumentFileAccess.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace kestrovane
{
namespace
{
// The kernel's limit on the symbolic links that one path may follow.
constexpr int maxSymbolicLinks = 40;

struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

long readSome (int fd, char* buffer, size_t size)
{
    if (const auto& read = fileAccessSeam().read)
        return read (fd, buffer, size);
    return (long) ::read (fd, buffer, size);
}

long writeSome (int fd, const char* bytes, size_t size)
{
    if (const auto& write = fileAccessSeam().write)
        return write (fd, bytes, size);
    return (long) ::write (fd, bytes, size);
}

int syncFile (int fd)
{
    if (const auto& sync = fileAccessSeam().sync)
        return sync (fd);
    return ::fsync (fd);
}

long readRetrying (int fd, char* buffer, size_t size)
{
    for (;;)
    {
        const auto result = readSome (fd, buffer, size);
        if (result >= 0 || errno != EINTR)
            return result;
    }
}

bool writeAll (int fd, std::string_view bytes)
{
    while (!bytes.empty())
    {
        const auto result = writeSome (fd, bytes.data(), bytes.size());
        if (result < 0 && errno == EINTR)
            continue;
        if (result <= 0)
            return false;
        bytes.remove_prefix ((size_t) result);
    }
    return true;
}

// The components of a path, the first last, so that the next one is at the back.
void pushComponents (std::vector<std::string>& pending, const std::string& path)
{
    std::vector<std::string> components;
    size_t start = 0;
    for (;;)
    {
        const auto end = path.find ('/', start);
        components.push_back (path.substr (start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    pending.insert (pending.end(), components.rbegin(), components.rend());
}

/*  A save writes ".<name>.<16 hexadecimal digits>.tmp" beside the document: hidden, and named so
    that no one takes it for a document, nor a save for one of another document's. While it runs,
    the save holds an exclusive lock on that file, which the system lets go however the process
    ends: a file of that name that nobody holds is what a save killed before its rename left.
*/
constexpr size_t temporaryDigits = 16;
constexpr std::string_view temporaryEnd = ".tmp";
// The system's limit on the bytes of one name in a folder.
constexpr size_t maxNameBytes = 255;

// What the temporary names of a document start with: a dot, its name (cut short, where needed, to
// leave room within the limit, at the start of a character), a dot.
std::string temporaryStem (const std::string& name)
{
    const auto room = maxNameBytes - 2 - temporaryDigits - temporaryEnd.size();
    auto length = std::min (name.size(), room);
    while (length > 0 && length < name.size() && ((unsigned char) name[length] & 0xC0) == 0x80)
        --length;
    std::string stem (1, '.');
    stem.append (name, 0, length).push_back ('.');
    return stem;
}

bool isTemporaryName (std::string_view name, std::string_view stem)
{
    if (name.size() != stem.size() + temporaryDigits + temporaryEnd.size() || !name.starts_with (stem) ||
        !name.ends_with (temporaryEnd))
        return false;
    const auto digits = name.substr (stem.size(), temporaryDigits);
    return std::all_of (digits.begin(), digits.end(),
                        [] (char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Removes the temporary files of the document's earlier saves that no process holds.
void removeLeftovers (int folder, const std::string& stem)
{
    std::vector<std::string> found;
    {
        const auto listed = ::openat (folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        auto* listing = listed < 0 ? nullptr : ::fdopendir (listed);
        if (listing == nullptr)
        {
            if (listed >= 0)
                ::close (listed);
            return;
        }
        while (const auto* entry = ::readdir (listing))
            if (isTemporaryName (entry->d_name, stem))
                found.emplace_back (entry->d_name);
        ::closedir (listing);
    }

    for (const auto& name : found)
    {
        auto fd = ::openat (folder, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        if (fd < 0 && errno == EACCES)
            fd = ::openat (folder, name.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        const Descriptor file { fd };
        struct stat opened, named;
        if (file.fd < 0 || ::fstat (file.fd, &opened) != 0 || !S_ISREG (opened.st_mode) ||
            ::flock (file.fd, LOCK_EX | LOCK_NB) != 0)
            continue;
        // Still the file that was locked, and not one a save has made under the name since.
        if (::fstatat (folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino)
            ::unlinkat (folder, name.c_str(), 0);
    }
}

std::string randomDigits()
{
    std::uint64_t value = 0;
    if (::getrandom (&value, sizeof (value), GRND_NONBLOCK) != (ssize_t) sizeof (value))
        value = (std::uint64_t) juce::Random::getSystemRandom().nextInt64() ^ ((std::uint64_t)::getpid() << 40) ^
                (std::uint64_t) juce::Time::getHighResolutionTicks();
    char digits[temporaryDigits + 1];
    std::snprintf (digits, sizeof (digits), "%016llx", (unsigned long long) value);
    return digits;
}

// The temporary file of one save, locked; removed when it goes unless renamed.
struct Temporary
{
    int fd = -1;
    std::string path;
    bool renamed = false;

    Temporary() = default;
    Temporary (const Temporary&) = delete;
    Temporary (Temporary&& other) noexcept
        : fd (std::exchange (other.fd, -1))
        , path (std::move (other.path))
        , renamed (other.renamed)
    {}
    ~Temporary()
    {
        if (fd < 0)
            return;
        if (!renamed)
            ::unlink (path.c_str());
        ::close (fd);
    }

    bool failed() const { return fd < 0; }
};

// A new temporary file whose path starts with `stem`, made with `mode` and locked.
Temporary createTemporary (const std::string& stem, mode_t mode)
{
    Temporary temporary;
    for (int attempt = 0; attempt < 16; ++attempt)
    {
        temporary.path = stem + randomDigits() + std::string (temporaryEnd);
        const auto fd = ::open (temporary.path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0)
        {
            if (errno == EEXIST)
                continue;
            return temporary;
        }
        // Where the file system keeps no locks, no other save can take the file for a leftover.
        while (::flock (fd, LOCK_EX) != 0 && errno == EINTR)
        {}
        // Another save may have taken the file for a leftover in the moment before it was locked,
        // and removed it: then the name is gone, and another is tried.
        struct stat opened, named;
        if (::fstat (fd, &opened) == 0 && ::lstat (temporary.path.c_str(), &named) == 0 &&
            named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        {
            temporary.fd = fd;
            return temporary;
        }
        ::close (fd);
    }
    return temporary;
}

std::optional<std::string> readLink (const std::string& path, size_t sizeHint)
{
    std::string target (std::max<size_t> (sizeHint, 64), '\0');
    for (;;)
    {
        const auto length = ::readlink (path.c_str(), target.data(), target.size());
        if (length < 0)
            return std::nullopt;
        if ((size_t) length < target.size())
        {
            target.resize ((size_t) length);
            return target;
        }
        target.resize (target.size() * 2);
    }
}
} // namespace

void adviseLargeBuffer (void* data, size_t size)
{
#ifdef MADV_HUGEPAGE
    // Only whole pages inside the buffer: the advice applies to pages, never to part of one.
    const auto pageSize = (std::uintptr_t)::sysconf (_SC_PAGESIZE);
    const auto start = ((std::uintptr_t) data + pageSize - 1) / pageSize * pageSize;
    const auto end = ((std::uintptr_t) data + size) / pageSize * pageSize;
    if (end > start)
        ::madvise ((void*) start, end - start, MADV_HUGEPAGE);
#else
    juce::ignoreUnused (data, size);
#endif
}

FileAccessSeam& fileAccessSeam()
{
    static FileAccessSeam seam;
    return seam;
}

FileBuffer::FileBuffer (size_t size)
    : length (size)
{
    if (size == 0)
        return;
    auto* mapped = ::mmap (nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    bytes = static_cast<char*> (mapped);
    adviseLargeBuffer (bytes, size);
#ifdef MADV_POPULATE_WRITE
    // Where the system cannot, the pages come as they are written, as for any memory.
    ::madvise (bytes, size, MADV_POPULATE_WRITE);
#endif
}

FileBuffer::~FileBuffer()
{
    if (bytes != nullptr)
        ::munmap (bytes, length);
}

FileBuffer::FileBuffer (FileBuffer&& other) noexcept
    : bytes (std::exchange (other.bytes, nullptr))
    , length (std::exchange (other.length, 0))
{}

FileBuffer& FileBuffer::operator= (FileBuffer&& other) noexcept
{
    std::swap (bytes, other.bytes);
    std::swap (length, other.length);
    return *this;
}

juce::Result readRegularFile (const juce::File& file, size_t maxBytes, FileBuffer& data)
{
    // Non-blocking, so that opening a FIFO without a writer returns at once; fstat then refuses it.
    const Descriptor descriptor { ::open (file.getFullPathName().toRawUTF8(),
                                          O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY) };
    const auto fd = descriptor.fd;
    if (fd < 0)
        return juce::Result::fail ("Could not open the document.");

    struct stat info;
    if (::fstat (fd, &info) != 0 || !S_ISREG (info.st_mode))
        return juce::Result::fail ("Could not open the document.");
    if (info.st_size < 1 || (std::uint64_t) info.st_size > maxBytes)
        return juce::Result::fail ("The document is empty or exceeds the 64 MiB file limit.");

    const auto size = (size_t) info.st_size;
    data = FileBuffer (size);
    auto* bytes = data.data();
    size_t got = 0;
    while (got < size)
    {
        const auto result = readRetrying (fd, bytes + got, size - got);
        if (result <= 0)
            return juce::Result::fail ("Could not read the complete document.");
        got += (size_t) result;
    }

    char extra;
    if (readRetrying (fd, &extra, 1) > 0)
        return juce::Result::fail ("The document changed while it was being read.");
    return juce::Result::ok();
}

std::optional<juce::File> resolveSymbolicLinks (const juce::File& file)
{
    // Resolved components contain no link, so ".." is the parent of what was resolved so far, as
    // for the kernel; joining a link's target to the link's own path as text would not be.
    std::vector<std::string> pending;
    pushComponents (pending, file.getFullPathName().toStdString());
    std::string resolved;
    int links = 0;
    while (!pending.empty())
    {
        const auto name = std::move (pending.back());
        pending.pop_back();
        if (name.empty() || name == ".")
            continue;
        if (name == "..")
        {
            resolved.resize (std::min (resolved.size(), resolved.rfind ('/')));
            continue;
        }

        const auto candidate = resolved + "/" + name;
        struct stat info;
        const auto found = ::lstat (candidate.c_str(), &info) == 0;
        if (found && S_ISLNK (info.st_mode))
        {
            const auto target = readLink (candidate, (size_t) info.st_size + 1);
            if (++links > maxSymbolicLinks || !target.has_value())
                return std::nullopt;
            if (target->starts_with ('/'))
                resolved.clear();
            pushComponents (pending, *target);
            continue;
        }

        resolved = candidate;
        if (!pending.empty() && (!found || !S_ISDIR (info.st_mode)))
        {
            // No folder to go on in: the rest stays as it is.
            while (!pending.empty())
            {
                resolved += "/" + pending.back();
                pending.pop_back();
            }
        }
    }
    return juce::File (resolved.empty() ? "/" : resolved);
}

juce::Result replaceFileContent (const juce::File& target, std::string_view text)
{
    return replaceFileContent (target, std::span<const std::string_view> (&text, 1));
}

juce::Result replaceFileContent (const juce::File& target, std::span<const std::string_view> text)
{
    // Saving through a symbolic link replaces what it points to and keeps the link.
    const auto destination = resolveSymbolicLinks (target);
    if (!destination.has_value())
        return juce::Result::fail ("Could not replace the destination file.");
    const auto destinationPath = destination->getFullPathName();

    // Without a file there (or a folder on the way), the new file is made as for a new document,
    // and opening it fails where the folder is not there to hold it.
    std::optional<mode_t> keptMode;
    struct stat info;
    if (::stat (destinationPath.toRawUTF8(), &info) == 0)
    {
        // A folder cannot be replaced by a file.
        if (S_ISDIR (info.st_mode))
            return juce::Result::fail ("Could not replace the destination file.");
        keptMode = info.st_mode & 07777;
    }

    // Where the folder cannot be read, nothing is tidied and its entries are not synced: the save
    // itself needs no more than to write there.
    const auto folderPath = destination->getParentDirectory().getFullPathName().toStdString();
    const Descriptor folder { ::open (folderPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC) };
    const auto stem = temporaryStem (destination->getFileName().toStdString());
    if (folder.fd >= 0)
        removeLeftovers (folder.fd, stem);

    // Owner-only until it has the replaced file's bits, which are set before the first byte. A
    // new document gets what JUCE's streams would give it.
    auto temporary = createTemporary (folderPath + "/" + stem, keptMode.has_value() ? 0600 : 0644);
    if (temporary.failed())
        return juce::Result::fail ("Could not open a temporary file for saving.");
    if (keptMode.has_value() && ::fchmod (temporary.fd, *keptMode) != 0)
    {
        // A file system without modes (FAT through FUSE) sets none, and gives every file the same.
        struct stat made;
        if (::fstat (temporary.fd, &made) != 0 || (made.st_mode & 07777) != *keptMode)
            return juce::Result::fail ("Could not replace the destination file.");
    }

    for (const auto piece : text)
        if (!writeAll (temporary.fd, piece))
            return juce::Result::fail ("Could not write the document.");
    // As JUCE's stream flushes: its failure is the system's own message.
    if (syncFile (temporary.fd) != 0)
        return juce::Result::fail (juce::String (std::strerror (errno)));

    // rename() replaces the name atomically; JUCE's replaceFileIn falls back to copying over the
    // target, which a failure can leave half written.
    if (::rename (temporary.path.c_str(), destinationPath.toRawUTF8()) != 0)
        return juce::Result::fail ("Could not replace the destination file.");
    temporary.renamed = true;

    // Until the folder is synced, a power cut can bring the old name back. The document stays
    // unsaved then, for the user to save again; a file system that cannot sync folders has no
    // such failure to report.
    if (folder.fd >= 0 && syncFile (folder.fd) != 0 && errno != EINVAL && errno != EOPNOTSUPP)
        return juce::Result::fail ("Could not write the document.");
    return juce::Result::ok();
}
} // namespace kestrovane

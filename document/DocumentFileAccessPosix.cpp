#include "document/DocumentFileAccess.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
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

    juce::TemporaryFile temporary (*destination);
    const auto temporaryPath = temporary.getFile().getFullPathName();
    // Owner-only until it has the replaced file's bits, which are set before the first byte. A
    // new document gets what JUCE's streams would give it.
    const Descriptor descriptor { ::open (temporaryPath.toRawUTF8(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                                          keptMode.has_value() ? 0600 : 0644) };
    if (descriptor.fd < 0)
        return juce::Result::fail ("Could not open a temporary file for saving.");
    if (keptMode.has_value() && ::fchmod (descriptor.fd, *keptMode) != 0)
        return juce::Result::fail ("Could not replace the destination file.");

    for (const auto piece : text)
        if (!writeAll (descriptor.fd, piece))
            return juce::Result::fail ("Could not write the document.");
    // As JUCE's stream flushes: its failure is the system's own message.
    if (::fsync (descriptor.fd) != 0)
        return juce::Result::fail (juce::String (std::strerror (errno)));

    // rename() replaces the name atomically; JUCE's replaceFileIn falls back to copying over the
    // target, which a failure can leave half written.
    if (::rename (temporaryPath.toRawUTF8(), destinationPath.toRawUTF8()) != 0)
        return juce::Result::fail ("Could not replace the destination file.");
    return juce::Result::ok();
}
} // namespace kestrovane

#include "document/DocumentFileAccess.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane
{
namespace
{
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

ssize_t readRetrying (int fd, char* buffer, size_t size)
{
    for (;;)
    {
        const auto result = ::read (fd, buffer, size);
        if (result >= 0 || errno != EINTR)
            return result;
    }
}
} // namespace

juce::Result readRegularFile (const juce::File& file, size_t maxBytes, juce::MemoryBlock& data)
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
    data.setSize (size, true);
    auto* bytes = static_cast<char*> (data.getData());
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
    auto target = file;
    // As many links as the kernel follows in one path.
    for (int links = 0; links < 40; ++links)
    {
        if (!target.isSymbolicLink())
            return target;
        target = target.getLinkedTarget();
    }
    return std::nullopt;
}

bool copyPermissions (const juce::File& target, const juce::File& temporary)
{
    struct stat info;
    if (::stat (target.getFullPathName().toRawUTF8(), &info) != 0)
        return errno == ENOENT;
    return ::chmod (temporary.getFullPathName().toRawUTF8(), info.st_mode & 07777) == 0;
}

bool replaceWithTemporary (const juce::File& temporary, const juce::File& target)
{
    // rename() replaces the name atomically; JUCE's replaceFileIn falls back to copying over
    // the target, which a failure can leave half written.
    return ::rename (temporary.getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}
} // namespace kestrovane

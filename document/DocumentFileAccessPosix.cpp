#include "document/DocumentFileAccess.h"

#include <cerrno>
#include <cstdio>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrovane
{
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

/*
 * Asks the file system through stat, which follows links and opens nothing; a path stat cannot
 * read counts as no regular file.
 */
#include "app/PlatformFiles.h"

#include <sys/stat.h>

namespace kestrovane
{
bool isRegularFile (const juce::File& file)
{
    struct stat info
    {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

bool isSameFile (const juce::File& a, const juce::File& b)
{
    if (a == b)
        return true;
    struct stat first
    {
    }, second {};
    // Inode numbers repeat across file systems, so the device must match too.
    return ::stat (a.getFullPathName().toRawUTF8(), &first) == 0 &&
           ::stat (b.getFullPathName().toRawUTF8(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}
} // namespace kestrovane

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
} // namespace kestrovane

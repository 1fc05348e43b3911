#include "tests/updater/ScratchMount.h"

#include <cerrno>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace kestrovane::testing
{
namespace
{
bool run (const juce::StringArray& command)
{
    juce::ChildProcess process;
    return process.start (command, 0) && process.waitForProcessToFinish (30000) && process.getExitCode() == 0;
}

bool canUseFuse()
{
    return juce::File ("/dev/fuse").exists();
}
} // namespace

ScratchMount ScratchMount::fat (const juce::File& where)
{
    ScratchMount mount (where);
    mount.image = where.getSiblingFile (where.getFileName() + ".img");
    const auto image = mount.image.getFullPathName();
    if (::geteuid() != 0 || !where.createDirectory() || !run ({ "/usr/bin/truncate", "-s", "16M", image }) ||
        !run ({ "/usr/sbin/mkfs.vfat", image }))
        return mount;
    mount.mounted =
        run ({ "/usr/bin/mount", "-o", "loop", "-t", "vfat", image, where.getFullPathName() }) ||
        // "rw+" is fusefat's writable mode; it returns once the file system is mounted. One thread and
        // no kernel caches: a rename that overtakes the release of a file just written, or a size cached
        // for a name whose entry moved, showed the swapped executable empty now and then.
        (canUseFuse() && run ({ "/usr/bin/fusefat", "-s", "-o", "rw+,attr_timeout=0,entry_timeout=0,negative_timeout=0",
                                image, where.getFullPathName() }));
    return mount;
}

ScratchMount ScratchMount::bound (const juce::File& folder, const juce::File& where, const juce::StringArray& options)
{
    ScratchMount mount (where);
    if (::geteuid() != 0 || !canUseFuse() || !juce::File ("/usr/bin/bindfs").existsAsFile() || !where.createDirectory())
        return mount;
    // No attribute cache: the test sees each mode as bindfs reports it at once.
    juce::StringArray command { "/usr/bin/bindfs", "-o", "attr_timeout=0,entry_timeout=0" };
    command.addArray (options);
    command.addArray ({ folder.getFullPathName(), where.getFullPathName() });
    mount.mounted = run (command);
    return mount;
}

ScratchMount::ScratchMount (ScratchMount&& other) noexcept
    : point (other.point)
    , image (other.image)
    , mounted (std::exchange (other.mounted, false))
{
    other.image = juce::File();
}

ScratchMount::~ScratchMount()
{
    if (mounted)
        ::umount2 (point.getFullPathName().toRawUTF8(), MNT_DETACH);
    if (image != juce::File())
        image.deleteFile();
}

bool writeRunnable (const juce::File& file, const juce::String& text)
{
    if (!file.replaceWithText (text, false, false, nullptr))
        return false;
    const auto path = file.getFullPathName().toRawUTF8();
    return ::chmod (path, 0755) == 0 || ((errno == ENOSYS || errno == EPERM) && ::access (path, X_OK) == 0);
}
} // namespace kestrovane::testing

#pragma once

#include <juce_core/juce_core.h>

namespace kestrovane::testing
{
/*  A file system mounted for the life of this object where this process may mount one (as root, with the
    tools installed), and unmounted after it:
    - fat: a small FAT image, through the kernel's vfat on a loop device or else through fusefat (FUSE),
      where the kernel has no vfat. It keeps no per-file modes and has no hard links.
    - bound: a folder shown again through bindfs with its options, for instance "--chmod-deny" with
      "--perms=o+w": a mount that fixes modes the way a network share's options do.
*/
class ScratchMount
{
public:
    static ScratchMount fat (const juce::File& where);
    static ScratchMount bound (const juce::File& folder, const juce::File& where, const juce::StringArray& options);

    ScratchMount (ScratchMount&& other) noexcept;
    ~ScratchMount();

    bool isMounted() const { return mounted; }
    juce::File getFolder() const { return point; }

private:
    explicit ScratchMount (const juce::File& where)
        : point (where)
    {}

    juce::File point, image;
    bool mounted = false;

    JUCE_DECLARE_NON_COPYABLE (ScratchMount)
};

// Writes a program; on a file system without modes (FAT through FUSE or the kernel's vfat), which refuses
// chmod, every file already runs.
bool writeRunnable (const juce::File& file, const juce::String& text);
} // namespace kestrovane::testing

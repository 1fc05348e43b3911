// Arbitrary bytes as a downloaded update archive: the validator must refuse or accept any file
// without crashing, hanging or undefined behaviour, and never let JUCE's reader load more than one
// entry's directory. An accepted archive must extract to exactly the size its directory declares, or be
// refused while extracting; nothing else may come of it.

#include "updater/UpdateArchive.h"

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace
{
[[noreturn]] void fail (const char* what)
{
    std::fprintf (stderr, "update archive: %s\n", what);
    std::abort();
}

// A folder of this process's own, in memory where the system has such a folder.
juce::File scratch()
{
    static const auto folder = [] {
        const juce::File shm ("/dev/shm");
        const auto base = shm.isDirectory() ? shm : juce::File::getSpecialLocation (juce::File::tempDirectory);
        auto made = base.getChildFile ("kestrovane-archive-fuzz-" + juce::String ((int) ::getpid()));
        made.createDirectory();
        return made;
    }();
    return folder;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, size_t size)
{
    const auto zip = scratch().getChildFile ("update.zip");
    const auto executable = scratch().getChildFile ("Kestrovane.exe");
    executable.deleteFile();
    if (!zip.replaceWithData (data, size))
        fail ("cannot write the input");

    kestrovane::Work work;
    try
    {
        const auto archive = kestrovane::validateUpdateZip (zip, work);
        if (archive.compressedSize < 0 || archive.dataOffset + archive.compressedSize > (juce::int64) size)
            fail ("an accepted entry lies outside the file");
        if (!archive.deflated && archive.compressedSize != archive.uncompressedSize)
            fail ("a stored entry with two sizes was accepted");
        try
        {
            kestrovane::extractUpdateExecutable (archive, executable, work);
            if (executable.getSize() != archive.uncompressedSize)
                fail ("the extracted executable has another size than declared");
        }
        catch (const kestrovane::Failure&)
        {}
    }
    catch (const kestrovane::Failure&)
    {}
    return 0;
}

#include "document/DocumentFileAccess.h"
#include "tests/support/TreeBuilder.h"
#include "tests/updater/ScratchMount.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// A save that fails says which step failed, and the document stays unsaved, so that the user can
// save again once the cause is mended.

namespace kestrovane
{
namespace
{
// The message of `save`, run as a user that is neither the owner of the folder nor in its group
// when the test runs as root (whom no permission bit stops).
juce::String asAnotherUser (const std::function<juce::Result()>& save)
{
    if (::geteuid() != 0)
        return save().getErrorMessage();
    int channel[2];
    if (::pipe (channel) != 0)
        return "no pipe";
    const auto child = ::fork();
    if (child == 0)
    {
        ::close (channel[0]);
        if (::setgid (65534) != 0 || ::setuid (65534) != 0)
            ::_exit (2);
        const auto message = save().getErrorMessage().toStdString();
        ::write (channel[1], message.data(), message.size());
        ::_exit (0);
    }
    ::close (channel[1]);
    std::string message;
    char buffer[256];
    for (ssize_t got; (got = ::read (channel[0], buffer, sizeof (buffer))) > 0;)
        message.append (buffer, (size_t) got);
    ::close (channel[0]);
    int status = 0;
    ::waitpid (child, &status, 0);
    return message;
}

struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close (fd);
    }
};

// Syncs fail as on a disk that reports an error, the `failing`-th and those after it.
FileAccessSeam syncsFailingFrom (int failing)
{
    auto syncs = std::make_shared<int> (0);
    FileAccessSeam seam;
    seam.sync = [=] (int fd) {
        if (++*syncs < failing)
            return ::fsync (fd);
        errno = EIO;
        return -1;
    };
    return seam;
}
} // namespace

TEST (FailedSave, EachStepGivesItsSentenceAlone)
{
    const auto folder = juce::File::createTempFile ("failed-save");
    ASSERT_TRUE (folder.createDirectory());
    const auto target = folder.getChildFile ("doc.inflexion");
    const auto readOnly = folder.getChildFile ("read-only");
    ASSERT_TRUE (readOnly.createDirectory());
    ASSERT_EQ (::chmod (readOnly.getFullPathName().toRawUTF8(), 0555), 0);

    Document document;
    testing::TreeBuilder { document }.addChild (document.state.rootId, { 1.0, 0.0, 0.0 });
    ASSERT_TRUE (document.save (target).wasOk());
    const auto saved = target.loadFileAsString();
    testing::TreeBuilder { document }.addChild (document.state.rootId, { -1.0, 0.0, 0.0 });
    document.state.revision = document.nextRevision++;

    EXPECT_EQ (asAnotherUser ([&] { return document.save (readOnly.getChildFile ("doc.inflexion")); }),
               "Could not open a temporary file for saving.");

    struct Case
    {
        int failingSync;
        const char* message;
        bool replaced;
    };
    const Case cases[] = {
        { 1, "Input/output error", false }, // the document's bytes: as a stream's flush reports it
        { 2, "Could not write the document.", true }, // its name in the folder
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.failingSync);
        fileAccessSeam() = syncsFailingFrom (c.failingSync);
        EXPECT_EQ (document.save (target).getErrorMessage(), juce::String (c.message));
        fileAccessSeam() = {};
        EXPECT_EQ (target.loadFileAsString() != saved, c.replaced);
        EXPECT_TRUE (document.hasUnsavedChanges());
        EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
        ASSERT_TRUE (target.replaceWithText (saved));
    }
    folder.deleteRecursively();
}

// On another file system (FAT, which has no modes) a save replaces the document as on any; on the disk
// full for real, it says that the document could not be written, and the old document and the folder
// stay as they were.
TEST (FailedSave, AFullDiskSaysSo)
{
    const auto place = juce::File::createTempFile ("full-disk");
    const auto mount = testing::ScratchMount::fat (place);
    if (!mount.isMounted())
        GTEST_SKIP() << "no FAT file system can be mounted here";
    const auto folder = mount.getFolder();
    const auto target = folder.getChildFile ("doc.inflexion");

    Document document;
    testing::TreeBuilder tree { document };
    ASSERT_TRUE (document.save (target).wasOk());
    // Over the old one: the file system takes no permission bits, and gives the new file the same.
    tree.addChild (tree.root(), { 1.0, 0.0, 0.0 });
    const auto replaced = document.save (target);
    ASSERT_TRUE (replaced.wasOk()) << replaced.getErrorMessage();
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 1);
    const auto saved = target.loadFileAsString();
    for (int i = 0; i < 300; ++i)
        tree.addChild (tree.root(), { -11.0 + 0.07 * i, 3.0, 0.0 }, 0.02);

    const auto filler = folder.getChildFile ("filler").getFullPathName();
    const Descriptor fill { ::open (filler.toRawUTF8(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644) };
    const std::string block (1 << 16, 'x');
    while (::write (fill.fd, block.data(), block.size()) > 0)
    {}
    // The kernel's vfat says ENOSPC; fusefat says EPERM.
    const auto full = errno;
    ASSERT_TRUE (full == ENOSPC || full == EPERM) << std::strerror (full);

    EXPECT_EQ (document.save (target).getErrorMessage(), "Could not write the document.");
    EXPECT_EQ (target.loadFileAsString(), saved);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 2);
}
} // namespace kestrovane

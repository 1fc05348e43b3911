#include "document/DocumentFileAccess.h"
#include "tests/support/TreeBuilder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <dirent.h>
#include <set>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Saves stopped by a kill at every step, from another process as the user meets them: whatever
// the moment, the folder holds the document, whole, and nothing a user could take for a document.

namespace kestrovane
{
namespace
{
// Names in a folder, hidden ones included.
std::set<std::string> namesIn (const juce::File& folder)
{
    std::set<std::string> names;
    if (auto* listing = ::opendir (folder.getFullPathName().toRawUTF8()))
    {
        while (const auto* entry = ::readdir (listing))
            if (std::string_view (entry->d_name) != "." && std::string_view (entry->d_name) != "..")
                names.insert (entry->d_name);
        ::closedir (listing);
    }
    return names;
}

// A document of `count` children in a row, whose root is named `name` to tell its saves apart.
Document makeDocument (int count, const juce::String& name)
{
    Document document;
    testing::TreeBuilder tree { document };
    document.state.nodes.edit (tree.root())->properties.name = name;
    for (int i = 0; i < count; ++i)
        tree.addChild (tree.root(), { -11.0 + 0.07 * i, 0.0, 0.0 }, 0.02, name + " " + juce::String (i));
    return document;
}

// Writes go a page at a time, so that a save makes many; `onWrite` and `onSync` see each call first,
// numbered from 1.
FileAccessSeam pagedWrites (std::function<void (int)> onWrite, std::function<void (int, int)> onSync = {})
{
    auto writes = std::make_shared<int> (0), syncs = std::make_shared<int> (0);
    FileAccessSeam seam;
    seam.write = [=] (int fd, const char* bytes, size_t size) -> long {
        onWrite (++*writes);
        return (long) ::write (fd, bytes, std::min<size_t> (size, 4096));
    };
    seam.sync = [=] (int fd) {
        if (onSync)
            onSync (++*syncs, fd);
        return ::fsync (fd);
    };
    return seam;
}

/*  A child process running `save` with `seam`, told apart by its end. Should the test stop early,
    the child is killed and reaped with it, and never left running or stopped.
*/
class Saver
{
public:
    Saver (const std::function<void()>& save, FileAccessSeam seam = {})
        : pid (::fork())
    {
        if (pid == 0)
        {
            fileAccessSeam() = std::move (seam);
            save();
            ::_exit (0);
        }
    }
    ~Saver()
    {
        if (pid > 0 && !ended)
        {
            ::kill (pid, SIGKILL);
            wait();
        }
    }

    // Its status once it has ended, or (with `untilStopped`) stopped.
    int wait (bool untilStopped = false)
    {
        int status = 0;
        ::waitpid (pid, &status, untilStopped ? WUNTRACED : 0);
        ended = !WIFSTOPPED (status);
        return status;
    }
    void signal (int number) const { ::kill (pid, number); }

private:
    const pid_t pid;
    bool ended = false;
};

class InterruptedSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        folder = juce::File::createTempFile ("interrupted-save");
        ASSERT_TRUE (folder.createDirectory());
        target = folder.getChildFile ("doc.inflexion");
        ASSERT_TRUE (older.save (target).wasOk());
    }
    void TearDown() override
    {
        fileAccessSeam() = {};
        folder.deleteRecursively();
    }

    // The name of the root the document holds, when it loads whole.
    juce::String loadedName() const
    {
        Document loaded;
        const auto result = loaded.load (target);
        return result.wasOk() ? loaded.getWorkspaceNode().properties.name : "not loaded: " + result.getErrorMessage();
    }

    // Besides the document, which loads whole, at most `strays` files, each hidden and no document.
    void expectDocumentAndAtMost (size_t strays)
    {
        const auto name = loadedName();
        EXPECT_TRUE (name == "older" || name == "newer") << name;
        auto names = namesIn (folder);
        EXPECT_EQ (names.erase ("doc.inflexion"), 1u);
        EXPECT_LE (names.size(), strays);
        for (const auto& stray : names)
        {
            EXPECT_TRUE (stray.starts_with (".")) << stray;
            EXPECT_FALSE (stray.ends_with (".inflexion") || stray.ends_with (".inflextion")) << stray;
        }
    }

    juce::File folder, target;
    Document older = makeDocument (20, "older");
    Document newer = makeDocument (300, "newer");
};
} // namespace

TEST_F (InterruptedSave, AKillAtAnyStepLeavesTheDocumentWhole)
{
    // A leftover of another document in the same folder is that document's to remove.
    const auto others = ".other.inflexion.0123456789abcdef.tmp";
    ASSERT_TRUE (folder.getChildFile (others).replaceWithText ("x"));

    int writes = 0;
    {
        fileAccessSeam() = pagedWrites ([&] (int n) { writes = n; });
        ASSERT_TRUE (makeDocument (300, "newer").save (folder.getChildFile ("count.inflexion")).wasOk());
        fileAccessSeam() = {};
        ASSERT_TRUE (folder.getChildFile ("count.inflexion").deleteFile());
    }
    ASSERT_GT (writes, 20);

    const auto save = [this] { newer.save (target); };
    const auto kill = [] { ::raise (SIGKILL); };
    // Before each write, then before the file's and the folder's sync.
    for (int step = 1; step <= writes + 2; ++step)
    {
        SCOPED_TRACE (step);
        Saver saver (save, pagedWrites (
                               [&] (int n) {
                                   if (n == step)
                                       kill();
                               },
                               [&] (int n, int) {
                                   if (writes + n == step)
                                       kill();
                               }));
        const auto status = saver.wait();
        EXPECT_TRUE (WIFSIGNALED (status) && WTERMSIG (status) == SIGKILL) << status;
        expectDocumentAndAtMost (2);
        ASSERT_TRUE (namesIn (folder).contains (others));
    }

    // Killed from outside at moments spread over a save, the system calls included.
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE (newer.save (target).wasOk());
    const auto duration = std::chrono::steady_clock::now() - start;
    for (int i = 0; i < 12; ++i)
    {
        SCOPED_TRACE (i);
        int ready[2];
        ASSERT_EQ (::pipe (ready), 0);
        Saver saver ([&] {
            ::close (ready[0]);
            if (::write (ready[1], "x", 1) != 1)
                return;
            for (int n = 0;; ++n)
                (n % 2 == 0 ? older : newer).save (target);
        });
        ::close (ready[1]);
        char saving = 0;
        ASSERT_EQ (::read (ready[0], &saving, 1), 1);
        ::close (ready[0]);
        std::this_thread::sleep_for (duration * i / 8);
        saver.signal (SIGKILL);
        saver.wait();
        expectDocumentAndAtMost (2);
    }

    // The next save that completes takes the leftovers away.
    ASSERT_TRUE (newer.save (target).wasOk());
    EXPECT_EQ (namesIn (folder), (std::set<std::string> { "doc.inflexion", others }));
    EXPECT_EQ (loadedName(), "newer");
}

// A save in progress elsewhere is no leftover: another save beside it leaves its file, and it completes.
TEST_F (InterruptedSave, ASaveStillWritingKeepsItsFile)
{
    Saver saver ([this] { ::_exit (newer.save (target).wasOk() ? 0 : 1); }, pagedWrites ([] (int n) {
                     if (n == 3)
                         ::raise (SIGSTOP);
                 }));
    auto status = saver.wait (true);
    ASSERT_TRUE (WIFSTOPPED (status));
    const auto during = namesIn (folder);
    ASSERT_EQ (during.size(), 2u);
    const auto writing = *during.begin() == "doc.inflexion" ? *during.rbegin() : *during.begin();
    EXPECT_TRUE (writing.starts_with (".doc.inflexion.") && writing.ends_with (".tmp")) << writing;

    ASSERT_TRUE (older.save (target).wasOk());
    EXPECT_TRUE (namesIn (folder).contains (writing));

    saver.signal (SIGCONT);
    status = saver.wait();
    EXPECT_TRUE (WIFEXITED (status) && WEXITSTATUS (status) == 0) << status;
    EXPECT_EQ (namesIn (folder), (std::set<std::string> { "doc.inflexion" }));
    EXPECT_EQ (loadedName(), "newer");
}

// What a save reports done is on the disk: the document's bytes, then its name in the folder.
TEST_F (InterruptedSave, TheFolderIsSyncedAfterTheRename)
{
    std::vector<std::pair<bool, juce::String>> syncs; // a folder?, and what the document held then
    fileAccessSeam() = pagedWrites ([] (int) {},
                                    [&] (int, int fd) {
                                        struct stat info;
                                        ::fstat (fd, &info);
                                        syncs.emplace_back (S_ISDIR (info.st_mode), loadedName());
                                    });
    ASSERT_TRUE (newer.save (target).wasOk());
    fileAccessSeam() = {};
    ASSERT_EQ (syncs.size(), 2u);
    EXPECT_EQ (syncs[0], std::make_pair (false, juce::String ("older")));
    EXPECT_EQ (syncs[1], std::make_pair (true, juce::String ("newer")));
}
} // namespace kestrovane

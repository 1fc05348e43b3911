#include "app/SingleInstance.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kestrovane
{
namespace
{
using testing::pumpUntil;

struct SingleInstanceTest : ::testing::Test
{
    juce::TemporaryFile scratch;
    juce::File folder = scratch.getFile().getChildFile ("run");

    SingleInstanceTest() { scratch.getFile().createDirectory(); }
    ~SingleInstanceTest() override { scratch.getFile().deleteRecursively(); }

    juce::StringArray received;

    SingleInstance::Claim claimAsFirst()
    {
        return SingleInstance::claim (folder, "first", [this] (const juce::String& line) { received.add (line); });
    }

    SingleInstance::Claim claimAsLater (const juce::String& line, int timeoutMs = 5000)
    {
        return SingleInstance::claim (
            folder, line, [] (const juce::String&) { ADD_FAILURE() << "a later launch was called back"; }, timeoutMs);
    }

    /*  Another process holding the lock and listening on the socket, as an instance does. Hung: it never
        answers. Ending: it closes the first connection it finds without an answer, and lets the lock go a
        moment later. The child only makes system calls: it is forked from a process with other threads.
    */
    enum class Holder
    {
        hung,
        ending
    };
    pid_t startHolder (Holder kind)
    {
        ::mkdir (folder.getFullPathName().toRawUTF8(), 0700);
        const auto lockPath = folder.getChildFile ("Kestrovane.lock").getFullPathName().toStdString();
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, folder.getChildFile ("Kestrovane.socket").getFullPathName().toRawUTF8());
        int ready[2];
        if (::pipe (ready) != 0)
            return -1;
        const auto child = ::fork();
        if (child == 0)
        {
            const auto lock = ::open (lockPath.c_str(), O_RDWR | O_CREAT, 0600);
            const auto s = ::socket (AF_UNIX, SOCK_STREAM, 0);
            const auto ok = ::flock (lock, LOCK_EX) == 0 && ::bind (s, (sockaddr*) &address, sizeof (address)) == 0 &&
                            ::listen (s, 1) == 0;
            (void) !::write (ready[1], ok ? "1" : "0", 1);
            if (kind == Holder::hung)
                ::pause();
            ::close (::accept (s, nullptr, nullptr));
            ::close (s);
            ::unlink (address.sun_path);
            ::usleep (300 * 1000);
            ::_exit (0);
        }
        char ok = 0;
        const auto started = child > 0 && ::read (ready[0], &ok, 1) == 1 && ok == '1';
        ::close (ready[0]);
        ::close (ready[1]);
        if (!started && child > 0)
        {
            ::kill (child, SIGKILL);
            ::waitpid (child, nullptr, 0);
        }
        return started ? child : -1;
    }

    int modeOf (const juce::File& f)
    {
        struct stat info
        {};
        return ::lstat (f.getFullPathName().toRawUTF8(), &info) == 0 ? (int) (info.st_mode & 07777) : -1;
    }
};

TEST_F (SingleInstanceTest, LaterLaunchesHandTheirCommandLineToTheFirst)
{
    auto first = claimAsFirst();
    ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);
    ASSERT_NE (first.instance, nullptr);
    EXPECT_EQ (modeOf (folder), 0700);

    const juce::String lines[] = { "/home/someone/a.inflexion", "\"/path with spaces/b.inflexion\" --x",
                                   juce::String::fromUTF8 ("/\xc3\xa9t\xc3\xa9.inflexion"), "" };
    for (const auto& line : lines)
    {
        auto later = claimAsLater (line);
        EXPECT_EQ (later.outcome, SingleInstance::Outcome::handedOver);
        EXPECT_EQ (later.instance, nullptr);
    }
    // Delivered on the message thread, in order.
    ASSERT_TRUE (pumpUntil ([&] { return received.size() == 4; }));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ (received[i], lines[i]);

    // Once the first has ended the next launch is the instance itself.
    first.instance.reset();
    auto next = claimAsFirst();
    EXPECT_EQ (next.outcome, SingleInstance::Outcome::running);
}

TEST_F (SingleInstanceTest, CommandLinesQueuedWhenTheInstanceEndsAreDropped)
{
    auto first = claimAsFirst();
    ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);
    EXPECT_EQ (claimAsLater ("late").outcome, SingleInstance::Outcome::handedOver);
    first.instance.reset(); // before the message thread ran the delivery
    testing::pumpMessages (200);
    EXPECT_TRUE (received.isEmpty());
}

TEST_F (SingleInstanceTest, StaleSocketAndLockOfACrashedInstanceNeverBlock)
{
    // A crashed instance: it took the lock and bound the socket, then was killed.
    const auto child = startHolder (Holder::hung);
    ASSERT_GT (child, 0);

    // While it hangs on to both but never answers, a later launch gives up instead of starting a second editor.
    const auto started = juce::Time::getMillisecondCounter();
    EXPECT_EQ (claimAsLater ("x", 600).outcome, SingleInstance::Outcome::noAnswer);
    EXPECT_LT (juce::Time::getMillisecondCounter() - started, 5000u);

    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
    ASSERT_TRUE (folder.getChildFile ("Kestrovane.socket").exists());

    auto first = claimAsFirst();
    ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);
    EXPECT_EQ (claimAsLater ("after the crash").outcome, SingleInstance::Outcome::handedOver);
    ASSERT_TRUE (pumpUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "after the crash");
}

TEST_F (SingleInstanceTest, ALaunchMeetingAnInstanceOnItsWayOutBecomesTheNextOne)
{
    const auto child = startHolder (Holder::ending);
    ASSERT_GT (child, 0);

    auto next = claimAsFirst();
    EXPECT_EQ (next.outcome, SingleInstance::Outcome::running);
    ::kill (child, SIGKILL);
    ::waitpid (child, nullptr, 0);
}

TEST_F (SingleInstanceTest, FolderOfAnotherKindOrOwnerIsRefused)
{
    // A file where the folder should be, and a link to a folder: both refused, nothing is created.
    ASSERT_TRUE (folder.replaceWithText ("x"));
    EXPECT_EQ (claimAsFirst().outcome, SingleInstance::Outcome::alone);
    folder.deleteFile();

    const auto real = scratch.getFile().getChildFile ("real");
    ASSERT_TRUE (real.createDirectory());
    ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0);
    EXPECT_EQ (claimAsFirst().outcome, SingleInstance::Outcome::alone);
    EXPECT_FALSE (real.getChildFile ("Kestrovane.lock").exists());
    folder.deleteFile();

    // Our own folder left open to others is closed again before use.
    ASSERT_EQ (::mkdir (folder.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
    auto own = claimAsFirst();
    EXPECT_EQ (own.outcome, SingleInstance::Outcome::running);
    EXPECT_EQ (modeOf (folder), 0700);
}

TEST_F (SingleInstanceTest, AnotherUsersInstanceIsNeverReached)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to run a process as another user";

    auto first = claimAsFirst();
    ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);
    ::chmod (scratch.getFile().getFullPathName().toRawUTF8(), 0755);

    // Another user launching with the same folder can neither enter it nor take it over: this test program
    // runs again as that user, for the helper below alone.
    const auto self =
        juce::File::getSpecialLocation (juce::File::currentExecutableFile).getFullPathName().toStdString();
    const auto folderSetting = ("KESTROVANE_OTHER_USER_FOLDER=" + folder.getFullPathName()).toStdString();
    const char* const arguments[] = { self.c_str(), "--gtest_filter=SingleInstanceHelper.ClaimAsAnotherUser", nullptr };
    const char* const environment[] = { folderSetting.c_str(), nullptr };
    const auto child = ::fork();
    ASSERT_GE (child, 0);
    if (child == 0)
    {
        if (::setgid (65534) == 0 && ::setuid (65534) == 0)
            ::execve (arguments[0], const_cast<char* const*> (arguments), const_cast<char* const*> (environment));
        ::_exit (10);
    }
    int status = 0;
    ::waitpid (child, &status, 0);
    ASSERT_TRUE (WIFEXITED (status));
    EXPECT_EQ (WEXITSTATUS (status), 0);

    // A folder owned by another user is refused by us as well.
    const auto theirs = scratch.getFile().getChildFile ("theirs");
    ASSERT_EQ (::mkdir (theirs.getFullPathName().toRawUTF8(), 0700), 0);
    ASSERT_EQ (::chown (theirs.getFullPathName().toRawUTF8(), 65534, 65534), 0);
    EXPECT_EQ (SingleInstance::claim (theirs, "x", [] (const juce::String&) {}).outcome,
               SingleInstance::Outcome::alone);

    testing::pumpMessages (200);
    EXPECT_TRUE (received.isEmpty());
}

// Run by AnotherUsersInstanceIsNeverReached as another user; passes only when that user is refused.
TEST (SingleInstanceHelper, ClaimAsAnotherUser)
{
    const auto* folder = std::getenv ("KESTROVANE_OTHER_USER_FOLDER");
    if (folder == nullptr)
        GTEST_SKIP() << "started by another test only";
    auto claim = SingleInstance::claim (
        juce::File (folder), "/intruder.inflexion", [] (const juce::String&) {}, 500);
    EXPECT_EQ (claim.outcome, SingleInstance::Outcome::alone);
}

TEST_F (SingleInstanceTest, DefaultFolderIsTheUsersRuntimeFolder)
{
    const auto runtime = scratch.getFile().getChildFile ("xdg");
    ASSERT_EQ (::mkdir (runtime.getFullPathName().toRawUTF8(), 0700), 0);
    const auto* saved = std::getenv ("XDG_RUNTIME_DIR");
    const juce::String restore = saved != nullptr ? saved : "";
    ::setenv ("XDG_RUNTIME_DIR", runtime.getFullPathName().toRawUTF8(), 1);
    EXPECT_EQ (SingleInstance::defaultFolder(), runtime.getChildFile ("kestrovane"));
    ::unsetenv ("XDG_RUNTIME_DIR");
    EXPECT_EQ (SingleInstance::defaultFolder(), juce::File ("/tmp/kestrovane-" + juce::String ((int) ::geteuid())));
    if (saved != nullptr)
        ::setenv ("XDG_RUNTIME_DIR", restore.toRawUTF8(), 1);
}
} // namespace
} // namespace kestrovane

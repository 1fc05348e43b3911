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
#include <vector>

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
    ~SingleInstanceTest() override
    {
        SingleInstance::fallbackFolder (folder).deleteRecursively();
        scratch.getFile().deleteRecursively();
    }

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

    // A client of the instance's socket that says what the test tells it to, and nothing unasked.
    int connectClient()
    {
        sockaddr_un address {};
        address.sun_family = AF_UNIX;
        std::strcpy (address.sun_path, folder.getChildFile ("Kestrovane.socket").getFullPathName().toRawUTF8());
        const auto fd = ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ (::connect (fd, (sockaddr*) &address, sizeof (address)), 0);
        return fd;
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

TEST_F (SingleInstanceTest, SilentClientsNeverHoldBackALaunch)
{
    auto first = claimAsFirst();
    ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);
    // Eight connections that never say anything, and one that stops half way through its line.
    std::vector<int> silent;
    for (int i = 0; i < 8; ++i)
        silent.push_back (connectClient());
    const auto halfWay = connectClient();
    ASSERT_EQ (::send (halfWay, "/half", 5, MSG_NOSIGNAL), 5);
    silent.push_back (halfWay);

    // Served one at a time, each for its whole read deadline, the launch would wait far past its timeout.
    EXPECT_EQ (claimAsLater ("/taken.inflexion", 1500).outcome, SingleInstance::Outcome::handedOver);
    ASSERT_TRUE (pumpUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "/taken.inflexion");
    first.instance.reset();
    for (const auto fd : silent)
        ::close (fd);
}

TEST_F (SingleInstanceTest, OnlyALaunchThatConfirmsIsActedOn)
{
    auto first = claimAsFirst();
    ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);

    struct Case
    {
        const char* name;
        std::string sent;
        bool answered; // the instance acknowledges the line
        std::string then; // what the client sends after the acknowledgement, before it closes
    };
    const Case cases[] = {
        { "gave up before confirming", std::string ("/late.inflexion") + '\0', true, "" },
        { "another byte for confirmation", std::string ("/odd.inflexion") + '\0', true, "n" },
        { "more after the line", std::string ("/more.inflexion") + '\0' + "extra", false, "" },
        { "not UTF-8", std::string ("/\xff.inflexion") + '\0', false, "" },
        { "ended without its terminator", "/cut.inflexion", false, "" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        const auto fd = connectClient();
        ASSERT_EQ (::send (fd, c.sent.data(), c.sent.size(), MSG_NOSIGNAL), (ssize_t) c.sent.size());
        if (!c.answered)
            ::shutdown (fd, SHUT_WR);
        char reply = 0;
        const auto n = ::recv (fd, &reply, 1, 0);
        EXPECT_EQ (n == 1 && reply == 'k', c.answered);
        if (!c.then.empty())
            (void) ::send (fd, c.then.data(), c.then.size(), MSG_NOSIGNAL);
        ::close (fd);
    }
    // A launch that goes on afterwards is delivered, and alone.
    EXPECT_EQ (claimAsLater ("/confirmed.inflexion").outcome, SingleInstance::Outcome::handedOver);
    ASSERT_TRUE (pumpUntil ([&] { return received.size() == 1; }));
    testing::pumpMessages (200);
    EXPECT_EQ (received, juce::StringArray ({ "/confirmed.inflexion" }));

    // While the instance takes none, a launch is closed unanswered and keeps trying until its time is up.
    first.instance->setTakingCommandLines (false);
    EXPECT_EQ (claimAsLater ("/refused.inflexion", 600).outcome, SingleInstance::Outcome::noAnswer);
    first.instance->setTakingCommandLines (true);
    EXPECT_EQ (claimAsLater ("/again.inflexion").outcome, SingleInstance::Outcome::handedOver);
    ASSERT_TRUE (pumpUntil ([&] { return received.size() == 2; }));
    EXPECT_EQ (received[1], "/again.inflexion");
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

TEST_F (SingleInstanceTest, FolderOfAnotherKindOrOwnerIsNeverUsedYetOneEditorRuns)
{
    // A file where the folder should be, and a link to a folder: neither is used, and the editors of this
    // user still meet in a short folder of their own.
    const auto real = scratch.getFile().getChildFile ("real");
    ASSERT_TRUE (real.createDirectory());
    const std::function<void()> plants[] = {
        [&] { ASSERT_TRUE (folder.replaceWithText ("x")); },
        [&] { ASSERT_EQ (::symlink (real.getFullPathName().toRawUTF8(), folder.getFullPathName().toRawUTF8()), 0); },
    };
    for (const auto& plant : plants)
    {
        plant();
        {
            auto first = claimAsFirst();
            ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);
            EXPECT_EQ (claimAsLater ("/elsewhere.inflexion").outcome, SingleInstance::Outcome::handedOver);
            ASSERT_TRUE (pumpUntil ([&] { return received.contains ("/elsewhere.inflexion"); }));
            EXPECT_EQ (modeOf (SingleInstance::fallbackFolder (folder)), 0700);
        }
        EXPECT_EQ (real.getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
        folder.deleteFile();
        received.clear();
    }

    // Our own folder left open to others is closed again before use.
    ASSERT_EQ (::mkdir (folder.getFullPathName().toRawUTF8(), 0777), 0);
    ASSERT_EQ (::chmod (folder.getFullPathName().toRawUTF8(), 0777), 0);
    auto own = claimAsFirst();
    EXPECT_EQ (own.outcome, SingleInstance::Outcome::running);
    EXPECT_EQ (modeOf (folder), 0700);
    EXPECT_TRUE (folder.getChildFile ("Kestrovane.socket").exists());
}

TEST_F (SingleInstanceTest, ASocketPathTooLongForAnAddressStillMakesOneEditor)
{
    // As under an XDG_RUNTIME_DIR of a hundred characters or more.
    folder = scratch.getFile().getChildFile (juce::String::repeatedString ("r", 110)).getChildFile ("kestrovane");
    ASSERT_TRUE (folder.getParentDirectory().createDirectory());
    auto first = claimAsFirst();
    ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);
    EXPECT_EQ (claimAsLater ("/long.inflexion").outcome, SingleInstance::Outcome::handedOver);
    ASSERT_TRUE (pumpUntil ([&] { return received.size() == 1; }));
    EXPECT_EQ (received[0], "/long.inflexion");
}

TEST_F (SingleInstanceTest, WithNoPrivateFolderTheLockAloneKeepsOneEditor)
{
    // Both the folder and its fallback are taken by files someone else put there.
    ASSERT_TRUE (folder.replaceWithText ("x"));
    ASSERT_TRUE (SingleInstance::fallbackFolder (folder).replaceWithText ("x"));
    auto first = claimAsFirst();
    ASSERT_EQ (first.outcome, SingleInstance::Outcome::running);
    EXPECT_EQ (claimAsLater ("/refused.inflexion", 600).outcome, SingleInstance::Outcome::noAnswer);
    first.instance.reset();
    EXPECT_EQ (claimAsFirst().outcome, SingleInstance::Outcome::running);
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
    {
        auto ours = SingleInstance::claim (theirs, "x", [] (const juce::String&) {});
        EXPECT_EQ (ours.outcome, SingleInstance::Outcome::running);
        EXPECT_TRUE (SingleInstance::fallbackFolder (theirs).getChildFile ("Kestrovane.socket").exists());
    }
    SingleInstance::fallbackFolder (theirs).deleteRecursively();

    testing::pumpMessages (200);
    EXPECT_TRUE (received.isEmpty());
}

// Run by AnotherUsersInstanceIsNeverReached as another user; passes only when that user's launch does not
// reach the first user's editor (it becomes an editor of its own elsewhere).
TEST (SingleInstanceHelper, ClaimAsAnotherUser)
{
    const auto* folder = std::getenv ("KESTROVANE_OTHER_USER_FOLDER");
    if (folder == nullptr)
        GTEST_SKIP() << "started by another test only";
    auto claim = SingleInstance::claim (
        juce::File (folder), "/intruder.inflexion", [] (const juce::String&) {}, 500);
    EXPECT_NE (claim.outcome, SingleInstance::Outcome::handedOver);
    claim.instance.reset();
    SingleInstance::fallbackFolder (juce::File (folder)).deleteRecursively();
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

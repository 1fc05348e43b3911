#include "kit/Theme.h"
#include "tests/support/MessagePump.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace
{
// A child process whose output on one descriptor can be read while it runs; it is ended with the holder,
// and by the kernel should this test die first.
class Daemon
{
public:
    Daemon (std::vector<std::string> args, int readFd)
    {
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back (a.data());
        argv.push_back (nullptr);
        int fds[2];
        if (::pipe (fds) != 0)
            return;
        pid = ::fork();
        if (pid == 0)
        {
            // Only async-signal-safe calls between fork and exec: other threads may hold locks.
            ::prctl (PR_SET_PDEATHSIG, SIGTERM);
            ::close (fds[0]);
            const auto quiet = ::open ("/dev/null", O_WRONLY);
            ::dup2 (quiet, 1);
            ::dup2 (quiet, 2);
            ::dup2 (fds[1], readFd);
            ::execv (argv[0], argv.data());
            ::_exit (127);
        }
        ::close (fds[1]);
        output = fds[0];
        ::fcntl (output, F_SETFL, O_NONBLOCK);
    }

    ~Daemon()
    {
        if (pid > 0)
        {
            ::kill (pid, SIGTERM);
            ::waitpid (pid, nullptr, 0);
        }
        if (output >= 0)
            ::close (output);
    }

    // Collects output until the text has appeared the given number of times or the time runs out.
    bool waitForOutput (const std::string& text, int times, int timeoutMs)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) timeoutMs;
        while (count (text) < times)
        {
            const auto now = juce::Time::getMillisecondCounter();
            if (now >= end)
                return false;
            pollfd p { output, POLLIN, 0 };
            if (::poll (&p, 1, (int) (end - now)) > 0)
            {
                char buffer[256];
                const auto n = ::read (output, buffer, sizeof (buffer));
                if (n <= 0)
                    return false;
                seen.append (buffer, (size_t) n);
            }
        }
        return true;
    }

    int count (const std::string& text) const
    {
        int n = 0;
        for (auto at = seen.find (text); at != std::string::npos; at = seen.find (text, at + text.size()))
            ++n;
        return n;
    }

    void signal (int number) const { ::kill (pid, number); }
    const std::string& text() const { return seen; }

private:
    pid_t pid = -1;
    int output = -1;
    std::string seen;
};

// A private X server with its own XSETTINGS daemon, so that switching the desktop theme reaches no other test.
struct PrivateDesktop
{
    juce::File config = juce::File::createTempFile ("xsettingsd");
    std::unique_ptr<Daemon> server, settings;

    ~PrivateDesktop()
    {
        settings.reset();
        server.reset();
        config.deleteFile();
    }

    bool start (const juce::String& themeName)
    {
        server = std::make_unique<Daemon> (std::vector<std::string> { "/usr/bin/Xvfb", "-displayfd", "3", "-screen",
                                                                      "0", "640x480x24", "-nolisten", "tcp" },
                                           3);
        if (!server->waitForOutput ("\n", 1, 10000))
            return false;
        const auto display = ":" + juce::String (server->text()).trim();
        ::setenv ("DISPLAY", display.toRawUTF8(), 1);

        setTheme (themeName);
        settings = std::make_unique<Daemon> (
            std::vector<std::string> { "/usr/bin/xsettingsd", "-c", config.getFullPathName().toStdString() }, 2);
        return settings->waitForOutput ("Took ownership", 1, 10000);
    }

    // xsettingsd rereads its file on SIGHUP and republishes the settings that changed.
    bool switchTo (const juce::String& themeName)
    {
        const auto loads = settings->count ("Loaded");
        setTheme (themeName);
        settings->signal (SIGHUP);
        return settings->waitForOutput ("Loaded", loads + 1, 10000);
    }

private:
    void setTheme (const juce::String& themeName) const
    {
        config.replaceWithText ("Net/ThemeName \"" + themeName + "\"\n");
    }
};

// Stays up until the process ends: JUCE keeps its display connection open past the last test.
PrivateDesktop& desktop()
{
    static PrivateDesktop d;
    return d;
}

struct RecordingListener final : Theme::Listener
{
    void themeChanged() override { ++calls; }
    int calls = 0;
};
} // namespace

TEST (DesktopTheme, SystemModeFollowsTheDesktopThemeWhileRunning)
{
    // Nothing may have opened a display yet: JUCE reads XSETTINGS from the display it opens first.
    ASSERT_TRUE (juce::File ("/usr/bin/xsettingsd").existsAsFile()) << "run scripts/bootstrap";
    ASSERT_TRUE (desktop().start ("Adwaita"));

    RecordingListener listener;
    Theme::setMode (Theme::ThemeMode::system);
    Theme::addListener (&listener);
    EXPECT_FALSE (Theme::isDark());

    ASSERT_TRUE (desktop().switchTo ("Adwaita-dark"));
    EXPECT_TRUE (kestrovane::testing::pumpUntil ([&] { return listener.calls == 1; }, 5000));
    EXPECT_TRUE (Theme::isDark());

    // While the mode is fixed, the desktop's change is noted but announces nothing.
    Theme::setMode (Theme::ThemeMode::dark);
    EXPECT_EQ (listener.calls, 2);
    ASSERT_TRUE (desktop().switchTo ("Adwaita"));
    EXPECT_TRUE (
        kestrovane::testing::pumpUntil ([] { return !juce::Desktop::getInstance().isDarkModeActive(); }, 5000));
    kestrovane::testing::pumpMessages (100);
    EXPECT_EQ (listener.calls, 2);

    Theme::setMode (Theme::ThemeMode::system);
    EXPECT_EQ (listener.calls, 3);
    EXPECT_FALSE (Theme::isDark());

    Theme::removeListener (&listener);
}

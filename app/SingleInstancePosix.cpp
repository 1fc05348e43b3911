#include "app/SingleInstance.h"

#include "app/HandoverMessage.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <iostream>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kestrovane
{
namespace
{
constexpr const char* lockName = "Kestrovane.lock";
constexpr const char* socketName = "Kestrovane.socket";
constexpr int readTimeoutMs = 2000;

class Descriptor
{
public:
    explicit Descriptor (int d = -1) noexcept
        : fd (d)
    {}
    ~Descriptor() { reset(); }
    Descriptor (Descriptor&& other) noexcept
        : fd (std::exchange (other.fd, -1))
    {}
    Descriptor& operator= (Descriptor&& other) noexcept
    {
        if (this != &other)
        {
            reset();
            fd = std::exchange (other.fd, -1);
        }
        return *this;
    }
    int get() const noexcept { return fd; }
    bool valid() const noexcept { return fd >= 0; }
    void reset() noexcept
    {
        if (fd >= 0)
            ::close (fd);
        fd = -1;
    }

private:
    int fd;
};

// The folder exists, is a real folder of this user, and nobody else may enter it.
bool prepareFolder (const juce::File& folder)
{
    const auto path = folder.getFullPathName();
    if (::mkdir (path.toRawUTF8(), 0700) != 0 && errno != EEXIST)
        return false;
    const Descriptor fd { ::open (path.toRawUTF8(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) };
    struct stat info
    {};
    if (!fd.valid() || ::fstat (fd.get(), &info) != 0 || !S_ISDIR (info.st_mode) || info.st_uid != ::geteuid())
        return false;
    return (info.st_mode & 0777) == 0700 || ::fchmod (fd.get(), 0700) == 0;
}

bool makeAddress (const juce::File& socketFile, sockaddr_un& address)
{
    const auto path = socketFile.getFullPathName().toStdString();
    if (path.size() >= sizeof (address.sun_path))
        return false;
    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// With no private folder to listen in, the lock alone keeps one editor per user; it lives with the settings.
juce::File lockOnlyFolder()
{
    return juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory).getChildFile ("Kestrovane");
}

bool peerIsThisUser (int fd)
{
    ucred credentials {};
    socklen_t size = sizeof (credentials);
    return ::getsockopt (fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

// Waits for the descriptor to become ready for events until the deadline (a monotonic millisecond count).
bool waitFor (int fd, short events, juce::int64 deadline)
{
    for (;;)
    {
        const auto left = deadline - (juce::int64) juce::Time::getMillisecondCounter();
        if (left <= 0)
            return false;
        pollfd p { fd, events, 0 };
        const auto r = ::poll (&p, 1, (int) left);
        if (r > 0)
            return true;
        if (r < 0 && errno != EINTR)
            return false;
    }
}

bool writeAll (int fd, const char* data, size_t size, juce::int64 deadline)
{
    while (size > 0)
    {
        if (!waitFor (fd, POLLOUT, deadline))
            return false;
        const auto n = ::send (fd, data, size, MSG_NOSIGNAL);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= (size_t) n;
    }
    return true;
}

enum class HandoverResult
{
    delivered,
    notListening, // nobody accepts connections at the socket yet, or the holder closed it unanswered: it is ending
    failed
};

bool connectionClosed (int error)
{
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

HandoverResult handOver (const juce::File& socketFile, const juce::String& commandLine, juce::int64 deadline)
{
    sockaddr_un address {};
    if (!makeAddress (socketFile, address))
        return HandoverResult::failed;
    const Descriptor fd { ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) };
    if (!fd.valid())
        return HandoverResult::failed;
    if (::connect (fd.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        return errno == ENOENT || errno == ECONNREFUSED ? HandoverResult::notListening : HandoverResult::failed;
    // A socket planted by someone else is never told anything.
    if (!peerIsThisUser (fd.get()))
        return HandoverResult::failed;

    auto text = commandLine.toStdString();
    text.push_back (Handover::terminator);
    errno = 0;
    if (!writeAll (fd.get(), text.data(), text.size(), deadline))
        return connectionClosed (errno) ? HandoverResult::notListening : HandoverResult::failed;
    if (!waitFor (fd.get(), POLLIN, deadline))
        return HandoverResult::failed;
    // An instance on its way out, or about to quit, closes unanswered; the next holder will answer.
    char reply = 0;
    const auto n = ::recv (fd.get(), &reply, 1, 0);
    if (n == 0 || (n < 0 && connectionClosed (errno)))
        return HandoverResult::notListening;
    if (n != 1 || reply != Handover::acknowledgement)
        return HandoverResult::failed;
    // Confirmed only while this launch still waits: once it has given up, the instance must not act.
    if ((juce::int64) juce::Time::getMillisecondCounter() >= deadline)
        return HandoverResult::failed;
    errno = 0;
    if (!writeAll (fd.get(), &Handover::confirmation, 1, deadline))
        return connectionClosed (errno) ? HandoverResult::notListening : HandoverResult::failed;
    return HandoverResult::delivered;
}

// One launch being served: its message, then, once answered, its confirmation.
struct Connection
{
    Descriptor fd;
    juce::int64 deadline = 0;
    HandoverReader reader;
    bool answered = false;
};
} // namespace

struct SingleInstance::Impl
{
    juce::File socketFile;
    Descriptor lock;
    Descriptor listener;
    Descriptor wakeRead, wakeWrite;
    // Cleared once the instance is gone, so that command lines still queued for the message thread are dropped.
    std::shared_ptr<std::function<void (const juce::String&)>> onCommandLine;
    std::atomic<bool> taking { true };
    std::thread thread;

    // Enough for every launch a person makes at once; silent clients beyond it wait in the backlog until
    // their predecessors' deadlines pass.
    static constexpr size_t maxConnections = 32;

    ~Impl()
    {
        if (thread.joinable())
        {
            const char stop = 0;
            (void) !::write (wakeWrite.get(), &stop, 1);
            thread.join();
        }
        if (onCommandLine != nullptr)
            *onCommandLine = nullptr;
        // Removed while the lock is still held, so that it is never a successor's socket.
        if (listener.valid())
            ::unlink (socketFile.getFullPathName().toRawUTF8());
    }

    // Serves every connection at once, each against its own deadline, and ends as soon as it is woken.
    void listen()
    {
        std::vector<Connection> connections;
        std::vector<pollfd> polled;
        for (;;)
        {
            const auto now = (juce::int64) juce::Time::getMillisecondCounter();
            std::erase_if (connections, [now] (const Connection& c) { return c.deadline <= now; });
            int timeout = -1;
            polled.clear();
            polled.push_back ({ wakeRead.get(), POLLIN, 0 });
            polled.push_back ({ connections.size() < maxConnections ? listener.get() : -1, POLLIN, 0 });
            for (const auto& c : connections)
            {
                polled.push_back ({ c.fd.get(), POLLIN, 0 });
                const auto left = (int) (c.deadline - now);
                timeout = timeout < 0 ? left : juce::jmin (timeout, left);
            }
            if (::poll (polled.data(), (nfds_t) polled.size(), timeout) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (polled[0].revents != 0)
                return;

            for (size_t i = connections.size(); i-- > 0;)
                if (polled[i + 2].revents != 0 && !serve (connections[i]))
                    connections.erase (connections.begin() + (std::ptrdiff_t) i);

            if ((polled[1].revents & POLLIN) != 0)
            {
                Descriptor client { ::accept4 (listener.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK) };
                if (client.valid() && peerIsThisUser (client.get()))
                    connections.push_back (
                        { std::move (client), (juce::int64) juce::Time::getMillisecondCounter() + readTimeoutMs });
            }
        }
    }

    // Reads what has arrived; false once the connection is done with.
    bool serve (Connection& c)
    {
        char buffer[4096];
        const auto n = ::recv (c.fd.get(), buffer, sizeof (buffer), 0);
        if (n < 0 && (errno == EINTR || errno == EAGAIN))
            return true;
        if (n <= 0)
            return false;
        if (c.answered)
        {
            if (n == 1 && buffer[0] == Handover::confirmation)
                deliver (c.reader.commandLine());
            return false;
        }
        if (c.reader.take (buffer, (size_t) n) != HandoverReader::State::complete)
            return c.reader.state() == HandoverReader::State::reading;
        // Not taken while the editor is about to quit: the launch then waits for the next editor.
        if (!taking.load())
            return false;
        c.answered = ::send (c.fd.get(), &Handover::acknowledgement, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1;
        return c.answered;
    }

    void deliver (const juce::String& line)
    {
        juce::MessageManager::callAsync ([handler = onCommandLine, line] {
            if (*handler)
                (*handler) (line);
        });
    }
};

SingleInstance::SingleInstance (std::unique_ptr<Impl> i)
    : impl (std::move (i))
{}

SingleInstance::~SingleInstance() = default;

// The same for every launch that was given that folder, and short enough for any socket address.
juce::File SingleInstance::fallbackFolder (const juce::File& folder)
{
    return juce::File ("/tmp").getChildFile ("kestrovane-" + juce::String ((juce::int64)::geteuid()) + "-" +
                                             juce::String::toHexString (folder.getFullPathName().hashCode64()));
}

juce::File SingleInstance::defaultFolder()
{
    if (const auto* runtime = std::getenv ("XDG_RUNTIME_DIR");
        runtime != nullptr && juce::File::isAbsolutePath (runtime))
    {
        struct stat info
        {};
        if (::lstat (runtime, &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::geteuid())
            return juce::File (runtime).getChildFile ("kestrovane");
    }
    return juce::File ("/tmp").getChildFile ("kestrovane-" + juce::String ((juce::int64)::geteuid()));
}

SingleInstance::Claim SingleInstance::claim (const juce::File& folder, const juce::String& commandLine,
                                             std::function<void (const juce::String&)> onCommandLine, int timeoutMs)
{
    // Never a second editor unnoticed: a folder that cannot be used, or whose socket path would not fit an
    // address, gives way to a short one, and failing that the lock alone keeps one editor.
    for (const auto& candidate : { folder, fallbackFolder (folder) })
    {
        sockaddr_un address {};
        if (prepareFolder (candidate) && makeAddress (candidate.getChildFile (socketName), address))
            return claimIn (candidate, true, commandLine, std::move (onCommandLine), timeoutMs);
    }
    std::cerr << "Kestrovane found no private folder for its single-instance socket: a later launch cannot hand "
                 "its command line to this editor."
              << std::endl;
    // Its parent, the user's settings root, may not exist yet on a fresh account.
    (void) lockOnlyFolder().getParentDirectory().createDirectory();
    if (!prepareFolder (lockOnlyFolder()))
        return {};
    return claimIn (lockOnlyFolder(), false, commandLine, std::move (onCommandLine), timeoutMs);
}

SingleInstance::Claim SingleInstance::claimIn (const juce::File& folder, bool listening,
                                               const juce::String& commandLine,
                                               std::function<void (const juce::String&)> onCommandLine, int timeoutMs)
{
    Claim result;
    const auto lockFile = folder.getChildFile (lockName);
    const auto socketFile = folder.getChildFile (socketName);
    sockaddr_un address {};
    if (listening && !makeAddress (socketFile, address))
        return result;

    const auto deadline = (juce::int64) juce::Time::getMillisecondCounter() + juce::jmax (0, timeoutMs);
    for (;;)
    {
        Descriptor lock { ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
                                  0600) };
        if (!lock.valid())
            return result;

        // The lock is released by the kernel when its holder ends, however it ends.
        if (::flock (lock.get(), LOCK_EX | LOCK_NB) == 0)
        {
            auto impl = std::make_unique<Impl>();
            impl->socketFile = socketFile;
            impl->lock = std::move (lock);
            if (listening)
            {
                ::unlink (socketFile.getFullPathName().toRawUTF8());
                impl->listener = Descriptor { ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) };
                int pipeEnds[2];
                if (!impl->listener.valid() ||
                    ::bind (impl->listener.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) !=
                        0 ||
                    ::listen (impl->listener.get(), 8) != 0 || ::pipe2 (pipeEnds, O_CLOEXEC) != 0)
                {
                    impl->listener.reset();
                    return result;
                }
                impl->wakeRead = Descriptor { pipeEnds[0] };
                impl->wakeWrite = Descriptor { pipeEnds[1] };
                impl->onCommandLine =
                    std::make_shared<std::function<void (const juce::String&)>> (std::move (onCommandLine));
                impl->thread = std::thread ([raw = impl.get()] { raw->listen(); });
            }
            result.outcome = Outcome::running;
            result.instance.reset (new SingleInstance (std::move (impl)));
            return result;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return result;

        switch (listening ? handOver (socketFile, commandLine, deadline) : HandoverResult::failed)
        {
            case HandoverResult::delivered:
                result.outcome = Outcome::handedOver;
                return result;
            case HandoverResult::failed:
                result.outcome = Outcome::noAnswer;
                return result;
            case HandoverResult::notListening:
                break;
        }
        // The holder is still starting, has just ended or is about to quit: try the lock again shortly.
        if ((juce::int64) juce::Time::getMillisecondCounter() >= deadline)
        {
            result.outcome = Outcome::noAnswer;
            return result;
        }
        juce::Thread::sleep (20);
    }
}

void SingleInstance::setTakingCommandLines (bool shouldTake)
{
    impl->taking = shouldTake;
}
} // namespace kestrovane

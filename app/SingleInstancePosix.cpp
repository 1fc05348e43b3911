#include "app/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace kestrovane
{
namespace
{
constexpr const char* lockName = "Kestrovane.lock";
constexpr const char* socketName = "Kestrovane.socket";
constexpr char acknowledgement = 'k';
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

enum class Handover
{
    delivered,
    notListening, // nobody accepts connections at the socket yet, or the holder closed it unanswered: it is ending
    failed
};

bool connectionClosed (int error)
{
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

Handover handOver (const juce::File& socketFile, const juce::String& commandLine, juce::int64 deadline)
{
    sockaddr_un address {};
    if (!makeAddress (socketFile, address))
        return Handover::failed;
    const Descriptor fd { ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) };
    if (!fd.valid())
        return Handover::failed;
    if (::connect (fd.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0)
        return errno == ENOENT || errno == ECONNREFUSED ? Handover::notListening : Handover::failed;
    // A socket planted by someone else is never told anything.
    if (!peerIsThisUser (fd.get()))
        return Handover::failed;

    const auto text = commandLine.toStdString();
    errno = 0;
    if (!writeAll (fd.get(), text.data(), text.size(), deadline) || ::shutdown (fd.get(), SHUT_WR) != 0)
        return connectionClosed (errno) ? Handover::notListening : Handover::failed;
    if (!waitFor (fd.get(), POLLIN, deadline))
        return Handover::failed;
    // An instance on its way out stops serving and closes what is still queued; the next holder will answer.
    char reply = 0;
    const auto n = ::recv (fd.get(), &reply, 1, 0);
    if (n == 0 || (n < 0 && connectionClosed (errno)))
        return Handover::notListening;
    return n == 1 && reply == acknowledgement ? Handover::delivered : Handover::failed;
}
} // namespace

struct SingleInstance::Impl
{
    juce::File socketFile;
    Descriptor lock;
    Descriptor listener;
    Descriptor wakeRead, wakeWrite;
    // Cleared once the instance is gone, so that command lines still queued for the message thread are dropped.
    std::shared_ptr<std::function<void (const juce::String&)>> onCommandLine;
    std::thread thread;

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

    void listen()
    {
        for (;;)
        {
            pollfd p[2] { { listener.get(), POLLIN, 0 }, { wakeRead.get(), POLLIN, 0 } };
            if (::poll (p, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }
            if (p[1].revents != 0)
                return;
            if ((p[0].revents & POLLIN) == 0)
                continue;
            const Descriptor client { ::accept4 (listener.get(), nullptr, nullptr, SOCK_CLOEXEC) };
            if (client.valid() && peerIsThisUser (client.get()))
                serve (client.get());
        }
    }

    void serve (int fd)
    {
        const auto deadline = (juce::int64) juce::Time::getMillisecondCounter() + readTimeoutMs;
        std::string text;
        char buffer[4096];
        for (;;)
        {
            if (!waitFor (fd, POLLIN, deadline))
                return;
            const auto n = ::recv (fd, buffer, sizeof (buffer), 0);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return;
            if (n == 0)
                break;
            text.append (buffer, (size_t) n);
            if (text.size() > maxCommandLineBytes)
                return;
        }
        if (!juce::CharPointer_UTF8::isValidString (text.data(), (int) text.size()))
            return;

        juce::MessageManager::callAsync (
            [handler = onCommandLine, line = juce::String::fromUTF8 (text.data(), (int) text.size())] {
                if (*handler)
                    (*handler) (line);
            });
        (void) writeAll (fd, &acknowledgement, 1, deadline);
    }
};

SingleInstance::SingleInstance (std::unique_ptr<Impl> i)
    : impl (std::move (i))
{}

SingleInstance::~SingleInstance() = default;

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
    Claim result;
    if (!prepareFolder (folder))
        return result;

    const auto lockFile = folder.getChildFile (lockName);
    const auto socketFile = folder.getChildFile (socketName);
    sockaddr_un address {};
    if (!makeAddress (socketFile, address))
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
            ::unlink (socketFile.getFullPathName().toRawUTF8());
            impl->listener = Descriptor { ::socket (AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) };
            int pipeEnds[2];
            if (!impl->listener.valid() ||
                ::bind (impl->listener.get(), reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0 ||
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
            result.outcome = Outcome::running;
            result.instance.reset (new SingleInstance (std::move (impl)));
            return result;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return result;

        switch (handOver (socketFile, commandLine, deadline))
        {
            case Handover::delivered:
                result.outcome = Outcome::handedOver;
                return result;
            case Handover::failed:
                result.outcome = Outcome::noAnswer;
                return result;
            case Handover::notListening:
                break;
        }
        // The holder is still starting, or has just ended: try the lock again shortly.
        if ((juce::int64) juce::Time::getMillisecondCounter() >= deadline)
        {
            result.outcome = Outcome::noAnswer;
            return result;
        }
        juce::Thread::sleep (20);
    }
}
} // namespace kestrovane

#include "platform/NamedPipe.h"

#include "platform/Path.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// How long a wait may go on without asking `shouldStop`.
constexpr Milliseconds slice{25};
constexpr int backlog = 16;
constexpr const char* pipeFolderName = "pipe";

// A wait that ends at its deadline or once `shouldStop` says so.
class Wait {
public:
    Wait(Milliseconds timeout, ShouldStop shouldStop)
        : deadline{Clock::now() + timeout}, shouldStop{std::move(shouldStop)} {}

    // Waits for `events` on `socket`, one slice at a time; false when the wait is over first.
    bool until(int socket, short events) const {
        for (;;) {
            if (shouldStop && shouldStop())
                return false;
            const auto left = std::chrono::duration_cast<Milliseconds>(deadline - Clock::now());
            if (left < Milliseconds::zero())
                return false;
            pollfd watched{socket, events, 0};
            const int ready = ::poll(&watched, 1, static_cast<int>(std::min(left, slice).count()) + 1);
            if (ready > 0)
                return true;
            if (ready < 0 && errno != EINTR)
                return false;
        }
    }

    bool isOver() const { return Clock::now() > deadline || (shouldStop && shouldStop()); }

private:
    Clock::time_point deadline;
    ShouldStop shouldStop;
};

// The pipe folder's socket `name` as an address, reached through the folder's descriptor: the folder's own path may
// be longer than an address can hold. Nothing when even this form is too long.
std::optional<sockaddr_un> addressIn(const FileDescriptor& folder, const std::string& name) {
    const std::string path = "/proc/self/fd/" + std::to_string(folder.get()) + "/" + nativePath(name).string();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return std::nullopt;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return address;
}

const sockaddr* asSockaddr(const sockaddr_un& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

bool isOwnUser(int socket) {
    ucred peer{};
    socklen_t size = sizeof peer;
    return ::getsockopt(socket, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

// A message goes whole into the socket's send buffer, whose default holds some 200 KB: the device list of a few
// thousand controllers is longer. Asks for room where a message needs it, as far as the system allows.
void makeRoomFor(int socket, std::size_t messageSize) {
    constexpr std::size_t overhead = 1024;
    int room = 0;
    socklen_t size = sizeof room;
    if (::getsockopt(socket, SOL_SOCKET, SO_SNDBUF, &room, &size) != 0 ||
        messageSize + overhead <= static_cast<std::size_t>(room))
        return;
    const int wanted = static_cast<int>(std::min<std::size_t>(messageSize + overhead, INT_MAX));
    ::setsockopt(socket, SOL_SOCKET, SO_SNDBUF, &wanted, sizeof wanted);
}

FileDescriptor seqpacketSocket() {
    return FileDescriptor{::socket(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
}

// The pipe folder, made when missing, and held only when it is this user's own; no one else may enter it.
FileDescriptor ownPipeFolder(const std::string& folder) {
    const std::filesystem::path path = nativePath(folder) / pipeFolderName;
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    FileDescriptor pipeFolder{::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat status {};
    if (!pipeFolder.isOpen() || ::fstat(pipeFolder.get(), &status) != 0 || status.st_uid != ::geteuid() ||
        ::fchmod(pipeFolder.get(), 0700) != 0)
        return {};
    return pipeFolder;
}

// Held by the server that owns the name, for as long as it lives: a socket file found by the next holder is stale.
FileDescriptor nameLock(const FileDescriptor& folder, const std::string& name) {
    const std::string lockName = nativePath(name).string() + ".lock";
    FileDescriptor lock{::openat(folder.get(), lockName.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600)};
    if (!lock.isOpen() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
        return {};
    return lock;
}

// Clears the way for the socket: only a socket file goes, any other file stays and blocks the name.
bool removeStale(const FileDescriptor& folder, const std::string& name) {
    struct stat status {};
    if (::fstatat(folder.get(), nativePath(name).c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    return S_ISSOCK(status.st_mode) && ::unlinkat(folder.get(), nativePath(name).c_str(), 0) == 0;
}

} // namespace

std::optional<std::size_t> PipeConnection::read(std::span<std::uint8_t> buffer, Milliseconds timeout,
                                                const ShouldStop& shouldStop) {
    const Wait wait{timeout, shouldStop};
    for (;;) {
        if (!wait.until(socket.get(), POLLIN))
            return std::nullopt;
        iovec part{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t size = ::recvmsg(socket.get(), &message, MSG_DONTWAIT);
        if (size > 0 && (message.msg_flags & MSG_TRUNC) == 0)
            return static_cast<std::size_t>(size);
        // An empty message cannot be told from the end of the connection, so it is taken for that.
        if (size >= 0 || (errno != EAGAIN && errno != EINTR))
            return std::nullopt;
    }
}

bool PipeConnection::write(std::span<const std::uint8_t> message, Milliseconds timeout, const ShouldStop& shouldStop) {
    makeRoomFor(socket.get(), message.size());
    const Wait wait{timeout, shouldStop};
    for (;;) {
        if (!wait.until(socket.get(), POLLOUT))
            return false;
        const ssize_t sent = ::send(socket.get(), message.data(), message.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent >= 0)
            return static_cast<std::size_t>(sent) == message.size();
        if (errno != EAGAIN && errno != EINTR)
            return false;
    }
}

bool PipeConnection::hasPeerLeft() const {
    pollfd watched{socket.get(), 0, 0};
    return ::poll(&watched, 1, 0) != 0 && (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

std::optional<PipeServer> PipeServer::create(const std::string& folder, const std::string& name) {
    if (!isPlainName(name))
        return std::nullopt;
    FileDescriptor pipeFolder = ownPipeFolder(folder);
    if (!pipeFolder.isOpen())
        return std::nullopt;
    const auto address = addressIn(pipeFolder, name);
    FileDescriptor lock = nameLock(pipeFolder, name);
    if (!address || !lock.isOpen() || !removeStale(pipeFolder, name))
        return std::nullopt;
    FileDescriptor socket = seqpacketSocket();
    if (!socket.isOpen() || ::bind(socket.get(), asSockaddr(*address), sizeof *address) != 0)
        return std::nullopt;
    PipeServer server{std::move(socket), std::move(pipeFolder), std::move(lock), name};
    // The folder already keeps others out; the file's own mode says the same to anyone who looks.
    if (::fchmodat(server.folder.get(), nativePath(name).c_str(), 0600, 0) != 0 ||
        ::listen(server.socket.get(), backlog) != 0)
        return std::nullopt;
    return server;
}

PipeServer::PipeServer(FileDescriptor socket, FileDescriptor folder, FileDescriptor lock, std::string name)
    : socket{std::move(socket)}, folder{std::move(folder)}, lock{std::move(lock)}, name{std::move(name)} {}

PipeServer::PipeServer(PipeServer&& other) noexcept
    : socket{std::move(other.socket)},
      folder{std::move(other.folder)},
      lock{std::move(other.lock)},
      name{std::move(other.name)} {}

// While the lock is held, the socket file is this server's own.
PipeServer::~PipeServer() {
    if (lock.isOpen())
        ::unlinkat(folder.get(), nativePath(name).c_str(), 0);
}

std::optional<PipeConnection> PipeServer::accept(Milliseconds timeout, const ShouldStop& shouldStop) {
    const Wait wait{timeout, shouldStop};
    while (wait.until(socket.get(), POLLIN)) {
        FileDescriptor client{::accept4(socket.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK)};
        if (client.isOpen() && isOwnUser(client.get()))
            return PipeConnection{std::move(client)};
        // Out of descriptors, say: the waiting client stays queued, and the next try comes a slice later.
        if (!client.isOpen() && errno != EAGAIN && errno != ECONNABORTED && errno != EINTR)
            ::poll(nullptr, 0, static_cast<int>(slice.count()));
    }
    return std::nullopt;
}

std::optional<PipeConnection> connectPipe(const std::string& folder, const std::string& name, Milliseconds timeout) {
    if (!isPlainName(name))
        return std::nullopt;
    const std::filesystem::path path = nativePath(folder) / pipeFolderName;
    const FileDescriptor pipeFolder{::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)};
    if (!pipeFolder.isOpen())
        return std::nullopt;
    const auto address = addressIn(pipeFolder, name);
    if (!address)
        return std::nullopt;
    FileDescriptor socket = seqpacketSocket();
    const Wait wait{timeout, {}};
    // A server that has more clients waiting than it queues is busy: try again until the time is up.
    while (::connect(socket.get(), asSockaddr(*address), sizeof *address) != 0) {
        if ((errno != EAGAIN && errno != EINTR) || wait.isOver())
            return std::nullopt;
        ::poll(nullptr, 0, static_cast<int>(slice.count()));
    }
    if (!isOwnUser(socket.get()))
        return std::nullopt;
    return PipeConnection{std::move(socket)};
}

} // namespace platform

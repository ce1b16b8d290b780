#include "hardware_q7/doorservice/services/exchange/UpdownConnection.h"

#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/Text.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <memory>

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>

namespace Q7 {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// How often a wait looks whether the service stops.
constexpr milliseconds step{50};

std::optional<sockaddr_in> resolve(const std::string& host, int port) {
    if (host.empty() || port <= 0 || port > 65'535)
        return std::nullopt;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr)
        return std::nullopt;
    const std::unique_ptr<addrinfo, decltype(&::freeaddrinfo)> owned{found, ::freeaddrinfo};
    sockaddr_in address{};
    std::copy_n(reinterpret_cast<const std::byte*>(found->ai_addr), sizeof address,
                reinterpret_cast<std::byte*>(&address));
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

// Waits for `events` in steps until the deadline: whether they came. What has come already counts even when the
// service stops, so that a stop does not make a connection that was made look like one that failed.
bool awaitEvents(int socket, short events, Clock::time_point deadline) {
    do {
        const auto left = std::max(std::chrono::duration_cast<milliseconds>(deadline - Clock::now()), milliseconds{});
        pollfd ready{socket, events, 0};
        const int result = ::poll(&ready, 1, static_cast<int>(std::min(left, step).count()));
        if (result > 0)
            return true;
        if ((result < 0 && errno != EINTR) || left.count() == 0)
            return false;
    } while (!exchangeMustEnd());
    return false;
}

bool holdsMark(std::string_view held, std::size_t searchFrom, std::string_view endMark) {
    const std::string lower = platform::toLowerAscii(held.substr(searchFrom));
    return lower.find(endMark) != std::string::npos;
}

} // namespace

bool exchangeMustEnd() {
    return !serviceRunning || waitsMustEnd();
}

std::optional<UpdownConnection> UpdownConnection::open(const std::string& host, int port, milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    const std::optional<sockaddr_in> address = resolve(host, port);
    if (!address)
        return std::nullopt;
    platform::FileDescriptor socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    if (!socket.isOpen())
        return std::nullopt;
    if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
        if (errno != EINPROGRESS || !awaitEvents(socket.get(), POLLOUT, deadline))
            return std::nullopt;
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(socket.get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return std::nullopt;
    }
    return UpdownConnection{std::move(socket)};
}

bool UpdownConnection::sendAll(std::string_view bytes, milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(sent));
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || !awaitEvents(socket.get(), POLLOUT, deadline))
            return false;
    }
    return true;
}

UpdownConnection::End UpdownConnection::receive(std::string& held, std::string_view endMark, std::size_t limit,
                                                milliseconds timeout) const {
    const auto deadline = Clock::now() + timeout;
    std::array<char, 16'384> piece{};
    while (held.size() < limit) {
        const ssize_t got = ::recv(socket.get(), piece.data(), std::min(piece.size(), limit - held.size()), 0);
        if (got == 0)
            return End::closed;
        if (got > 0) {
            // The mark may have begun in an earlier piece.
            const std::size_t searchFrom = held.size() - std::min(held.size(), endMark.size());
            held.append(piece.data(), static_cast<std::size_t>(got));
            if (holdsMark(held, searchFrom, endMark))
                return End::marked;
            continue;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return End::failed;
        if (!awaitEvents(socket.get(), POLLIN, deadline))
            return End::timedOut;
    }
    return End::full;
}

} // namespace Q7

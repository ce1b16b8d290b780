#include "bench/Sockets.h"

#include <stdexcept>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

namespace bench {
namespace {

sockaddr_in loopback(std::uint16_t port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

const sockaddr* asAddress(const sockaddr_in& address) {
    return reinterpret_cast<const sockaddr*>(&address);
}

void require(bool hasWorked, const char* call) {
    if (!hasWorked)
        throw std::system_error{errno, std::generic_category(), call};
}

} // namespace

platform::FileDescriptor udpController(std::uint16_t servicePort) {
    platform::FileDescriptor socket{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
    require(socket.isOpen(), "socket");
    const sockaddr_in own = loopback(0);
    require(::bind(socket.get(), asAddress(own), sizeof own) == 0, "bind");
    const sockaddr_in service = loopback(servicePort);
    require(::connect(socket.get(), asAddress(service), sizeof service) == 0, "connect");
    return socket;
}

platform::FileDescriptor tcpController(std::uint16_t servicePort) {
    platform::FileDescriptor socket{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0)};
    require(socket.isOpen(), "socket");
    const int one = 1;
    ::setsockopt(socket.get(), IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    const sockaddr_in service = loopback(servicePort);
    require(::connect(socket.get(), asAddress(service), sizeof service) == 0 || errno == EINPROGRESS, "connect");
    return socket;
}

std::uint16_t localPort(const platform::FileDescriptor& socket) {
    sockaddr_in own{};
    socklen_t size = sizeof own;
    ::getsockname(socket.get(), reinterpret_cast<sockaddr*>(&own), &size);
    return ntohs(own.sin_port);
}

std::uint16_t freePort() {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const platform::FileDescriptor udp{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0)};
        const sockaddr_in any = loopback(0);
        if (::bind(udp.get(), asAddress(any), sizeof any) != 0)
            continue;
        const std::uint16_t port = localPort(udp);
        const platform::FileDescriptor tcp{::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)};
        const sockaddr_in same = loopback(port);
        if (::bind(tcp.get(), asAddress(same), sizeof same) == 0)
            return port;
    }
    throw std::runtime_error{"no free port"};
}

bool sendAll(const platform::FileDescriptor& socket, std::span<const std::uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t sent = ::send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EAGAIN) {
            pollfd waiting{socket.get(), POLLOUT, 0};
            ::poll(&waiting, 1, 1000);
            continue;
        }
        if (sent <= 0)
            return false;
        bytes = bytes.subspan(static_cast<std::size_t>(sent));
    }
    return true;
}

std::vector<std::uint8_t> receiveUntil(const platform::FileDescriptor& socket, Clock::time_point deadline) {
    std::vector<std::uint8_t> bytes(4096);
    for (;;) {
        const ssize_t size = ::recv(socket.get(), bytes.data(), bytes.size(), MSG_DONTWAIT);
        if (size > 0) {
            bytes.resize(static_cast<std::size_t>(size));
            return bytes;
        }
        if (size == 0 || errno != EAGAIN)
            return {};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        pollfd waiting{socket.get(), POLLIN, 0};
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
            return {};
    }
}

} // namespace bench

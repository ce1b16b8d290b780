#include "tests/support/Peer.h"

#include "tests/support/Wait.h"

#include <array>
#include <system_error>

#include <arpa/inet.h>
#include <netinet/tcp.h>

namespace test {
namespace {

void require(bool hasWorked, const char* call) {
    if (!hasWorked)
        throw std::system_error{errno, std::generic_category(), call};
}

// For bind and connect.
template <class Call>
bool succeeds(Call call, int socket, const std::string& ip, std::uint16_t port) {
    sockaddr_in address{AF_INET, htons(port), {}, {}};
    ::inet_pton(AF_INET, ip.c_str(), &address.sin_addr);
    return call(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

sockaddr_in localAddressOf(int socket) {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(socket, reinterpret_cast<sockaddr*>(&local), &size);
    return local;
}

template <class Value>
void setOption(int socket, int level, int name, const Value& value) {
    require(::setsockopt(socket, level, name, &value, sizeof value) == 0, "setsockopt");
}

} // namespace

Peer::Peer(Protocol protocol, const std::string& ip, std::uint16_t port)
    : protocol{protocol}, socket{::socket(AF_INET, (protocol == tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0)} {
    require(succeeds(::bind, socket.get(), ip, port), "bind");
    setOption(socket.get(), SOL_SOCKET, SO_RCVTIMEO, timeval{patience.count(), 0});
    if (protocol == tcp)
        setOption(socket.get(), IPPROTO_TCP, TCP_NODELAY, 1);
}

Peer Peer::connect(Protocol protocol, std::uint16_t servicePort, const std::string& ownIp, std::uint16_t ownPort) {
    Peer peer{protocol, ownIp, ownPort};
    require(succeeds(::connect, peer.socket.get(), "127.0.0.1", servicePort), "connect");
    return peer;
}

platform::FileDescriptor connectedSocket(Peer::Protocol protocol, const std::string& ownIp, std::uint16_t servicePort) {
    platform::FileDescriptor socket{
        ::socket(AF_INET, (protocol == Peer::tcp ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0)};
    require(succeeds(::bind, socket.get(), ownIp, 0), "bind");
    require(succeeds(::connect, socket.get(), "127.0.0.1", servicePort), "connect");
    return socket;
}

Peer Peer::listeningAt(const std::string& ip, std::uint16_t port, Protocol protocol) {
    Peer peer{protocol, ip, port};
    require(protocol == udp || ::listen(peer.socket.get(), 1) == 0, "listen");
    return peer;
}

std::string Peer::address() const {
    const sockaddr_in local = localAddressOf(socket.get());
    std::array<char, INET_ADDRSTRLEN> ip{};
    return ::inet_ntop(AF_INET, &local.sin_addr, ip.data(), ip.size()) + (':' + std::to_string(port()));
}

std::uint16_t Peer::port() const {
    return ntohs(localAddressOf(socket.get()).sin_port);
}

void Peer::send(const Frame& bytes) const {
    require(::send(socket.get(), bytes.data(), bytes.size(), MSG_NOSIGNAL) == std::ssize(bytes), "send");
}

Frame Peer::receive(std::size_t size) const {
    Frame bytes(protocol == tcp ? size : 2048);
    const ssize_t count = TEMP_FAILURE_RETRY(::recv(socket.get(), bytes.data(), bytes.size(), MSG_WAITALL));
    bytes.resize(count < 0 ? 0 : static_cast<std::size_t>(count));
    return bytes;
}

bool Peer::getsClosed() const {
    char byte = 0;
    const ssize_t count = TEMP_FAILURE_RETRY(::recv(socket.get(), &byte, 1, 0));
    return count == 0 || (count < 0 && errno == ECONNRESET);
}

void Peer::discardWaiting() const {
    std::array<char, 2048> bytes{};
    while (::recv(socket.get(), bytes.data(), bytes.size(), MSG_DONTWAIT) >= 0) {
    }
}

void Peer::resetOnClose() const {
    setOption(socket.get(), SOL_SOCKET, SO_LINGER, linger{1, 0});
}

} // namespace test

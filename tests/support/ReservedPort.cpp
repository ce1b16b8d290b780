/*
 * Picks a random port and holds it for the object's lifetime through a datagram Unix socket bound
 * to a name made from the number. The constructor claims that name first, which keeps other tests
 * off the port, and then probes the port itself by binding UDP and TCP sockets that close again at
 * once. The port therefore stays unbound for the service under test, and only `claim` guards it.
 */
#include "tests/support/ReservedPort.h"

#include "platform/Text.h"

#include <random>
#include <stdexcept>

#include <netinet/in.h>
#include <sys/un.h>

namespace test {
namespace {

using platform::FileDescriptor;

template <class Address>
FileDescriptor boundSocket(int family, int type, const Address& address) {
    FileDescriptor socket{::socket(family, type | SOCK_CLOEXEC, 0)};
    const bool isBound = ::bind(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    return isBound ? std::move(socket) : FileDescriptor{};
}

// An abstract socket's name belongs to one process, and ends with it.
FileDescriptor claimAmongTests(std::uint16_t port) {
    sockaddr_un name{AF_UNIX, {}};
    ("q7-test-port-" + std::to_string(port)).copy(&name.sun_path[1], sizeof name.sun_path - 1);
    return boundSocket(AF_UNIX, SOCK_DGRAM, name);
}

bool isFree(std::uint16_t port) {
    // The two sockets can hold the same number side by side, since UDP and TCP have separate port
    // spaces.
    const sockaddr_in any{AF_INET, htons(port), {}, {}};
    return boundSocket(AF_INET, SOCK_DGRAM, any).isOpen() && boundSocket(AF_INET, SOCK_STREAM, any).isOpen();
}

} // namespace

ReservedPort::ReservedPort() {
    std::random_device random;
    std::uniform_int_distribution<std::uint16_t> belowTheEphemeralPorts{12'000, 32'000};
    for (int attempt = 0; attempt < 1000; ++attempt) {
        port = belowTheEphemeralPorts(random);
        claim = claimAmongTests(port);
        if (claim.isOpen() && isFree(port))
            return;
    }
    throw std::runtime_error{"no free port"};
}

std::string ReservedPort::ownLoopbackIp() const {
    return platform::formatText("127.%d.%d.1", port / 256, port % 256);
}

std::string ReservedPort::serviceSettings() const {
    return platform::formatText("[net]\nport=%d\nantiback-service-port=0\n", port);
}

} // namespace test

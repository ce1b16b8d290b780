#include "host/UdpCommunicator.h"

#include "platform/Text.h"

#include <ace/ACE.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>

namespace host {
namespace {

// Far more than a socket holds. It ends the discarding when datagrams keep coming.
constexpr int maxDiscarded = 10'000;

} // namespace

std::optional<ACE_INET_Addr> parseAddress(std::string_view text) {
    const auto fields = platform::split(text, ":");
    const auto ip = fields.size() == 2 ? platform::parseIpv4(fields[0]) : std::nullopt;
    if (!ip)
        return std::nullopt;
    const std::uint32_t port = platform::parseUnsigned(fields[1]).value_or(0);
    if (port == 0 || port > UINT16_MAX)
        return std::nullopt;

    sockaddr_in address{};
    address.sin_family = AF_INET;
    std::memcpy(&address.sin_addr, ip->data(), ip->size());
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return ACE_INET_Addr{&address, sizeof address};
}

bool isBroadcastAddress(const ACE_INET_Addr& address) {
    const std::uint32_t ip = address.get_ip_address();
    if (ip == INADDR_BROADCAST)
        return true;
    ifaddrs* interfaces = nullptr;
    if (::getifaddrs(&interfaces) != 0)
        return false;
    const std::unique_ptr<ifaddrs, decltype(&::freeifaddrs)> owned{interfaces, &::freeifaddrs};
    for (const ifaddrs* entry = interfaces; entry; entry = entry->ifa_next) {
        const sockaddr* const broadcast = entry->ifa_broadaddr;
        if ((entry->ifa_flags & IFF_BROADCAST) != 0 && broadcast && broadcast->sa_family == AF_INET &&
            ntohl(reinterpret_cast<const sockaddr_in*>(broadcast)->sin_addr.s_addr) == ip)
            return true;
    }
    return false;
}

UdpCommunicator::UdpCommunicator(const ACE_INET_Addr& controller)
    : controller{controller}, isBroadcast{isBroadcastAddress(controller)} {
    // ACE cannot open a socket so that no child inherits it.
    socket.set_handle(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    if (socket.get_handle() == ACE_INVALID_HANDLE)
        throw std::system_error{errno, std::generic_category(), "cannot open a UDP socket"};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    const int allowed = 1;
    if (::bind(socket.get_handle(), reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
        (isBroadcast && ::setsockopt(socket.get_handle(), SOL_SOCKET, SO_BROADCAST, &allowed, sizeof allowed) != 0)) {
        const int error = errno;
        socket.close();
        throw std::system_error{error, std::generic_category(), "cannot prepare a UDP socket"};
    }
}

UdpCommunicator::~UdpCommunicator() {
    socket.close();
}

void UdpCommunicator::lock() {
    exchangeLock.lock();
    char byte = 0;
    ACE_INET_Addr sender;
    for (int count = 0; count < maxDiscarded; ++count) {
        if (socket.recv(&byte, 1, sender, MSG_DONTWAIT) < 0)
            break;
    }
}

void UdpCommunicator::unlock() {
    exchangeLock.unlock();
}

int UdpCommunicator::send(const MsgBuffer& message) {
    received = false;
    if (message.length > MsgBuffer::capacity) {
        sendError = EMSGSIZE;
        return -1;
    }
    const bool isSent = socket.send(message.data.data(), message.length, controller) >= 0;
    sendError = isSent ? 0 : errno;
    return isSent ? 0 : -1;
}

std::uint16_t UdpCommunicator::localPort() const {
    sockaddr_in local{};
    socklen_t size = sizeof local;
    ::getsockname(socket.get_handle(), reinterpret_cast<sockaddr*>(&local), &size);
    return ntohs(local.sin_port);
}

int UdpCommunicator::receive(MsgBuffer& message, int timeout) {
    using std::chrono::steady_clock;
    steady_clock::duration left = Ticks{std::max(timeout, 0)};
    const auto deadline = steady_clock::now() + left;
    do {
        const ACE_Time_Value wait{std::chrono::ceil<std::chrono::milliseconds>(left)};
        ACE::handle_read_ready(socket.get_handle(), &wait);

        ACE_INET_Addr sender;
        const ssize_t size = socket.recv(message.data.data(), message.data.size(), sender, MSG_DONTWAIT);
        if (size >= 0 && (isBroadcast || sender == controller)) {
            message.length = static_cast<std::uint32_t>(size);
            received = true;
            return 0;
        }
        left = deadline - steady_clock::now();
    } while (left.count() > 0);
    return -1;
}

} // namespace host

#include "bench/Registrants.h"

#include "bench/Sockets.h"
#include "bench/Swipe.h"

#include <cstdio>
#include <fstream>
#include <map>

#include <poll.h>

namespace bench {
namespace {

constexpr std::size_t inFlight = 100;
constexpr auto patience = std::chrono::seconds{2};
constexpr std::uint8_t connectionChange = 0x70;

std::string globalIdOf(int index) {
    char id[20];
    std::snprintf(id, sizeof id, "00000256%08X", static_cast<unsigned>(index));
    return id;
}

bool isConnectionChange(const std::vector<std::uint8_t>& datagram) {
    return datagram.size() > 28 && datagram[28] == connectionChange;
}

// Waits for the answers of one group; keeps the sockets that were answered.
void collect(std::vector<platform::FileDescriptor>& group, std::vector<platform::FileDescriptor>& kept) {
    std::vector<bool> isAnswered(group.size());
    std::size_t left = group.size();
    const auto deadline = Clock::now() + patience;
    while (left > 0 && Clock::now() < deadline) {
        std::vector<pollfd> waiting;
        for (const auto& socket : group)
            waiting.push_back({socket.get(), POLLIN, 0});
        if (::poll(waiting.data(), waiting.size(), 100) <= 0)
            continue;
        for (std::size_t at = 0; at < group.size(); ++at) {
            if ((waiting[at].revents & POLLIN) == 0)
                continue;
            const auto datagram = receiveUntil(group[at], Clock::now());
            if (!isAnswered[at] && isConnectionChange(datagram)) {
                isAnswered[at] = true;
                --left;
            }
        }
    }
    for (std::size_t at = 0; at < group.size(); ++at) {
        if (isAnswered[at])
            kept.push_back(std::move(group[at]));
    }
    group.clear();
}

} // namespace

Registrants::Registrants(std::uint16_t servicePort, int count, const std::string& controllersIni) {
    std::vector<platform::FileDescriptor> group;
    std::map<std::uint16_t, std::string> idByPort;
    for (int index = 0; index < count; ++index) {
        platform::FileDescriptor socket = udpController(servicePort);
        const std::string globalId = globalIdOf(index);
        idByPort[localPort(socket)] = globalId;
        sendAll(socket, connectionCheck(globalId));
        group.push_back(std::move(socket));
        if (group.size() == inFlight || index + 1 == count)
            collect(group, sockets);
    }
    if (controllersIni.empty())
        return;
    std::ofstream ini{controllersIni, std::ios::binary | std::ios::trunc};
    for (const auto& socket : sockets) {
        const std::uint16_t port = localPort(socket);
        ini << "[" << 1000 + port << "]\r\naddress=127.0.0.1:" << port << "\r\nname=bench " << port
            << "\r\nglobal-id=" << idByPort[port] << "\r\nright-mode=2\r\nfinger=0\r\nreachable=1\r\n";
    }
}

} // namespace bench

#pragma once

#include "hardware_q7/doorservice/services/area/AreaFrames.h"
#include "hardware_q7/doorservice/services/area/AreaState.h"

#include <functional>
#include <vector>

namespace Q7 {

// The area server without its socket: it answers anti-passback queries from the controllers of an area, and the
// commands of a search, a network configuration, the clock and the rights as a controller would, so that the tools
// that hand rights to an area's controllers reach it too. It logs each datagram in the run log.
//
// For one thread at a time.
class AreaServer {
public:
    // The IPv4 addresses of this computer, the one to show first.
    using AddressSource = std::function<std::vector<std::string>()>;

    explicit AreaServer(AddressSource machineAddresses);

    // The answer for the datagram's sender, if it gets one.
    std::optional<OwnedBytes> handle(Bytes datagram);

private:
    OwnedBytes answer(const AntibackQuery& query);

    // As a controller: ControllerEmulation.cpp
    std::optional<OwnedBytes> emulate(Bytes datagram);
    OwnedBytes search(Bytes request);
    OwnedBytes saveConfiguration(Bytes request);
    OwnedBytes readTime(Bytes request);
    OwnedBytes addRight(Bytes request);
    OwnedBytes deleteRight(Bytes request);
    OwnedBytes clearRights(Bytes request);

    struct Command {
        std::uint8_t code;
        std::size_t size; // of the datagram up to the last byte that the command reads
        OwnedBytes (AreaServer::*answer)(Bytes request);
    };
    static const std::array<Command, 6> commands;

    AddressSource machineAddresses;
    AreaState state;
};

} // namespace Q7

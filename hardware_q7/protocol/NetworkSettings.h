#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "hardware_q7/protocol/DeviceConfigBlock.h"
#include "host/DeviceRecords.h"
#include "platform/Text.h"

#include <array>
#include <optional>
#include <string_view>

// The network settings that the configuration command writes into a controller's block.
namespace Q7 {

// As platform::parseIpv4 reads it.
using Ipv4 = std::array<std::uint8_t, 4>;
static_assert(DeviceConfigBlock::ipSize == std::tuple_size_v<Ipv4>);

struct Endpoint {
    Ipv4 address;
    std::uint16_t port;
};

// "a.b.c.d:port", with a port up to 65535; 0 is what a controller reports for a server that was never set.
std::optional<Endpoint> parseEndpoint(std::string_view text);

// What is to change; an empty optional leaves that part of the block as it is. The MAC address stays: it is what
// chose the block.
struct NetworkSettings {
    Ipv4 ip{};
    Ipv4 mask{};
    Ipv4 gate{};
    std::optional<Endpoint> server;
    std::optional<Endpoint> areaServer; // only for an extended block
    std::optional<std::uint8_t> groupNo;
    std::optional<std::uint8_t> deviceNo;
    std::optional<std::string> name; // at most 15 bytes, cut before a character that would not fit whole
};

// The settings of `device` for a block of that form, where empty texts change nothing except that the IP address,
// mask and gateway are always written. None when a text that would be written is not a whole address: the area
// server is looked at only for an extended block.
std::optional<NetworkSettings> networkSettingsOf(const host::IpDeviceInfo& device, bool isExtended);

// Writes the settings into a block of that form and seals it again. The bytes of the name behind its new length
// keep their old values, and so does every byte that the settings do not name.
void writeNetworkSettings(MutableBytes block, bool isExtended, const NetworkSettings& settings);

// The body of the configuration command: the body of the controller's search answer, cut or filled up with zero
// bytes to the length that the block's form asks for, with the settings written in.
OwnedBytes networkSettingsBody(Bytes answerBody, bool isExtended, const NetworkSettings& settings);

} // namespace Q7

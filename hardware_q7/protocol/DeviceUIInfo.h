#pragma once

#include "hardware_q7/protocol/DeviceConfigBlock.h"
#include "hardware_q7/protocol/DeviceRunInfo.h"

#include <array>
#include <string>

namespace Q7 {

// A controller's answer to the search command, decoded.
struct DeviceUIInfo {
    std::uint32_t reportMode = 0;
    std::uint8_t groupNo = 1;
    std::uint8_t variant = 0;
    std::uint8_t deviceNo = 1;
    std::array<std::uint8_t, DeviceConfigBlock::serialSize> serial{};
    std::uint8_t ipAllocMode = 0;
    std::uint8_t blockForm = 0;
    std::uint8_t boardType = 0;
    std::uint32_t devicePort = 0;
    std::uint32_t serverPort = 0;
    std::array<std::uint32_t, 10> statistics{}; // no answer fills them
    std::uint16_t gatePassTimeout = 5;
    std::uint16_t networkTimeout = 0;
    DeviceRunInfo runInfo;
    std::uint16_t areaServerPort = 65534; // this and `areaServer` come only with the extended form
    std::string areaServer;
    std::string name;
    std::string mac; // 00.ab.cc.65.01.02
    std::string ip;
    std::string mask;
    std::string gate;
    std::string server;
    std::string ver;
};

constexpr int badBaseAnswer = -1;
constexpr int badExtendedAnswer = -2;

// Decodes a whole answer frame, whose body is one of
//   a base block and the older run information          540 bytes or more
//   an extended block and the current run information   1152 bytes
//   an extended block and the older run information     616 bytes
// Returns 0, or one of the codes above with `info` untouched. Safe for any bytes.
int decodeDeviceInfoBlock(Bytes answer, DeviceUIInfo& info, bool& isExtended);

// Group and number; where both are 0, the last two bytes of the MAC address.
std::uint16_t deviceNumberOf(const DeviceUIInfo& info);

// In both, a number that is missing or cannot be read counts as 0.
std::array<std::uint8_t, DeviceConfigBlock::macSize> macTextToBytes(const DeviceUIInfo& info);
enum class AddressField { ip, mask, gate, server, areaServer };
std::array<std::uint8_t, DeviceConfigBlock::ipSize> ipTextToBytes(const DeviceUIInfo& info, AddressField which);

const char* boardTypeName(std::uint8_t boardType);

// Firmware version, board type and variant: 1.2.3-orrin-B.
std::string hardwareVersionText(const DeviceUIInfo& info);

// Always 16 digits.
std::string deviceSerialText(const DeviceUIInfo& info);

} // namespace Q7

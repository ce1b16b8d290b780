#include "hardware_q7/protocol/FoundDevice.h"

#include "platform/Text.h"

namespace Q7 {
namespace {

using platform::formatText;

// The port on which every controller listens for commands.
constexpr const char* commandPort = "65534";

std::string decimal(std::uint32_t number) {
    return std::to_string(number);
}

// The last two bytes of the MAC address as five digits.
std::string deviceFlagOf(const DeviceUIInfo& info) {
    const auto mac = macTextToBytes(info);
    return formatText("%05d", mac[4] * 256 + mac[5]);
}

std::string displayName(std::string_view received, const std::string& flag) {
    const std::string numbered = "No." + flag;
    const std::string folded = platform::toLowerAscii(received);
    return folded == flag || folded == platform::toLowerAscii(numbered) ? numbered : std::string{received};
}

} // namespace

host::AttributeMap deviceAttributes(const DeviceUIInfo& info) {
    const DeviceRunInfo& run = info.runInfo;
    return {
        {"release-date", ""},
        {"ver", info.ver},
        {"type", "4"},
        {"name", info.name},
        {"state", decimal(run.word(DeviceRunInfo::systemStatusAt))},
        {"hardwareVer", hardwareVersionText(info)},
        {"ip", info.ip},
        {"mask", info.mask},
        {"gate", info.gate},
        {"mac", info.mac},
        {"server", info.server},
        {"serverPort", decimal(info.serverPort)},
        {"ipAllocMode", decimal(info.ipAllocMode)},
        {"rightCnt", decimal(run.word(DeviceRunInfo::rightCountAt))},
        {"logCnt", decimal(run.word(DeviceRunInfo::logCountAt))},
        {"rptCnt", decimal(run.word(DeviceRunInfo::reportIndexAt))},
        {"idCnt", decimal(run.word(DeviceRunInfo::idCountAt))},
        {"rightMode", decimal(run.word(DeviceRunInfo::rightModeAt))},
    };
}

host::IpDeviceInfo foundDevice(const DeviceUIInfo& info) {
    host::IpDeviceInfo device;
    device.id = deviceNumberOf(info);
    device.flag = deviceFlagOf(info);
    device.name = displayName(info.name, device.flag);
    device.mac = info.mac;
    device.ip = info.ip;
    device.mask = info.mask;
    device.gate = info.gate;
    device.port = commandPort;
    device.server = formatText("%s:%u", info.server.c_str(), info.serverPort);
    // The host reaches an area server on the port that controllers take commands on, so that is the port shown, not
    // the one in the block. A base block has no area server: its text is then ":65534".
    device.areaServer = info.areaServer + ':' + commandPort;
    device.groupNo = decimal(static_cast<std::uint32_t>(device.id) >> 8U);
    device.deviceNo = decimal(static_cast<std::uint32_t>(device.id) & 0xFFU);
    device.attributes = deviceAttributes(info);
    device.attributes.emplace("globalId", deviceSerialText(info));
    return device;
}

bool isAreaServer(const host::IpDeviceInfo& device) {
    return device.id >= firstAreaServerNumber;
}

bool isWanted(const host::IpDeviceInfo& device, std::string_view filter, bool searchOne) {
    return filter.empty() || !searchOne || filter == device.flag;
}

} // namespace Q7

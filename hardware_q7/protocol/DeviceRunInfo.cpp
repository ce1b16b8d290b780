#include "hardware_q7/protocol/DeviceRunInfo.h"

namespace Q7 {
namespace {

using Info = DeviceRunInfo;

// An older entry is the start of the current one.
struct Conversion {
    EntryTable older;
    EntryTable current;
};

constexpr auto conversions = std::to_array<Conversion>({
    {{32, 36, 4}, Info::serialPorts},
    {{176, 28, 4}, Info::wiegandPorts},
    {{288, 4, 4}, Info::relays},
    {{304, 4, 8}, Info::signalInputs},
    {{336, 8, 8}, Info::timeZones},
    {{400, 4, 3}, Info::optionWords},
    {{412, 1, 12}, Info::settingBytes},
});

constexpr std::size_t addedSerialPort = 4;
constexpr std::uint32_t addedSerialPortBaudRate = 9600;

} // namespace

Relay DeviceRunInfo::relay(std::size_t index) const {
    constexpr std::size_t stateAt = 0;
    constexpr std::size_t durationAt = 2; // big-endian, in 10 ms
    const ByteReader entry{ByteReader{bytes}.bytes(relays.entryAt(index), relays.entrySize)};
    return {RelayState{entry.u8(stateAt)}, entry.u16be(durationAt) * 10};
}

void DeviceRunInfo::clearUnmarkedRightMode() {
    if (bytes[rightModeMarkAt] == rightModeMark)
        return;
    ByteWriter out{bytes};
    out.u32le(rightModeAt, 0);
    out.u8(rightModeExtraAt, 0);
}

void initDeviceConfig(DeviceRunInfo& info) {
    ByteWriter{info.bytes}.fill(Info::headSize, Info::size - Info::headSize, 0);
}

void convertDeviceConfig(Bytes older, DeviceRunInfo& info) {
    initDeviceConfig(info);
    ByteWriter out{info.bytes};
    for (const auto& [from, to] : conversions) {
        for (std::size_t index = 0; index < from.count; ++index)
            out.bytes(to.entryAt(index), slice(older, from.entryAt(index), from.entrySize));
    }
    out.u32le(Info::serialPorts.entryAt(addedSerialPort), addedSerialPortBaudRate);
}

DeviceRunInfo convertDeviceConfigHeader(Bytes older) {
    DeviceRunInfo info;
    ByteWriter out{info.bytes};
    out.bytes(0, slice(older, 0, Info::headSize));
    out.u16le(Info::entryCountAt, 0);
    convertDeviceConfig(older, info);
    return info;
}

} // namespace Q7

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

ByteReader entryOf(const DeviceRunInfo& info, const EntryTable& table, std::size_t index) {
    return ByteReader{ByteReader{info.bytes}.bytes(table.entryAt(index), table.entrySize)};
}

PortSettings portSettingsOf(Bytes settings) {
    const ByteReader entry{settings};
    constexpr auto lowNibble = [](std::uint8_t byte) { return static_cast<std::uint8_t>(byte & 0x0F); };
    constexpr std::size_t modesAt = 8; // then each 8 bytes further
    constexpr std::size_t specialModeAfterMode = 2;
    PortSettings port{entry.u8(0), entry.u8(1), entry.u8(2), lowNibble(entry.u8(3)), {}, {}};
    for (std::size_t index = 0; index < port.workModes.size(); ++index) {
        const std::size_t at = modesAt + index * 8;
        port.workModes[index] = entry.u8(at);
        port.specialModes[index] = lowNibble(entry.u8(at + specialModeAfterMode));
    }
    return port;
}

} // namespace

SerialPort DeviceRunInfo::serialPort(std::size_t index) const {
    constexpr std::size_t deviceTypeAt = 4;
    constexpr std::size_t settingsAt = 8;
    const ByteReader entry = entryOf(*this, serialPorts, index);
    return {entry.u32le(0), entry.u8(deviceTypeAt), portSettingsOf(entry.bytes(settingsAt, PortSettings::size))};
}

PortSettings DeviceRunInfo::wiegandPort(std::size_t index) const {
    return portSettingsOf(entryOf(*this, wiegandPorts, index).bytes(0, PortSettings::size));
}

Relay DeviceRunInfo::relay(std::size_t index) const {
    constexpr std::size_t stateAt = 0;
    constexpr std::size_t durationAt = 2; // big-endian, in 10 ms
    const ByteReader entry = entryOf(*this, relays, index);
    return {RelayState{entry.u8(stateAt)}, entry.u16be(durationAt) * 10};
}

RelayOptions DeviceRunInfo::relayOptions(std::size_t index) const {
    constexpr std::size_t optionsAt = 1;
    const unsigned options = entryOf(*this, relays, index).u8(optionsAt);
    return {(options & 1U) != 0, (options & 2U) != 0, static_cast<std::uint8_t>(options >> 2 & 0x0FU),
            static_cast<std::uint8_t>(options >> 6)};
}

SignalInput DeviceRunInfo::signalInput(std::size_t index) const {
    const ByteReader entry = entryOf(*this, signalInputs, index);
    return {entry.u8(0), entry.u8(1), entry.u8(2)};
}

TimeZone DeviceRunInfo::timeZone(std::size_t index) const {
    const ByteReader entry = entryOf(*this, timeZones, index);
    return {entry.u16le(0), entry.u16le(2), entry.u8(4), {entry.u8(5), entry.u8(6), entry.u8(7)}};
}

bool DeviceRunInfo::isOptionSelected(int option) const {
    constexpr int perWord = 32;
    if (option < 1 || option > 2 * perWord)
        return false;
    const auto bit = static_cast<unsigned>((option - 1) % perWord);
    const std::uint32_t options = word(optionWords.entryAt(option <= perWord ? 2 : 0));
    return (options >> bit & 1U) != 0;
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

#pragma once

#include "hardware_q7/protocol/Bytes.h"

#include <array>

namespace Q7 {

// The state of a relay's contact, not of its door.
enum class RelayState : std::uint8_t { automatic = 0, alwaysOpen = 1, alwaysClosed = 2 };

struct Relay {
    RelayState state;
    int openMilliseconds;
};

// Byte 1 of a relay's entry.
struct RelayOptions {
    bool reports;
    bool followsFireAlarm;
    std::uint8_t zoneState;      // bits 2 to 5
    std::uint8_t otherZoneState; // bits 6 and 7
};

// What serial and Wiegand ports share. The bytes not named here are carried as they stand.
struct PortSettings {
    static constexpr std::size_t size = 28;

    std::uint8_t direction;
    std::uint8_t relayNo;
    std::uint8_t reportNo;
    std::uint8_t wiegandFormat;
    std::array<std::uint8_t, 3> workModes;
    std::array<std::uint8_t, 3> specialModes;
};

struct SerialPort {
    std::uint32_t baudRate;
    std::uint8_t deviceType;
    PortSettings settings;
};

struct SignalInput {
    std::uint8_t type;
    std::uint8_t doorNo;
    std::uint8_t direction;
};

// Times are packed time words; the weekdays are the seven lowest bits of a mask.
struct TimeZone {
    std::uint16_t start;
    std::uint16_t end;
    std::uint8_t weekdays;
    std::array<std::uint8_t, 3> reserved;
};

// Where a layout keeps a run of like entries.
struct EntryTable {
    std::size_t at;
    std::size_t entrySize;
    std::size_t count;

    constexpr std::size_t entryAt(std::size_t index) const { return at + index * entrySize; }
};

// A controller's counters, status and configuration in the current layout. Numbers are little-endian.
struct DeviceRunInfo {
    static constexpr std::size_t size = 960;
    static constexpr std::size_t olderSize = 424; // of the layout that older controllers send

    // The head, which both layouts share.
    static constexpr std::size_t logCountAt = 0;
    static constexpr std::size_t systemStatusAt = 4;
    static constexpr std::size_t rightCountAt = 8;
    static constexpr std::size_t reportIndexAt = 12;
    static constexpr std::size_t idCountAt = 16;
    static constexpr std::size_t entryCountAt = 20; // this and the next three have 16 bits
    static constexpr std::size_t exitCountAt = 22;
    static constexpr std::size_t insideCountAt = 24;
    static constexpr std::size_t insideLimitAt = 26;
    static constexpr std::size_t deviceStatusAt = 28;
    static constexpr std::size_t headSize = 32;

    // The configuration.
    static constexpr EntryTable serialPorts{32, 76, 5}; // each starts with its baud rate
    static constexpr EntryTable wiegandPorts{412, 68, 4};
    static constexpr EntryTable relays{684, 4, 4};
    static constexpr EntryTable signalInputs{700, 4, 8};
    static constexpr EntryTable timeZones{732, 8, 16};
    static constexpr EntryTable optionWords{860, 4, 3}; // options 33 to 64, the right mode, options 1 to 32
    static constexpr EntryTable settingBytes{872, 1, 12};
    static constexpr std::size_t rightModeAt = optionWords.entryAt(1);
    static constexpr std::size_t processingModeAt = settingBytes.entryAt(0);
    static constexpr std::size_t autoAuthorisationAt = settingBytes.entryAt(1); // in 5 minutes
    static constexpr std::size_t delayedOpeningAt = settingBytes.entryAt(2);    // in 0.1 seconds
    static constexpr std::size_t reservedNumberAt = settingBytes.entryAt(3);
    static constexpr std::size_t doorCloseTimeoutAt = settingBytes.entryAt(4); // in seconds
    static constexpr std::size_t taskNumberAt = settingBytes.entryAt(5);
    static constexpr std::size_t extendedOpeningAt = settingBytes.entryAt(6);
    static constexpr std::size_t openDoorAlarmOffsetAt = settingBytes.entryAt(7);
    static constexpr std::size_t cardReadingAt = settingBytes.entryAt(8); // three numbers
    static constexpr std::size_t lightNumberAt = settingBytes.entryAt(11);
    static constexpr std::size_t rightModeExtraAt = 884;
    static constexpr std::size_t rightModeMarkAt = 885;
    static constexpr std::uint8_t rightModeMark = 0xEE; // the right mode and its extra byte are valid

    std::array<std::uint8_t, size> bytes{};

    std::uint8_t byte(std::size_t at) const { return ByteReader{bytes}.u8(at); }
    std::uint16_t halfWord(std::size_t at) const { return ByteReader{bytes}.u16le(at); }
    std::uint32_t word(std::size_t at) const { return ByteReader{bytes}.u32le(at); }

    // Entries count from 0, options from 1 to 64; any other option is not selected.
    SerialPort serialPort(std::size_t index) const;
    PortSettings wiegandPort(std::size_t index) const;
    Relay relay(std::size_t index) const;
    RelayOptions relayOptions(std::size_t index) const;
    SignalInput signalInput(std::size_t index) const;
    TimeZone timeZone(std::size_t index) const;
    bool isOptionSelected(int option) const;

    void clearUnmarkedRightMode();
};

// Clears everything behind the head.
void initDeviceConfig(DeviceRunInfo& info);

// Replaces everything behind the head by the configuration of a run information in the older layout.
void convertDeviceConfig(Bytes older, DeviceRunInfo& info);

// A whole run information from the older layout. The count of entries is not taken over.
DeviceRunInfo convertDeviceConfigHeader(Bytes older);

} // namespace Q7

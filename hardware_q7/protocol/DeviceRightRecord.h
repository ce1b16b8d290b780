#pragma once

#include "hardware_q7/protocol/Bytes.h"
#include "hardware_q7/protocol/CardNumber.h"

#include <array>
#include <string_view>

namespace Q7 {

// One access right as a controller stores it: in write frames, in the right-sync answers of the service and in the
// slots of the right-store image. 28 bytes, numbers little-endian.
//
// In right mode 1 the bytes of the four date and time words hold the first 8 bytes of the holder's name instead.
class DeviceRightRecord {
public:
    static constexpr std::size_t size = 28;

    static constexpr std::size_t cardHighAt = 0;
    static constexpr std::size_t cardLowAt = 4;
    static constexpr std::size_t startDateAt = 8;
    static constexpr std::size_t startTimeAt = 10;
    static constexpr std::size_t endDateAt = 12;
    static constexpr std::size_t endTimeAt = 14;
    static constexpr std::size_t nameAt = 8;
    static constexpr std::size_t nameSize = 8;
    static constexpr std::size_t zoneAt = 16;
    static constexpr std::size_t readersAt = 17;
    static constexpr std::size_t remainCountAt = 18;
    static constexpr std::size_t flagsAt = 20;
    static constexpr std::size_t readersHighAt = 24;

    // Bits of the flags word.
    static constexpr std::uint32_t longCardFlag = 1U << 0;
    static constexpr std::uint32_t parcelFlag = 1U << 1;
    static constexpr std::uint32_t arrearsFlag = 1U << 2;
    static constexpr std::uint32_t userFlag1 = 1U << 3; // also: the card is reported lost
    static constexpr std::uint32_t userFlag2 = 1U << 4; // also: the card is outside its validity
    static constexpr std::uint32_t userFlag3 = 1U << 5;
    static constexpr std::uint32_t antibackFlag = 1U << 6;
    static constexpr unsigned zoneHighShift = 7;   // 8 bits: bits 8 to 15 of the time-zone number
    static constexpr unsigned rightByteShift = 15; // 8 bits, passed through from the host's right
    static constexpr unsigned rightBitsShift = 23; // 3 bits, passed through from the host's right
    static constexpr unsigned areaShift = 26;      // 2 bits: 0 unknown, 1 outside, 2 inside, 3 classified
    static constexpr unsigned typeShift = 28;      // 4 bits: the person's type

    DeviceRightRecord() = default;
    explicit DeviceRightRecord(Bytes bytes); // the first 28 bytes; fewer leave the rest zero

    Bytes bytes() const { return data; }
    MutableBytes bytes() { return data; }

    CardWords card() const { return readCardWords(data); }
    void setCard(CardWords card);

    std::uint16_t word16(std::size_t at) const { return ByteReader{data}.u16le(at); }
    std::uint32_t word32(std::size_t at) const { return ByteReader{data}.u32le(at); }
    std::uint8_t byte(std::size_t at) const { return data[at]; }
    void setWord16(std::size_t at, std::uint16_t value) { ByteWriter{data}.u16le(at, value); }
    void setWord32(std::size_t at, std::uint32_t value) { ByteWriter{data}.u32le(at, value); }
    void setByte(std::size_t at, std::uint8_t value) { data[at] = value; }

    std::uint32_t flags() const { return word32(flagsAt); }
    void setFlags(std::uint32_t flags) { setWord32(flagsAt, flags); }
    // Sets or clears the bits of `mask`.
    void setFlag(std::uint32_t mask, bool on) { setFlags(on ? flags() | mask : flags() & ~mask); }
    // Replaces `width` bits from `shift` by the low bits of `value`.
    void setFlagField(unsigned shift, unsigned width, std::uint32_t value);
    std::uint32_t flagField(unsigned shift, unsigned width) const;

    // A 16-bit time-zone number: its low byte in the zone byte, its high byte in the flags.
    void setZone(std::uint16_t zone);
    std::uint16_t zone() const;

    // Bits 0 to 39 of a reader mask: bits 0 to 7 in the readers byte, 8 to 39 in the readersHigh word.
    void setReaders(std::uint64_t mask);
    std::uint64_t readers() const;

    // Mode 1: at most 8 bytes of the name; a shorter one leaves the rest as it was.
    void setName(std::string_view name);

    bool operator==(const DeviceRightRecord&) const = default;

private:
    std::array<std::uint8_t, size> data{};
};

} // namespace Q7

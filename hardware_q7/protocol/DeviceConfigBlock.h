#pragma once

#include "hardware_q7/protocol/Bytes.h"

namespace Q7 {

// The layout of the block in which a controller describes itself. Addresses start with their first octet. Whoever
// changes a block carries the bytes that have no name here as they are.
struct DeviceConfigBlock {
    static constexpr std::size_t baseSize = 116;
    static constexpr std::size_t nameLengthAt = 0;
    static constexpr std::size_t nameAt = 1;
    static constexpr std::size_t nameSize = 15;
    static constexpr std::size_t macAt = 16;
    static constexpr std::size_t macSize = 6;
    static constexpr std::size_t ipAt = 22;
    static constexpr std::size_t ipSize = 4;
    static constexpr std::size_t maskAt = 26;
    static constexpr std::size_t gateAt = 30;
    static constexpr std::size_t serverAt = 34;     // the computer that the controller reports to
    static constexpr std::size_t devicePortAt = 38; // big-endian
    static constexpr std::size_t serverPortAt = 40; // big-endian
    static constexpr std::size_t reportModeAt = 42;
    static constexpr std::size_t groupNoAt = 43;
    static constexpr std::size_t variantAt = 44;
    static constexpr std::size_t deviceNoAt = 45;
    static constexpr std::size_t serialAt = 52;
    static constexpr std::size_t serialSize = 16;
    static constexpr std::size_t formAt = 100; // bits 0 to 3 the IP allocation mode, bits 4 and 5 the form
    static constexpr std::size_t boardTypeAt = 101;
    static constexpr std::size_t networkTimeoutAt = 104;  // little-endian
    static constexpr std::size_t gatePassTimeoutAt = 106; // little-endian, seconds
    static constexpr std::size_t versionAt = 108;
    static constexpr std::size_t versionSize = 7;
    static constexpr std::size_t firstCheckAt = 115;

    // The extended form goes on behind the base form.
    static constexpr std::size_t extendedSize = 192;
    static constexpr std::size_t areaServerAt = 158;
    static constexpr std::size_t areaServerPortAt = 162; // big-endian
    static constexpr std::size_t extendedMarkAt = 190;
    static constexpr std::uint8_t extendedMark = 0xEE;
    static constexpr std::uint8_t extendedForm = 1;
    static constexpr std::size_t secondCheckAt = 191;
};

std::uint8_t ipAllocModeOf(Bytes block);
std::uint8_t blockFormOf(Bytes block);

// False also for bytes that are too few for the extended form.
bool isExtendedBlock(Bytes block);

// A check byte is the sum of all bytes before it. The plural forms are for an extended block and its two.
bool checkDeviceInfoBlock(Bytes block);
bool checkDeviceInfoBlocks(Bytes block);

// These store the check bytes and return the last one.
std::uint8_t deviceInfoBlockChecksum(MutableBytes block);
std::uint8_t deviceInfoBlockChecksums(MutableBytes block);

} // namespace Q7

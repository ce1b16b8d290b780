#include "hardware_q7/protocol/DeviceRightRecord.h"

namespace Q7 {
namespace {

constexpr std::uint32_t maskOf(unsigned width) {
    return width >= 32 ? ~0U : (1U << width) - 1;
}

} // namespace

DeviceRightRecord::DeviceRightRecord(Bytes bytes) {
    std::ranges::copy(atMost(bytes, size), data.begin());
}

void DeviceRightRecord::setCard(CardWords card) {
    setWord32(cardHighAt, card.high);
    setWord32(cardLowAt, card.low);
}

void DeviceRightRecord::setFlagField(unsigned shift, unsigned width, std::uint32_t value) {
    const std::uint32_t mask = maskOf(width) << shift;
    setFlags((flags() & ~mask) | ((value << shift) & mask));
}

std::uint32_t DeviceRightRecord::flagField(unsigned shift, unsigned width) const {
    return (flags() >> shift) & maskOf(width);
}

void DeviceRightRecord::setZone(std::uint16_t zone) {
    setByte(zoneAt, static_cast<std::uint8_t>(zone));
    setFlagField(zoneHighShift, 8, zone >> 8U);
}

std::uint16_t DeviceRightRecord::zone() const {
    return static_cast<std::uint16_t>(byte(zoneAt) | flagField(zoneHighShift, 8) << 8U);
}

void DeviceRightRecord::setReaders(std::uint64_t mask) {
    setByte(readersAt, static_cast<std::uint8_t>(mask));
    setWord32(readersHighAt, static_cast<std::uint32_t>(mask >> 8U));
}

std::uint64_t DeviceRightRecord::readers() const {
    return byte(readersAt) | static_cast<std::uint64_t>(word32(readersHighAt)) << 8U;
}

void DeviceRightRecord::setName(std::string_view name) {
    ByteWriter{data}.bytes(nameAt, asBytes(name.substr(0, nameSize)));
}

} // namespace Q7

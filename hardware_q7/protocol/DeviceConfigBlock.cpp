#include "hardware_q7/protocol/DeviceConfigBlock.h"

namespace Q7 {
namespace {

using Block = DeviceConfigBlock;

bool hasCheckByte(Bytes block, std::size_t at) {
    return ByteReader{block}.u8(at) == byteSumChecksum(slice(block, 0, at));
}

std::uint8_t putCheckByte(MutableBytes block, std::size_t at) {
    const std::uint8_t sum = byteSumChecksum(slice(block, 0, at));
    ByteWriter{block}.u8(at, sum);
    return sum;
}

} // namespace

std::uint8_t ipAllocModeOf(Bytes block) {
    return ByteReader{block}.u8(Block::formAt) & 0x0FU;
}

std::uint8_t blockFormOf(Bytes block) {
    return (ByteReader{block}.u8(Block::formAt) >> 4U) & 3U;
}

bool isExtendedBlock(Bytes block) {
    return block.size() >= Block::extendedSize && blockFormOf(block) == Block::extendedForm &&
           ByteReader{block}.u8(Block::extendedMarkAt) == Block::extendedMark;
}

bool checkDeviceInfoBlock(Bytes block) {
    return hasCheckByte(block, Block::firstCheckAt);
}

bool checkDeviceInfoBlocks(Bytes block) {
    return checkDeviceInfoBlock(block) && hasCheckByte(block, Block::secondCheckAt);
}

std::uint8_t deviceInfoBlockChecksum(MutableBytes block) {
    return putCheckByte(block, Block::firstCheckAt);
}

std::uint8_t deviceInfoBlockChecksums(MutableBytes block) {
    deviceInfoBlockChecksum(block);
    return putCheckByte(block, Block::secondCheckAt);
}

} // namespace Q7

#include "hardware_q7/protocol/StoreInfo.h"

#include <algorithm>
#include <array>

namespace Q7 {
namespace {

struct FixedSizes {
    unsigned rightSectors; // D
    unsigned rehashSectors;
    unsigned logSectors;
    unsigned secondSectors;
    std::optional<unsigned> secondBlocks; // A, computed when none
    std::optional<unsigned> bitmapBlocks; // B, computed when none
};

constexpr std::array<FixedSizes, 3> sizesByType{{
    {500, 50, 2545, 999, 47, 146},
    {1600, 0, 1000, 0, std::nullopt, std::nullopt},
    {0, 0, 4090, 0, std::nullopt, std::nullopt},
}};

constexpr unsigned ceilDiv(unsigned value, unsigned divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

int storageTypeOf(std::uint8_t configByte100) {
    return configByte100 >> 6;
}

std::optional<StoreInfo> computeStoreInfo(int storageType, unsigned recordSize, bool flashBuckets,
                                          unsigned previousTankStartBlock) {
    if (storageType < 0 || static_cast<std::size_t>(storageType) >= sizesByType.size())
        return std::nullopt;
    const FixedSizes& sizes = sizesByType[static_cast<std::size_t>(storageType)];

    StoreInfo info;
    info.storageType = storageType;
    info.recordSize = recordSize;
    info.flashBuckets = flashBuckets;
    info.flashRightSectors = sizes.rightSectors;
    info.flashRehashSectors = sizes.rehashSectors;
    info.flashLogSectors = sizes.logSectors;
    info.flashSecondSectors = sizes.secondSectors;

    constexpr unsigned secondIndexBytes = 24;
    info.eepromSecondBlocks =
        sizes.secondBlocks.value_or(ceilDiv(sizes.secondSectors * secondIndexBytes, StoreInfo::blockSize));
    if (sizes.bitmapBlocks) {
        info.eepromBitmapBlocks = *sizes.bitmapBlocks;
    } else {
        const unsigned previousTanks =
            StoreInfo::eepromBlocks - std::min(previousTankStartBlock, StoreInfo::eepromBlocks);
        const unsigned slots = info.flashCapacity() + info.slotsPerTank() * previousTanks;
        info.eepromBitmapBlocks = ceilDiv(slots, 8 * StoreInfo::blockSize);
    }

    const unsigned taken = StoreInfo::headBlocks + info.eepromSecondBlocks + info.eepromBitmapBlocks;
    info.eepromTankBlocks = taken < StoreInfo::eepromBlocks ? StoreInfo::eepromBlocks - taken : 0;
    return info;
}

} // namespace Q7

#pragma once

#include <cstdint>
#include <optional>

namespace Q7 {

// How a controller's right storage is divided, in EEPROM blocks of 512 bytes and FLASH sectors of 4096.
//
// EEPROM, 512 blocks: block 0 the head (six 0x55 bytes, then zero, the device configuration block at byte 64),
// blocks 1 and 2 the run information, blocks 3 to 10 zero, then A blocks of the second index, the slot bitmap of B
// blocks and C tanks of one block each. FLASH, 4096 sectors, 0xFF where nothing is stored: sector 0, D sectors of
// right buckets, then E, F and G sectors for the rehash area, the log and the second records, and a last sector.
//
// Each right slot has one bit in the bitmap, least significant bit first: the bucket slots when buckets are used,
// then the tank slots, then those of the rehash area.
struct StoreInfo {
    static constexpr unsigned blockSize = 512;
    static constexpr unsigned sectorSize = 4096;
    static constexpr unsigned eepromBlocks = 512;
    static constexpr unsigned flashSectors = 4096;
    static constexpr unsigned headBlocks = 1 + 2 + 8; // up to the second index

    int storageType = 0;
    unsigned recordSize = 28; // R, bytes per slot
    bool flashBuckets = false;

    unsigned eepromSecondBlocks = 0; // A
    unsigned eepromBitmapBlocks = 0; // B
    unsigned eepromTankBlocks = 0;   // C, the tank count
    unsigned flashRightSectors = 0;  // D, the bucket count
    unsigned flashRehashSectors = 0; // E
    unsigned flashLogSectors = 0;    // F
    unsigned flashSecondSectors = 0; // G

    unsigned tankCount() const { return eepromTankBlocks; }
    unsigned bitmapStartBlock() const { return headBlocks + eepromSecondBlocks; }
    unsigned tankStartBlock() const { return bitmapStartBlock() + eepromBitmapBlocks; }
    unsigned bitmapCapacity() const { return eepromBitmapBlocks * 8 * blockSize; }

    unsigned slotsPerBucket() const { return sectorSize / recordSize; }
    unsigned slotsPerTank() const { return blockSize / recordSize; }
    unsigned flashCapacity() const { return flashBuckets ? slotsPerBucket() * flashRightSectors : 0; }
    unsigned tankCapacity() const { return slotsPerTank() * eepromTankBlocks; }

    // The first sector behind the buckets, the rehash area, the log and the second records.
    unsigned rightSectorEnd() const { return flashRightSectors + 1; }
    unsigned rehashSectorEnd() const { return rightSectorEnd() + flashRehashSectors; }
    unsigned logSectorEnd() const { return rehashSectorEnd() + flashLogSectors; }
    unsigned secondSectorEnd() const { return logSectorEnd() + flashSecondSectors; }

    // Beyond 512 when A and B leave no room, and then C is 0.
    unsigned eepromBlockTotal() const {
        return headBlocks + eepromSecondBlocks + eepromBitmapBlocks + eepromTankBlocks;
    }
    unsigned flashSectorTotal() const { return secondSectorEnd() + 1; }
    bool fits() const { return eepromBlockTotal() <= eepromBlocks && flashSectorTotal() <= flashSectors; }
};

// The storage type is bits 6 and 7 of the configuration block's byte 100. Types 0 to 2 have fixed FLASH sizes;
// types 1 and 2 size the bitmap for the bucket slots and for the tank slots that the tanks starting at
// `previousTankStartBlock` would hold. None for type 3, which has no sizes. `recordSize` must not be 0.
std::optional<StoreInfo> computeStoreInfo(int storageType, unsigned recordSize, bool flashBuckets,
                                          unsigned previousTankStartBlock);

int storageTypeOf(std::uint8_t configByte100);

} // namespace Q7

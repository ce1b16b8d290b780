/*
 * Looks up rights in images of a controller's EEPROM and flash. The constructor derives the
 * geometry from the run information, and `find` hashes the card words, searches one flash bucket
 * and then probes tanks in the EEPROM. One bitmap covers both areas, with the bucket slots
 * numbered before the tank slots. The object keeps only spans, so both images must outlive it.
 */
#include "tests/support/StoredRights.h"

#include <algorithm>

namespace test {
namespace {

constexpr std::uint32_t block = 512;
constexpr std::uint32_t sector = 4096;

Frame littleEndian(std::uint32_t word) {
    return {static_cast<std::uint8_t>(word), static_cast<std::uint8_t>(word >> 8),
            static_cast<std::uint8_t>(word >> 16), static_cast<std::uint8_t>(word >> 24)};
}

} // namespace

StoredRights::StoredRights(std::span<const std::uint8_t> eeprom, std::span<const std::uint8_t> flash)
    : eeprom{eeprom}, flash{flash} {
    const std::uint8_t storageType = eeprom[64 + 100] >> 6;
    buckets = storageType == 0 ? 500 : storageType == 1 ? 1600 : 0;
    mode = word32(runInfoAt + 864);
    size = mode == 3 ? 4 : mode == 4 ? 8 : mode == 0 ? 24 : 28;
    const bool usesBuckets = (eeprom[runInfoAt + 868] & 4) != 0;
    // Slots do not cross sectors, so the division comes first: 4096 / 28 = 146 slots a bucket, and
    // 1600 buckets give 233600.
    bucketSlots = usesBuckets ? sector / size * buckets : 0;

    // A bitmap block covers 4096 slots, one bit each. Both areas are laid out backwards from block
    // 512: 262144 bits take 64 blocks, so with 100 tanks the tanks start at block 412 and the
    // bitmap at 348.
    const std::uint32_t bitmapBlocks = word32(runInfoAt + 896) / (8 * block);
    tanks = (word32(runInfoAt + 900) - bucketSlots) / (block / size);
    tankStartBlock = 512 - tanks;
    bitmapStartBlock = tankStartBlock - bitmapBlocks;
}

std::uint32_t StoredRights::hash(std::uint32_t cardHigh, std::uint32_t cardLow) {
    std::uint32_t value = 0;
    // The high word goes first, each word from its low byte, and the value wraps at 32 bits. Card
    // words 0 and 258 end in the bytes 2, 1, 0, 0 and give 2, 67, 2211, 72963.
    for (const std::uint8_t byte : join({littleEndian(cardHigh), littleEndian(cardLow)}))
        value = value * 33 + byte;
    return value;
}

std::optional<Frame> StoredRights::find(std::uint32_t cardHigh, std::uint32_t cardLow) const {
    const std::uint32_t key = hash(cardHigh, cardLow);
    const Frame slotKey = keyOf(cardHigh, cardLow);
    const auto holds = [&](std::span<const std::uint8_t> slot) {
        return std::ranges::equal(slotKey, slot.first(slotKey.size()));
    };
    if (bucketSlots > 0) {
        const std::uint32_t bucket = key % buckets;
        const std::uint32_t perBucket = sector / size;
        for (std::uint32_t index = 0; index < perBucket; ++index) {
            // A free slot ends the whole search; only a full bucket leads on to the tanks.
            if (!isTaken(bucket * perBucket + index))
                return std::nullopt;
            // The first flash sector holds no bucket: bucket 3, slot 2 of 28 bytes starts at 4 *
            // 4096 + 56 = 16440.
            const auto slot = flash.subspan((bucket + 1) * sector + index * size, size);
            if (holds(slot))
                return Frame(slot.begin(), slot.end());
        }
    }
    if (tanks == 0)
        return std::nullopt;
    const std::uint32_t perTank = block / size;
    const std::uint32_t longestProbe = word16(runInfoAt + 886);
    // The limit is inclusive, so a longest probe of 0 still searches the home tank. Probing wraps
    // round: from tank 99 of 100 it goes on to tank 0.
    for (std::uint32_t probe = 0; probe <= longestProbe && probe < tanks; ++probe) {
        const std::uint32_t tank = (key % tanks + probe) % tanks;
        for (std::uint32_t index = 0; index < perTank; ++index) {
            if (!isTaken(bucketSlots + tank * perTank + index))
                return std::nullopt;
            const auto slot = eeprom.subspan((tankStartBlock + tank) * block + index * size, size);
            if (holds(slot))
                return Frame(slot.begin(), slot.end());
        }
    }
    return std::nullopt;
}

std::uint32_t StoredRights::word32(std::size_t at) const {
    return word16(at) | word16(at + 2) << 16;
}

std::uint32_t StoredRights::word16(std::size_t at) const {
    return eeprom[at] | static_cast<std::uint32_t>(eeprom[at + 1]) << 8;
}

bool StoredRights::isTaken(std::uint32_t slot) const {
    // Slot 13 is bit 5 of the bitmap's byte 1.
    return (eeprom[bitmapStartBlock * block + slot / 8] >> (slot % 8) & 1) != 0;
}

Frame StoredRights::keyOf(std::uint32_t cardHigh, std::uint32_t cardLow) const {
    // A slot of mode 3 has room for the low word alone, though the hash still takes both.
    return mode == 3 ? littleEndian(cardLow) : join({littleEndian(cardHigh), littleEndian(cardLow)});
}

} // namespace test

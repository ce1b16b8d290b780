#pragma once

#include "hardware_q7/protocol/DeviceConfigBlock.h"
#include "hardware_q7/protocol/DeviceRightRecord.h"
#include "hardware_q7/protocol/DeviceRunInfo.h"
#include "hardware_q7/protocol/StoreInfo.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>

namespace Q7 {

// The store fields of the run information: where the EEPROM image keeps it, and its fields that describe the
// right store. Numbers are little-endian.
struct StoreFields {
    static constexpr std::size_t runInfoAt = 512; // in the EEPROM image
    static constexpr std::size_t runInfoSize = DeviceRunInfo::size;
    static constexpr std::size_t configAt = 64;
    static constexpr std::size_t configSize = DeviceConfigBlock::extendedSize;
    static constexpr std::size_t storageTypeAt = 100; // in the configuration block

    static constexpr std::size_t statusAt = DeviceRunInfo::systemStatusAt;
    static constexpr std::uint32_t statusDoesNotFit = 0xF6;
    static constexpr std::size_t rightCountAt = DeviceRunInfo::rightCountAt;
    static constexpr std::size_t rightModeAt = DeviceRunInfo::rightModeAt;
    static constexpr std::size_t storeFlagsAt = 868;
    static constexpr std::uint8_t flashBucketsFlag = 4;
    static constexpr std::size_t longestProbeAt = 886; // 16 bits, as the next three
    static constexpr std::size_t eepromBlocksAt = 888;
    static constexpr std::size_t flashSectorsAt = 890;
    static constexpr std::size_t rightMaximumAt = 892;
    static constexpr std::size_t bitmapCapacityAt = 896;
    static constexpr std::size_t slotCapacityAt = 900;
    static constexpr std::size_t logMaximumAt = 904;
    static constexpr std::size_t secondMaximumAt = 908;
    static constexpr std::size_t secondIndexSizeAt = 912; // 16 bits, as the next
    static constexpr std::size_t secondRecordRoomAt = 914;
};

// The key of a right, its card words as the record holds them, hashed as the controller's firmware does.
std::uint32_t rightHash(Bytes key);

// What a slot holds of the record in a store of that run-information right mode: the whole record in modes 1 and
// 2, the low card word in mode 3, both card words in mode 4, and zero bytes behind.
std::array<std::uint8_t, DeviceRightRecord::size> encodeRight(std::uint32_t rightMode, const DeviceRightRecord& right);

enum class StoreArea { none = 0, flash = 1, eeprom = 2 };

// Where a right went.
struct Placement {
    StoreArea area = StoreArea::none;
    std::uint32_t address = 0; // inside the image of its area
    std::uint32_t hash = 0;
    std::uint32_t bucket = 0; // the hash modulo the bucket count, 0 without buckets
    // A slot number beyond the bitmap that the search met and took for a taken slot; -1 for none.
    int invalidSlot = -1;
};

enum class PrepareResult { prepared, unknownStorageType, noRecordForm };

// The placements of an image since its preparation, by key: "ok" for every right placed, "eeprom-ok" for those of
// them that went to a tank, "fail" for those that found no slot.
using StoreStatistics = std::map<std::string, int, std::less<>>;

// A byte-exact copy of a controller's right storage, which a full upload fills and sends block by block. Each
// image keeps the layout that was computed for it. About 17 MB. Any thread may call it; a placement and a
// preparation exclude each other, and the bytes it hands out change under a placement that runs meanwhile.
class RightStoreImage {
public:
    static constexpr std::size_t eepromSize = std::size_t{StoreInfo::eepromBlocks} * StoreInfo::blockSize;
    static constexpr std::size_t flashSize = std::size_t{StoreInfo::flashSectors} * StoreInfo::sectorSize;

    RightStoreImage();

    // Lays the image out anew from the controller's configuration block and run information, with slots of
    // `recordSize` bytes, and sets the right count to 0. Slots take the record form of the run information's right
    // mode, or of `shortRunInfoMode` when the run information ends before its right mode. A storage type without
    // sizes, or a right mode without a record form, discards the image instead.
    PrepareResult initStoreImage(Bytes config, Bytes runInfo, unsigned recordSize, unsigned previousTankStartBlock,
                                 std::uint32_t shortRunInfoMode);

    // Until the next preparation there is nothing to place or send.
    void discard();
    bool isPrepared() const;

    // The layout; meaningful while the image is prepared.
    StoreInfo info() const;

    // Into the bucket of its hash, else into the first tank from its hash on with a free slot.
    Placement appendRight(const DeviceRightRecord& right);

    // Whether that byte range of an image is to be sent: the EEPROM head and bitmap always, else when a slot that
    // overlaps it is taken.
    bool blockHasRights(bool eeprom, std::size_t offset, std::size_t length) const;

    Bytes eeprom() const { return eepromBytes; }
    Bytes flash() const { return flashBytes; }

    StoreStatistics statistics() const;
    std::uint32_t rightCount() const;

private:
    // With `lock` held, as everything below. Where the slot's bit is; none for a slot beyond the bitmap.
    std::optional<std::size_t> bitmapByte(std::uint32_t slot) const;
    // A slot beyond the bitmap counts as taken, and the first one met goes to `invalidSlot` unless that is null.
    bool testRightMask(std::uint32_t slot, int* invalidSlot) const;
    // Also moves on where the search of the slot's bucket or tank starts.
    void setRightMask(std::uint32_t slot);
    // The first free slot of `count` from `first`, or -1.
    std::int64_t findFreeFlashSlot(std::uint32_t first, std::uint32_t count, int* invalidSlot) const;
    // The free slot of the bucket, or -1.
    std::int64_t findFreeBucketSlot(std::uint32_t bucket, int* invalidSlot) const;
    // The EEPROM address of a free slot in the first tank from the hash's on that has one, or -1. Notes how far the
    // search went in the run information's longest probe.
    std::int64_t findFreeEepromSlot(std::uint32_t hash, int* invalidSlot);
    std::uint32_t eepromSlotIndex(std::size_t address) const;
    // Whether a slot that overlaps the range is taken, in a region of units that each hold their slots from their
    // start, numbered on from `firstSlot`.
    bool anySlotTaken(std::size_t offset, std::size_t length, std::size_t regionStart, std::size_t regionEnd,
                      std::size_t unitSize, std::uint32_t firstSlot) const;
    void writeRunInfoFields();
    ByteWriter runInfoWriter() { return ByteWriter{MutableBytes{eepromBytes}.subspan(StoreFields::runInfoAt)}; }
    ByteReader runInfoReader() const { return ByteReader{Bytes{eepromBytes}.subspan(StoreFields::runInfoAt)}; }

    mutable std::mutex lock;
    OwnedBytes eepromBytes;
    OwnedBytes flashBytes;
    std::optional<StoreInfo> layout;
    std::uint32_t recordForm = 0; // a right mode
    StoreStatistics counts{{"ok", 0}, {"eeprom-ok", 0}, {"fail", 0}};
    // Slots are taken in order inside a bucket or a tank and freed only by a preparation, so these say where the
    // search for a free one starts, and a placement costs the same however full the store is.
    std::vector<std::uint32_t> bucketFill;
    std::vector<std::uint32_t> tankFill;
    std::vector<std::uint64_t> fullTanks; // one bit per tank
};

// The image of the controller with that serial text, made empty on first use and kept for the life of the process.
RightStoreImage& getRightStore(std::string_view serial);
// The same, but null for a serial whose image was never made; makes none.
RightStoreImage* findRightStore(std::string_view serial);

} // namespace Q7

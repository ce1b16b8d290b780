#include "hardware_q7/protocol/RightStoreImage.h"

#include <bit>
#include <map>
#include <memory>

namespace Q7 {
namespace {

constexpr std::size_t headMarkSize = 6;
constexpr std::uint8_t headMark = 0x55;
constexpr std::uint8_t erased = 0xFF;
constexpr std::size_t alwaysSentBytes = 3 * std::size_t{StoreInfo::blockSize}; // the head and the run information

bool hasRecordForm(std::uint32_t rightMode) {
    return rightMode >= 1 && rightMode <= 4;
}

// The bytes, cut or filled up with zero bytes to that size.
OwnedBytes sized(Bytes bytes, std::size_t size) {
    OwnedBytes copy = copyOf(atMost(bytes, size));
    copy.resize(size);
    return copy;
}

} // namespace

std::uint32_t rightHash(Bytes key) {
    std::uint32_t hash = 0;
    for (const std::uint8_t byte : key.first(8))
        hash = hash * 33 + byte;
    return hash;
}

std::array<std::uint8_t, DeviceRightRecord::size> encodeRight(std::uint32_t rightMode, const DeviceRightRecord& right) {
    std::array<std::uint8_t, DeviceRightRecord::size> slot{};
    const Bytes record = right.bytes();
    switch (rightMode) {
    case 1:
    case 2:
        std::ranges::copy(record, slot.begin());
        break;
    case 3:
        std::ranges::copy(record.subspan(DeviceRightRecord::cardLowAt, 4), slot.begin());
        break;
    case 4:
        std::ranges::copy(record.first(8), slot.begin());
        break;
    default:
        break;
    }
    return slot;
}

RightStoreImage::RightStoreImage() : eepromBytes(eepromSize), flashBytes(flashSize, erased) {}

PrepareResult RightStoreImage::initStoreImage(Bytes config, Bytes runInfoBytes, unsigned recordSize,
                                              unsigned previousTankStartBlock, std::uint32_t shortRunInfoMode) {
    const OwnedBytes configBlock = sized(config, StoreFields::configSize);
    const OwnedBytes info = sized(runInfoBytes, StoreFields::runInfoSize);
    const ByteReader given{info};
    const std::uint32_t form =
        runInfoBytes.size() >= StoreFields::rightModeAt + 4 ? given.u32le(StoreFields::rightModeAt) : shortRunInfoMode;

    const std::lock_guard guard{lock};
    const auto computed = computeStoreInfo(storageTypeOf(configBlock[StoreFields::storageTypeAt]), recordSize,
                                           (given.u8(StoreFields::storeFlagsAt) & StoreFields::flashBucketsFlag) != 0,
                                           previousTankStartBlock);
    const PrepareResult result = !computed              ? PrepareResult::unknownStorageType
                                 : !hasRecordForm(form) ? PrepareResult::noRecordForm
                                                        : PrepareResult::prepared;
    if (result != PrepareResult::prepared) {
        layout.reset();
        return result;
    }

    std::ranges::fill(eepromBytes, 0);
    std::ranges::fill(flashBytes, erased);
    ByteWriter eeprom{eepromBytes};
    eeprom.fill(0, headMarkSize, headMark);
    eeprom.bytes(StoreFields::configAt, configBlock);
    eeprom.bytes(StoreFields::runInfoAt, info);

    layout = computed;
    recordForm = form;
    writeRunInfoFields();
    runInfoWriter().u32le(StoreFields::rightCountAt, 0);
    counts = {{"ok", 0}, {"eeprom-ok", 0}, {"fail", 0}};
    bucketFill.assign(layout->flashRightSectors, 0);
    tankFill.assign(layout->eepromTankBlocks, 0);
    fullTanks.assign((layout->eepromTankBlocks + 63) / 64, 0);
    return result;
}

void RightStoreImage::writeRunInfoFields() {
    const StoreInfo& store = *layout;
    const unsigned slotCapacity = store.flashCapacity() + store.tankCapacity();
    const unsigned secondIndexSize = store.eepromSecondBlocks * 64;
    const unsigned secondRecordRoom = store.flashSecondSectors * 3;
    ByteWriter out = runInfoWriter();
    out.u16le(StoreFields::eepromBlocksAt, static_cast<std::uint16_t>(store.eepromBlockTotal()));
    out.u16le(StoreFields::flashSectorsAt, static_cast<std::uint16_t>(store.flashSectorTotal()));
    out.u32le(StoreFields::rightMaximumAt, std::min(store.bitmapCapacity(), slotCapacity));
    out.u32le(StoreFields::bitmapCapacityAt, store.bitmapCapacity());
    out.u32le(StoreFields::slotCapacityAt, slotCapacity);
    out.u32le(StoreFields::logMaximumAt, store.flashLogSectors * 256);
    out.u32le(StoreFields::secondMaximumAt, std::min(secondIndexSize, secondRecordRoom));
    out.u16le(StoreFields::secondIndexSizeAt, static_cast<std::uint16_t>(secondIndexSize));
    out.u16le(StoreFields::secondRecordRoomAt, static_cast<std::uint16_t>(secondRecordRoom));
    if (!store.fits())
        out.u32le(StoreFields::statusAt, StoreFields::statusDoesNotFit);
}

void RightStoreImage::discard() {
    const std::lock_guard guard{lock};
    layout.reset();
}

bool RightStoreImage::isPrepared() const {
    const std::lock_guard guard{lock};
    return layout.has_value();
}

StoreInfo RightStoreImage::info() const {
    const std::lock_guard guard{lock};
    return layout.value_or(StoreInfo{});
}

StoreStatistics RightStoreImage::statistics() const {
    const std::lock_guard guard{lock};
    return counts;
}

std::uint32_t RightStoreImage::rightCount() const {
    const std::lock_guard guard{lock};
    return runInfoReader().u32le(StoreFields::rightCountAt);
}

std::optional<std::size_t> RightStoreImage::bitmapByte(std::uint32_t slot) const {
    const std::size_t at = std::size_t{layout->bitmapStartBlock()} * StoreInfo::blockSize + slot / 8;
    if (slot / 8 >= std::size_t{layout->eepromBitmapBlocks} * StoreInfo::blockSize || at >= eepromSize)
        return std::nullopt;
    return at;
}

bool RightStoreImage::testRightMask(std::uint32_t slot, int* invalidSlot) const {
    const auto at = bitmapByte(slot);
    if (!at) {
        if (invalidSlot && *invalidSlot < 0)
            *invalidSlot = static_cast<int>(slot);
        return true;
    }
    return (eepromBytes[*at] >> (slot % 8) & 1) != 0;
}

void RightStoreImage::setRightMask(std::uint32_t slot) {
    const auto at = bitmapByte(slot);
    if (!at)
        return;
    eepromBytes[*at] |= static_cast<std::uint8_t>(1U << (slot % 8));

    const std::uint32_t flashCapacity = layout->flashCapacity();
    if (slot < flashCapacity) {
        const std::uint32_t per = layout->slotsPerBucket();
        std::uint32_t& fill = bucketFill[slot / per];
        fill = std::max(fill, slot % per + 1);
        return;
    }
    const std::uint32_t per = layout->slotsPerTank();
    const std::uint32_t tank = (slot - flashCapacity) / per;
    if (tank >= layout->tankCount())
        return;
    std::uint32_t& fill = tankFill[tank];
    fill = std::max(fill, (slot - flashCapacity) % per + 1);
    if (fill == per)
        fullTanks[tank / 64] |= std::uint64_t{1} << (tank % 64);
}

std::int64_t RightStoreImage::findFreeFlashSlot(std::uint32_t first, std::uint32_t count, int* invalidSlot) const {
    const std::uint32_t end = first + count;
    for (std::uint32_t slot = first; slot < end;) {
        if (const auto at = bitmapByte(slot); at && slot % 8 == 0 && end - slot >= 8 && eepromBytes[*at] == 0xFF) {
            slot += 8;
            continue;
        }
        if (!testRightMask(slot, invalidSlot))
            return slot;
        ++slot;
    }
    return -1;
}

std::int64_t RightStoreImage::findFreeBucketSlot(std::uint32_t bucket, int* invalidSlot) const {
    const std::uint32_t per = layout->slotsPerBucket();
    const std::uint32_t fill = bucketFill[bucket];
    return findFreeFlashSlot(bucket * per + fill, per - fill, invalidSlot);
}

std::uint32_t RightStoreImage::eepromSlotIndex(std::size_t address) const {
    const std::size_t size = layout->recordSize;
    return static_cast<std::uint32_t>(layout->flashCapacity() +
                                      StoreInfo::blockSize / size *
                                          (address / StoreInfo::blockSize - layout->tankStartBlock()) +
                                      address % StoreInfo::blockSize / size);
}

std::int64_t RightStoreImage::findFreeEepromSlot(std::uint32_t hash, int* invalidSlot) {
    const std::uint32_t tanks = layout->tankCount();
    if (tanks == 0)
        return -1;
    const std::uint32_t per = layout->slotsPerTank();
    const std::uint32_t start = hash % tanks;
    // The first tank from `from` on that may have a free slot, or `tanks`.
    const auto nextOpen = [&](std::uint32_t from) {
        for (std::uint32_t tank = from; tank < tanks;) {
            const std::uint64_t open = ~fullTanks[tank / 64] >> (tank % 64);
            if (open != 0)
                return std::min(tanks, tank + static_cast<std::uint32_t>(std::countr_zero(open)));
            tank = (tank / 64 + 1) * 64;
        }
        return tanks;
    };

    for (;;) {
        std::uint32_t tank = nextOpen(start);
        if (tank == tanks)
            tank = nextOpen(0);
        if (tank == tanks)
            return -1;
        const std::uint32_t fill = tankFill[tank];
        const std::uint32_t first = layout->flashCapacity() + per * tank;
        const std::int64_t slot = findFreeFlashSlot(first + fill, per - fill, invalidSlot);
        if (slot < 0) {
            fullTanks[tank / 64] |= std::uint64_t{1} << (tank % 64);
            continue;
        }
        const std::uint32_t probe = (tank + tanks - start) % tanks;
        if (probe > runInfoReader().u16le(StoreFields::longestProbeAt))
            runInfoWriter().u16le(StoreFields::longestProbeAt, static_cast<std::uint16_t>(probe));
        return (std::int64_t{layout->tankStartBlock()} + tank) * StoreInfo::blockSize +
               (slot - first) * std::int64_t{layout->recordSize};
    }
}

Placement RightStoreImage::appendRight(const DeviceRightRecord& right) {
    Placement placement;
    placement.hash = rightHash(right.bytes());

    const std::lock_guard guard{lock};
    if (!layout) {
        ++counts["fail"];
        return placement;
    }
    const auto form = encodeRight(recordForm, right);
    const Bytes encoded = Bytes{form.data(), layout->recordSize};
    const std::uint32_t buckets = layout->flashRightSectors;
    placement.bucket = buckets > 0 ? placement.hash % buckets : 0;

    std::int64_t address = -1;
    if (layout->flashBuckets && buckets > 0) {
        if (const std::int64_t slot = findFreeBucketSlot(placement.bucket, &placement.invalidSlot); slot >= 0) {
            const std::uint32_t per = layout->slotsPerBucket();
            address = std::int64_t{placement.bucket + 1} * StoreInfo::sectorSize +
                      slot % per * std::int64_t{layout->recordSize};
            ByteWriter{flashBytes}.bytes(static_cast<std::size_t>(address), encoded);
            setRightMask(static_cast<std::uint32_t>(slot));
            placement.area = StoreArea::flash;
        }
    }
    if (address < 0) {
        address = findFreeEepromSlot(placement.hash, &placement.invalidSlot);
        if (address >= 0) {
            ByteWriter{eepromBytes}.bytes(static_cast<std::size_t>(address), encoded);
            setRightMask(eepromSlotIndex(static_cast<std::size_t>(address)));
            placement.area = StoreArea::eeprom;
            ++counts["eeprom-ok"];
        }
    }
    if (address < 0) {
        ++counts["fail"];
        return placement;
    }
    placement.address = static_cast<std::uint32_t>(address);
    ++counts["ok"];
    runInfoWriter().u32le(StoreFields::rightCountAt, runInfoReader().u32le(StoreFields::rightCountAt) + 1);
    return placement;
}

bool RightStoreImage::anySlotTaken(std::size_t offset, std::size_t length, std::size_t regionStart,
                                   std::size_t regionEnd, std::size_t unitSize, std::uint32_t firstSlot) const {
    const std::size_t size = layout->recordSize;
    const std::size_t per = unitSize / size;
    const std::size_t end = std::min(offset + length, regionEnd);
    for (std::size_t at = std::max(offset, regionStart); at < end;) {
        const std::size_t unit = (at - regionStart) / unitSize;
        const std::size_t unitStart = regionStart + unit * unitSize;
        const std::size_t unitEnd = std::min(unitStart + unitSize, end);
        const std::size_t last = std::min((unitEnd - 1 - unitStart) / size, per - 1);
        for (std::size_t slot = (at - unitStart) / size; slot <= last; ++slot)
            if (testRightMask(static_cast<std::uint32_t>(firstSlot + unit * per + slot), nullptr))
                return true;
        at = unitStart + unitSize;
    }
    return false;
}

bool RightStoreImage::blockHasRights(bool eeprom, std::size_t offset, std::size_t length) const {
    const std::lock_guard guard{lock};
    if (!layout)
        return false;
    const StoreInfo& store = *layout;
    const std::size_t end = offset + length;
    if (eeprom) {
        const std::size_t bitmapStart = std::size_t{store.bitmapStartBlock()} * StoreInfo::blockSize;
        const std::size_t tankStart = std::size_t{store.tankStartBlock()} * StoreInfo::blockSize;
        if (offset < alwaysSentBytes || (end > bitmapStart && offset < tankStart))
            return true;
        if (end <= tankStart || offset >= eepromSize)
            return false;
        return anySlotTaken(offset, length, tankStart, eepromSize, StoreInfo::blockSize, store.flashCapacity());
    }

    const std::size_t bucketsStart = StoreInfo::sectorSize;
    const std::size_t bucketsEnd = std::size_t{store.rightSectorEnd()} * StoreInfo::sectorSize;
    const std::size_t rehashEnd = std::size_t{store.rehashSectorEnd()} * StoreInfo::sectorSize;
    if (store.flashBuckets && end > bucketsStart && offset < bucketsEnd &&
        anySlotTaken(offset, length, bucketsStart, bucketsEnd, StoreInfo::sectorSize, 0))
        return true;
    return end > bucketsEnd && offset < rehashEnd &&
           anySlotTaken(offset, length, bucketsEnd, rehashEnd, StoreInfo::sectorSize,
                        store.flashCapacity() + store.tankCapacity());
}

namespace {

std::mutex imagesLock; // guards `images`
std::map<std::string, std::unique_ptr<RightStoreImage>, std::less<>> images;

} // namespace

RightStoreImage& getRightStore(std::string_view serial) {
    const std::lock_guard guard{imagesLock};
    auto found = images.find(serial);
    if (found == images.end())
        found = images.emplace(std::string{serial}, std::make_unique<RightStoreImage>()).first;
    return *found->second;
}

RightStoreImage* findRightStore(std::string_view serial) {
    const std::lock_guard guard{imagesLock};
    const auto found = images.find(serial);
    return found == images.end() ? nullptr : found->second.get();
}

} // namespace Q7

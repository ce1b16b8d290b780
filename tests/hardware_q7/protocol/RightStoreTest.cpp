#include "hardware_q7/protocol/RightStoreImage.h"
#include "tests/support/StoredRights.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <chrono>

namespace Q7 {
namespace {

using test::Frame;
using test::StoredRights;

constexpr bool withBuckets = true;

struct Controller {
    Frame config = Frame(192);
    Frame runInfo = Frame(960);
};

// A controller of that storage type and run-information right mode, which says whether it uses its FLASH buckets.
Controller controller(int storageType, std::uint8_t rightMode = 2, bool buckets = withBuckets) {
    Controller made;
    made.config[100] = static_cast<std::uint8_t>(storageType << 6 | 0x12);
    test::poke(made.runInfo, 0, "07 00 00 00 00 00 00 00 39 30 00 00"); // a status and a right count
    made.runInfo[864] = rightMode;
    made.runInfo[868] = buckets ? 0x05 : 0x01;
    return made;
}

PrepareResult prepare(RightStoreImage& image, const Controller& from, unsigned recordSize = 28,
                      unsigned previousTankStart = 0) {
    return image.initStoreImage(from.config, from.runInfo, recordSize, previousTankStart, 0);
}

DeviceRightRecord right(std::uint32_t cardLow, std::uint32_t cardHigh = 0) {
    DeviceRightRecord record;
    record.setCard({cardHigh, cardLow});
    record.setReaders(0x0F);
    record.setWord16(DeviceRightRecord::remainCountAt, static_cast<std::uint16_t>(cardLow));
    return record;
}

Frame stored(std::uint32_t cardLow, std::size_t size = 28) {
    const DeviceRightRecord record = right(cardLow);
    return {record.bytes().begin(), record.bytes().begin() + static_cast<std::ptrdiff_t>(size)};
}

// Card numbers, from `after` on, whose rights hash to that remainder.
std::vector<std::uint32_t> cardsHashingTo(std::uint32_t remainder, std::uint32_t divisor, std::size_t count,
                                          std::uint32_t after = 0) {
    std::vector<std::uint32_t> cards;
    for (std::uint32_t card = after + 1; cards.size() < count; ++card)
        if (StoredRights::hash(0, card) % divisor == remainder)
            cards.push_back(card);
    return cards;
}

std::uint32_t word(Bytes image, std::size_t at, std::size_t size = 4) {
    std::uint32_t value = 0;
    for (std::size_t byte = size; byte-- > 0;)
        value = value << 8 | image[at + byte];
    return value;
}

StoredRights storedRights(const RightStoreImage& image) {
    return StoredRights{image.eeprom(), image.flash()};
}

TEST(RightStore, TheHashAndTheSlotFormsAreTheFirmwares) {
    EXPECT_EQ(rightHash(test::bytes("01 00 00 00 00 00 00 00")), 0xEC41D4E1U);

    const DeviceRightRecord record = right(0x44332211, 0x88776655);
    const Frame whole(record.bytes().begin(), record.bytes().end());
    for (const auto& [mode, expected] : std::vector<std::pair<std::uint32_t, Frame>>{
             {1, whole},
             {2, whole},
             {3, test::join({test::bytes("11 22 33 44"), Frame(24)})},
             {4, test::join({test::bytes("55 66 77 88 11 22 33 44"), Frame(20)})},
             {0, Frame(28)},
             {5, Frame(28)}}) {
        const auto slot = encodeRight(mode, record);
        EXPECT_EQ(Frame(slot.begin(), slot.end()), expected) << mode;
    }
}

TEST(RightStore, StorageTypeZeroHasItsFixedLayout) {
    RightStoreImage image;
    const Controller type0 = controller(0);
    ASSERT_EQ(prepare(image, type0), PrepareResult::prepared);
    const StoreInfo info = image.info();
    EXPECT_EQ(
        std::tuple(info.eepromSecondBlocks, info.eepromBitmapBlocks, info.eepromTankBlocks, info.tankStartBlock()),
        std::tuple(47U, 146U, 308U, 204U));

    const Bytes eeprom = image.eeprom();
    EXPECT_EQ(test::hex(eeprom.first(8)), "55 55 55 55 55 55 00 00");
    EXPECT_TRUE(std::ranges::equal(eeprom.subspan(64, 192), type0.config));
    const std::size_t run = 512;
    EXPECT_EQ(word(eeprom, run), 7U) << "the status of a layout that fits";
    EXPECT_EQ(word(eeprom, run + 8), 0U) << "the right count";
    EXPECT_EQ(std::tuple(word(eeprom, run + 888, 2), word(eeprom, run + 890, 2)), std::tuple(512U, 4096U));
    EXPECT_EQ(word(eeprom, run + 892), 78544U) << "73000 bucket slots and 5544 tank slots";
    EXPECT_EQ(std::tuple(word(eeprom, run + 896), word(eeprom, run + 900)), std::tuple(598016U, 78544U));
    EXPECT_EQ(std::tuple(word(eeprom, run + 904), word(eeprom, run + 908)), std::tuple(651520U, 2997U));
    EXPECT_EQ(std::tuple(word(eeprom, run + 912, 2), word(eeprom, run + 914, 2)), std::tuple(3008U, 2997U));
    EXPECT_TRUE(std::ranges::all_of(image.flash(), [](std::uint8_t byte) { return byte == 0xFF; }));
}

TEST(RightStore, TypesOneAndTwoSizeTheirBitmapByThePreviousComputation) {
    const auto first = computeStoreInfo(1, 28, withBuckets, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(std::tuple(first->eepromBitmapBlocks, first->eepromTankBlocks), std::tuple(60U, 441U));
    const auto second = computeStoreInfo(1, 28, withBuckets, first->tankStartBlock());
    EXPECT_EQ(std::tuple(second->eepromBitmapBlocks, second->eepromTankBlocks), std::tuple(59U, 442U));

    const auto type2 = computeStoreInfo(2, 28, withBuckets, 0);
    EXPECT_EQ(std::tuple(type2->flashCapacity(), type2->eepromBitmapBlocks, type2->eepromTankBlocks),
              std::tuple(0U, 3U, 498U));
    EXPECT_EQ(type2->flashSectorTotal(), 4092U);
}

TEST(RightStore, WithoutSizesOrARecordFormThePreparationDiscardsTheImage) {
    for (const Controller& unfit : {controller(3), controller(0, 0), controller(0, 5)}) {
        RightStoreImage image;
        ASSERT_EQ(prepare(image, controller(0)), PrepareResult::prepared);
        ASSERT_EQ(image.appendRight(right(1)).area, StoreArea::flash);

        EXPECT_NE(prepare(image, unfit), PrepareResult::prepared);
        EXPECT_FALSE(image.isPrepared());
        EXPECT_FALSE(image.blockHasRights(true, 0, 512));
        EXPECT_EQ(image.appendRight(right(2)).area, StoreArea::none);
    }
    RightStoreImage image;
    EXPECT_EQ(prepare(image, controller(3)), PrepareResult::unknownStorageType);
    EXPECT_EQ(prepare(image, controller(0, 0)), PrepareResult::noRecordForm);
}

TEST(RightStore, ARunInformationWithoutItsRightModeTakesTheGivenOne) {
    Controller shortOne = controller(0, 3);
    shortOne.runInfo.resize(867);
    RightStoreImage image;
    EXPECT_EQ(image.initStoreImage(shortOne.config, shortOne.runInfo, 28, 0, 0), PrepareResult::noRecordForm);
    ASSERT_EQ(image.initStoreImage(shortOne.config, shortOne.runInfo, 28, 0, 2), PrepareResult::prepared);
    const Placement placed = image.appendRight(right(9));
    ASSERT_EQ(placed.area, StoreArea::eeprom) << "without its store flags the controller uses no buckets";
    EXPECT_TRUE(std::ranges::equal(image.eeprom().subspan(placed.address, 28), stored(9)));
}

TEST(RightStore, ARightGoesToItsBucketAndOnceThatIsFullToATank) {
    RightStoreImage image;
    ASSERT_EQ(prepare(image, controller(0)), PrepareResult::prepared);
    const std::vector<std::uint32_t> cards = cardsHashingTo(7, 500, 147);

    for (std::size_t index = 0; index < 146; ++index) {
        const Placement placed = image.appendRight(right(cards[index]));
        ASSERT_EQ(placed.area, StoreArea::flash);
        ASSERT_EQ(placed.bucket, 7U);
        ASSERT_EQ(placed.address, std::size_t{8} * 4096 + index * 28);
    }
    const Placement overflow = image.appendRight(right(cards.back()));
    EXPECT_EQ(overflow.area, StoreArea::eeprom);
    EXPECT_EQ(overflow.address, (204 + overflow.hash % 308) * 512);
    EXPECT_EQ(overflow.invalidSlot, -1);

    const StoredRights inImage = storedRights(image);
    for (const std::uint32_t card : cards)
        EXPECT_EQ(inImage.find(0, card), stored(card)) << card;
    EXPECT_EQ(inImage.find(0, cardsHashingTo(7, 500, 1, cards.back()).front()), std::nullopt);
    EXPECT_EQ(inImage.rightCount(), 147U);
    EXPECT_EQ(image.statistics().at("ok"), 147);
    EXPECT_EQ(image.statistics().at("eeprom-ok"), 1);
}

TEST(RightStore, TanksAreProbedFromTheHashOnAndTheLongestProbeIsKept) {
    RightStoreImage image;
    ASSERT_EQ(prepare(image, controller(0, 4, !withBuckets), 8), PrepareResult::prepared);
    const std::uint32_t perTank = 512 / 8;
    // Small card numbers hash to multiples of 11 modulo the 308 tanks.
    const std::vector<std::uint32_t> cards = cardsHashingTo(11, 308, 2 * perTank + 1);

    for (std::size_t index = 0; index < cards.size(); ++index) {
        const Placement placed = image.appendRight(right(cards[index]));
        ASSERT_EQ(placed.area, StoreArea::eeprom);
        ASSERT_EQ(placed.address, (204 + 11 + index / perTank) * 512 + index % perTank * 8) << index;
    }
    EXPECT_EQ(word(image.eeprom(), 512 + 886, 2), 2U);
    EXPECT_EQ(storedRights(image).find(0, cards.back()), stored(cards.back(), 8));
}

TEST(RightStore, AFullStoreFails) {
    RightStoreImage image;
    ASSERT_EQ(prepare(image, controller(2)), PrepareResult::prepared);
    const StoreInfo info = image.info();
    ASSERT_EQ(std::tuple(info.flashCapacity(), info.tankCapacity()), std::tuple(0U, 18U * 498));
    std::uint32_t card = 0;
    for (std::uint32_t placed = 0; placed < info.tankCapacity(); ++placed)
        ASSERT_EQ(image.appendRight(right(++card)).area, StoreArea::eeprom);
    EXPECT_EQ(image.appendRight(right(++card)).area, StoreArea::none);
    EXPECT_EQ(image.statistics().at("fail"), 1);
    EXPECT_EQ(image.rightCount(), info.tankCapacity());
}

TEST(RightStore, OnlyTheHeadTheBitmapAndWhatHoldsRightsIsSent) {
    RightStoreImage image;
    ASSERT_EQ(prepare(image, controller(0)), PrepareResult::prepared);
    std::vector<std::size_t> sent;
    for (std::size_t block = 0; block < 512; ++block)
        if (image.blockHasRights(true, block * 512, 512))
            sent.push_back(block);
    EXPECT_EQ(sent.size(), 3U + 146U);
    EXPECT_EQ(sent.at(3), 58U);
    EXPECT_EQ(sent.back(), 203U);
    for (std::size_t block = 0; block < 32768; block += 7)
        ASSERT_FALSE(image.blockHasRights(false, block * 512, block % 8 == 0 ? 4096 : 512)) << block;

    // Bucket 0 is sector 1; its first block stands for the whole sector.
    const std::vector<std::uint32_t> cards = cardsHashingTo(0, 500, 19);
    for (std::size_t index = 0; index < 18; ++index)
        image.appendRight(right(cards[index]));
    EXPECT_TRUE(image.blockHasRights(false, 4096, 4096));
    EXPECT_FALSE(image.blockHasRights(false, 4608, 512)) << "18 slots end at byte 504 of the sector";
    image.appendRight(right(cards.back()));
    EXPECT_TRUE(image.blockHasRights(false, 4608, 512)) << "the 19th slot runs on into the second block";
    EXPECT_FALSE(image.blockHasRights(false, 8192, 4096));

    const Placement inTank = [&] {
        RightStoreImage& other = getRightStore("tank test");
        prepare(other, controller(0, 2, !withBuckets));
        return other.appendRight(right(5));
    }();
    EXPECT_TRUE(getRightStore("tank test").blockHasRights(true, std::size_t{inTank.address} / 512 * 512, 512));
    EXPECT_FALSE(getRightStore("tank test").blockHasRights(true, std::size_t{inTank.address} / 512 * 512 + 512, 512));
}

TEST(RightStore, EachImageKeepsItsOwnLayout) {
    RightStoreImage& first = getRightStore("1");
    RightStoreImage& second = getRightStore("2");
    ASSERT_EQ(&getRightStore("1"), &first);
    ASSERT_EQ(prepare(first, controller(0)), PrepareResult::prepared);
    ASSERT_EQ(prepare(second, controller(1, 3), 4, 204), PrepareResult::prepared);

    for (std::uint32_t card = 1; card <= 300; ++card) {
        ASSERT_EQ(first.appendRight(right(card)).area, StoreArea::flash);
        ASSERT_EQ(second.appendRight(right(card)).area, StoreArea::flash);
    }
    const StoredRights inFirst = storedRights(first);
    const StoredRights inSecond = storedRights(second);
    EXPECT_EQ(std::tuple(inFirst.recordSize(), inSecond.recordSize()), std::tuple(28U, 4U));
    for (std::uint32_t card = 1; card <= 300; ++card) {
        ASSERT_EQ(inFirst.find(0, card), stored(card));
        ASSERT_EQ(inSecond.find(0, card), test::bytes(test::hex(stored(card, 8)).substr(12)));
    }
}

TEST(RightStore, TheSeventyThousandthRightCostsWhatTheFirstDoes) {
    RightStoreImage image;
    ASSERT_EQ(prepare(image, controller(0)), PrepareResult::prepared);
    using Clock = std::chrono::steady_clock;
    constexpr std::uint32_t batch = 1000;
    constexpr std::uint32_t total = 70'000;
    std::vector<Clock::duration> costs;
    std::uint32_t card = 0x1234'5678;
    for (std::uint32_t placed = 0; placed < total; placed += batch) {
        const auto start = Clock::now();
        for (std::uint32_t index = 0; index < batch; ++index) {
            card = card * 1'664'525U + 1'013'904'223U; // distinct for 2^32 steps
            ASSERT_NE(image.appendRight(right(card, 1)).area, StoreArea::none);
        }
        costs.push_back(Clock::now() - start);
    }
    // The quickest of the first five batches against the quickest of the last five, which a scan over the taken
    // slots of a bucket or over the full tanks would make many times slower.
    const auto early = *std::min_element(costs.begin(), costs.begin() + 5);
    const auto late = *std::min_element(costs.end() - 5, costs.end());
    RecordProperty("early-microseconds",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(early).count()));
    RecordProperty("late-microseconds",
                   static_cast<int>(std::chrono::duration_cast<std::chrono::microseconds>(late).count()));
    EXPECT_LT(late, 4 * early + std::chrono::microseconds{200})
        << std::chrono::duration<double, std::micro>(early).count() << " µs early, "
        << std::chrono::duration<double, std::micro>(late).count() << " µs late, per " << batch;
    EXPECT_EQ(image.statistics().at("ok"), static_cast<int>(total));
    EXPECT_GT(image.statistics().at("eeprom-ok"), 0) << "some buckets overflowed";

    const StoredRights stored = storedRights(image);
    card = 0x1234'5678;
    for (std::uint32_t placed = 0; placed < total; ++placed) {
        card = card * 1'664'525U + 1'013'904'223U;
        ASSERT_TRUE(stored.find(1, card)) << placed;
    }
}

} // namespace
} // namespace Q7

#include "hardware_q7/protocol/Request.h"
#include "tests/support/Frames.h"

#include <gmock/gmock.h>

#include <functional>
#include <thread>

namespace Q7 {
namespace {

using test::bytes;
using test::Frame;
using test::hex;

constexpr ScrambleTable reversing{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};

std::uint16_t nextSequence() {
    std::array<std::uint8_t, 33> frame{};
    return ControllerFrame{initRequestHeader(frame, anyTarget, ControllerCommand::search)}.sequence();
}

TEST(Request, HasTheWireLayoutAndLeavesTheRestOfItsAreaAlone) {
    Frame area(37, 0x99);
    putBody(initShortRequest(area, 0x1234, ControllerCommand::playSound), bytes("f0 20 01"));
    EXPECT_EQ(hex(area), "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ff ff ff ff ff ff ff ff "
                         "12 34 01 00 52 00 00 03 f0 20 01 66 99");
}

TEST(Request, EachFixedSizeBuilderFitsItsChecksumFunction) {
    struct Case {
        std::function<MutableBytes(MutableBytes)> build;
        std::uint8_t (*checksum)(MutableBytes);
        std::size_t size;
        int sum;
    };
    const std::vector<Case> cases{
        {[](MutableBytes a) { return initSetTimeRequest(a, 1); }, timeFrameChecksum, 40, 0x27},
        {[](MutableBytes a) { return initRecordRequest(a, 1, ControllerCommand::readRecord); }, recordRequestChecksum,
         41, 0x31},
        {[](MutableBytes a) { return initRightKeyRequest(a, 1, ControllerCommand::deleteRight); },
         rightKeyRequestChecksum, 49, 0x15},
        {[](MutableBytes a) { return initWriteRightRequest(a, 1); }, writeRightRequestChecksum, 61, 0x13},
        {[](MutableBytes a) { return initLongRequest(a, 1, ControllerCommand::text); }, longRequestChecksum, 553, 0x95},
    };
    for (const Case& c : cases) {
        Frame area(2048, 0x99);
        const MutableBytes frame = c.build(area);
        ASSERT_EQ(frame.size(), c.size);
        frame[c.size - 2] = 1;
        EXPECT_EQ(c.checksum(frame), c.sum) << c.size;
        EXPECT_EQ(frame.back(), c.sum) << c.size;
    }
}

TEST(Request, ThreadsShareASequenceThatSkipsZero) {
    std::array<std::vector<std::uint16_t>, 5> taken;
    {
        std::vector<std::jthread> threads;
        threads.reserve(taken.size());
        for (auto& numbers : taken)
            threads.emplace_back([&numbers] { std::generate_n(std::back_inserter(numbers), 65535 / 5, nextSequence); });
    }
    std::vector<bool> seen(65536);
    for (const auto& numbers : taken) {
        for (const std::uint16_t number : numbers)
            seen[number] = true;
    }
    EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), true), 65535);
    EXPECT_EQ(nextSequence(), 1);
    EXPECT_EQ(nextSequence(), 2);
}

TEST(Scramble, SubstitutesThenMixesInTheKeyThenRotates) {
    // 12345678 -> edcba987 -> 6dcba9a3 -> by 0x24 % 32 = 4 bits
    EXPECT_EQ(scrambleWord(0x12345678, 0x80000024, reversing), 0xDCBA9A36);
    EXPECT_EQ(scrambleWord(0x12345678, 0x20, reversing), 0xEDCBA9A7);
}

TEST(Request, ThePasswordFieldHoldsTwoPlainAndFourScrambledCharacters) {
    const std::map<std::string, std::string> cases{{"", "ff ff ff ff ff ff ff ff"},
                                                   {"1", "31 00 ff ff ff ff ff ff"},
                                                   {"123456", "31 32 cc cb ca c9 ff ff"},
                                                   {"12345678", "31 32 cc cb ca c9 ff ff"}};
    for (const auto& [password, expected] : cases) {
        Frame frame(33);
        putOperatorPassword(initRequestHeader(frame, anyTarget, ControllerCommand::search), password, 0, reversing);
        EXPECT_EQ(hex(Bytes{frame}.subspan(18, 8)), expected) << password;
    }
}

TEST(ControllerFrame, AnAnswerIsValidOnlyWholeAndWithItsPreambleAndChecksum) {
    const Frame good = bytes("aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa aa ff ff 01 02 03 04 05 06 "
                             "ff ff 34 12 11 01 00 02 80 81 15");
    ASSERT_TRUE(ControllerFrame{good}.isValidAnswer());
    EXPECT_EQ(ControllerFrame{good}.sequence(), 0x1234);
    EXPECT_EQ(hex(ControllerFrame{good}.body()), "80 81");

    for (std::size_t at = 0; at < good.size(); ++at) {
        Frame changed = good;
        changed[at] ^= 0x40U;
        const bool isUnchecked = at >= 18 && at < 28; // password, target and sequence
        EXPECT_EQ(ControllerFrame{changed}.isValidAnswer(), isUnchecked) << at;
        EXPECT_FALSE(ControllerFrame{Bytes{good}.first(at)}.isValidAnswer()) << at;
    }
}

TEST(Bytes, NoFieldReachesBeyondItsBytes) {
    Frame four(4);
    EXPECT_THROW(ByteReader{four}.u32le(1), std::out_of_range);
    EXPECT_THROW(ByteReader{four}.bytes(2, SIZE_MAX), std::out_of_range);
    EXPECT_THROW(ByteWriter{four}.u8(4, 0), std::out_of_range);
}

} // namespace
} // namespace Q7

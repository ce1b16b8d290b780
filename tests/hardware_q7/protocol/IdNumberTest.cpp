#include "hardware_q7/protocol/IdNumber.h"

#include <gmock/gmock.h>

#include <array>
#include <optional>

namespace Q7 {
namespace {

constexpr BlockNumberReading driver{};
constexpr BlockNumberReading service{.needsName = false, .remarkJoinsFifthPart = true};

struct BlockCase {
    std::string_view number;
    BlockNumberReading reading;
    std::optional<std::array<std::string_view, 4>> expected; // idNumber, name, remark, serialKey
};

TEST(IdNumber, BlockNumbersSplitByTheirForm) {
    const BlockCase cases[] = {
        {"a-b-c-11010119900101123X-张三", driver, {{"11010119900101123X", "张三", "b-c-a", ""}}},
        {"a-b-c-11010119900101123X-张三", service, {{"11010119900101123X", "张三", "b-c-a", ""}}},
        {"300-李四-11010119900101123X-r1-r2", driver, {{"11010119900101123X", "李四", "r1", "0000012c"}}},
        {"300-李四-11010119900101123X-r1-r2", service, {{"11010119900101123X", "李四", "r1-r2", "0000012c"}}},
        {"300--11010119900101123X-r1", driver, std::nullopt},
        {"300--11010119900101123X-r1", service, {{"11010119900101123X", "", "r1-", "0000012c"}}},
        {"300-李四-11010119900101123X-", service, std::nullopt},
        {"300-李四-11010119900101123X", service, std::nullopt},
        {"a-b-c-1101011990010112-n", service, std::nullopt},
    };
    for (const BlockCase& test : cases) {
        SCOPED_TRACE(test.number);
        const auto block = splitBlockNumber(test.number, test.reading);
        ASSERT_EQ(block.has_value(), test.expected.has_value());
        if (!block)
            continue;
        const auto& [idNumber, name, remark, serialKey] = *test.expected;
        EXPECT_EQ(block->idNumber, idNumber);
        EXPECT_EQ(block->name, name);
        EXPECT_EQ(block->remark, remark);
        EXPECT_EQ(block->serialKey, serialKey);
    }
}

TEST(IdNumber, TheSeventeenthCharacterGivesTheSex) {
    struct Case {
        std::string_view number;
        std::string_view byDigit;
        std::string_view byOddByte;
    };
    const Case cases[] = {
        {"11010119900101123X", "男", "男"},
        {"11010119900101122X", "女", "女"},
        {"1101011990010112Y4", "女", "男"},
        {"1101011990010112X4", "女", "女"},
        {"1101", "女", "女"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.number);
        EXPECT_EQ(sexOfIdNumber(test.number), test.byDigit);
        EXPECT_EQ(sexOfIdNumber(test.number, NonDigitSex::byOddByte), test.byOddByte);
    }
}

TEST(IdNumber, BirthDateStandsAtCharactersSevenToFourteen) {
    EXPECT_EQ(birthDateOfIdNumber("11010119900102123X"), "1990-01-02");
    EXPECT_EQ(birthDateOfIdNumber("1101011990"), "1990--");
}

} // namespace
} // namespace Q7

#include "hardware_q7/protocol/RightSyncLine.h"

#include "tests/support/Frames.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::hex;

constexpr std::string_view sampleLine =
    "【序号=1;卡号=12345;生效时间=2024-01-01 00:00:00;失效时间=2025-12-31 23:59:59;时段=1;读头=3;次数余额=0;位置=未知;"
    "类型=0;反潜回=0;包裹=0;欠费=0;用户标志1=0;用户标志2=0;用户标志3=0;】";

struct Parsed {
    DeviceRightRecord record;
    std::string card;
    std::string sequence;
};

Parsed parse(std::string_view line, bool force3byte = false, CardScramble scramble = {}) {
    Parsed parsed;
    parsed.card = parseRightText(line, parsed.record, force3byte, &parsed.sequence, scramble);
    return parsed;
}

std::string withCard(std::string_view card) {
    return "【序号=2;卡号=" + std::string{card} + ";生效时间=;失效时间=;】";
}

TEST(RightSyncLine, TheWriterFormsAreTheLinesThatTheServiceReads) {
    EXPECT_EQ(rightAddLine({.card = "12345",
                            .start = "2024-01-01 00:00:00",
                            .end = "2025-12-31 23:59:59",
                            .zone = 1,
                            .readers = 3,
                            .count = 0}),
              std::string{sampleLine} + "\n");
    EXPECT_EQ(rightAddLine({.card = "7",
                            .start = "a",
                            .end = "b",
                            .zone = 0xFFFF,
                            .readers = 0xFF'0000'0000,
                            .count = 65535,
                            .antiback = 1,
                            .parcel = 1,
                            .arrears = 1,
                            .userFlag1 = 1,
                            .userFlag2 = 1}),
              "【序号=1;卡号=7;生效时间=a;失效时间=b;时段=65535;读头=1095216660480;次数余额=65535;位置=未知;类型=0;"
              "反潜回=1;包裹=1;欠费=1;用户标志1=1;用户标志2=1;用户标志3=0;】\n");
    EXPECT_EQ(rightDeleteLine("88"),
              "【序号=2;卡号=88;生效时间=;失效时间=;时段=;读头=;次数余额=;位置=未知;类型=;反潜回=;"
              "包裹=;欠费=;用户标志1=0;用户标志2=0;用户标志3=0;】\n");
    EXPECT_EQ(rightClearLine(), "【序号=4;卡号=0;生效时间=;失效时间=;时段=;读头=;次数余额=;位置=未知;类型=;反潜回=;"
                                "包裹=;欠费=;用户标志1=0;用户标志2=0;用户标志3=0;】\n");
}

TEST(RightSyncLine, NoLineIsWrittenForATextThatWouldBreakIt) {
    const std::vector<std::string> badTexts{"1;序号=4", "1\n", "1\r", std::string{"1\0", 2}, std::string(128, '1')};
    for (const std::string& bad : badTexts) {
        RightLineValues values;
        values.card = bad;
        EXPECT_EQ(rightDeleteLine(bad), std::nullopt) << bad;
        EXPECT_EQ(rightAddLine(values), std::nullopt) << bad;
        values = {.card = "1", .start = "2024-01-01 00:00:00", .end = bad};
        EXPECT_EQ(rightAddLine(values), std::nullopt) << bad;
        values = {.card = "1", .start = bad, .end = "2024-01-01 00:00:00"};
        EXPECT_EQ(rightAddLine(values), std::nullopt) << bad;
    }
    EXPECT_EQ(rightDeleteLine(""), std::nullopt);
    EXPECT_TRUE(rightDeleteLine(std::string(127, '1')));
}

// The reading would stop at "生效时间=;" and give zone, readers and count 0.
TEST(RightSyncLine, AnAddLineNeedsBothTimes) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"2024-01-01 00:00:00", "2025-12-31 23:59:59"}, {"", "2025-12-31 23:59:59"}, {"2024-01-01 00:00:00", ""}};
    for (const auto& [start, end] : cases)
        EXPECT_EQ(rightAddLine({.card = "1", .start = start, .end = end}).has_value(), !start.empty() && !end.empty())
            << start << " to " << end;
}

TEST(RightSyncLine, AnAddLineFillsEveryFieldOfTheRecord) {
    const Parsed parsed = parse(sampleLine);
    EXPECT_EQ(parsed.card, "12345");
    EXPECT_EQ(parsed.sequence, "1");
    EXPECT_EQ(hex(parsed.record.bytes()), "00 00 00 00 39 30 00 00 21 30 00 00 9f 33 7d bf 01 03 00 00 "
                                          "00 00 00 00 00 00 00 00");

    const Parsed flagged = parse("【序号=9;卡号=1;生效时间=x;失效时间=y;时段=513;读头=1095216660735;次数余额=65537;"
                                 "位置=内部;类型=17;反潜回=3;包裹=1;欠费=1;用户标志1=1;用户标志2=1;用户标志3=1;】");
    EXPECT_EQ(flagged.sequence, "9");
    EXPECT_EQ(hex(flagged.record.bytes()), "00 00 00 00 01 00 00 00 ff ff e0 ff ff ff e0 ff 01 ff 01 00 "
                                           "7e 01 00 18 00 00 00 ff");
}

TEST(RightSyncLine, AReaderMaskIsReadBackWithItsHighestBitSet) {
    RightLineValues values{.card = "1", .start = "2024-01-01 00:00:00", .end = "2025-12-31 23:59:59"};
    values.readers = 0x8000'0000'0000'0103;
    const auto line = rightAddLine(values);
    ASSERT_TRUE(line);
    EXPECT_THAT(*line, testing::HasSubstr(";读头=9223372036854776067;"));
    EXPECT_EQ(parse(line->substr(0, line->size() - 1)).record.readers(), 0x103U);
}

TEST(RightSyncLine, ANamedLineIsReadAsNamedWhateverTheMode) {
    const Parsed parsed =
        parse("【序号=1;卡号=5;名称=张三丰李四王五;时段=2;读头=1;次数余额=3;位置=外部;类型=1;反潜回=0;"
              "包裹=0;欠费=0;用户标志1=0;用户标志2=0;用户标志3=0;】");
    EXPECT_EQ(asText(parsed.record.bytes().subspan(8, 8)), "张三丰李");
    EXPECT_EQ(hex(parsed.record.bytes().subspan(16)), "02 01 03 00 00 00 00 14 00 00 00 00");
}

TEST(RightSyncLine, TheCardTextDecidesItsWords) {
    struct Case {
        std::string card;
        bool force3byte;
        const char* words; // the first 8 bytes and then the flags
    };
    const std::vector<Case> cases{
        {"123,45678", false, "00 00 00 00 6e b2 7b 00 00 00 00 00"},
        {"16777217", true, "00 00 00 00 01 00 00 00 00 00 00 00"},
        {"16777217", false, "00 00 00 00 01 00 00 01 00 00 00 00"},
        {"11010519491231002X", false, "d7 01 a8 00 1a 97 47 1d 00 00 00 00"},
        {"12345678901234567890", false, "d2 02 96 49 d2 02 96 49 01 00 00 00"},
        {"AB12", false, "41 42 31 32 00 00 00 00 01 00 00 00"},
        {"0", false, "00 00 00 00 00 00 00 00 00 00 00 00"},
    };
    for (const Case& given : cases) {
        const Parsed parsed = parse(withCard(given.card), given.force3byte);
        EXPECT_EQ(parsed.card, given.card);
        EXPECT_EQ(hex(parsed.record.bytes().first(8)) + " " + hex(parsed.record.bytes().subspan(20, 4)), given.words)
            << given.card;
    }
}

TEST(RightSyncLine, TheScrambleCodeChangesBothCardWords) {
    constexpr ScrambleTable table{15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    const CardWords plain = parse(sampleLine).record.card();
    const CardWords scrambled = parse(sampleLine, false, {7, &table}).record.card();
    EXPECT_EQ(scrambled, (CardWords{scrambleWord(plain.high, 7, table), scrambleWord(plain.low, 7, table)}));
    EXPECT_NE(scrambled, plain);
}

TEST(RightSyncLine, ALineThatStopsMatchingLeavesTheRestAtZero) {
    EXPECT_EQ(parse("garbage").card, "");
    const Parsed cut = parse("【序号=1;卡号=42;生效时间=2024-01-01 00:00:00;失效时间=oops");
    EXPECT_EQ(cut.card, "42");
    EXPECT_EQ(hex(cut.record.bytes()), "00 00 00 00 2a 00 00 00 21 30 00 00 ff ff e0 ff 00 00 00 00 "
                                       "00 00 00 00 00 00 00 00");
    EXPECT_EQ(parse("【序号=1;卡号=" + std::string(128, '1') + ";】").card, "");
}

} // namespace
} // namespace Q7

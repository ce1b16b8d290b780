#include "hardware_q7/protocol/CardNumber.h"
#include "hardware_q7/protocol/CodeTables.h"
#include "hardware_q7/protocol/ControllerRecord.h"
#include "hardware_q7/protocol/ControllerTime.h"
#include "hardware_q7/protocol/DeviceRightRecord.h"
#include "tests/support/Frames.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::hex;

// The words of the ID number 11010519491231002X, then `flags` from byte `at` on.
test::Frame idRecord(std::size_t at, std::string_view flags) {
    test::Frame record = test::bytes("d7 01 a8 00 1a 97 47 1d");
    record.resize(28);
    test::poke(record, at, flags);
    return record;
}

TEST(ControllerTime, PackedAndBcdFormsReadAsText) {
    EXPECT_EQ(packedDateTimeText(0x2A6F, 0x4B2F), "2021-03-15 09:25:30");
    EXPECT_EQ(packedDateTimeText(0xFF9F, 0xBF7D), "2127-12-31 23:59:58");
    EXPECT_EQ(bcdDateTimeText({0x24, 0x12, 0x09, 0x17, 0x05, 0x30, 0x06}), "2024-12-09 17:05:30");
}

TEST(ControllerTime, TimeTextsPackIntoTheWordsThatTheyFit) {
    const std::map<std::string, PackedDateTime> cases{
        {"2024-03-05 07:08:09", {0x3065, 0x3904}},
        {"2025-12-31 23:59:59", {0x339F, 0xBF7D}},
        {"2024-02-30 00:00:00", {0x3061, 0x0000}}, // carried over into March
        {"1999-06-01 12:00:00", {0x0021, 0x0000}},
        {"2130-01-01 00:00:00", {0xFF9F, 0xBF7D}},
        {"2024-03-05", unreadableDateTime},
        {"", unreadableDateTime},
        {"abc", unreadableDateTime},
    };
    for (const auto& [text, packed] : cases)
        EXPECT_EQ(packDateTimeText(text), packed) << text;
}

TEST(DeviceRightRecord, ZoneAndReadersSpreadOverTheirTwoPlaces) {
    DeviceRightRecord record;
    record.setFlags(0x80000001);
    record.setZone(0x0105);
    record.setReaders(0xAB'0000'0102);
    EXPECT_EQ(hex(record.bytes()), "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 05 02 00 00 "
                                   "81 00 00 80 01 00 00 ab");
    EXPECT_EQ(record.zone(), 0x0105);
    EXPECT_EQ(record.readers(), 0xAB'0000'0102U);
    record.setName("0123456789");
    EXPECT_EQ(asText(record.bytes().subspan(8, 8)), "01234567");
}

TEST(ControllerTime, NowIsLocalTimeAndSundayIsZero) {
    platform::setClock(test::saturdayMorning + std::chrono::hours{24});
    EXPECT_EQ(hex(nowAsBcd()), "24 03 10 07 05 30 00");
}

TEST(CardNumber, WordsReadAsTheTextOfTheirKindOfCard) {
    const std::vector<std::tuple<CardWords, bool, const char*>> cases{
        {{11010519, 491231002}, true, "11010519491231002X"},
        {{44052418, 800101001}, false, "440524188001010014"},
        {{987654321, 1}, false, "09876543210000000001"},
        {{1, 4294967295}, false, "00000000014294967295"},
        {{0, 0xFF251234}, true, "037,04660"},
        {{0, 2429492}, false, "0002429492"},
    };
    for (const auto& [card, asWiegand, text] : cases)
        EXPECT_EQ(cardIdText(card, asWiegand), text);

    EXPECT_EQ(idCheckChar("11?1x519491231-02"), 'X');
    EXPECT_EQ(cardIdTextEx(idRecord(20, "fe"), false), "11010519491231002X");
    EXPECT_EQ(cardIdTextEx(idRecord(20, "01"), false), "00110105190491231002");
}

TEST(CardNumber, TextsGiveTheirWordsAndNeverWrapToAnotherCard) {
    const std::map<std::string, CardWords> ids{
        {"11010519491231002X", {11010519, 491231002}},
        {"00000000010000000002", {1, 2}},
        {"42949672970000000002", {0xFFFFFFFF, 2}},
        {"12ab5678 12", {12, 0}},
        {"123", {123, 0}},
    };
    for (const auto& [text, words] : ids)
        EXPECT_EQ(cardTextToId(text), words) << text;

    const std::vector<std::tuple<const char*, bool, std::uint32_t>> numbers{
        {"037,04660", false, 2429492},     {"300,00001", true, 19660801}, {"16777217", true, 1},
        {"16777217", false, 16777217},     {"12,345", false, 0xFFFFFFFF}, {"abc,123", false, 0xFFFFFFFF},
        {"4294967297", false, 0xFFFFFFFF},
    };
    for (const auto& [text, low24BitsOnly, number] : numbers)
        EXPECT_EQ(wiegandTextToNumber(text, low24BitsOnly), number) << text;
}

TEST(CardNumber, ATextWithLettersTravelsAsItsFirstEightBytes) {
    EXPECT_TRUE(hasLetter("12a") && hasLetter("Z") && hasLetter("张三"));
    EXPECT_FALSE(hasLetter("037,04660 @[`{"));
    EXPECT_EQ(hex(rawCardBytes("AB1")), "41 42 31 00 00 00 00 00");
    EXPECT_EQ(hex(rawCardBytes("DEMO000001")), "44 45 4d 4f 30 30 30 30");
}

TEST(ControllerRecord, ByteFourteenDecidesItsKindAndItsCardText) {
    const std::vector<std::tuple<const char*, const char*, const char*>> cases{
        {"03 00", "isNull", "11010519;491231002"},    {"04 00", "isEvent", "11010519;491231002"},
        {"0b 00", "isLog", "11010519491231002X"},     {"08 01", "isLog", "00110105190491231002"},
        {"0c 00", "isOperLog", "11010519;491231002"}, {"10 00", "", "11010519;491231002"},
        {"88 00", "", "11010519491231002X"},
    };
    for (const auto& [flags, kind, card] : cases) {
        EXPECT_STREQ(recordKindName(idRecord(14, flags)), kind) << flags;
        EXPECT_EQ(recordCardText(idRecord(14, flags)), card) << flags;
    }
    EXPECT_EQ(recordCardText(idRecord(0, "ff ff ff ff fe ff ff ff")), "-1;-2");
}

TEST(CodeTables, EachTableHasItsOwnFallback) {
    const std::vector<std::pair<const char*, const char*>> cases{
        {resultText(0), "成功"},          {resultText(41), "已挂失"},        {resultText(13), "未知错误"},
        {resultText(15), "未知"},         {resultText(-1), "未知"},          {systemStatusText(0xF6), "资源不足"},
        {systemStatusText(0xF7), "未知"}, {commandName(0x102), "设备搜索"},  {commandName(-1), "非法命令"},
        {commandName(0x4A), ""},          {recordTypeText(255), "无效记录"}, {recordTypeText(-1), "未知类型"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_STREQ(text, expected);
    for (int type = -1; type <= 10; ++type)
        EXPECT_EQ(std::string_view{eventTypeText(type)}.size(), 16U) << type;
    EXPECT_EQ(areaCode("机密区"), 3);
    EXPECT_EQ(areaCode(""), 0);
}

TEST(CodeTables, TheDeviceStatusShowsEachBitInItsPlace) {
    EXPECT_EQ(deviceStatusText(0xF5818241), "TCP/WEB网络连通:是;WEBSOCK连通:是;系统有故障:否;串口设备在线:是,否,否,否,;"
                                            "韦根设备在线:否,否,否,是,;门已打开:否,否,是,否,;门未关报警:是,否,否,否;"
                                            "信号状态:否,是,否,否,否,否,否,是;RS485设备在线:否;");
    EXPECT_THAT(deviceStatusText(0x03000000),
                testing::AllOf(testing::StartsWith("TCP/WEB网络连通:是;WEBSOCK连通:否;系统有故障:否;"),
                               testing::EndsWith("RS485设备在线:是;")));
}

} // namespace
} // namespace Q7

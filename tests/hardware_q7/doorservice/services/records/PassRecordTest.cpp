#include "hardware_q7/doorservice/services/records/PassRecord.h"

#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "host/PersonInfo.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

TEST(PassRecord, TakesItsTimesFromTheClock) {
    const test::TestSite site;
    platform::setClock(test::saturdayMorning);
    PassRecord record;
    setNow(record);
    const DateTime& time = record.passTime;
    EXPECT_EQ(std::vector({time.year, time.month, time.day, time.hour, time.minute, time.second}),
              std::vector({2024, 3, 9, 7, 5, 30}));
    EXPECT_EQ(record.timeText, "2024-03-09 07:05:30");
    EXPECT_EQ(record.timeStamp, "20240309070530");
}

TEST(PassRecord, ALocalReadTakesEachFieldOfThePersonAndTheReadersTextTwice) {
    const test::TestSite site;
    platform::setClock(test::saturdayMorning);
    host::PERSONINFOA person{};
    const auto put = [](auto& field, std::string_view text) { std::ranges::copy(text, field.begin()); };
    put(person.name, "张三");
    put(person.sex, "男");
    put(person.nation, "汉");
    put(person.birth, "19900101");
    put(person.address, "北京市");
    put(person.idNumber, "11010519491231002X");
    put(person.issuer, "公安局");
    put(person.validFrom, "20200101");
    put(person.validTo, "长期");
    put(person.extra, "J$extra");
    const PassRecord record = PassRecord::fromPerson("端口1001", person);
    EXPECT_EQ(std::vector({record.name, record.sex, record.nation, record.birthday, record.address, record.cardNo,
                           record.issuer, record.validFrom, record.validTo, record.idCardExtra, record.info,
                           record.timeText}),
              std::vector<std::string>({"张三", "男", "汉", "19900101", "北京市", "11010519491231002X", "公安局",
                                        "20200101", "长期", "J$extra", "端口1001-端口1001", "2024-03-09 07:05:30"}));
    EXPECT_TRUE(record.valid);
}

TEST(PassRecord, ASpecialIdSplitsAtItsLastTwoMinusSigns) {
    const test::TestSite site;
    const std::vector<std::tuple<std::string, int, std::string>> cases{
        {"X-Y-1234-20300101extra", 0, "X-Y|1234|20300101"},
        {"A--2030", 0, "A||2030"},
        {"-B-", 0, "|B|"},
        {"AB-CD", -1, "||"},
        {"", -1, "||"},
    };
    for (const auto& [text, result, parts] : cases) {
        PassRecord record;
        EXPECT_EQ(parseSpecialIdText(record, text), result) << text;
        EXPECT_EQ(record.info + "|" + record.cardNo + "|" + record.validFrom, parts) << text;
    }
}

TEST(PassRecord, TheDirectionCodeWinsOverTheKeysAndTheOutKeyOverTheInKey) {
    const std::vector<std::tuple<std::string, std::string, int, const char*>> cases{
        {"2", "进门出门", 2, "出"}, {"1", "", 1, "进"},      {"", "大门进出", 2, "出"},
        {"", "大门进", 1, "进"},    {"", "大门", 0, "未知"}, {"7", "", 7, "未知"},
    };
    for (const auto& [direction, info, value, text] : cases) {
        PassRecord record;
        record.device.direction = direction;
        record.info = info;
        EXPECT_EQ(readerDirection(record, "进", "出"), value) << info;
        EXPECT_STREQ(directionText(record, "进", "出"), text) << info;
    }
    PassRecord record;
    record.info = "大门进出";
    EXPECT_EQ(readerDirection(record, "", ""), 0);
}

TEST(PassRecord, AKeyIsFoundOnlyAsWholeCharacters) {
    PassRecord record;
    record.info = "\xB0\xA1"; // 啊, whose second byte is the first of the key
    EXPECT_EQ(readerDirection(record, "\xA1", ""), 0);
}

TEST(PassRecord, EachOpenKindHasItsText) {
    const std::vector<std::pair<std::string, const char*>> cases{
        {"0", "设备自动开门"}, {"1", "服务自动开门"}, {"2", "手动开门"},
        {"9", "未开门"},       {"", "服务未开门"},    {"10", "服务未开门"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_STREQ(openKindText(code), text) << code;
    PassRecord record;
    record.openKind = "2";
    EXPECT_STREQ(openKindTextOf(record), "手动开门");
}

TEST(PassRecord, ItsLineHasTwentyFieldsAndNoFieldCanBreakIt) {
    PassRecord record;
    record.timeText = "T";
    record.name = "a\tb";
    record.sex = "S";
    record.nation = "N";
    record.birthday = "B";
    record.address = "line1\r\nline2";
    record.cardNo = "C";
    record.issuer = "I";
    record.validFrom = "F";
    record.validTo = "U";
    record.info = "fake\n2024-01-01\tforged";
    record.verdictText = "V";
    record.openKind = "O";
    record.device.resultCode = "R";
    record.device.reader = "r";
    record.device.door = "d";
    record.device.direction = "D";
    record.device.listField15 = "15";
    record.device.listField9 = "9";
    record.device.cardNoExt = "E";
    record.remark = "not in the line";
    EXPECT_EQ(record.toLine(),
              "T\ta b\tS\tN\tB\tline1  line2\tC\tI\tF\tU\tfake 2024-01-01 forged\tV\tO\tR\tD\tr\td\t15\t9\tE\t\n");
}

TEST(WhiteListFields, AnEntryReadsAsTwentyOneFields) {
    setWhiteListFields("1001", {"张三", "u7", "男"});
    setWhiteListFields("1002", {"", "", "", "", "", "", "", "2024-01-01 00:00:00"});
    EXPECT_EQ(getWhiteListField("1001", 0), "张三");
    EXPECT_EQ(getWhiteListField("1001", 2), "男");
    for (const int index : {3, 20, 21, -1})
        EXPECT_EQ(getWhiteListField("1001", index), "") << index;
    EXPECT_EQ(getWhiteListField("9999", 0), "");
    using Validity = std::pair<std::string, std::string>;
    EXPECT_EQ(getWhiteListValidity("1002"), Validity("2024-01-01 00:00:00", ""));
    EXPECT_EQ(getWhiteListValidity("9999"), Validity());

    setWhiteListFields("1001", {"李四"});
    EXPECT_EQ(getWhiteListField("1001", 0), "李四");
    EXPECT_EQ(getWhiteListField("1001", 2), "");
}

} // namespace
} // namespace Q7

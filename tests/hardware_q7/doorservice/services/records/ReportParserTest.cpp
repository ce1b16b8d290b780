#include "hardware_q7/doorservice/services/lists/WhiteListFields.h"
#include "hardware_q7/doorservice/services/records/PassRecord.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using testing::HasSubstr;

constexpr std::string_view peer = "10.0.0.7:5000";

// The fields that the parser has filled, in one line; `valid` always.
std::string summary(const PassRecord& r) {
    const DeviceBlock& d = r.device;
    const std::vector<std::pair<const char*, std::string>> fields{
        {"card", r.cardNo},       {"info", r.info},           {"name", r.name},
        {"sex", r.sex},           {"birthday", r.birthday},   {"remark", r.remark},
        {"open", r.openKind},     {"id", d.deviceId},         {"device", d.deviceName},
        {"result", d.resultCode}, {"time", d.logTime},        {"reader", d.reader},
        {"door", d.door},         {"direction", d.direction}, {"type", d.recordType},
        {"event", d.eventType},   {"ext", d.cardNoExt},       {"ack", r.ackNo == 0 ? "" : std::to_string(r.ackNo)},
    };
    std::string line;
    for (const auto& [name, value] : fields) {
        if (!value.empty())
            line += std::string{name} + "=" + value + " ";
    }
    return line + "valid=" + (r.valid ? "1" : "0");
}

PassRecord parse(std::string_view text, bool isHttp = false) {
    return PassRecord::fromReport(peer, asBytes(text), isHttp);
}

// A controller's ID-card block: the card's text in UCS-2 at the card's offsets, no photo, and the extension text.
std::string idCardBlock(std::string_view extension, std::u16string_view name = u"张三") {
    std::string block(1295, '\0');
    block.replace(0, 3, "\xAA\xAA\xAA");
    const auto put = [&](std::size_t at, std::u16string_view text) {
        for (const char16_t c : text) {
            block[14 + at++] = static_cast<char>(c & 0xFF);
            block[14 + at++] = static_cast<char>(c >> 8);
        }
    };
    put(0, name);
    put(30, u"1");
    put(32, u"01");
    put(36, u"19900101");
    put(52, u"北京市");
    put(122, u"110101199001011234");
    put(158, u"公安局");
    put(188, u"20200101");
    put(204, u"20400101");
    return block + std::string{extension} + '\0';
}

class ReportParser : public testing::Test {
protected:
    ReportParser() {
        platform::setClock(test::saturdayMorning);
        openLogFile("run.log");
    }

    std::string log() const { return site.read("run.log"); }

    const test::TestSite site;
};

TEST_F(ReportParser, ReadsEachFormOfText) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"A1B2C3D4E5F6", "card=A1B2C3D4E5 info=F6 valid=1"},
        {"123456789", "card=123456789 valid=1"},
        {std::string{"12345\0|x|D", 10}, "card=12345 valid=1"},
        {"88|x|DEV1|0|2024-01-02 03:04:05|1|2|1",
         "card=88 info=DEV1-10.0.0.7:5000 open=0 id=DEV1 device=DEV1 "
         "result=0 time=2024-01-02 03:04:05 reader=1 door=2 direction=1 valid=1"},
        {"88|x|DEV1|5|t|1|2|1|GateA|2|1|ffff||||7|", "card=88 info=GateA-10.0.0.7:5000 id=DEV1 device=GateA result=5 "
                                                     "time=t reader=1 door=2 direction=1 type=2 event=1 ack=7 valid=1"},
        {"A-B-C-110101199001011234-Zhang|x|D", "card=110101199001011234 info=D-10.0.0.7:5000 name=Zhang sex=男 "
                                               "birthday=1990-01-01 remark=B-C-A id=D device=D valid=1"},
        {"123-Li-110101199001011224-X-Y|x|D", "card=110101199001011224 info=D-10.0.0.7:5000 name=Li sex=女 "
                                              "birthday=1990-01-01 remark=X-Y id=D device=D ext=0000007b valid=1"},
        {"A-B-C-D-E|x|D", "card=A-B-C-D-E info=D-10.0.0.7:5000 id=D device=D valid=1"},
        {"1-2-110101199001011234|x|D", "card=1-2-110101199001011234 info=D-10.0.0.7:5000 id=D device=D valid=1"},
        {"|x|D", "info=D-10.0.0.7:5000 id=D device=D valid=0"},
        // 珅 ends in the byte of "|", which must not split it.
        {"珅1|x|D珅", "card=珅1 info=D珅-10.0.0.7:5000 id=D珅 device=D珅 valid=1"},
        {"1234567890珅ABC", "card=1234567890 info=珅ABC valid=1"},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(summary(parse(text)), expected) << text;
    EXPECT_THAT(log(), HasSubstr("消息解析结果：时间=2024-03-09 07:05:30,信息=GateA-10.0.0.7:5000,姓名=,卡号=88,"
                                 "设备名=GateA(DEV1),门=2,读头=1,方向=进(1),日志时间=t,控制器结果="));
    EXPECT_THAT(log(), HasSubstr(",卡号=110101199001011224(0000007b),设备名=D(D)"));
}

TEST_F(ReportParser, ACardNumberOf300BytesIsRubbishUnlessItIsAList) {
    EXPECT_FALSE(parse(std::string(300, '1') + "|x").valid);
    EXPECT_TRUE(parse(std::string(299, '1') + "|x").valid);
    EXPECT_TRUE(parse(std::string(400, '1') + ";|x").valid);
    EXPECT_THAT(log(), HasSubstr("ERROR=>上报数据内容长度大于配置值，配置=300，实际=300\r\n"));
}

TEST_F(ReportParser, TheLengthDecidesBetweenTextAndIdCardBlock) {
    const std::string longText = "77|x|D" + std::string(5000, ' ');
    EXPECT_TRUE(parse(std::string_view{longText}.substr(0, 1293)).valid);
    EXPECT_FALSE(parse(std::string_view{longText}.substr(0, 2000)).valid);
    EXPECT_THAT(log(), HasSubstr("非法数据被忽略：配置限制=2000，长度=2000，数据=37377C787C44202020"));
    EXPECT_EQ(parse(longText, true).cardNo, "77");
}

TEST_F(ReportParser, AnIdCardBlockGivesThePersonAndItsExtensionTheDevice) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"88|x|DEV1|0|t|1|2|1||||1234567890abcdef||||5",
         "card=110101199001011234 info=DEV1-10.0.0.7:5000 name=张三 sex=男 birthday=1990-01-01 open=0 id=DEV1 "
         "device=DEV1 result=0 time=t reader=1 door=2 direction=1 ext=1234567890abcdef ack=5 valid=1"},
        {"Gate", "card=110101199001011234 info=Gate-10.0.0.7:5000 name=张三 sex=男 birthday=1990-01-01 valid=1"},
        {"东门珅", "card=110101199001011234 info=东门珅-10.0.0.7:5000 name=张三 sex=男 birthday=1990-01-01 valid=1"},
        {"|||||||||||0000000000000000", "card=110101199001011234 info=-10.0.0.7:5000 name=张三 sex=男 "
                                        "birthday=1990-01-01 valid=1"},
    };
    for (const auto& [extension, expected] : cases)
        EXPECT_EQ(summary(parse(idCardBlock(extension))), expected) << extension;

    const PassRecord record = parse(idCardBlock(""));
    EXPECT_EQ(record.nation + "/" + record.address + "/" + record.issuer + "/" + record.validFrom + "/" +
                  record.validTo,
              "汉/北京市/公安局/20200101/20400101");
    EXPECT_EQ(summary(parse(idCardBlock("88|x|D", u""))), "valid=0");

    // Its size alone makes a message an ID-card block, from 1294 to 1999 bytes.
    const std::string block = idCardBlock("");
    EXPECT_EQ(parse(std::string_view{block}.substr(0, 1294)).cardNo, "110101199001011234");
    EXPECT_EQ(parse(block + std::string(1999 - block.size(), 'x')).cardNo, "110101199001011234");
}

TEST_F(ReportParser, TheWhiteListFillsThePerson) {
    setWhiteListFields("88", {"张三", "u1", "男", "汉", "ID4", "北京", "1990-01-01"});
    const PassRecord known = parse("88|x|D");
    EXPECT_EQ(known.name + known.sex + known.nation + known.address + known.birthday, "张三男汉北京1990-01-01");
    EXPECT_EQ(known.cardNo, "88");

    // A bare text is looked up by its first ten bytes; 珅 after them ends in the byte of "|".
    setWhiteListFields("1234567890", {"李四"});
    EXPECT_EQ(parse("1234567890珅ABC").name, "李四");

    // One that is not on the list has no person.
    PassRecord unknown = known;
    fillFromWhiteList("99", unknown);
    EXPECT_EQ(unknown.name + unknown.sex + unknown.nation + unknown.address + unknown.birthday, "");
}

TEST_F(ReportParser, TheOrganisationCanStandInTheBirthday) {
    site.write("config.ini", "[common]\nbirthday-as-org=1\n");
    std::vector<std::string> fields(21);
    fields[6] = "1990-01-01";
    fields[16] = "P";
    fields[18] = "Q";
    setWhiteListFields("88", fields);
    EXPECT_EQ(parse("88|x|D").birthday, "P/Q");
}

TEST_F(ReportParser, ASpecialIdIsTheWholeMessage) {
    site.write("config.ini", "[common]\nspecial-id=1\n");
    const PassRecord record = parse("Gate-7-11223344-20300101|x");
    EXPECT_EQ(record.info + "/" + record.cardNo + "/" + record.validFrom, "Gate-7/11223344/20300101");
    EXPECT_TRUE(record.valid);
    EXPECT_FALSE(parse("nothing").valid);
    EXPECT_EQ(test::countOf("消息解析结果", log()), 0);
}

} // namespace
} // namespace Q7

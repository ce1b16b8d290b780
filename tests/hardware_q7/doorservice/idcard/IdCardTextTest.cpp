#include "hardware_q7/doorservice/idcard/IdCardText.h"

#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "tests/hardware_q7/doorservice/idcard/CardTexts.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace Q7 {
namespace {

using test::CardText;
using test::fieldsOf;

struct CardCase {
    const char* what;
    CardText text;
    const char* fields; // name|sex|nation|birth|address|idNumber|issuer|validFrom|validTo|extra
    int result = 0;
};

TEST(Parse2ndMsg, ReadsEachKindOfCardAtItsOffsets) {
    const test::TestSite site;
    const std::vector<CardCase> cases{
        {"a resident identity card", test::residentCard(),
         "张三|男|汉|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|20300101|"
         "身份证$"},
        {"a name of 15 characters", test::residentCard().put(0, u"欧阳一二三四五六七八九十百千万"),
         "欧阳一二三四五六七八九十百千万|男|汉|19900101|北京市东城区景山前街4号|11010119900101123X|"
         "北京市公安局东城分局|20100101|20300101|身份证$"},
        {"a name in letters that fills its width", test::residentCard().put(0, u"ABCDEFGHIJKLMNO"),
         "ABCDEFGHIJKLMNO|男|汉|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|"
         "20300101|身份证$"},
        {"an address that fills its width", test::residentCard().put(52, u"ABCDEFGHIJKLMNOPQRSTUVWXYZ北京市东城区景山"),
         "张三|男|汉|19900101|ABCDEFGHIJKLMNOPQRSTUVWXYZ北京市东城区景山|11010119900101123X|北京市公安局东城分局|"
         "20100101|20300101|身份证$"},
        {"an extra text", test::residentCard().put(220, u"附加信息"),
         "张三|男|汉|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|20300101|"
         "身份证$附加信息"},
        {"sex 2", test::residentCard().put(30, u"2").put(32, u"57"),
         "张三|女|未知|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|20300101|"
         "身份证$"},
        {"sex 0", test::residentCard().put(30, u"0").put(32, u"05"),
         "张三|女|维吾尔|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|20300101|"
         "身份证$"},
        {"sex blank", test::residentCard().put(30, u" "),
         "张三|女|汉|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|20300101|"
         "身份证$"},
        {"a residence permit", test::residentCard().put(220, u"H12345678").put(248, u"J"),
         "张三|男||19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|20300101|"
         "港澳台居住证$H12345678"},
        {"a J that is half of a character", test::residentCard().raw(248, 0x4A).raw(249, 0x4E),
         "张三|男|汉|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|20300101|"
         "身份证$"},
        {"a permanent residence permit", test::permanentCard(),
         "张三|男|美国|19900101||USA110019900101||20150101|20250101|永居证$ZHANG"},
        {"a country that the table lacks", test::permanentCard().put(152, u"XYZ"),
         "张三|男|未知|19900101||USA110019900101||20150101|20250101|永居证$ZHANG"},
        {"a country name longer than the field", test::permanentCard().put(152, u"SGS"),
         "张三|男|南乔治亚岛和南桑德|19900101||USA110019900101||20150101|20250101|永居证$ZHANG"},
        {"no number, so that the third reading takes the issuer for one",
         test::residentCard().put(122, u"                  "),
         "张三|男|汉|19900101|北京市东城区景山前街4号|北京市公安局东城分|局|20100101|20300101|"},
        {"no name", test::residentCard().put(0, u"  "),
         "|男|汉|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|20100101|20300101|身份证$",
         -1},
    };
    for (const CardCase& card : cases) {
        host::PERSONINFOA person;
        person.name.fill('x');
        EXPECT_EQ(Parse2ndMsg(person, card.text.bytes, u"", 0), card.result) << card.what;
        EXPECT_EQ(fieldsOf(person), card.fields) << card.what;
    }
}

TEST(Parse2ndMsg, AShortTextReadsAsIfZeroBytesFollowed) {
    const test::TestSite site;
    const CardText text = test::residentCard();
    host::PERSONINFOA person;
    EXPECT_EQ(Parse2ndMsg(person, Bytes{text.bytes}.first(130), u"", 0), 0);
    EXPECT_EQ(fieldsOf(person), "张三|男|汉|19900101|北京市东城区景山前街4号|1101||||身份证$");
}

TEST(Parse2ndMsg, ATextOfZeroBytesIsReadFourTimesAndEachReadingIsKept) {
    const test::TestSite site;
    std::filesystem::create_directory("xml");
    countPackage(1);
    const std::array<std::uint8_t, 256> zeros{};
    host::PERSONINFOA person;
    EXPECT_EQ(Parse2ndMsg(person, zeros, u"", 0), -1);
    EXPECT_EQ(fieldsOf(person), "|女|未知|||||||身份证$");
    for (const char* file : {"xml/msg-00000001-bad(Parse2ndMsg)-1.bin", "xml/msg-00000001-bad(Parse2ndMsg)-2.bin",
                             "xml/msg-00000001-bad(Parse2ndMsg)-3.bin", "xml/msg-00000001-bad(Parse2ndMsg)-4.bin"})
        EXPECT_EQ(site.read(file), std::string(270, '\0')) << file;
}

TEST(Parse2ndMsg, BadReadingsAreNotKeptWhenSaveBadPackageIsOff) {
    const test::TestSite site;
    site.write("config.ini", "[net]\nsave-bad-package=0\n");
    std::filesystem::create_directory("xml");
    countPackage(1);
    host::PERSONINFOA person;
    EXPECT_EQ(Parse2ndMsg(person, test::CardText{}.bytes, u"", 0), -1);
    EXPECT_TRUE(std::filesystem::is_empty("xml"));
}

TEST(Parse2ndMsg, TheThirdReadingTakesTheTextAsTokens) {
    const test::TestSite site;
    std::filesystem::create_directory("xml");
    countPackage(1);
    const CardText compact =
        CardText{}.put(0, u"张三 10119900101北京市 11010119900101123X北京市公安局 2010010120300101");
    host::PERSONINFOA person;
    EXPECT_EQ(Parse2ndMsg(person, compact.bytes, u"附加", 0), 0);
    EXPECT_EQ(fieldsOf(person), "张三|男|汉|19900101|北京市|11010119900101123X|北京市公安局|20100101|20300101|附加");
    EXPECT_TRUE(std::filesystem::exists("xml/msg-00000001-bad(Parse2ndMsg)-2.bin"));
    EXPECT_FALSE(std::filesystem::exists("xml/msg-00000001-bad(Parse2ndMsg)-3.bin"));
}

TEST(Parse2ndMsg, TheOlderReadingWhenSetLetsAFullNameRunOn) {
    const test::TestSite site;
    site.write("config.ini", "[global]\n2nd-parse-ver=0\n");
    host::PERSONINFOA person;
    EXPECT_EQ(Parse2ndMsg(person, test::residentCard().bytes, u"附加", 0), 0);
    EXPECT_EQ(fieldsOf(person), "张三|男|汉|19900101|北京市东城区景山前街4号|11010119900101123X|北京市公安局东城分局|"
                                "20100101|20300101|附加");

    EXPECT_EQ(Parse2ndMsg(person, test::residentCard().put(0, u"ABCDEFGHIJKLMNO").bytes, u"", 0), 0);
    EXPECT_EQ(fieldsOf(person),
              "ABCDEFGHIJKLMNO10119900101北京|男|朝鲜|10119900|101123X北京市公安局东城分局|2010010120300101||||");
}

} // namespace
} // namespace Q7

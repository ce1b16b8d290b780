#include "hardware_q7/doorservice/idcard/IdCardReport.h"

#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "host/IdCardFunctions.h"
#include "tests/hardware_q7/doorservice/idcard/CardTexts.h"
#include "tests/hardware_q7/doorservice/idcard/PhotoFixture.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace Q7 {
namespace {

namespace fs = std::filesystem;
using test::cardBlock;

std::string repeated(std::string_view part, std::size_t times) {
    std::string text;
    for (std::size_t i = 0; i < times; ++i)
        text += part;
    return text;
}

TEST(IdCardReport, AGoodBlockGivesItsRecordExtensionAndPhoto) {
    const test::LoggedSite site;
    test::installFakeLibrary();
    host::PERSONINFOA person;
    std::string report;
    const auto empty = cardBlock(test::residentCard());
    ASSERT_EQ(empty.size(), 1296U);
    EXPECT_EQ(handleIdCardReport(empty, person, &report), 0);
    EXPECT_EQ(report, "");
    EXPECT_EQ(test::textOf(person.idNumber), "11010119900101123X");
    EXPECT_EQ(site.read("img/11010119900101123X.bmp"), test::expectedBitmap());

    const std::string extension = repeated("张|", 233) + "x";
    ASSERT_EQ(extension.size(), 700U);
    EXPECT_EQ(handleIdCardReport(cardBlock(test::residentCard(), extension), person, &report), 0);
    EXPECT_EQ(report, extension);
    EXPECT_EQ(handleIdCardReport(cardBlock(test::residentCard(), "a|b"), person, nullptr), 0);
}

TEST(IdCardReport, NothingIsReadBeyondTheBlock) {
    const test::LoggedSite site;
    host::PERSONINFOA person;
    const std::vector<std::pair<std::vector<std::uint8_t>, std::string>> blocks{
        {cardBlock(test::residentCard(), "1|2|3", test::fakeWlt::photo(), false), "1|2|3"},
        {cardBlock(test::residentCard(), std::string(1100, 'e'), test::fakeWlt::photo(), false),
         std::string(1024, 'e')},
        {cardBlock(test::residentCard(), "", test::fakeWlt::photo(), false), ""},
    };
    for (const auto& [block, extension] : blocks) {
        std::string report;
        EXPECT_EQ(handleIdCardReport(block, person, &report), 0) << block.size();
        EXPECT_EQ(report, extension) << block.size();
    }

    auto block = cardBlock(test::residentCard(), "1|2");
    block.resize(1293);
    std::string report = "kept";
    EXPECT_EQ(handleIdCardReport(block, person, &report), -1);
    EXPECT_EQ(report, "kept");
    EXPECT_EQ(test::textOf(person.name), "");
}

TEST(IdCardReport, ABadBlockTouchesNothingAndIsKept) {
    const test::LoggedSite site;
    site.write("config.ini", "[data]\noutput-debug-txt-file=1\n");
    site.write("id.txt", "before");
    test::installFakeLibrary();
    fs::create_directory("xml");
    countPackage(1);
    const auto block = cardBlock(test::residentCard().put(0, u"  "), "1|2");
    host::PERSONINFOA person;
    std::string report;
    EXPECT_EQ(handleIdCardReport(block, person, &report), -1);
    EXPECT_EQ(report, "");
    EXPECT_EQ(site.read("id.txt"), "before");
    EXPECT_FALSE(fs::exists("img"));
    EXPECT_EQ(site.read("xml/msg-00000001-bad(Parse2ndMsg)-4.bin"), std::string(block.begin(), block.begin() + 1294));
}

TEST(IdCardReport, TheDebugFileHoldsTheLastGoodRecord) {
    const test::LoggedSite site;
    site.write("config.ini", "[data]\noutput-debug-txt-file=1\n");
    host::PERSONINFOA person;
    EXPECT_EQ(handleIdCardReport(cardBlock(test::residentCard()), person, nullptr), 0);
    EXPECT_EQ(site.read("id.txt"),
              "张三 男 汉 19900101 11010119900101123X 北京市东城区景山前街4号 北京市公安局东城分局 "
              "20100101 20300101 身份证$\r\n");
    EXPECT_EQ(handleIdCardReport(cardBlock(test::permanentCard()), person, nullptr), 0);
    EXPECT_EQ(site.read("id.txt"), "张三 男 美国 19900101 USA110019900101   20150101 20250101 永居证$ZHANG\r\n");
}

TEST(IdCardReport, AnIdNumberThatIsNoPlainNameGetsNoPhoto) {
    const test::LoggedSite site;
    test::installFakeLibrary();
    host::PERSONINFOA person;
    EXPECT_EQ(handleIdCardReport(cardBlock(test::residentCard().put(122, u"../../../../tmp/xx")), person, nullptr), 0);
    EXPECT_EQ(test::textOf(person.idNumber), "../../../../tmp/xx");
    EXPECT_TRUE(fs::is_empty("img"));
    EXPECT_THAT(site.log(), testing::HasSubstr("id is no plain name"));
    EXPECT_THAT(site.log(), testing::Not(testing::HasSubstr("will parse")));
    EXPECT_THAT(site.log(), testing::Not(testing::HasSubstr("image exists")));
}

TEST(IdCardReport, TheHostsParserIsTheModulesOwn) {
    const test::LoggedSite site;
    test::installFakeLibrary();
    host::PERSONINFOA person;
    std::string extension = "old";
    const auto block = cardBlock(test::residentCard(), repeated("张", 100));
    EXPECT_EQ(host::parseInfo(person, block, extension), -1);

    serveHostIdCardFunctions();
    const std::string photo = "P.bmp";
    EXPECT_EQ(host::parseInfo(person, block, extension, &photo), 0);
    EXPECT_EQ(extension, repeated("张", 63));
    EXPECT_EQ(test::textOf(person.name), "张三");
    EXPECT_EQ(site.read("P.bmp"), test::expectedBitmap());

    withdrawHostIdCardFunctions();
    EXPECT_EQ(host::parseInfo(person, block, extension), -1);
}

} // namespace
} // namespace Q7

#include "hardware_q7/doorservice/utility/ConfigCrypt.h"
#include "hardware_q7/doorservice/utility/Encoding.h"
#include "hardware_q7/doorservice/utility/FileData.h"
#include "hardware_q7/doorservice/utility/ModulePath.h"
#include "hardware_q7/doorservice/utility/NumberText.h"
#include "hardware_q7/doorservice/utility/PackageCounter.h"
#include "hardware_q7/doorservice/utility/Setting.h"
#include "hardware_q7/doorservice/utility/SiteKeys.h"
#include "hardware_q7/doorservice/utility/TextCursor.h"
#include "hardware_q7/doorservice/utility/WideText.h"
#include "host/SiteFolder.h"
#include "tests/support/Frames.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::bytes;
using test::utf8;
using testing::AllOf;
using testing::EndsWith;
using testing::HasSubstr;
using testing::Not;

TEST(Setting, ReadOnceKeepsItsFirstValueWhileASettingFollowsTheFile) {
    const test::TestSite site;
    const ReadOnce<std::string> once{IniFile::local, "s", "k", "default"};
    const Setting<int> always{IniFile::local, "s", "k", 7};
    EXPECT_EQ(always.get(), 7);

    site.write("config.ini", "[s]\nk=1");
    EXPECT_EQ(once.get(), "1");
    site.write("config.ini", "[s]\nk=2");
    EXPECT_EQ(once.get(), "1");
    EXPECT_EQ(always.get(), 2);
}

// Whether the count's thread runs or not, the file ends with the last multiple of ten; only the thread's end waits
// for it.
TEST(PackageCounter, TheCountIsWrittenBackByItsThreadWhileOneRunsAndAtOnceOtherwise) {
    const test::TestSite site;
    site.write("config.ini", "[net]\npackage-sequence=40\n");
    const auto written = [&] { return site.read("config.ini"); };
    {
        const PackageSequenceWriter writer;
        for (int package = 0; package < 25; ++package)
            countPackage(1);
        EXPECT_TRUE(test::eventually([&] { return written() == "[net]\npackage-sequence=60\n"; })) << written();
        for (int package = 0; package < 5; ++package)
            countPackage(1);
    }
    EXPECT_EQ(written(), "[net]\npackage-sequence=70\n");
    for (int package = 0; package < 10; ++package)
        countPackage(1);
    EXPECT_EQ(currentPackageNumber(), 80);
    EXPECT_EQ(written(), "[net]\npackage-sequence=80\n");
}

TEST(SiteKeys, AMalformedKeyIsReportedWithoutItsValue) {
    const test::TestSite site;
    site.write("config/static.ini", "[q7]\noperator-key=C0FFEE\nscramble-table=0123456789ABCDEx");
    EXPECT_EQ(operatorKey(), 0x5A3C96E7U);
    EXPECT_EQ(test::hex(scrambleTable()), "07 0c 01 0e 09 00 0b 05 0f 02 08 0d 04 06 0a 03");
    EXPECT_THAT(site.hostLog(), AllOf(HasSubstr("[q7] operator-key in .\\config\\static.ini must be 8 hex digits"),
                                      HasSubstr("scramble-table"), Not(HasSubstr("C0FFEE")), Not(HasSubstr("89ABCD"))));
}

TEST(ConfigCrypt, AValueIsDescrambledWithTheSitesKeyOrNotAtAll) {
    const test::TestSite site;
    site.write("config.ini", "[options]\ncrypt-key=035a11");
    // ~'a' + 3 * 0x5a + 0x11, ~'b' + 4 * 0x5a + 0x11, ~'c' + 5 * 0x5a + 0x11
    EXPECT_EQ(decryptConfigValue("bd166F"), "abc");
    EXPECT_EQ(decryptConfigValue(std::string(2048, '0')).size(), 1024U);
    for (const std::string& value : std::vector<std::string>{"", "bd1", "bd1g", std::string(2050, '0')})
        EXPECT_EQ(decryptConfigValue(value), "") << value.size();
}

TEST(Encoding, HexAndBase64) {
    EXPECT_EQ(hexToBytes("0aFF"), bytes("0a ff"));
    EXPECT_EQ(hexToBytes(""), bytes(""));
    EXPECT_EQ(hexToBytes("abc"), std::nullopt);

    for (const auto& [plain, encoded] :
         {std::pair{"", ""}, {"fb", "+w=="}, {"fb ff", "+/8="}, {"00 10 83 10", "ABCDEA=="}})
        EXPECT_EQ(base64Encode(bytes(plain)), encoded);
    EXPECT_EQ(base64Encode(test::Frame(300)), std::string(400, 'A'));
}

TEST(NumberText, ACardNumberTakesTheFormOfItsMode) {
    const std::vector<std::tuple<const char*, int, const char*>> cases{
        {"", 0, ""},
        {"258", 1, "0033619968"},
        {"4278190080", 1, "0000000255"},
        {"123", 2, "0000000123"},
        {"987654321098", -1, "7654321098"},
    };
    for (const auto& [number, mode, expected] : cases)
        EXPECT_EQ(formatCardNo(number, mode), expected);
}

TEST(TextCursor, FindsOnwardAndCutsOnlyInsideTheText) {
    TextCursor cursor{0, "<a>1<a>234"};
    EXPECT_EQ(findFrom(cursor, "<a>", 0, true), 3);
    EXPECT_EQ(findFrom(cursor, "<a>", 0, false), 4);
    EXPECT_EQ(findFrom(cursor, "1", 0, false), -1);
    EXPECT_EQ(cursor.position, 4);
    EXPECT_EQ(findFrom(cursor, "1", -1, false), 3);

    const std::vector<std::tuple<int, int, const char*>> cuts{{2, 5, ">1<"}, {7, -1, "234"}, {7, 10, ""},
                                                              {-1, 3, ""},   {5, 4, ""},     {11, -1, ""}};
    for (const auto& [start, end, expected] : cuts)
        EXPECT_EQ(midString(cursor, start, end), expected) << start << ' ' << end;
}

TEST(WideText, ConvertsBetweenTheCodePagesUpToTheFirstZero) {
    using namespace std::string_view_literals;
    EXPECT_EQ(toWide(CodePage::system, "张三\0x"sv), u"张三");
    EXPECT_EQ(toWide(CodePage::utf8, utf8(u8"张한")), u"张한");
    EXPECT_EQ(UNICODE2LOCAL(u"张한\0x"sv, CodePage::gbk, 4), "张?");
    EXPECT_EQ(UNICODE2LOCAL(u"张한", CodePage::utf8, 7), utf8(u8"张한"));
}

TEST(WideText, ATextWithoutRoomForItsZeroByteIsLoggedAndEmpty) {
    testing::internal::CaptureStdout();
    const std::string text = UNICODE2LOCAL(u"张abcdef", CodePage::gbk, 8);
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(text, "");
    EXPECT_THAT(console, AllOf(HasSubstr("UNICODE2LOCAL error2, lastError=122, wcslen=7, bufferLen=8\n"),
                               EndsWith(" 205F6100620063006400")));
}

TEST(FileData, OnlyTheTextModesTranslateLineEnds) {
    const test::TestSite site;
    site.write(utf8(u8"名单.txt"), "a longer content that must go");
    EXPECT_EQ(writeTextFileData(".\\名单.txt", "张\n", WriteMode::replaceText), 0);
    EXPECT_EQ(writeTextFileData("名单.txt", "b\rc\n", WriteMode::appendText), 0);
    EXPECT_EQ(site.read(utf8(u8"名单.txt")), "张\r\nb\rc\r\n");
    EXPECT_EQ(readTextFile("名单.txt"), "张\nb\rc\n");

    EXPECT_EQ(writeBinaryFileData("a.bin", bytes("31 0a 00 0d 0a")), 0);
    test::Frame block = bytes("ff");
    EXPECT_EQ(readBinaryFile("a.bin", block), 0);
    EXPECT_EQ(block, bytes("ff 31 0a 00 0d 0a"));
    EXPECT_EQ(readTextFile("a.bin"), "1\n");
}

TEST(FileData, AFileThatCannotBeOpenedOrFilledIsAFailure) {
    const test::TestSite site;
    testing::internal::CaptureStdout();
    const int unopened = writeTextFileData("missing\\a.txt", "x");
    const int diskFull = writeBinaryFileData("/dev/full", bytes("01"));
    const std::string console = testing::internal::GetCapturedStdout();
    EXPECT_EQ(unopened, -1);
    EXPECT_EQ(diskFull, -1);
    EXPECT_THAT(console, AllOf(HasSubstr(utf8(u8"写文本文件数据失败，文件名=missing\\a.txt")),
                               HasSubstr(utf8(u8"写二进制文件数据失败，文件名=/dev/full"))));

    test::Frame block;
    EXPECT_EQ(readBinaryFile("missing.bin", block), -1);
    EXPECT_EQ(readBinaryFile(".", block), -1);
    EXPECT_EQ(readTextFile("missing.txt"), "");
}

TEST(ModulePath, FindsLibrariesInAnyCaseAndTheUtilityLibraryInTheSiteFolder) {
    const test::TestSite site;
    EXPECT_EQ(getModulePath("vUtility.dll"), "");
    site.write(utf8(u8"门禁/config.ini"), "");
    host::enterSiteFolder(utf8(u8"门禁"));

    EXPECT_THAT(getModulePath("VUTILITY.DLL"), EndsWith(site.path().filename().string() + "/门禁/vUtility.dll"));
    EXPECT_THAT(getModulePath("LibQ7Host.so"), EndsWith("/lib/libq7host.so"));
}

} // namespace
} // namespace Q7

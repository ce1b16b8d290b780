/*
 * Checks the text, path and code page helpers on input that breaks bytewise handling. Plain
 * literals are GBK here, as the first assertion confirms, and utf8() marks the texts that are
 * UTF-8. In GBK the second byte of a character can equal an ASCII sign such as | or \, so
 * splitting, replacing and lowering have to step by characters.
 */
#include "platform/Text.h"

#include "platform/CodePage.h"
#include "platform/Path.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace platform {
namespace {

using test::utf8;
using testing::ElementsAre;

TEST(Text, ASecondByteThatLooksLikeAsciiStaysPartOfItsCharacter) {
    // The last literal is in two parts because \x81A would be read as one longer hex escape.
    ASSERT_EQ(std::string{"珅錦丄"}, "\xAB|\xE5\\\x81"
                                     "A");

    EXPECT_THAT(split("王珅|1||", "|"), ElementsAre("王珅", "1", "", ""));
    // The second byte of 錦 is a backslash, so a bytewise search would find \n inside "錦n" and
    // destroy the character.
    EXPECT_EQ(replaceAll("錦n\\n\\n", "\\n", "."), "錦n..");
    EXPECT_EQ(toLowerAscii("A丄Z[@"), "a丄z[@");
    EXPECT_EQ(nativePath(".\\錦\\a.txt").native(), utf8(u8"./錦/a.txt"));
}

TEST(Text, HalfACharacterSwallowsNoSeparator) {
    // A newline cannot be a second byte, so the lone \xD5 stands by itself and the newline still
    // separates. Both signs of the second argument separate.
    EXPECT_THAT(split("a\xD5\nb;\xD5", "\n;"), ElementsAre("a\xD5", "b", "\xD5"));
}

TEST(Text, ATemplateIsNoPrintfFormat) {
    // An inserted value is not searched again: the first one is itself %s and stays. %02d pads 7
    // to 07 but leaves 123 whole, and %% remains two signs.
    EXPECT_EQ(fillTemplate("%s|%02d|%02d|%d|100%%", {"%s", "7", "123", "-1"}), "%s|07|123|-1|100%");
    // %d takes the one value; %s finds none left and stays, like the forms that are not known.
    EXPECT_EQ(fillTemplate("%n%20d%x%d%s%", {"1"}), "%n%20d%x1%s%");
}

TEST(Text, OnlyAPlainNameMayBecomePartOfAPath) {
    // 錦 passes although its second byte is a backslash, while below a real backslash after it is
    // refused.
    for (const char* name : {"0000025600000042", "錦", "a..b"})
        EXPECT_TRUE(isPlainName(name)) << name;
    for (const char* name : {"", ".", "..", "../a", "a\\b", "錦\\", "c:", "a\nb", "a\x7F"})
        EXPECT_FALSE(isPlainName(name)) << name;
}

TEST(Text, TrimmingKeepsTheInside) {
    EXPECT_EQ(trimText("\t x y \r\n"), "x y");
    EXPECT_EQ(trimText(" \t\v\f\a\b"), "");
}

TEST(Text, PercentEscapesRoundTripEveryByte) {
    std::string every;
    for (int byte = 0; byte < 256; ++byte)
        every += static_cast<char>(byte);
    // The percent sign is no letter, so it is escaped too; otherwise the way back would be
    // ambiguous.
    const auto keepLetters = [](unsigned char byte) { return byte >= 'a' && byte <= 'z'; };
    const std::string escaped = percentEscaped(every, keepLetters);
    EXPECT_EQ(escaped.substr(0, 9), "%00%01%02");
    EXPECT_EQ(escaped.substr(escaped.size() - 6), "%FE%FF");
    EXPECT_EQ(percentUnescaped(escaped), every);
    EXPECT_EQ(percentUnescapedLeniently(escaped), every);
}

TEST(Text, ABrokenPercentEscapeFailsOrStandsForItself) {
    struct Case {
        const char* text;
        std::optional<std::string> strict;
        const char* lenient;
    };
    // Lenient reading keeps a broken escape and goes on: in 100%%41 the first sign stands for
    // itself and %41 becomes A. %+1 guards against a number parser that accepts signs.
    for (const auto& [text, strict, lenient] : {
             Case{"a%41%62", "aAb", "aAb"},
             Case{"%", std::nullopt, "%"},
             Case{"%4", std::nullopt, "%4"},
             Case{"%4G%41", std::nullopt, "%4GA"},
             Case{"%+1", std::nullopt, "%+1"},
             Case{"100%%41", std::nullopt, "100%A"},
         }) {
        EXPECT_EQ(percentUnescaped(text), strict) << text;
        EXPECT_EQ(percentUnescapedLeniently(text), lenient) << text;
    }
}

TEST(Text, AnIpv4AddressIsFourDecimalNumbers) {
    using Address = std::array<std::uint8_t, 4>;
    EXPECT_EQ(parseIpv4("192.168.0.7"), (Address{192, 168, 0, 7}));
    // Leading zeros do not mean octal, so 010 is 10 and not 8, but a part has at most three
    // digits.
    EXPECT_EQ(parseIpv4("010.001.000.255"), (Address{10, 1, 0, 255}));
    for (const char* text :
         {"", "1.2.3", "1.2.3.4.", "1.2.3.256", "1.2.3.0001", "1.2.3.+4", "1.2.3. 4", "1..3.4", "0x1.2.3.4"})
        EXPECT_EQ(parseIpv4(text), std::nullopt) << text;
}

TEST(CodePage, WhatDoesNotConvertBecomesAQuestionMark) {
    EXPECT_EQ(gbkToUtf8("张\xFF三\xD5"), utf8(u8"张?三?"));
    // 한 is not in GBK, and the two bytes at the end are an unfinished character that gives one
    // question mark, not two.
    EXPECT_EQ(utf8ToGbk(utf8(u8"张한三") + "\xE5\xBC"), "张?三?");
    EXPECT_EQ(utf16ToUtf8(std::u16string{u'a', 0xD800, u'张'}), utf8(u8"a?张"));
}

TEST(CodePage, LongTextsConvertWhole) {
    // The x puts the two-byte characters at odd offsets, so converting in pieces of even size
    // would cut one in half.
    std::string gbk = "x";
    std::string expected = "x";
    for (int count = 0; count < 1000; ++count) {
        gbk += "门";
        expected += utf8(u8"门");
    }
    EXPECT_EQ(gbkToUtf8(gbk), expected);
    EXPECT_EQ(utf8ToUtf16(expected), u"x" + std::u16string(1000, u'门'));
}

TEST(Path, AFolderNameBeyondGbkSurvivesTheWayThroughTheModule) {
    // GBK has no ö, so pathText must carry it in a form that nativePath can turn back.
    const std::string folder = utf8(u8"/home/jörg/门禁");
    EXPECT_EQ(nativePath(pathText(folder) + "\\config.ini").native(), folder + "/config.ini");
}

} // namespace
} // namespace platform

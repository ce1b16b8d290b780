/*
 * Checks the host's record text form, address parsing, the stored info rows, and people with their
 * fingerprints and cards. The PowerInfo and TQString tests work on plain values, while each
 * InfoExt test makes a TestSite first and then goes through databaseAccess, whose calls answer 0
 * or -1. The People tests hold no store of their own: what setFinger, addMan and forceIssueCard
 * put in is read back through other free or static functions, so the setters have to run first.
 */
#include "host/InfoExt.h"
#include "host/People.h"
#include "host/PowerInfo.h"
#include "host/TQString.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace host {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// Gives back the text unchanged when the pattern is absent, but marks the test as failed and names
// the pattern, so a case that no longer alters its input shows up by itself.
std::string replaceFirst(std::string text, std::string_view from, std::string_view to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

// Holds values that strain the text form: the separators '|', ',' and '%' inside the card, an
// empty endTime, a 16-bit zone at 65535, a mask with all 64 bits set and a line break in
// staffNumber. The last number is written as a subtraction because 2147483648 does not fit a
// 32-bit int.
PowerInfo everyFieldSet() {
    return {.card = "卡|珅%,",
            .fullCard = "0123456789",
            .startTime = "2024-3-5 7:8:9",
            .endTime = "",
            .timeZones = {1, 65535, 0, 7},
            .readerMask = 0xFFFFFFFFFFFFFFFFULL,
            .remainCount = -5,
            .remainCountText = "-5",
            .area = 3,
            .type = 15,
            .rightByte = 200,
            .rightBits = 7,
            .antiback = 1,
            .parcel = 2,
            .arrears = 3,
            .userFlag1 = 4,
            .userFlag2 = 5,
            .userFlag3 = 6,
            .staffNumber = "A 1\r\n",
            .extra = -2147483647 - 1};
}

TEST(PowerInfo, TheTextFormGivesBackEveryFieldAndHoldsOnlyPrintableAscii) {
    // The second right has only default values, so empty texts and zeros must survive the round
    // trip too.
    for (const PowerInfo& right : {everyFieldSet(), PowerInfo{}}) {
        const std::string text = right.asString();
        // The range leaves out the blank as well as line breaks, and a byte of 0x80 or more fails
        // it whether char is signed or not.
        EXPECT_TRUE(std::ranges::all_of(text, [](char c) { return c > 0x20 && c < 0x7F; })) << text;
        PowerInfo read;
        ASSERT_EQ(PowerInfo::fromString(text, read), 0) << text;
        EXPECT_EQ(read, right);
    }
}

TEST(PowerInfo, AnythingButTheTextFormIsRefusedAndChangesNothing) {
    const std::string good = everyFieldSet().asString();
    // Starts at the first separator, so "right2" + tail differs from the good text only in its
    // leading word.
    const std::string tail = good.substr(good.find('|'));
    // Each case spoils one thing: a field too many or too few, a number with a sign, letter or
    // blank it may not have, a broken % escape, a zone of 65536 that is one past 16 bits, three
    // zones instead of four, or raw bytes that should have been escaped.
    const std::vector<std::string> cases{
        "",
        "right2" + tail,
        good + "|0",
        good.substr(0, good.rfind('|')),
        replaceFirst(good, "|-5|", "|x|"),
        replaceFirst(good, "|-5|", "|+5|"),
        replaceFirst(good, "|-5|", "|99999999999|"),
        replaceFirst(good, "|3|15|", "|3 |15|"),
        replaceFirst(good, "%7C", "%7"),
        replaceFirst(good, "%7C", "%G1"),
        replaceFirst(good, "%7C", "|"),
        replaceFirst(good, "1,65535,0,7", "1,65536,0,7"),
        replaceFirst(good, "1,65535,0,7", "1,2,3"),
        replaceFirst(good, "0123456789", "01\xAB\x7C"),
    };
    for (const std::string& text : cases) {
        // Starts from a filled right, because a reader that stored fields before finding the fault
        // would leave a difference behind.
        PowerInfo right = everyFieldSet();
        EXPECT_EQ(PowerInfo::fromString(text, right), -1) << text;
        EXPECT_EQ(right, everyFieldSet()) << text;
    }
}

TEST(PowerInfo, TheFullCardIsANumberOnlyWhenItIsDigitsThatFit) {
    // Leading zeros do not count against the size: the 13 digits of 0004294967295 still give the
    // largest 32-bit number, while 4294967296 is one too big and gives 0, the same answer as for
    // no number.
    const std::map<std::string, std::uint32_t> cases{
        {"12345", 12345}, {"0004294967295", 4294967295U}, {"4294967296", 0}, {"", 0}, {"12a", 0}, {" 1", 0}};
    for (const auto& [card, number] : cases) {
        PowerInfo right;
        right.fullCard = card;
        EXPECT_EQ(right.GetIntFullCard(), number) << card;
    }
}

TEST(TQString, AnAddressIsReadAsItsFourBytesHighestFirst) {
    // 192, 168, 0 and 107 are C0, A8, 00 and 6B, and the port plays no part. Text without a
    // numeric address gives 0.
    EXPECT_EQ(TQString::GetIp("192.168.0.107:65534"), 0xC0A8006BU);
    EXPECT_EQ(TQString::GetIp("10.0.0.1"), 0x0A000001U);
    EXPECT_EQ(TQString::GetIp("gate:1"), 0U);
}

// Text slots 1, 2 and 4 are the ones queryInfoExt compares with its type and two keys. The other
// values are there to be compared after a round trip.
EvInfoExt rowOf(const std::string& type, const std::string& key1, const std::string& key2) {
    EvInfoExt row;
    row.text(1) = type;
    row.text(2) = key1;
    row.text(4) = key2;
    row.text(6) = "东门|珅";
    row.integer(2) = -7;
    row.time1() = "2024-03-09 07:05:30";
    return row;
}

TEST(InfoExt, RowsAreFoundByTypeAndKeysOldestFirstAndAnEmptyKeyMatchesAny) {
    const test::TestSite site;
    std::vector<EvInfoExt> inserted{rowOf("card-right", "123", "7"), rowOf("card-right", "456", "7"),
                                    rowOf("card-right", "123", "8"), rowOf("doorRightOp", "123", "7")};
    // The loop takes rows by reference because insertInfoExt writes the new id into the row it is
    // given.
    for (EvInfoExt& row : inserted)
        ASSERT_EQ(databaseAccess::insertInfoExt(row), 0);
    EXPECT_THAT(inserted, testing::Each(testing::Field(&EvInfoExt::id, testing::Gt(0))));

    const auto idsOf = [](std::string_view type, std::string_view key1, std::string_view key2) {
        std::vector<EvInfoExt> rows;
        EXPECT_EQ(databaseAccess::queryInfoExt(type, key1, key2, rows), 0);
        std::vector<int> ids;
        for (const EvInfoExt& row : rows)
            ids.push_back(row.id);
        return ids;
    };
    // The expectations below count on ids that follow each other in the order of insertion, so
    // first + 2 is the row with key "8".
    const int first = inserted[0].id;
    EXPECT_THAT(idsOf("card-right", "123", "7"), ElementsAre(first));
    EXPECT_THAT(idsOf("card-right", "", "7"), ElementsAre(first, first + 1));
    EXPECT_THAT(idsOf("card-right", "123", ""), ElementsAre(first, first + 2));
    EXPECT_THAT(idsOf("doorRightOp", "", ""), ElementsAre(first + 3));
    EXPECT_THAT(idsOf("nothing", "", ""), IsEmpty());

    // Once the first row is deleted, this is the only "card-right" row left with second key "7".
    // Comparing whole rows shows that the update stored both new values and kept the rest.
    EvInfoExt changed = inserted[1];
    changed.integer(2) = 0x0102;
    changed.laterText(8) = "42";
    ASSERT_EQ(databaseAccess::updateInfoExt(changed), 0);
    ASSERT_EQ(databaseAccess::deleteInfoExt(first), 0);
    std::vector<EvInfoExt> rows;
    databaseAccess::queryInfoExt("card-right", "", "7", rows);
    EXPECT_THAT(rows, ElementsAre(changed));
}

TEST(InfoExt, AFailingDatabaseIsReportedAsMinusOne) {
    const test::TestSite site;
    // A plain file takes the name of the data folder, so nothing can be opened beneath it.
    site.write("data", "not a folder");
    EvInfoExt row = rowOf("x", "", "");
    std::vector<EvInfoExt> rows;
    EXPECT_EQ(databaseAccess::insertInfoExt(row), -1);
    EXPECT_EQ(databaseAccess::queryInfoExt("x", "", "", rows), -1);
    EXPECT_EQ(databaseAccess::deleteInfoExt(1), -1);
}

TEST(People, AFingerprintIdIsKeptOrElseTheNextFreeOne) {
    people::setFinger(10, 5, "AB");
    // Person 10 keeps the id 5 that came with the fingerprint. Person 11 has none and gets 6, and
    // asking again gives 6 rather than 7, so an id once given out stays with its person.
    EXPECT_EQ(FingerMan::allocId(10), 5);
    EXPECT_EQ(FingerMan::allocId(11), 6);
    EXPECT_EQ(FingerMan::allocId(11), 6);
    EXPECT_EQ(getManFinger(10, 0), "AB");
    EXPECT_EQ(getManFinger(10, 1), "");
    EXPECT_EQ(getManFinger(11, 0), "");
}

TEST(People, AnIssuedCardIsFoundWithItsHolder) {
    ManItem man;
    man.id = 3;
    man.name = "张三";
    man.staffNumber = "S3";
    man.idNumber = "11010519491231002X";
    people::addMan(man);
    forceIssueCard("0010000005", 3, "张三", "2024-01-01 00:00:00", "2099-12-31 23:59:59", 1, 3);
    const auto card = databaseAccess::getCard("0010000005");
    // Stops here if there is no card, since the next line dereferences it.
    ASSERT_TRUE(card);
    EXPECT_EQ(card->person, 3);
    EXPECT_EQ(OrgInfo::getMan(OrgInfo::getManByStaffNbr("S3"))->name, "张三");
    EXPECT_EQ(OrgInfo::getManByIdNO("11010519491231002X"), 3);
    // An empty staff number finds nobody, and 0 is the answer for that.
    EXPECT_EQ(OrgInfo::getManByStaffNbr(""), 0);
    EXPECT_FALSE(OrgInfo::getMan(4));
}

} // namespace
} // namespace host

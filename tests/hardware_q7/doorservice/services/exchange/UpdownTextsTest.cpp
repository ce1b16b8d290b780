#include "hardware_q7/doorservice/services/exchange/UpdownTexts.h"

#include "hardware_q7/doorservice/services/exchange/UploadTime.h"
#include "hardware_q7/doorservice/services/exchange/WhiteListLines.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {

// For the messages of failed expectations.
void PrintTo(const UserInfo& user, std::ostream* out) {
    *out << user.userId << " " << user.userName << " " << user.certSn << " " << user.cid;
}

bool operator==(const UserInfo& one, const UserInfo& other) {
    return one.userId == other.userId && one.userName == other.userName && one.certSn == other.certSn &&
           one.cid == other.cid;
}

namespace {

using testing::ElementsAre;

PassRecord recordOf(const std::string& cardNo, const std::string& openKind, const std::string& time,
                    const std::string& remark = "") {
    PassRecord record;
    record.cardNo = cardNo;
    record.openKind = openKind;
    record.timeText = time;
    record.remark = remark;
    return record;
}

TEST(UpdownTexts, TheDownloadRequestIsTheServersFixedText) {
    EXPECT_EQ(downloadRequest(205, 100),
              R"(<xml version="1.0" encoding="utf-8"><PALDOR>  <COMMAND>DownloadUserInfo</COMMAND>  )"
              "<USERID>205</USERID>  <RECORDCOUNT>100</RECORDCOUNT></PALDOR>");
}

TEST(UpdownTexts, AnUploadSendsTheOpenedRecordsWithTheirNumbersEscapedAndTheCountOfThePass) {
    const std::vector<PassRecord> batch{
        recordOf("110105194912300008", "1", "2024-03-09 07:05:00", "u<1>&'\""), // made from a certificate
        recordOf("11010519491231002X", "0", "2024-03-09 07:05:01", "u2"),       // an ID number
        recordOf("CARD1", "9", "2024-03-09 07:05:02", "shut"),                  // the door stayed shut
        recordOf("12345", "1", "2024-03-09 07:05:03", "短"),
    };
    EXPECT_EQ(uploadRequest(45, batch),
              R"(<xml version="1.0" encoding="utf-8"><PALDOR><COMMAND>UploadPassRecord</COMMAND>)"
              "<RECORDCOUNT>45</RECORDCOUNT><RECORDS>"
              "<RECORD><USERID>u&lt;1&gt;&amp;&apos;&quot;</USERID><CERTSN>1101051949123</CERTSN><CID></CID>"
              "<PASSTIME>2024-03-09 07:05:00</ PASSTIME ></RECORD>"
              "<RECORD><USERID>u2</USERID><CERTSN></CERTSN><CID>11010519491231002X</CID>"
              "<PASSTIME>2024-03-09 07:05:01</ PASSTIME ></RECORD>"
              "<RECORD><USERID>短</USERID><CERTSN>12345</CERTSN><CID></CID>"
              "<PASSTIME>2024-03-09 07:05:03</ PASSTIME ></RECORD>"
              "</RECORDS></PALDOR>");
}

TEST(UpdownTexts, PersonsAreReadWithTheirOwnValuesAsSentWhateverTheCaseOfTheTags) {
    const std::string answer =
        "<PALDOR><COMMAND>DownloadUserInfoResponse</COMMAND><ErrorCode>0</ErrorCode><TOTALRECORD>9</TOTALRECORD>"
        "<USER><UserId>3</UserId><USERNAME>Zhang San</USERNAME><CertSn>1101051949123</CertSn>"
        "<cid>11010519491231002X</cid></USER>"
        // Without a CERTSN, and then with a self-closed one: neither takes the next person's.
        "<USER><USERID>4</USERID><USERNAME>李四</USERNAME><CID>C4</CID></USER>"
        "<USER><USERID>5</USERID><USERNAME>王五</USERNAME><CERTSN/><CID>C5</CID></USER>"
        "<USER><USERID>6</USERID><CERTSN>4401061988070</CERTSN></USER>"
        // Entities and references; names of entities and the x of a reference are lower case, and a character
        // that GBK lacks becomes a control byte.
        "<USER><USERID>7</USERID><USERNAME>Tom &amp; Jerry &lt;&gt;&quot;&apos;&#38;&#x5F20;&#24352;&#X41;&AMP;"
        "&#x1F600;&#xD800;&#99999999999;&amp &</USERNAME><CERTSN>&#49;101051949123</CERTSN><CID>C&#x37;</CID></USER>"
        "</PALDOR>";
    EXPECT_THAT(readUsers(answer),
                ElementsAre(UserInfo{3, "Zhang San", "110105194912300008", "11010519491231002X"},
                            UserInfo{4, "李四", "", "C4"}, UserInfo{5, "王五", "", "C5"},
                            UserInfo{6, "", "440106198807000004", ""},
                            UserInfo{7, "Tom & Jerry <>\"'&张张&#X41;&AMP;\x1A\x1A&#99999999999;&amp &",
                                     "110105194912300008", "C7"}));
    const AnswerHead head = readAnswerHead(answer);
    EXPECT_EQ(head.errorCode, 0);
    EXPECT_EQ(head.totalRecord, 9);
    // Unescaped, and kept on one line of the log.
    EXPECT_EQ(readAnswerHead("<PALDOR><ERRORCODE>17</ERRORCODE><ErrorMessage>Busy\r\n忙&#10;\x01\x7F&amp;"
                             "</ErrorMessage></PALDOR>")
                  .errorMessage,
              "Busy  忙   &");
    EXPECT_TRUE(holdsMarker(answer, "DOWNLOADUSERINFORESPONSE"));
    EXPECT_FALSE(holdsMarker(answer, "UploadPassRecordResponse"));
}

TEST(UpdownTexts, ANumberLosesTheBlanksThatLayOutTheAnswerAndSoKeysItsLineOfTheWhiteList) {
    // Blanks before "=" would stay in the key of the line, and a key "C8  " matches no card.
    const std::string answer = "<PALDOR><USER><USERID>8</USERID><USERNAME> Tom </USERNAME>"
                               "<CERTSN>\r\n 1101051949123\t</CERTSN><CID>C8  </CID></USER>"
                               "<USER><USERID>9</USERID><CID>&#32;C 9&#x20;</CID></USER></PALDOR>";
    const std::vector<UserInfo> users = readUsers(answer);
    // A name is no key and keeps its blanks, as do blanks within a number.
    EXPECT_THAT(users, ElementsAre(UserInfo{8, " Tom ", "110105194912300008", "C8"}, UserInfo{9, "", "", "C 9"}));
    EXPECT_EQ(whiteListLines(users), "110105194912300008= Tom #8\nC8= Tom #8\nC 9=#9\n");
}

TEST(UpdownTexts, TheUploadTimeStopsBeforeTheOldestRecordNotYetAccepted) {
    const std::vector<PassRecord> records{
        recordOf("a", "1", "2024-03-09 07:00:01"), recordOf("b", "1", "2024-03-09 07:00:03"),
        recordOf("c", "1", "2024-03-09 07:00:02"), recordOf("d", "1", "2024-03-09 07:00:03"),
        recordOf("e", "1", "2024-03-09 07:00:04"),
    };
    const struct {
        std::size_t accepted;
        std::string previous, expected;
    } cases[] = {
        {0, "2024-03-09 07:00:00", "2024-03-09 07:00:00"},
        {2, "2024-03-09 07:00:00", "2024-03-09 07:00:01"}, // c, not yet accepted, is older than b
        {3, "2024-03-09 07:00:00", "2024-03-09 07:00:02"}, // d has b's time, so b's cannot be passed yet
        {5, "2024-03-09 07:00:00", "2024-03-09 07:00:04"},
        {5, "2024-03-10 00:00:00", "2024-03-10 00:00:00"}, // never back
    };
    for (const auto& [accepted, previous, expected] : cases)
        EXPECT_EQ(UploadTimes(records, previous).accept(accepted), expected) << accepted;

    // Batch by batch, the same; one that would reach beyond the pass takes what is left.
    UploadTimes times{records, "2024-03-09 07:00:00"};
    EXPECT_EQ(times.accept(2), "2024-03-09 07:00:01");
    EXPECT_EQ(times.accept(1), "2024-03-09 07:00:02");
    EXPECT_EQ(times.accept(0), "2024-03-09 07:00:02");
    EXPECT_EQ(times.accept(20), "2024-03-09 07:00:04");

    // A time that an ini file would not keep as it is does not count.
    const RecordBatch odd{recordOf("a", "1", "2024-03-09 07:00:01"), recordOf("b", "1", "2024;x\n")};
    EXPECT_EQ(UploadTimes(odd, "").accept(2), "2024-03-09 07:00:01");
}

TEST(UpdownTexts, ADownloadedValueCannotAddALineOrAFieldToTheWhiteList) {
    const struct {
        UserInfo user;
        std::string lines;
    } cases[] = {
        {{7, "张三", "110105194912300008", "C7"}, "110105194912300008=张三#7\nC7=张三#7\n"},
        {{8, "珅錦", "", "C8"}, "C8=珅錦#8\n"}, // second bytes that look like | and \ stay
        {{9, "a#b|c;d\r\ne", "", "C9"}, "C9=a b c d  e#9\n"},
        {{10, "n", "", "C=10"}, ""},
        {{11, "n", "", "C11\nX=1"}, ""},
        {{12, "n", "X;12", "C#12"}, ""},
        {{13, "n", "C|13", "C13"}, "C13=n#13\n"},
        {{14, "n", "", ""}, ""},
    };
    const test::TestSite site;
    openLogFile("run.log");
    for (const auto& [user, lines] : cases)
        EXPECT_EQ(whiteListLines({user}), lines) << user.userId;
    closeLogFile();
    const std::string log = site.read("run.log");
    EXPECT_THAT(log, testing::HasSubstr("白名单：人员9的姓名含有换行、控制字符或分隔符，已换成空格"));
    EXPECT_THAT(log, testing::HasSubstr("白名单：人员10的号码含有换行、控制字符或分隔符，未写入"));
}

} // namespace
} // namespace Q7

/*
 * Runs the whole service against a local list server and an SQLite database, and follows one
 * person through it. The server hands out two pages, which the service writes to the white list; a
 * device then reports a card of that list over UDP, the record is stored in the database, and the
 * next upload sends it back to the server under the person's id. The steps run at the service's
 * own pace, so each is waited for before the next is checked.
 */
#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"
#include "host/Profile.h"
#include "tests/hardware_q7/doorservice/ServiceFixture.h"
#include "tests/support/ListServer.h"
#include "tests/support/TestDatabase.h"

#include <algorithm>

namespace Q7 {
namespace {

using namespace std::chrono_literals;

// What the server says to any request once its pages are given: no person, and every batch accepted.
constexpr const char* acceptsAll = "<PALDOR><COMMAND>DownloadUserInfoResponse UploadPassRecordResponse</COMMAND>"
                                   "<ERRORCODE>0</ERRORCODE></PALDOR>";

class UpdownService : public ServiceFixture {
protected:
    UpdownService() { setPauseBeforeRequests(0ms); }

    // Polls until some request contains `part` or the wait gives up; requests before and after it
    // do not matter.
    bool serverGets(std::string_view part) const {
        return test::eventually([&] {
            return std::ranges::any_of(server.requests(), [&](const test::ListRequest& request) {
                return request.text.find(part) != std::string::npos;
            });
        });
    }

    test::ListServer server;
};

TEST_F(UpdownService, DownloadedPersonsPassAsWhiteAndTheirRecordsGoUp) {
    if (const std::string reason = test::TestDatabase::missing(test::DatabaseKind::sqlite); !reason.empty())
        GTEST_SKIP() << reason;
    const test::TestDatabase database{test::DatabaseKind::sqlite};
    // Columns in the order that the store binds its values.
    database.run("CREATE TABLE record (pass_time text, name text, sex text, nation text, birthday text, address text, "
                 "card_no text, issuer text, valid_from text, valid_to text, info text, verdict text, open_kind text, "
                 "result_code text, direction text, reader text, door text, f15 text, f9 text, remark text, "
                 "photo blob)");
    platform::setClock(test::saturdayMorning); // 2024-03-09 07:05:30
    // Each page is given once. Id 41 is below the 99 of TOTALRECORD, so another page is asked for;
    // 42 is beyond 9, so that page is the last, and acceptsAll answers from then on.
    server.answerInTurn({
        {"<PALDOR><COMMAND>DownloadUserInfoResponse</COMMAND><ERRORCODE>0</ERRORCODE><TOTALRECORD>99</TOTALRECORD>"
         "<USER><USERID>41</USERID><USERNAME>张三</USERNAME><CERTSN>1101051949123</CERTSN><CID></CID></USER>"
         "</PALDOR>"},
        {"<PALDOR><COMMAND>DownloadUserInfoResponse</COMMAND><ERRORCODE>0</ERRORCODE><TOTALRECORD>9</TOTALRECORD>"
         "<USER><USERID>42</USERID><USERNAME>李四</USERNAME><CID>CARD0042</CID></USER></PALDOR>"},
    });
    server.answer({acceptsAll});

    // The table has remark after f15 and f9, but loadstr selects it before them: records are
    // loaded by the order of the SELECT, not of the table.
    start("[common]\nlist-update-interval=1\nserver-verify=3\nserver-open=3\nsave-type=1\n"
          "[updown]\nenabled=1\ntimeouts=5\n" +
          server.settings() + "[db]\nbuffer-size=0\ndbstr=" + database.connectString() +
          "\nsqlstr=INSERT INTO record VALUES (:t<char[32]>, :1<char[64]>, :2<char[8]>, :3<char[32]>, :4<char[8]>, "
          ":5<char[64]>, :6<char[8]>, :7<char[16]>, :8<char[16]>, :9<char[64]>, :10<char[128]>, :11<char[8]>, "
          ":12<char[8]>, :13<char[8]>, :14<char[8]>, :15<char[8]>, :16<char[8]>, :17<char[64]>, :18<char[64]>, "
          ":19<char[128]>, :photo<raw_long>)\n"
          "loadstr=SELECT pass_time, name, sex, nation, birthday, address, card_no, issuer, valid_from, valid_to, "
          "info, verdict, open_kind, result_code, direction, reader, door, remark, f15, f9, photo FROM record "
          "WHERE pass_time > :last<char[32]> AND pass_time <= :now<char[32]>\n");
    ASSERT_TRUE(logs("加载白名单结束"));
    // The 13 digits of CERTSN are filled up with four zeros and a check digit: the weighted sum of
    // the 17 digits is 158, which leaves 4 modulo 11 and so gives 8. Without a CERTSN the CID is
    // the key.
    EXPECT_EQ(site.read(test::utf8(u8"白名单.txt")), "110105194912300008=张三#41\r\nCARD0042=李四#42\r\n");
    EXPECT_EQ(host::kspGetPrivateProfileInt("updown", "index", 0, ".\\config.ini"), 42);

    const Peer device = join(Peer::udp);
    // The pass lies 30 seconds before the fixed clock, so the upper bound of loadstr lets it
    // through.
    device.sendPackage(test::text("CARD0042|x|DEV|5|2024-03-09 07:05:00|1|2|1||||||||7"));
    ASSERT_TRUE(test::eventually([&] { return database.query("SELECT count(*) FROM record") == "1"; }));
    // The name and the id 42 come from the white list's line for this card. The id is kept as the
    // remark, which the upload sends as USERID.
    EXPECT_EQ(database.query("SELECT name || ' ' || open_kind || ' ' || remark FROM record"), "李四 1 42");

    EXPECT_TRUE(serverGets("<RECORD><USERID>42</USERID><CERTSN>CARD0042</CERTSN><CID></CID>"
                           "<PASSTIME>2024-03-09 07:05:00</ PASSTIME ></RECORD>"));
    EXPECT_TRUE(test::eventually([] {
        return host::kspGetPrivateProfileString("updown", "last-upload-log", "", ".\\config.ini") ==
               "2024-03-09 07:05:00";
    }));
    stop();
    platform::setClock(std::nullopt);
}

} // namespace
} // namespace Q7

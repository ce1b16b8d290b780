/*
 * Tests the exchange with the list server in both directions, calling its commands directly while
 * a local server plays prepared answers. A download asks for persons beyond the index kept in
 * config.ini, appends each page to the white list and only then moves the index. An upload loads
 * the records after last-upload-log, sends them in batches and moves that time on as batches are
 * accepted. Most checks are about these two marks: after a failure they must stay where nothing is
 * skipped by the next pass. The upload tests run on SQLite and on PostgreSQL, with the clock
 * fixed.
 */
#include "hardware_q7/doorservice/services/exchange/UpdownExchange.h"
#include "hardware_q7/doorservice/services/records/RecordOutput.h"
#include "hardware_q7/doorservice/utility/ConnectionPool.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "host/Profile.h"
#include "platform/File.h"
#include "platform/FileDescriptor.h"
#include "platform/Text.h"
#include "tests/support/FolderSyncs.h"
#include "tests/support/ListServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <array>
#include <functional>
#include <future>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Q7 {
namespace {

using namespace std::chrono_literals;
using test::DatabaseKind;
using test::ListReply;
using test::TestDatabase;
using testing::ElementsAre;
using testing::HasSubstr;

// The Linux name of the white list's file.
const std::string whiteList = test::utf8(u8"白名单.txt");

// The name goes in as it stands, so a caller has to escape it, as in "Zhang &amp; San".
std::string person(int id, const std::string& name, const std::string& certSn, const std::string& cid) {
    return "<USER><USERID>" + std::to_string(id) + "</USERID><USERNAME>" + name + "</USERNAME><CERTSN>" + certSn +
           "</CERTSN><CID>" + cid + "</CID></USER>";
}

// The default total lies above the ids used with it, so a kept page is followed by a request for
// the next one. ERRORMESSAGE is filled even with code 0, which shows that the code decides, not
// the text.
std::string downloadAnswer(const std::string& persons, int total = 1000, const std::string& error = "0") {
    return "<?xml version=\"1.0\"?><PALDOR><COMMAND>DownloadUserInfoResponse</COMMAND><ERRORCODE>" + error +
           "</ERRORCODE><RECORDCOUNT>2</RECORDCOUNT><TOTALRECORD>" + std::to_string(total) +
           "</TOTALRECORD><ERRORMESSAGE>服务器忙</ERRORMESSAGE><USERS>" + persons + "</USERS></PALDOR>";
}

// Takes the whole ERRORCODE element rather than its number, so that a case can leave it out.
std::string uploadAnswer(const std::string& error = "<ERRORCODE>0</ERRORCODE>") {
    return "<PALDOR><COMMAND>UploadPassRecordResponse</COMMAND>" + error + "<ERRORMESSAGE>拒收</ERRORMESSAGE></PALDOR>";
}

int countOf(std::string_view part, std::string_view text) {
    return test::countOf(part, text);
}

class Updown : public testing::Test {
protected:
    // The members are built before this body runs, so run.log already lands in the site's folder.
    Updown() {
        setPauseBeforeRequests(0ms);
        openLogFile("run.log");
    }
    // The log and the pool's connections are closed here, before the server and then the site are
    // destroyed as members.
    ~Updown() override {
        closeLogFile();
        closePool(-1);
    }

    // Lines of [updown] beside the switch and the server, and further sections. The first of two lines of a key
    // counts, so `updown` may give its own time-out.
    void configure(const std::string& updown, const std::string& more = "") const {
        site.write("config.ini", "[updown]\nenabled=1\n" + updown + server.settings() + "timeouts=2\n" + more);
    }

    // The default "(none)" tells a key that was never written from one with an empty value.
    static std::string updownValue(const char* key) {
        return host::kspGetPrivateProfileString("updown", key, "(none)", ".\\config.ini");
    }
    std::string log() const { return site.read("run.log"); }
    std::vector<std::string> requestTexts() const {
        std::vector<std::string> texts;
        for (const test::ListRequest& request : server.requests())
            texts.push_back(request.text);
        return texts;
    }

    const test::TestSite site;
    test::ListServer server;
};

TEST_F(Updown, WhenSwitchedOffNeitherCommandConnects) {
    // A server and a query are both given, so that only the switch can be what keeps the two
    // commands from connecting.
    site.write("config.ini", "[updown]\nenabled=0\n" + server.settings() + "[db]\nloadstr=SELECT 1\n");
    runUpdownExchange();
    std::vector<UserInfo> users;
    std::string errorText;
    EXPECT_EQ(downloadUserInfo(users, errorText), 0);
    EXPECT_EQ(uploadPassRecord(), 0);
    EXPECT_EQ(server.connectionCount(), 0);
    EXPECT_FALSE(platform::fileExists("白名单.txt"));
}

TEST_F(Updown, PagesOfPersonsAreAppendedToTheWhiteListAndTheIndexFollowsEachKeptPage) {
    configure("per-count=2\n");
    site.write(whiteList, "OLD=旧#1\r\n");
    // With no index in config.ini the first request asks from 0. Ids 3 and 7 move the index to 7,
    // below the total of 1000, so the second request asks from 7; its id 12 is beyond the total of
    // 10 and ends the pass.
    server.answerInTurn({
        {downloadAnswer(person(3, "Zhang &amp; San", "1101051949123", "") +
                        person(7, "李四", "", "11010519491231002x"))},
        // In pieces, and with tags of any case: the answer is read to its closing root tag.
        {"<paldor><command>downloaduserinforesponse</command><errorcode>0</errorcode><TotalRecord>10</TotalRecord>"
         "<user><userid>12</userid><username>王五</username><certsn></certsn><cid>C12</cid></user></Paldor>",
         ListReply::Ending::keepOpen, 7},
    });
    runUpdownExchange();

    // The old line stays in front. CERTSN is the key where there is one, made up to 18 places,
    // else the CID as it was sent; &amp; is written as a plain &.
    EXPECT_EQ(site.read(whiteList), "OLD=旧#1\r\n110105194912300008=Zhang & San#3\r\n11010519491231002x=李四#7\r\n"
                                    "C12=王五#12\r\n");
    EXPECT_EQ(updownValue("index"), "12");
    EXPECT_THAT(requestTexts(), ElementsAre(HasSubstr("<USERID>0</USERID>  <RECORDCOUNT>2</RECORDCOUNT>"),
                                            HasSubstr("<USERID>7</USERID>  <RECORDCOUNT>2</RECORDCOUNT>")));
    // The page of id 12, beyond TOTALRECORD, was the last. With nothing loaded the upload connects and sends nothing.
    // The server may take the upload's connection only after the client has closed it.
    EXPECT_TRUE(test::eventually([&] { return server.connectionCount() == 3; }));
    EXPECT_EQ(countOf("从服务器下载白名单", log()), 2);
    EXPECT_EQ(countOf("向服务器上传记录", log()), 1);
}

TEST_F(Updown, APageThatIsNotKeptWholeLeavesTheIndexAndTheWhiteListAsTheyWere) {
    const std::string persons = person(8, "甲", "", "C8") + person(9, "乙", "", "C9");
    // A failure that the answer itself shows, a wrong code or a missing marker, is logged as a
    // failed download. An answer that is cut off, missing or without new persons only ends the
    // pass. The 300 bytes of the cut answers still hold person 8 whole, who must not be kept
    // either.
    const struct {
        const char* what;
        ListReply reply;
        bool failed; // else the pass ends quietly
        const char* logged;
    } cases[] = {
        {"error code", {downloadAnswer(persons, 1000, "3")}, true, "下载白名单失败，信息=服务器忙"},
        {"no marker", {"<PALDOR><ERRORCODE>0</ERRORCODE>" + persons + "</PALDOR>"}, true, "message format error"},
        {"broken off", {downloadAnswer(persons).substr(0, 300), ListReply::Ending::close}, false, "updown recv return"},
        // A broken-off answer still says what is wrong with it.
        {"broken off after an error code",
         {downloadAnswer(persons, 1000, "3").substr(0, 300), ListReply::Ending::close},
         true,
         "下载白名单失败，信息=服务器忙"},
        {"broken off without a marker",
         {"<PALDOR><COMMAND>Download" + persons, ListReply::Ending::close},
         true,
         "message format error"},
        {"no answer", {.silent = true}, false, "updown recv return -1"},
        {"no person", {downloadAnswer("")}, false, "updown recv return"},
        {"no person beyond the index", {downloadAnswer(person(5, "丙", "", "C5"))}, false, "updown recv return"},
    };
    for (const auto& [what, reply, failed, logged] : cases) {
        configure("index=5\n");
        site.write(whiteList, "");
        server.answer(reply);
        // The server and the log go on collecting over all cases, so each case is judged by what
        // it adds.
        const std::size_t requests = server.requests().size();
        const std::size_t loggedBefore = log().size();
        runUpdownExchange();
        EXPECT_EQ(site.read(whiteList), "") << what;
        EXPECT_EQ(updownValue("index"), "5") << what;
        EXPECT_EQ(server.requests().size(), requests + 1) << what; // one page, then the pass ends
        const std::string newLines = log().substr(loggedBefore);
        EXPECT_THAT(newLines, HasSubstr(logged)) << what;
        EXPECT_EQ(countOf("下载白名单失败", newLines), failed ? 1 : 0) << what;
    }
}

// Apart from the cases above, whose silent server makes every run wait for the time-out: a loaded machine needs
// far more than their two seconds to send and take a whole mebibyte.
TEST_F(Updown, AnAnswerBeyondItsLimitIsCutThereAndKeepsNoPerson) {
    const std::string persons = person(8, "甲", "", "C8") + person(9, "乙", "", "C9");
    // More than the 1 MiB that an answer may have, without its closing tag.
    std::string tooLong = downloadAnswer(persons).substr(0, 300);
    // The loop ends above 1,048,576 bytes. What it adds are whole persons, so it is the missing
    // end of the answer that keeps them out of the list, not damaged data.
    while (tooLong.size() <= 1U << 20U)
        tooLong += persons;
    // The first of two lines of a key counts, so these 60 seconds win over the 2 that configure
    // adds.
    configure("index=5\ntimeouts=60\n");
    site.write(whiteList, "");
    server.answer({tooLong});
    runUpdownExchange();
    EXPECT_EQ(site.read(whiteList), "");
    EXPECT_EQ(updownValue("index"), "5");
    EXPECT_EQ(server.requests().size(), 1U);
    EXPECT_THAT(log(), HasSubstr("updown recv return 1048576\r\n"));
    EXPECT_EQ(countOf("下载白名单失败", log()), 0);
}

TEST_F(Updown, TheIndexStaysWhenThePageCannotBePutOnTheDisk) {
    configure("index=5\n");
    site.write(whiteList, "");
    server.answer({downloadAnswer(person(8, "甲", "", "C8"))});
    // The page is written but its sync fails, so it might not outlast a power cut. If the index
    // moved to 8 all the same, the person would not be asked for again.
    test::failSyncsOfFile(whiteList);
    runUpdownExchange();
    test::failSyncsOfFile({});
    EXPECT_EQ(updownValue("index"), "5");
    EXPECT_EQ(server.requests().size(), 1U);
    EXPECT_THAT(log(), HasSubstr("写白名单.txt失败"));
}

// The server notes for each request how long after the connection it came. The expected 1900 ms
// leave 100 ms for the server being late to accept.
TEST_F(Updown, ServerGetsTwoSecondsBeforeTheFirstRequest) {
    setPauseBeforeRequests(2000ms);
    configure("");
    server.answer({downloadAnswer("")});
    std::vector<UserInfo> users;
    std::string errorText;
    EXPECT_EQ(downloadUserInfo(users, errorText), 0);
    ASSERT_EQ(server.requests().size(), 1U);
    // Less the time the server took to accept the connection after the client had connected.
    EXPECT_GE(server.requests()[0].afterConnect, 1900ms);
}

TEST_F(Updown, AStoppingServiceEndsThePauseAndTheWaitForAnAnswer) {
    setPauseBeforeRequests(600s);
    site.write("config.ini", "[updown]\nenabled=1\n" + server.settings() + "timeouts=600\n");
    server.answer({.silent = true});
    // Starts a download on another thread, waits until it has come to the point that `condition`
    // describes, then stops the service and gives the download test::patience to return. Both the
    // pause and the time-out are 600 seconds, so only the stop can end it that early.
    const auto stopWhile = [&](auto condition) {
        auto download = std::async(std::launch::async, [] {
            std::vector<UserInfo> users;
            std::string errorText;
            return downloadUserInfo(users, errorText);
        });
        EXPECT_TRUE(test::eventually(condition));
        serviceRunning = false;
        const bool ended = download.wait_for(test::patience) == std::future_status::ready;
        // Switched on again before the checks, as the next download has to run and the flag
        // outlives this test.
        serviceRunning = true;
        EXPECT_TRUE(ended);
        if (ended) {
            EXPECT_EQ(download.get(), 0);
        }
    };
    // Connected but still in the pause, so no request has been sent. That is why the single
    // request awaited below must belong to the second download, which then waits for an answer
    // that does not come.
    stopWhile([&] { return server.connectionCount() == 1; });
    setPauseBeforeRequests(0ms);
    stopWhile([&] { return server.requests().size() == 1; });
}

TEST_F(Updown, NoStepBeginsOnceTheServiceStops) {
    // The service stops just before the answer goes out, so the client gets a good page while
    // already stopping. Id 8 is below the total of 1000 and would otherwise lead to a second
    // request.
    configure("");
    // A page after which others would follow, and the upload.
    server.answer({.text = downloadAnswer(person(8, "甲", "", "C8")), .beforeReply = [] { serviceRunning = false; }});
    runUpdownExchange();
    serviceRunning = true;
    EXPECT_EQ(server.requests().size(), 1U);
    EXPECT_THAT(log(), testing::Not(HasSubstr("向服务器上传记录")));
    EXPECT_THAT(log(), testing::Not(HasSubstr("failed to connect updown server")));
}

// The records of a pass, each at its own second from 06:00:00 on, in a table of the record database.
class Uploads : public Updown, public testing::WithParamInterface<DatabaseKind> {
protected:
    // Skips when the database of this parameter is missing. `database` then stays empty, which
    // TearDown goes by.
    void SetUp() override {
        if (const std::string reason = TestDatabase::missing(GetParam()); !reason.empty())
            GTEST_SKIP() << reason;
        database.emplace(GetParam());
        database->run("CREATE TABLE record (pass_time varchar(32), name varchar(64), sex varchar(8), "
                      "nation varchar(32), birthday varchar(16), address varchar(128), card_no varchar(32), "
                      "issuer varchar(64), valid_from varchar(16), valid_to varchar(16), info varchar(64), "
                      "verdict varchar(128), open_kind varchar(8), result_code varchar(8), direction varchar(8), "
                      "reader varchar(8), door varchar(8), remark varchar(1024), f15 varchar(64), f9 varchar(64), "
                      "photo " +
                      database->binaryType() + ")");
        platform::setClock(test::saturdayMorning); // 2024-03-09 07:05:30
        // Database failures are printed to standard output. It is captured so that tests can read
        // it and passing ones stay quiet.
        testing::internal::CaptureStdout();
    }
    void TearDown() override {
        platform::setClock(std::nullopt);
        // After a skip no capture was started, so there is none to end. Otherwise the captured
        // text is shown only if the test failed.
        if (database) {
            const std::string console = testing::internal::GetCapturedStdout();
            std::cerr << (HasFailure() ? console : "");
        }
    }

    // A record at 06:00:00 plus `second`.
    void insert(int second, const std::string& card, const std::string& openKind = "1", const std::string& remark = "u",
                const std::string& photo = "NULL") const {
        database->run("INSERT INTO record VALUES " + row(second, card, openKind, remark, photo));
    }

    // The values of a record's row, in parentheses.
    static std::string row(int second, const std::string& card, const std::string& openKind, const std::string& remark,
                           const std::string& photo = "NULL") {
        // Second 1000 gives 06:16:40 and second 5000 gives 07:23:20, which lies after the fixed
        // clock of 07:05:30.
        const std::string time =
            platform::formatText("2024-03-09 %02d:%02d:%02d", 6 + second / 3600, second / 60 % 60, second % 60);
        // The values follow the table's columns by position. `photo` is put in without quotes, as
        // it is an SQL expression: NULL, a binary literal or a function call.
        return "('" + time + "', '名" + card + "', '男', '汉', '19900101', '地址', '" + card +
               "', '公安局', '20200101', '20300101', '门1', '正常;', '" + openKind + "', '0', '1', '2', '1', '" +
               remark + "', 'f15', 'f9', " + photo + ")";
    }

    void configureUpload(const std::string& updown, int perCount) const {
        // The lower bound is exclusive and the upper one inclusive, so a pass goes on right behind
        // the last uploaded second. Ordering by card number as well fixes which of two records of
        // one second comes first, on which the contents of the batches depend.
        configure(updown, "[db]\ndbstr=" + database->connectString() +
                              "\nupload-per-count=" + std::to_string(perCount) +
                              "\nloadstr=SELECT pass_time, name, sex, nation, birthday, address, card_no, issuer, "
                              "valid_from, valid_to, info, verdict, open_kind, result_code, direction, reader, door, "
                              "remark, f15, f9, photo FROM record WHERE pass_time > :last<char[32]> AND pass_time <= "
                              ":now<char[32]> ORDER BY pass_time, card_no\n");
    }

    // The number of RECORD elements of each request.
    std::vector<int> recordCounts() const {
        std::vector<int> counts;
        for (const std::string& text : requestTexts())
            counts.push_back(countOf("<RECORD>", text));
        return counts;
    }

    // Optional because it can only be made once SetUp knows that the database is there.
    std::optional<TestDatabase> database;
};

TEST_P(Uploads, RecordsAreLoadedInTheOrderOfTheirColumnsWithThePhotoKeptUnderItsCardNumber) {
    platform::createFolder("tmp");
    configureUpload("", 20);
    // The same five bytes in the binary notation of each database. The zero among them would cut
    // the photo short if it were handled as a C string.
    const std::string photo = GetParam() == DatabaseKind::sqlite ? "X'FFD8FF00E0'" : "'\\xFFD8FF00E0'::bytea";
    insert(1, "1001", "1", "备注", photo);
    insert(2, "..", "1", "u", photo); // no plain name
    insert(3, "1003");                // no photo
    insert(5000, "LATER");            // after now

    RecordBatch records;
    loadPassRecords(records, "2024-03-09 06:00:00", "2024-03-09 07:05:30", "", "",
                    host::kspGetPrivateProfileString("db", "loadstr", "", ".\\config.ini"));
    ASSERT_EQ(records.size(), 3U);
    const PassRecord& first = records[0];
    EXPECT_EQ(first.timeText + "|" + first.name + "|" + first.sex + "|" + first.nation + "|" + first.birthday + "|" +
                  first.address + "|" + first.cardNo + "|" + first.issuer + "|" + first.validFrom + "|" +
                  first.validTo + "|" + first.info + "|" + first.verdictText + "|" + first.openKind + "|" +
                  first.device.resultCode + "|" + first.device.direction + "|" + first.device.reader + "|" +
                  first.device.door + "|" + first.remark + "|" + first.device.listField15 + "|" +
                  first.device.listField9,
              "2024-03-09 06:00:01|名1001|男|汉|19900101|地址|1001|公安局|20200101|20300101|门1|正常;|1|0|1|2|1|备注|"
              "f15|f9");
    // The length is given because the text holds a zero byte, at which the plain constructor would
    // stop.
    EXPECT_EQ(site.read("tmp/1001.jpg"), (std::string{"\xFF\xD8\xFF\x00\xE0", 5}));
    // One file in all: the card number ".." is no usable file name and the third record has no
    // photo, though both records are loaded.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{"tmp"}, {}), 1);
}

TEST_P(Uploads, DatabaseFailuresGoToStandardOutput) {
    configureUpload("", 20);
    RecordBatch records;
    loadPassRecords(records, "", "", "", "", "SELECT * FROM missing_table");
    EXPECT_TRUE(records.empty());
    // With the pool closed, the second load needs a new connection, for which the new config.ini
    // gives no usable dbstr.
    closePool(0);
    site.write("config.ini", "[db]\ndbstr=\n");
    loadPassRecords(records, "", "", "", "", "SELECT 1");
    // Reading the output ends the capture, so another is started for TearDown to end.
    const std::string output = testing::internal::GetCapturedStdout();
    testing::internal::CaptureStdout();
    EXPECT_THAT(output, HasSubstr("ERROR:Exception Handled at "));
    EXPECT_THAT(output, HasSubstr("SQLTEXT: SELECT * FROM missing_table"));
    EXPECT_THAT(output, HasSubstr("ERROR: failed to get connection\n"));
}

TEST_P(Uploads, BatchesOfAPassEachAnnounceItsWholeCountAndMoveTheLastUploadOn) {
    configureUpload("last-upload-log=2024-03-09 06:00:00\n", 20);
    // Makes 46 records, of which the one at 06:00:00 equals the lower bound and is left out. The
    // other 45 go in batches of 20, 20 and 5.
    for (int second = 0; second <= 45; ++second)
        insert(second, platform::formatText("C%02d", second), second == 3 ? "9" : "1"); // not the one at 06:00:00
    server.answer({uploadAnswer()});
    EXPECT_EQ(uploadPassRecord(), 0);

    // Second 3 has open kind 9 and falls in the first batch, which therefore holds 19 elements.
    // RECORDCOUNT still says 45 in each request: it counts the records walked in the whole pass,
    // not those sent in the batch.
    EXPECT_THAT(recordCounts(), ElementsAre(19, 20, 5)); // the record of the shut door is walked, not sent
    for (const std::string& text : requestTexts())
        EXPECT_THAT(text, HasSubstr("<RECORDCOUNT>45</RECORDCOUNT>"));
    EXPECT_THAT(requestTexts()[0], HasSubstr("<RECORD><USERID>u</USERID><CERTSN>C01</CERTSN><CID></CID>"
                                             "<PASSTIME>2024-03-09 06:00:01</ PASSTIME ></RECORD>"));
    EXPECT_EQ(updownValue("last-upload-log"), "2024-03-09 06:00:45");
}

TEST_P(Uploads, TheLastUploadNeverPassesARecordThatTheServerHasNotAccepted) {
    // Two batches of two: 06:00:01 and 06:00:02, then 06:00:02 and 06:00:03.
    const struct {
        // After the first batch the mark may only go to 06:00:01: C, at 06:00:02 like B, is still
        // unsent, and the next query would leave it out if the mark stood at 06:00:02. Once the
        // second batch is accepted it goes to 06:00:03. An answer without an error code counts as
        // accepted if it is whole, and one with code 0 even if it lacks its end; only a missing
        // marker gives -1.
        const char* what;
        std::vector<ListReply> replies;
        int result;
        const char* lastUpload;
        const char* logged;
    } cases[] = {
        {"both accepted", {{uploadAnswer()}, {uploadAnswer()}}, 0, "2024-03-09 06:00:03", "updown recv return"},
        {"second refused",
         {{uploadAnswer()}, {uploadAnswer("<ERRORCODE>4</ERRORCODE>")}},
         0,
         "2024-03-09 06:00:01",
         "上传记录失败，信息=拒收"},
        {"second broken off before its error code",
         {{uploadAnswer()}, {"<PALDOR><COMMAND>UploadPassRecordResponse", ListReply::Ending::close}},
         0,
         "2024-03-09 06:00:01",
         "上传记录失败，没有返回数据"},
        {"second whole without an error code",
         {{uploadAnswer()}, {uploadAnswer("")}},
         0,
         "2024-03-09 06:00:03",
         "updown recv return"},
        {"first with its error code, then the connection closed",
         {{"<PALDOR><COMMAND>UploadPassRecordResponse</COMMAND><ERRORCODE>0</ERRORCODE>", ListReply::Ending::close}},
         0,
         "2024-03-09 06:00:01",
         "上传记录失败，没有返回数据"},
        {"first without its marker",
         {{"<PALDOR><ERRORCODE>0</ERRORCODE></PALDOR>"}},
         -1,
         "2024-03-09 06:00:00",
         "message format error"},
    };
    insert(1, "A");
    insert(2, "B");
    insert(2, "C");
    insert(3, "D");
    for (const auto& [what, replies, result, lastUpload, logged] : cases) {
        configureUpload("last-upload-log=2024-03-09 06:00:00\n", 2);
        server.answerInTurn(replies);
        // Answers whatever comes after the listed replies. Where the first batch alone has a
        // reply, the second one runs into this silence, and the mark stays at 06:00:01.
        server.answer({.silent = true});
        const std::size_t loggedBefore = log().size();
        EXPECT_EQ(uploadPassRecord(), result) << what;
        EXPECT_EQ(updownValue("last-upload-log"), lastUpload) << what;
        EXPECT_THAT(log().substr(loggedBefore), HasSubstr(logged)) << what;
    }
}

TEST_P(Uploads, ARequestLongerThanAnyBufferArrivesWhole) {
    // Each remark escaped to 5,000 bytes: some 5 MB, more than the socket buffers of both ends hold, so the request
    // goes in several sends.
    constexpr int recordCount = 1000;
    // The server may still be reading megabytes of the request when the last send returns: on a loaded machine that
    // takes longer than the two seconds of the other tests.
    configureUpload("timeouts=30\n", recordCount);
    // Ten statements of 100 rows each, for seconds 1 to 1000; the last record is at 06:16:40,
    // where the mark is expected.
    for (int first = 1; first <= recordCount; first += 100) {
        std::string rows;
        for (int second = first; second < first + 100; ++second)
            rows += (rows.empty() ? "" : ", ") + row(second, std::to_string(second), "1", std::string(1000, '&'));
        database->run("INSERT INTO record VALUES " + rows);
    }
    server.answer({uploadAnswer()});
    EXPECT_EQ(uploadPassRecord(), 0);
    ASSERT_THAT(recordCounts(), ElementsAre(recordCount));
    // Counts complete USERID elements of 1000 escaped signs each, so bytes lost or doubled between
    // two sends would lower the number.
    EXPECT_EQ(countOf("<USERID>" + platform::replaceAll(std::string(1000, '&'), "&", "&amp;") + "</USERID>",
                      requestTexts()[0]),
              recordCount);
    EXPECT_EQ(updownValue("last-upload-log"), "2024-03-09 06:16:40");
}

// Runs `during` while the query of the upload writes the photo of the record at its first row, which is larger than
// a pipe holds, to a FIFO: the query can neither open nor finish it before `during` is done.
int uploadDuringQuery(const std::function<void()>& during) {
    // A Linux pipe holds 65,536 bytes by default, so the query blocks while writing the photo
    // until the reader below starts to take it. The size has to match the photo that the test
    // inserts for card A.
    constexpr std::size_t photoSize = 100'000;
    const std::string fifo = "tmp/A.jpg";
    ::unlink(fifo.c_str()); // the photo of an earlier query
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto reader = std::async(std::launch::async, [&] {
        // Opening a FIFO for reading blocks until someone opens it for writing, so `during` runs
        // only once the query has begun to write the photo.
        const platform::FileDescriptor file{::open(fifo.c_str(), O_RDONLY | O_CLOEXEC)};
        during();
        std::size_t got = 0;
        std::array<char, 16384> piece{};
        ssize_t size = 0;
        // Takes the photo piece by piece and ends at 0, when the query has closed its end.
        while ((size = ::read(file.get(), piece.data(), piece.size())) > 0)
            got += static_cast<std::size_t>(size);
        return got;
    });
    const int result = uploadPassRecord();
    {
        // Lets the reader go if the query never opened the FIFO.
        const platform::FileDescriptor writer{::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC)};
    }
    // If the query never opened the FIFO, the reader still waits in its open; the writer above
    // lets it through and closes at once, so it counts 0 bytes instead of 100,000. If the reader
    // is already done, the nonblocking open fails right away instead of hanging.
    EXPECT_EQ(reader.get(), photoSize) << "not during the query";
    ::unlink(fifo.c_str());
    return result;
}

TEST_P(Uploads, TheLastUploadStaysWhileOlderRecordsMayStillReachTheDatabase) {
    // The record output hands each record over as a batch of its own, to a store that keeps it waiting or stores it
    // at once.
    std::vector<RecordOutput::Job> held;
    // Chooses what becomes of a job handed over: kept in `held`, its record is still on its way to
    // the database; else it runs at once and the record counts as stored.
    bool holds = false;
    recordOutput().start(
        {.bufferSize = 0,
         .store = [](const RecordBatch& batch) { return RecordFates(batch.size(), RecordFate::stored); }},
        [&](RecordOutput::Job job) {
            if (holds)
                held.push_back(std::move(job));
            else
                job();
            return true;
        });
    const auto handOver = [&](bool toHold) {
        holds = toHold;
        PassRecord record;
        record.cardNo = "NEW";
        recordOutput().add(record);
    };
    // The file has a first line and no record. That it is there at all is enough to hold uploads
    // back.
    const auto leaveToStoreAgain = [&] { site.write("data/unsent/unsent-00000001.txt", "q7-records 1\n"); };

    // The three points at which a pass has to look for such records: before its query, after it,
    // and again after each accepted batch.
    enum class Moment { beforeQuery, duringQuery, afterFirstBatch };
    // A record stored during the query is in the database by the end of it, yet the result may
    // lack it. If the mark moved past its time, no later query would find it, so that pass sends
    // nothing.
    const struct {
        const char* what;
        Moment moment;
        std::function<void()> happens;
        std::size_t requests;
        const char* logged;
    } cases[] = {
        {"waiting to be stored again", Moment::beforeQuery, leaveToStoreAgain, 0,
         "有记录等待重新存入数据库，本次不上传记录"},
        {"on its way", Moment::beforeQuery, [&] { handOver(true); }, 0, "有记录正在存入数据库，本次不上传记录"},
        {"stored during the query", Moment::duringQuery, [&] { handOver(false); }, 0,
         "有记录正在存入数据库，本次不上传记录"},
        {"left during the query", Moment::duringQuery, leaveToStoreAgain, 0,
         "有记录等待重新存入数据库，本次不上传记录"},
        {"left after a batch", Moment::afterFirstBatch, leaveToStoreAgain, 1,
         "有记录等待重新存入数据库，本次不再上传记录"},
    };
    platform::createFolder("tmp");
    // 100,000 zero bytes, the size that uploadDuringQuery expects to read. Card A comes first by
    // time, so its photo is written at the first row and under the name of the FIFO.
    insert(1, "A", "1", "u",
           GetParam() == DatabaseKind::sqlite ? "zeroblob(100000)" : "decode(repeat('00', 100000), 'hex')");
    insert(2, "B");
    for (const auto& [what, moment, happens, requests, logged] : cases) {
        // Batches of one record, so that the first can be answered while B is still to come.
        // Writing config.ini anew also removes any earlier last-upload-log.
        configureUpload("", 1);
        const std::size_t requestsBefore = server.requests().size();
        const std::size_t loggedBefore = log().size();
        // For the last case the file appears just before the server's answer. The batch is
        // accepted, but the mark must not move and no second request may follow.
        server.answer({.text = uploadAnswer(), .beforeReply = moment == Moment::afterFirstBatch ? happens : nullptr});
        if (moment == Moment::beforeQuery)
            happens();
        EXPECT_EQ(moment == Moment::duringQuery ? uploadDuringQuery(happens) : uploadPassRecord(), 0) << what;
        EXPECT_EQ(server.requests().size() - requestsBefore, requests) << what;
        EXPECT_EQ(updownValue("last-upload-log"), "(none)") << what;
        EXPECT_THAT(log().substr(loggedBefore), HasSubstr(logged)) << what;

        // Dropping the job without running it ends its record's being on its way; otherwise the
        // following cases would be held back for the wrong reason.
        held.clear();
        platform::removeFile("data/unsent/unsent-00000001.txt");
    }
    // With nothing on its way, the records go up.
    server.answer({uploadAnswer()});
    // Both records are sent now, as the cases before left the mark unset, and it ends at the time
    // of B.
    EXPECT_EQ(uploadPassRecord(), 0);
    EXPECT_EQ(updownValue("last-upload-log"), "2024-03-09 06:00:02");
    // The record output outlives this test, while the function it was started with refers to
    // `holds` and `held`, so it has to stop before they go.
    recordOutput().stop();
}

// Runs each of these tests once per database; where one is missing, SetUp skips its half.
INSTANTIATE_TEST_SUITE_P(Both, Uploads, testing::Values(DatabaseKind::sqlite, DatabaseKind::postgres),
                         test::DatabaseName{});

} // namespace
} // namespace Q7

#include "hardware_q7/doorservice/services/lists/ListReload.h"

#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/DbConnection.h"
#include "platform/Text.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <future>

namespace Q7 {
namespace {

using test::utf8;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using Clock = std::chrono::steady_clock;

const std::string whiteFile = utf8(u8"白名单.txt");
const std::string blackFile = utf8(u8"黑名单.txt");
const std::string netWhiteFile = utf8(u8"网络白名单.txt");
const std::string whiteCopy = utf8(u8"data/白名单_running.txt");
const std::string blackCopy = utf8(u8"data/黑名单_running.txt");

class ListReload : public testing::Test {
protected:
    ListReload() { openLogFile("run.log"); }
    ~ListReload() override {
        closeLogFile();
        serviceRunning = true;
    }

    std::string log() const { return site.read("run.log"); }

    // The lists in force now, taken over as a check would.
    ListSet white() { return *store.whiteList(); }
    ListSet black() { return *store.blackList(); }

    const test::TestSite site;
    test::HttpServer server;
    ListStore store;
};

// The scrambled form of a setting, for the site's key 03 5A 11.
std::string scrambled(std::string_view plain) {
    std::string hex;
    for (std::size_t at = 0; at < plain.size(); ++at) {
        const auto byte = static_cast<std::uint8_t>(~static_cast<std::uint8_t>(plain[at]) + (at + 0x03) * 0x5A + 0x11);
        hex += platform::formatText("%02X", byte);
    }
    return hex;
}

TEST_F(ListReload, AListIsTheUnionOfItsSourcesAndItsRunningCopyHasOneKeyALineInCrLf) {
    const test::TestDatabase first{test::DatabaseKind::sqlite};
    const test::TestDatabase second{test::DatabaseKind::sqlite};
    first.run("CREATE TABLE white (card varchar(32))");
    first.run("INSERT INTO white VALUES ('4')");
    first.run("INSERT INTO white VALUES ('1')");
    second.run("CREATE TABLE white (card varchar(32), valid_to varchar(20))");
    second.run("INSERT INTO white VALUES ('5', '2999-01-01 00:00:00')");
    second.run("INSERT INTO white VALUES ('6', '2000-01-01 00:00:00')");
    server.answer({200, "2\r\n123=网#9\r\n"});
    site.write("config.ini",
               "[options]\ncrypt-key=035a11\n"
               "[common]\nwhite-url=" +
                   server.url("/white") +
                   "\nconvert-netwhiltefile=3=2\n"
                   "[db]\nwhitedb=" +
                   first.connectString() +
                   "\nsqlwhite=SELECT card, 'note', '', '', 'u' FROM white\n"
                   "whitedb2=Driver=none\nwhitedb-crypt2=" +
                   scrambled(second.connectString()) +
                   "\nsqlwhite2=SELECT card, '', '', '', '' FROM white WHERE valid_to > :now<char[20]>\n");
    site.write(whiteFile, "3\r\n1=张三#7\r\n");
    site.write(blackFile, "B2\r\nB1\r\n");

    reloadLists(store);

    EXPECT_THAT(white(), ElementsAre("0000000123", "1", "2", "3", "4", "5"));
    EXPECT_EQ(site.read(whiteCopy), "0000000123\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
    EXPECT_THAT(black(), ElementsAre("B1", "B2"));
    EXPECT_EQ(site.read(blackCopy), "B1\r\nB2\r\n");
    EXPECT_EQ(site.read(netWhiteFile), "2\r\n123=网#9\r\n");
    EXPECT_EQ(server.requests().at(0).target, "/white");
    EXPECT_THAT(log(), HasSubstr("正在加载白名单...\r\n"));
    EXPECT_THAT(log(), HasSubstr("加载白名单结束...\r\n"));
    EXPECT_THAT(log(), HasSubstr("正在加载黑名单...\r\n"));
    EXPECT_THAT(log(), HasSubstr("加载黑名单结束...\r\n"));
    EXPECT_THAT(log(), Not(HasSubstr("失败")));
    EXPECT_THAT(log(), Not(HasSubstr(second.connectString())));
}

TEST_F(ListReload, AListDatabaseWaitsOnALockOnlyForTheStatementTimeOutOfItsApplication) {
    const test::TestDatabase database{test::DatabaseKind::sqlite};
    database.run("CREATE TABLE white (card varchar(32))");
    platform::odbc::Connection holder{database.connectString(), {}};
    holder.run("BEGIN EXCLUSIVE");
    appId = 1;
    site.write("config.ini", "[db]\nwhitedb=" + database.connectString() +
                                 "\nsqlwhite=SELECT card, '', '', '', '' FROM white\n"
                                 "[db1]\nstatement-timeout=1\n");
    site.write(whiteFile, "");

    const auto started = Clock::now();
    reloadLists(store);
    const auto took = Clock::now() - started;
    holder.run("ROLLBACK");
    appId = 0;
    EXPECT_GE(took, std::chrono::milliseconds{900});
    EXPECT_LT(took, std::chrono::seconds{5});
    EXPECT_THAT(log(), HasSubstr("获取数据库白名单失败"));
}

struct Failure {
    std::string name;
    std::string config; // "URL" stands for the server's
    bool whiteFileThere;
    std::string logged;
    bool whiteFails; // else the black list fails
};

void PrintTo(const Failure& failure, std::ostream* out) {
    *out << failure.name;
}

class AFailedList : public ListReload, public testing::WithParamInterface<Failure> {};

TEST_P(AFailedList, KeepsTheListInForceAndItsRunningCopyAndTheOtherListIsReloaded) {
    const Failure& failure = GetParam();
    const std::string nowhere = "Driver=SQLite3;Database=" + (site.path() / "no/where.db").string() + ";NoCreat=1";
    store.offerWhite({"old white"});
    store.offerBlack({"old black"});
    ASSERT_THAT(white(), ElementsAre("old white"));
    ASSERT_THAT(black(), ElementsAre("old black"));
    site.write(whiteCopy, "old white\r\n");
    site.write(blackCopy, "old black\r\n");

    server.answer({404, "not here"});
    site.write("config.ini", platform::replaceAll(platform::replaceAll(failure.config, "URL", server.url("/list")),
                                                  "NOWHERE", nowhere));
    if (failure.whiteFileThere)
        site.write(whiteFile, "new white\n");
    site.write(blackFile, "new black\n");
    reloadLists(store);

    EXPECT_THAT(log(), HasSubstr(failure.logged + "\r\n"));
    EXPECT_THAT(white(), ElementsAre(failure.whiteFails ? "old white" : "new white"));
    EXPECT_EQ(site.read(whiteCopy), failure.whiteFails ? "old white\r\n" : "new white\r\n");
    EXPECT_THAT(black(), ElementsAre(failure.whiteFails ? "new black" : "old black"));
    EXPECT_EQ(site.read(blackCopy), failure.whiteFails ? "new black\r\n" : "old black\r\n");
    EXPECT_THAT(log(), Not(HasSubstr("where.db")));
}

INSTANTIATE_TEST_SUITE_P(
    EachSource, AFailedList,
    testing::Values(
        Failure{"WhiteFile", "", false, "打开白名单文件失败", true},
        Failure{"NetWhiteFile", "[common]\nwhite-url=URL\n", true, "打开网络白名单失败", true},
        Failure{"WhiteDatabase", "[db]\nwhitedb=NOWHERE\nsqlwhite=SELECT 1\n", true, "获取数据库白名单失败", true},
        Failure{"WhiteDatabase2",
                "[db]\nenable-white=0\nwhitedb=NOWHERE\nsqlwhite=SELECT 1\n"
                "whitedb2=NOWHERE\nsqlwhite2=SELECT 1\n",
                true, "获取数据库白名单2失败", true},
        Failure{"NetBlackFile", "[common]\nblack-url=URL\n", true, "打开网络黑名单失败", false},
        Failure{"BlackDatabase", "[db]\nblackdb=NOWHERE\nsqlblack=SELECT 1\n", true, "获取数据库黑名单失败", false}),
    [](const testing::TestParamInfo<Failure>& each) { return each.param.name; });

TEST_F(ListReload, AFailedDownloadLoadsTheFileOfTheLastOneThatWorked) {
    site.write("config.ini", "[common]\nwhite-url=" + server.url("/white") + "\n");
    site.write(whiteFile, "");
    site.write(blackFile, "");
    server.answerInTurn({{200, "7\n"}, {500, "8\n"}});
    reloadLists(store);
    ASSERT_THAT(white(), ElementsAre("7"));

    site.write(whiteFile, "9\n");
    reloadLists(store);
    EXPECT_THAT(white(), ElementsAre("7", "9"));
    EXPECT_EQ(server.requests().size(), 2U);
    EXPECT_THAT(log(), Not(HasSubstr("失败")));
}

TEST_F(ListReload, AStopEndsADownloadWithinASecond) {
    server.answer({200, "late\n", {}, std::chrono::milliseconds{15'000}});
    site.write("config.ini", "[common]\nwhite-url=" + server.url("/white") + "\n");
    site.write(whiteFile, "");
    auto reloading = std::async(std::launch::async, [this] { reloadLists(store); });
    ASSERT_TRUE(test::eventually([this] { return server.requests().size() == 1; }));

    serviceRunning = false;
    EXPECT_EQ(reloading.wait_for(std::chrono::seconds{1}), std::future_status::ready);
    reloading.get();
    EXPECT_THAT(log(), HasSubstr("打开网络白名单失败"));
    EXPECT_THAT(log(), Not(HasSubstr("正在加载黑名单"))); // nor any other source, which may be a slow database
}

TEST_F(ListReload, ACheckNeverWaitsForAReloadAndTakesAFinishedListWhileTheNextOneLoads) {
    store.offerWhite({"old white"});
    store.offerBlack({"old black"});
    ASSERT_THAT(white(), ElementsAre("old white"));
    ASSERT_THAT(black(), ElementsAre("old black"));
    server.answer({200, "late\n", {}, std::chrono::milliseconds{15'000}});
    site.write("config.ini", "[common]\nblack-url=" + server.url("/black") + "\n");
    site.write(whiteFile, "new white\n");
    site.write(blackFile, "");
    auto reloading = std::async(std::launch::async, [this] { reloadLists(store); });
    ASSERT_TRUE(test::eventually([this] { return server.requests().size() == 1; }));

    const auto checked = Clock::now();
    EXPECT_THAT(white(), ElementsAre("new white"));
    EXPECT_THAT(black(), ElementsAre("old black"));
    EXPECT_LT(Clock::now() - checked, std::chrono::milliseconds{100});
    EXPECT_EQ(reloading.wait_for(std::chrono::milliseconds{0}), std::future_status::timeout);

    serviceRunning = false;
    reloading.get();
}

} // namespace
} // namespace Q7

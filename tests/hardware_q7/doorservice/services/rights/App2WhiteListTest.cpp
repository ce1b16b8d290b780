#include "hardware_q7/doorservice/services/rights/App2WhiteList.h"

#include "hardware_q7/doorservice/services/rights/App2Lines.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "platform/Text.h"
#include "tests/support/HttpServer.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace Q7 {
namespace {

using test::utf8;
using testing::ElementsAre;
using testing::HasSubstr;

std::string app2Line(int sequence, const std::string& card) {
    return platform::formatText("【序号=%d;卡号=%s;生效时间=2000-01-01 00:00:00;失效时间=%s;时段=0;"
                                "读头=255;次数余额=65535;位置=未知;类型=0;反潜回=0;包裹=0;欠费=0;用户标志1=0;"
                                "用户标志2=0;用户标志3=0;】\n",
                                sequence, card.c_str(), sequence == 1 ? "2099-12-31 23:59:59" : "2020-01-01 00:00:00");
}

std::string added(const std::string& card) {
    return app2Line(1, card);
}

std::string removed(const std::string& card) {
    return app2Line(2, card);
}

std::string crLf(const std::string& text) {
    return platform::replaceAll(text, "\n", "\r\n");
}

TEST(App2Lines, CardNumbersAreTheTokensThatStartWithANumberAboveZero) {
    const std::vector<std::pair<std::string, std::set<std::string>>> cases{
        {"card,1001,/card,0,abc", {"1001"}},
        {"<c>10</c>\r\n9 00 -3 007x", {"007x", "10", "9"}},
        {"12;34,5," + std::string(128, '7'), {"5"}}, // a token that would break its line
        {"", {}},
    };
    for (const auto& [list, cards] : cases)
        EXPECT_EQ(cardNumbersOf(list), cards) << list;
}

TEST(App2Lines, DeletesComeFirstAndEachGroupIsInTextOrder) {
    EXPECT_EQ(app2SyncLines({"9", "10", "5"}, {"10", "11", "100"}),
              removed("5") + removed("9") + added("100") + added("11"));
    EXPECT_EQ(app2SyncLines({}, {"9", "10"}), added("10") + added("9"));
    EXPECT_EQ(app2SyncLines({"1"}, {"1"}), "");
}

class App2 : public testing::Test {
protected:
    App2() {
        openLogFile("run.log");
        appId = 2;
        serviceRunning = true;
        platform::setClock(test::saturdayMorning);
    }
    ~App2() override {
        closeLogFile();
        appId = 0;
        serviceRunning = false;
        platform::setClock(std::nullopt);
    }

    void configure(const std::string& ids = "A01;B07;", const std::string& code = "M1") const {
        site.write("config.ini", "[app2]\ncode=" + code + "\nwhite-url=" + server.url("/list?code=%s&x=%%41") +
                                     "\nglobalids=" + ids + "\n");
    }

    // One start of the service, a second after the one before.
    void startWith(test::HttpReply reply) {
        platform::setClock(test::saturdayMorning + std::chrono::seconds{starts++});
        server.answer(std::move(reply));
        initApp2();
    }
    void startWith(const std::string& list) { startWith(test::HttpReply{.body = list}); }

    std::string pendingOf(const std::string& id) const {
        return site.read(utf8(u8"权限同步/") + id + utf8(u8"-待处理.txt"));
    }

    std::vector<std::string> histories() const {
        std::vector<std::string> texts;
        for (int start = 0; start < starts; ++start)
            texts.push_back(
                site.read(utf8(u8"权限同步/app2生成历史/") + platform::formatText("202403090705%02d.txt", 30 + start)));
        return texts;
    }

    std::string list() const { return site.read(utf8(u8"一次性网络白名单.txt")); }
    std::string previousList() const { return site.read(utf8(u8"一次性网络白名单.bak")); }
    int logCount(std::string_view text) const { return test::countOf(text, site.read("run.log")); }

    const test::TestSite site;
    test::HttpServer server;
    int starts = 0;
};

TEST_F(App2, TheFirstListAddsEveryCardAndTheNextOnlyWhatChanged) {
    configure(" A01;;B07 ;a/b;");
    startWith("<card>1002</card>,<card>1001</card>");
    ASSERT_EQ(server.requests().size(), 1U);
    EXPECT_EQ(server.requests()[0].target, "/list?code=M1&x=%41");
    const std::string first = added("1001") + added("1002");
    EXPECT_EQ(pendingOf("A01"), crLf(first));
    EXPECT_EQ(pendingOf("B07"), crLf(first));

    startWith("1002\r\n1003");
    const std::string second = removed("1001") + added("1003");
    EXPECT_EQ(pendingOf("A01"), crLf(first + second));
    EXPECT_EQ(pendingOf("B07"), crLf(first + second));
    EXPECT_THAT(histories(), ElementsAre(crLf(first), crLf(second)));
    EXPECT_EQ(list(), "1002\r\n1003");
    EXPECT_EQ(previousList(), "<card>1002</card>,<card>1001</card>");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator{utf8(u8"权限同步")}, {}), 3) << "two and the history";
    EXPECT_EQ(logCount("一次性网络白名单需要更新\r\n"), 2);
}

TEST_F(App2, AFailedDownloadKeepsTheLastListToCompareWith) {
    configure();
    startWith("1001");
    startWith(test::HttpReply{.status = 500, .body = "1001,1002"});
    startWith("");
    EXPECT_EQ(logCount("一次性网络白名单下载失败\r\n"), 2);
    EXPECT_EQ(list(), "1001");
    startWith("1001,1002");
    EXPECT_EQ(pendingOf("A01"), crLf(added("1001") + added("1002")));
}

TEST_F(App2, LinesThatCouldNotAllBeQueuedAreMadeAgainAtTheNextStart) {
    configure();
    std::filesystem::create_directories(utf8(u8"权限同步/B07-待处理.txt"));
    startWith("1001");
    EXPECT_EQ(pendingOf("A01"), crLf(added("1001")));
    EXPECT_EQ(list(), "");

    std::filesystem::remove(utf8(u8"权限同步/B07-待处理.txt"));
    startWith("1001");
    EXPECT_EQ(pendingOf("A01"), crLf(added("1001") + added("1001")));
    EXPECT_EQ(pendingOf("B07"), crLf(added("1001")));
    EXPECT_EQ(list(), "1001");
}

TEST_F(App2, AListThatChangedOnlyInItsSeparatorsQueuesNothing) {
    configure();
    startWith("1001,1002");
    startWith("1001 1002\r\n");
    EXPECT_THAT(histories(), ElementsAre(crLf(added("1001") + added("1002")), ""));
    EXPECT_EQ(pendingOf("A01"), crLf(added("1001") + added("1002")));
    startWith("1001 1002\r\n");
    EXPECT_EQ(logCount("一次性网络白名单没有变化\r\n"), 1);
    EXPECT_EQ(previousList(), "1001 1002\r\n");
}

TEST_F(App2, NothingHappensWithoutTheApplicationOrItsMachineCode) {
    configure("A01;", "");
    startWith("1001");
    EXPECT_EQ(logCount("app2没有配置机器码\r\n"), 1);
    configure();
    appId = 1;
    startWith("1001");
    EXPECT_TRUE(server.requests().empty());
    EXPECT_FALSE(std::filesystem::exists(utf8(u8"权限同步")));
}

class App2GlobalIds : public testing::Test {
protected:
    App2GlobalIds() {
        appId = 2;
        openLogFile("run.log");
    }
    ~App2GlobalIds() override {
        closeLogFile();
        appId = 0;
    }

    std::string config() const { return site.read("config.ini"); }
    int logCount(std::string_view text) const { return test::countOf(text, site.read("run.log")); }

    const test::TestSite site;
};

TEST_F(App2GlobalIds, EachAnnouncedIdIsKeptOnceInTextOrder) {
    site.write("config.ini", "[app2]\nglobalIds=B07;\n");
    addApp2GlobalId("1|2|3|4|5|  C12\r\n");
    EXPECT_THAT(config(), HasSubstr("globalIds=B07;C12;\n"));
    addApp2GlobalId("x|||||A01|more");
    addApp2GlobalId("x|||||C12");
    addApp2GlobalId("x||||");
    addApp2GlobalId("x|||||");
    EXPECT_EQ(config(), "[app2]\nglobalIds=A01;B07;C12;\n");
}

TEST_F(App2GlobalIds, AnIdThatCouldChangeTheFileOrNameAnotherIsRefused) {
    site.write("config.ini", "[app2]\nglobalIds=B07;\n");
    const std::string tooLong(65, 'A');
    for (const std::string id : {"a;b", "a=b", "[x]", "x]", "a/b", "..", "a\tb", "a\\b", tooLong.c_str()})
        addApp2GlobalId("x|||||" + id);
    EXPECT_EQ(config(), "[app2]\nglobalIds=B07;\n");
    EXPECT_EQ(logCount("app2：连接检查的设备全局编号无效，未记入\r\n"), 9);

    // Where application 2 is not in use, such controllers fill no log.
    appId = 0;
    addApp2GlobalId("x|||||a;b");
    EXPECT_EQ(logCount("app2：连接检查的设备全局编号无效，未记入\r\n"), 9);
    addApp2GlobalId("x|||||" + std::string(64, 'A'));
    EXPECT_THAT(config(), HasSubstr(std::string(64, 'A') + ";"));
}

TEST_F(App2GlobalIds, TheListStopsGrowingAtWhatTheSettingHolds) {
    std::string ids;
    for (int id = 0; ids.size() < 10'236; ++id)
        ids += platform::formatText("%05d;", id);
    ASSERT_EQ(ids.size(), 10'236U);
    site.write("config.ini", "[app2]\nglobalIds=" + ids + "\n");
    addApp2GlobalId("x|||||ABC");
    EXPECT_EQ(logCount("app2：设备全局编号列表已满，ABC未记入\r\n"), 1);
    addApp2GlobalId("x|||||AB");
    EXPECT_EQ(config(), "[app2]\nglobalIds=" + ids + "AB;\n");
}

} // namespace
} // namespace Q7

#include "hardware_q7/doorservice/Maintenance.h"

#include "platform/Text.h"
#include "tests/hardware_q7/doorservice/ServiceFixture.h"
#include "tests/support/TestDatabase.h"

namespace Q7 {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using test::eventually;

// A cycle of one second that checks the connections at its end.
constexpr const char* everySecond = "socket-maintain-interval=1\n";
constexpr const char* shortCycles = "[common]\nlist-update-interval=1\n";

class Maintenance : public ServiceFixture {
protected:
    // Returns once `count` checks have run whole since the call.
    void awaitChecks(int count) const {
        const int done = logCount("当前连接总数=");
        ASSERT_TRUE(logs("当前连接总数=", done + count + 1));
    }

    // Whole, so that the service never reads half of it.
    void putPackage(const test::Frame& bytes) const {
        site.write("package.tmp", std::string{bytes.begin(), bytes.end()});
        fs::rename("package.tmp", "package.bin");
    }
};

TEST_F(Maintenance, APeerSilentForLongerThanTheTimeoutIsDroppedAndOneThatSpeaksStays) {
    const platform::Time joined = test::saturdayMorning;
    platform::setClock(joined);
    start(std::string{everySecond} + "socket-maintain-timeout=5\n" + shortCycles);
    const Peer silentUdp = join(Peer::udp);
    const Peer silentTcp = join(Peer::tcp);
    const Peer chatty = join(Peer::udp);

    platform::setClock(joined + 5s);
    ASSERT_EQ(checkLink(chatty), "c9");
    awaitChecks(1);
    EXPECT_EQ(logCount("指定时间内未收到数据"), 0); // exactly the timeout is not beyond it

    platform::setClock(joined + 6s);
    ASSERT_TRUE(logs("指定时间内未收到数据", 2));
    EXPECT_EQ(logCount("来自 " + silentUdp.address() + " 的设备指定时间内未收到数据"), 1);
    EXPECT_TRUE(silentTcp.getsClosed());
    // A stranger again, once the peer that was logged is also removed.
    EXPECT_TRUE(eventually([&] { return checkLink(silentUdp) == "ca"; }));
    EXPECT_EQ(checkLink(chatty), "c9");
    awaitChecks(1);
    EXPECT_EQ(logCount("指定时间内未收到数据"), 2);
}

TEST_F(Maintenance, WithoutATimeoutNoPeerIsDroppedYetThePeersAreStillLogged) {
    platform::setClock(test::saturdayMorning);
    start(std::string{everySecond} + "socket-maintain-timeout=0\n" + shortCycles);
    const Peer device = join(Peer::tcp);
    platform::setClock(test::saturdayMorning + 24h);
    awaitChecks(1);
    EXPECT_EQ(logCount("指定时间内未收到数据"), 0);
    EXPECT_GE(logCount("managedKey=" + device.address() + ",local="), 2);
    EXPECT_EQ(checkLink(device), "c9");
}

TEST_F(Maintenance, APackageFileIsReplayedOnceAsIfNoControllerSentItAndDeleted) {
    std::mutex seenLock;
    std::vector<std::string> seen;
    service.hookOverrides.messageHook = [&](int kind, Bytes message, std::string_view peerText, bool isUdp,
                                            bool isHttp) {
        const std::lock_guard guard{seenLock};
        seen.push_back(platform::formatText("%d %zu %d%d ", kind, message.size(), isUdp ? 1 : 0, isHttp ? 1 : 0) +
                       std::string{peerText});
        return 0;
    };
    const auto takeSeen = [&] {
        const std::lock_guard guard{seenLock};
        return std::exchange(seen, {});
    };
    const std::string settings = std::string{everySecond} + "load-package=1\n" + shortCycles;
    start(settings);

    const struct {
        std::size_t payloadSize;
        const char* asUdp;
        std::vector<std::string> seen;
    } cases[] = {
        {8, "0", {"5 16 00 0.0.0.0:0"}},
        {10'232, "1", {"5 10240 10 0.0.0.0:0"}}, // as much as a package can be
        {10'233, "1", {}},
    };
    for (const auto& [payloadSize, asUdp, expected] : cases) {
        site.write("config.ini",
                   port.serviceSettings() + "load-package-isudp=" + asUdp + "\n" + settings + "\n[tts]\nenabled=0\n");
        putPackage(test::report(5, std::string(payloadSize, 'x')));
        EXPECT_TRUE(eventually([] { return !fs::exists("package.bin"); })) << payloadSize;
        awaitChecks(1);
        EXPECT_EQ(takeSeen(), expected) << payloadSize;
    }
    stop(); // before the hook's variables go
}

TEST_F(Maintenance, WithoutTheSwitchAPackageFileStays) {
    start(std::string{everySecond} + shortCycles);
    putPackage(test::report(5, "kept"));
    awaitChecks(1);
    EXPECT_TRUE(fs::exists("package.bin"));
    EXPECT_EQ(logCount("设备应用消息"), 0);
}

TEST_F(Maintenance, WithoutACheckIntervalNothingIsReplayedOrChecked) {
    start("socket-maintain-interval=0\nload-package=1\n" + std::string{shortCycles});
    putPackage(test::report(5, "kept"));
    const int reloads = logCount("加载黑名单结束");
    ASSERT_TRUE(logs("加载黑名单结束", reloads + 3)); // cycles of a second each
    EXPECT_TRUE(fs::exists("package.bin"));
    EXPECT_EQ(logCount("设备应用消息"), 0);
    EXPECT_EQ(logCount("当前连接总数="), 0);
}

TEST_F(Maintenance, AStopIsSeenWithinASecondAndTheThreadEndsWithTheService) {
    constexpr const char* trace = "name=BizHandler::MaintainThread";
    for (const char* every : {"60", "0"}) {
        const int traced = logCount(trace);
        start(std::string{"socket-maintain-interval="} + every + "\n[common]\nlist-update-interval=3600\n");
        ASSERT_TRUE(logs(trace, traced + 1));

        const auto asked = std::chrono::steady_clock::now();
        stop();
        EXPECT_LT(std::chrono::steady_clock::now() - asked, 3s) << every;
        EXPECT_EQ(logCount(trace), traced + 2) << every; // written before the log was closed
        EXPECT_TRUE(eventually([] { return test::threadCount() <= 2; })) << every;
    }
}

TEST_F(Maintenance, TheDatabaseTablesAreMadeOncePerStart) {
    const test::TestDatabase database{test::DatabaseKind::sqlite};
    database.run("create table starts(n int)");
    const std::string settings = std::string{everySecond} + shortCycles + "[db]\ndbstr=" + database.connectString() +
                                 "\ncreate-sqlserver-sql=insert into starts values(1)\n";
    for (const char* expected : {"1", "2"}) {
        start(settings);
        EXPECT_TRUE(eventually([&] { return database.query("select count(*) from starts") == expected; }));
        awaitChecks(1);
        stop();
        EXPECT_EQ(database.query("select count(*) from starts"), expected);
    }
}

TEST(MaintenanceSchedule, AConnectionCheckIsDueInACycleWhoseWaitPassesAMultipleOfItsInterval) {
    const struct {
        int listUpdateInterval;
        std::int64_t cycle;
        int steps;
        int checkInterval;
        bool isDue;
    } cases[] = {
        {180, 1, 180, 60, true},   {180, 2, 180, 60, true},  {180, 1, 180, 300, true},
        {180, 2, 180, 300, false}, {180, 3, 180, 300, true}, {180, 4, 180, 300, false},
        {180, 1, 120, 300, false}, {180, 1, 121, 300, true}, // a stop ended the wait before or after second 300
        {180, 1, 0, 60, false},    {1, 1, 1, 2, false},      {1, 2, 1, 2, true},
        {1, 7, 1, 1, true},
    };
    for (const auto& [listUpdateInterval, cycle, steps, checkInterval, isDue] : cases)
        EXPECT_EQ(isCheckDue(listUpdateInterval, cycle, steps, checkInterval), isDue)
            << listUpdateInterval << ' ' << cycle << ' ' << steps << ' ' << checkInterval;
}

} // namespace
} // namespace Q7

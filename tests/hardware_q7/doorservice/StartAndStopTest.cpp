#include "host/TQEnvironment.h"
#include "platform/LoadedModules.h"
#include "tests/hardware_q7/doorservice/ServiceFixture.h"

namespace Q7 {
namespace {

namespace fs = std::filesystem;
using test::eventually;
using test::utf8;

using StartAndStop = ServiceFixture;

TEST_F(StartAndStop, NeitherAFailedStartNorAStopLeavesAThreadOrSocket) {
    start(); // a sanitizer starts a thread of its own with the first of ours
    stop();
    std::optional squatter{Peer::listeningAt("0.0.0.0", port.number())};
    const auto descriptors = test::descriptorCount();
    const auto threads = eventually([] { return test::threadCount() <= 2; }) ? test::threadCount() : 0;
    const auto isClean = [&] { return test::threadCount() <= threads && test::descriptorCount() <= descriptors; };

    launch("thread-cnt=3");
    EXPECT_EQ(result.get(), -1);
    EXPECT_FALSE(serviceRunning);
    EXPECT_TRUE(eventually(isClean));
    EXPECT_EQ(host::TQEnvironment::GetEnvVariable("SYSTEM_START_ERROR"),
              "综合门禁控制器运行失败，可能是端口被其它进程占用！");
    EXPECT_THAT(site.runLog(), testing::ContainsRegex("打开服务端口失败，open service port [0-9]+ FAILED.*"
                                                      "in DoorServiceCaller.*日志文件关闭"));

    squatter.reset();
    start("thread-cnt=3");
    const Peer device = join(Peer::tcp); // takes the squatter's place in the count
    stop();
    EXPECT_TRUE(device.getsClosed());
    EXPECT_TRUE(eventually(isClean));
}

TEST_F(StartAndStop, APortThatIsNoneFailsTheStart) {
    site.write("config.ini", "[net]\nport=" + std::to_string(65536 + port.number()));
    result = std::async(std::launch::async, [this] { return service.runProcess(false, true); });
    ASSERT_EQ(result.wait_for(test::patience), std::future_status::ready);
    EXPECT_EQ(result.get(), -1);
    EXPECT_EQ(logCount("服务端口" + std::to_string(65536 + port.number()) + "无效"), 1);
}

TEST_F(StartAndStop, WithoutItsTcpPortTheServiceGoesOnWithUdp) {
    const Peer squatter = Peer::listeningAt("0.0.0.0", port.number(), Peer::tcp);
    start();
    EXPECT_TRUE(checksIn(join(Peer::udp)));
    EXPECT_EQ(logCount("打开监听端口失败(Failed to open port = " + std::to_string(port.number())), 1);
}

TEST_F(StartAndStop, EveryReactorTypeServesAgainAfterAStop) {
    for (const char* type : {"0", "0", "1", "2", "2", "7"}) {
        start(std::string{"[common]\nsdk-reactor-type="} + type);
        const Peer udp = join(Peer::udp);
        const Peer tcp = join(Peer::tcp);
        EXPECT_TRUE(checksIn(udp) && checksIn(tcp)) << type;
        stop();
        EXPECT_EQ(StreamManager::instance().listText(), "");
    }
    EXPECT_EQ(logCount("run reactor event loop return"), 0);
}

TEST_F(StartAndStop, AStopStillAnswersTheMessagesThatAreQueued) {
    start();
    const Peer udp = join(Peer::udp);
    const Peer tcp = join(Peer::tcp);
    std::promise<void> release;
    service.msgPool.enqueue([released = release.get_future().share()] { released.wait(); });
    udp.sendPackage(test::report(4));
    tcp.sendPackage(test::report(4));
    EXPECT_TRUE(logs("消息入队", 3));

    auto stopping = std::async(std::launch::async, stopDoorService);
    EXPECT_TRUE(logs("准备退出消息队列处理线程[2]"));
    release.set_value();
    stopping.get();
    EXPECT_EQ(logCount("连接检查："), 2);
    EXPECT_EQ(test::fromCommand(udp.receive()), connectionChange);
    EXPECT_EQ(test::fromCommand(tcp.receive(33)), connectionChange);
}

TEST_F(StartAndStop, TheServiceFolderIsTheUtilityLibrarysOrElseTheWorkingDirectory) {
    platform::announceModule("/vUtility.dll");
    start("[app]\nappid=3\n[app3]\ndb=4");
    EXPECT_TRUE(fs::is_directory("xml") && fs::is_directory("tmp"));
    EXPECT_EQ(std::pair(appId.load(), appDb.load()), std::pair(3, 4));
}

TEST_F(StartAndStop, TheServicesSettingsComeFromItsOwnFolder) {
    const test::ReservedPort other;
    site.write(utf8(u8"服务/config.ini"), other.serviceSettings() + "antiback-service-port=1\n[app]\nappid=2");
    platform::announceModule(site.path() / utf8(u8"服务/VUTILITY.DLL"));
    start();
    EXPECT_EQ(test::hex(Peer::connect(Peer::tcp, other.number()).receive(1)), "ca");
    EXPECT_EQ(std::pair(appId.load(), service.context.settings.antibackServicePort), std::pair(2, 0));
    EXPECT_TRUE(fs::is_directory(utf8(u8"服务/xml")));
}

class OldRunLog : public ServiceFixture {
protected:
    // The size of the log after a run that found it at `size`.
    std::uintmax_t runWith(std::uintmax_t size, const std::string& settings = "") {
        const fs::path file = utf8(u8"log/运行日志.txt");
        site.write(file, "");
        fs::resize_file(file, size);
        launch(settings);
        stop();
        return fs::file_size(file);
    }

    static constexpr std::uintmax_t limit = 104'857'600;
};

TEST_F(OldRunLog, BeyondTheLimitItIsDeleted) {
    EXPECT_GT(runWith(limit), limit);
    EXPECT_LT(runWith(limit + 1), limit);
    EXPECT_EQ(std::distance(fs::directory_iterator{"log"}, {}), 1);
}

TEST_F(OldRunLog, OrKeptUnderTheTimeOfTheStart) {
    platform::setClock(test::saturdayMorning);
    EXPECT_LT(runWith(limit + 1, "[data]\ndel-hist-log-file=0"), limit);
    EXPECT_EQ(fs::file_size(utf8(u8"log/20240309070530-运行日志.txt")), limit + 1);
}

} // namespace
} // namespace Q7

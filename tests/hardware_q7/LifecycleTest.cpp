#include "hardware_q7/HookSettings.h"
#include "hardware_q7/LoadTimeSettings.h"
#include "host/Translation.h"
#include "tests/hardware_q7/DriverFixture.h"
#include "tests/support/FakeDecoder.h"
#include "tests/support/Peer.h"

namespace Q7 {
namespace {

using test::FakeDecoder;
using test::threadCount;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

using Lifecycle = DriverFixture;

constexpr auto npos = std::string::npos;

TEST_F(Lifecycle, TheDriverTellsWhatItIsAndCanDo) {
    start();
    EXPECT_EQ(driver->getHardwareName(), "综合门禁");
    host::setTranslations({{"综合门禁", "Door controller"}});
    EXPECT_EQ(driver->getHardwareName(), "Door controller");
    EXPECT_EQ(driver->getAttrib("hash-right") + driver->getAttrib("has-dir") + driver->getAttrib("Has-Dir"), "110");

    EXPECT_TRUE(driver->isFunctionEnabled(host::HW_FUNCTION{7}));
    EXPECT_FALSE(driver->isFunctionEnabled(host::HW_FUNCTION{6}));
    site.write("config/static.ini", "[q7]\nenable-door-function=0");
    EXPECT_FALSE(driver->isFunctionEnabled(host::HW_FUNCTION{7}));
}

TEST_F(Lifecycle, LoadTimeSettingsIgnoreLaterEdits) {
    site.write("config/static.ini", "[kq-man]\nallocFinger-indev-offset=5");
    readLoadTimeSettings();
    site.write("config/static.ini", "[card]\nmaintain-card-right=0\n[q7]\ndir-signal-ignore-scan=0");
    EXPECT_EQ(std::tuple(fingerCardOffset.get(), maintainCardRight.get(), dirSignalIgnoreScan()), std::tuple(5, 1, 10));
}

TEST_F(Lifecycle, TerminatingAtOnceStillWaitsForTheServiceThread) {
    start("service-enabled=1\nkill-dewlt-atexit=0");
    for (int round = 0; round < 50; ++round) {
        driver->terminate();
        ASSERT_THAT(site.hostLog(), ContainsRegex("q7 main-threadId=[0-9]+ ends"));
        std::filesystem::remove("log/host.log");
        ASSERT_TRUE(driver->initialize());
    }
}

TEST_F(Lifecycle, TheServiceRunsAgainAfterAFailedStartAndAfterAStop) {
    std::optional squatter{test::Peer::listeningAt("0.0.0.0", port.number())};
    start("service-enabled=1");
    ASSERT_TRUE(test::eventually([&] { return site.hostLog().find("failed to run door service") != npos; }));
    EXPECT_EQ(driver->openDoor("7", 1, 4, &comm), 0);
    squatter.reset();

    for (int round = 1; round <= 2; ++round) {
        driver->terminate();
        ASSERT_TRUE(driver->initialize());
        ASSERT_TRUE(test::eventually([&] { return test::countOf("服务启动完成", site.runLog()) == round; }));
        const auto device = test::Peer::connect(test::Peer::tcp, port.number());
        device.send(test::prefixed(test::report(4)));
        EXPECT_EQ(test::hex(device.receive(1)), "ca");
        EXPECT_EQ(test::fromCommand(device.receive(33)), "70 00 00 00 70");
    }
}

TEST_F(Lifecycle, ADisabledServiceGetsNoThread) {
    start("service-enabled=0");
    driver->terminate();
    EXPECT_THAT(site.hostLog(), Not(HasSubstr("main-threadId")));
}

TEST_F(Lifecycle, TheJobPoolHasNoMoreThreadsThanThereAreControllers) {
    const std::vector<std::tuple<const char*, const char*, int>> cases{
        {"enable-queue=1", "[1]\n[2]", 2},
        {"enable-queue=1", "[1]\n[2]\n[3]\n[4]", 3},
        {"enable-queue=1\nqueue-thread-cnt=1", "[1]\n[2]", 1},
        {"enable-queue=1", "", 0},
        {"", "[1]\n[2]", 0},
    };
    const auto before = threadCount();
    for (const auto& [settings, controllers, threads] : cases) {
        site.write("config/controllers.ini", controllers);
        start(settings);
        const auto expected = before + threads;
        EXPECT_TRUE(test::eventually([&] { return threadCount() == expected; })) << settings << controllers;
    }
}

TEST_F(Lifecycle, TerminatingEndsTheSitesDecoderUnlessToldNotTo) {
    FakeDecoder spared{site};
    start("kill-dewlt-atexit=0");
    driver->terminate();
    EXPECT_FALSE(spared.wasKilled());

    FakeDecoder namesake{site};
    FakeDecoder own{site};
    start();
    driver->terminate();
    EXPECT_TRUE(own.wasKilled());
    EXPECT_FALSE(namesake.wasKilled());
    EXPECT_THAT(site.hostLog(), ContainsRegex("综合门禁控制器-0-[0-9]+] 退出解码进程"));
}

TEST_F(Lifecycle, AStalePidFileEndsNoOtherProcess) {
    for (const auto& [program, argument] :
         {std::pair{"other.exe", "4826153907"}, {"deWlt.exe", "1"}, {"other-site/deWlt.exe", "4826153907"}}) {
        FakeDecoder stranger{site, program, argument};
        start();
        driver->terminate();
        EXPECT_FALSE(stranger.wasKilled()) << program << ' ' << argument;
    }
}

} // namespace
} // namespace Q7

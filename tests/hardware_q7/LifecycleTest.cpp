#include "hardware_q7/LoadTimeSettings.h"
#include "host/Translation.h"
#include "tests/hardware_q7/DriverFixture.h"
#include "tests/support/FakeDecoder.h"

namespace Q7 {
namespace {

using test::FakeDecoder;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

using Lifecycle = DriverFixture;

std::ptrdiff_t threadCount() {
    return std::distance(std::filesystem::directory_iterator{"/proc/self/task"}, {});
}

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
    EXPECT_EQ(std::tuple(fingerCardOffset.get(), maintainCardRight.get(), dirSignalIgnoreScan.get()),
              std::tuple(5, 1, 10));
}

TEST_F(Lifecycle, TerminatingAtOnceStillWaitsForTheServiceThread) {
    start("kill-dewlt-atexit=0");
    for (int round = 0; round < 50; ++round) {
        driver->terminate();
        ASSERT_THAT(site.hostLog(), ContainsRegex("q7 main-threadId=[0-9]+ ends"));
        std::filesystem::remove("log/host.log");
        ASSERT_TRUE(driver->initialize());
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
        start(std::string{"service-enabled=0\n"} + settings);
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

#include "host/DoorCommMgr.h"
#include "host/EventManager.h"
#include "host/HardwareMgr.h"
#include "host/ItfDoor.h"
#include "platform/LoadedModules.h"
#include "platform/SharedLibrary.h"
#include "tests/support/FakeController.h"
#include "tests/support/Peer.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

namespace {

using testing::Contains;
using testing::ContainsRegex;
using testing::HasSubstr;
using testing::Not;

host::IHardwareImpl* registeredDriver() {
    return host::CHardwareMgr::Instance()->findHardware(host::HW_READER_TYPE{4});
}

std::size_t rightEventListeners() {
    return host::CEventManager::Instance()->notify(90009, 0, nullptr).size();
}

TEST(Module, LoadingRegistersTheDriverAndUnloadingLeavesNothingBehind) {
    const test::TestSite site;
    test::FakeController controller;
    site.write("config/controllers.ini", "[7]\naddress=" + controller.address());
    site.write("config/static.ini", "[card]\nmsg-timeouts=1000\n[q7]\nenable-queue=1");
    const test::ReservedPort port;
    site.writeScript("bin/espeak-ng", "");
    test::putFirstOnPath(site.path() / "bin");
    site.write("config.ini", port.serviceSettings() + "[common]\nenable-allocId=1");
    const auto file = test::buildFolder() / "lib/hardware_Q7.so";

    // The harder case first: the threads end under the loader's lock, before they have ever loaded what that needs.
    for (const bool hostTerminates : {false, true}) {
        std::filesystem::remove_all("log");
        {
            const platform::SharedLibrary module{file};
            ASSERT_THAT(platform::loadedModules(), Contains(file));
            EXPECT_THAT(module.find<const char*()>("getVer_Q7")(), testing::MatchesRegex("TAV6\\.0\\..+"));
            EXPECT_EQ(rightEventListeners(), 1U);

            host::IHardwareImpl* const driver = registeredDriver();
            ASSERT_TRUE(driver && driver->initialize());
            auto& door = dynamic_cast<host::ItfDoor&>(*driver->getInterface("door"));
            EXPECT_EQ(door.openDoor("7", 1, 4, host::CDoorCommMgr::Instance()->getCommByBoard("7")), 0);

            // Speaking the number starts the last of the service's threads.
            ASSERT_TRUE(test::eventually([&] { return test::countOf("服务启动完成", site.runLog()) == 1; }));
            const auto device = test::Peer::connect(test::Peer::tcp, port.number(), port.ownLoopbackIp());
            device.send(test::prefixed(test::report(5, "rawId=1")));
            ASSERT_TRUE(test::eventually([&] { return test::countOf("出厂板号", site.runLog()) == 1; }));
            if (hostTerminates)
                driver->terminate();
        }
        EXPECT_THAT(platform::loadedModules(), Not(Contains(file)));
        EXPECT_EQ(registeredDriver(), nullptr);
        EXPECT_EQ(rightEventListeners(), 0U);
        EXPECT_THAT(site.hostLog(), ContainsRegex("main-threadId=[0-9]+ ends.*退出解码进程"));
        EXPECT_THAT(site.hostLog(), Not(ContainsRegex("退出解码进程.*退出解码进程")));

        // Each load counts its requests from the start.
        EXPECT_THAT(test::hex(controller.takeRequests().at(0)), HasSubstr("ff ff 02 00 10"));
    }
}

} // namespace

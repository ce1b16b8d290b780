#include "host/Log.h"
#include "host/MessageBox.h"
#include "tests/hardware_q7/DriverFixture.h"
#include "tests/support/Peer.h"
#include "tests/support/SearchAnswers.h"
#include "tests/support/Wait.h"

namespace Q7 {
namespace {

using test::Frame;
using test::SearchLayout;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class Commands : public DriverFixture {
protected:
    Commands() {
        start("open-delayms=3000");
        host::setAssumeYes(true);
    }

    int mode = 0;
    int time = 0;
};

TEST_F(Commands, EachOperationOpensWithItsActionWord) {
    const std::map<int, const char*> cases{
        {1, "10 00 00 04 02 fd ec 05 04"}, {2, "10 00 00 04 02 fd ed 05 05"}, {3, "10 00 00 04 02 00 00 05 1b"},
        {4, "10 00 00 04 02 01 2c 05 48"}, {5, "10 00 00 04 02 fd e9 05 01"}, {6, "10 00 00 04 02 fd eb 05 03"},
        {7, "10 00 00 04 02 fd ea 05 02"}, {8, "10 00 00 04 02 01 2c 05 48"},
    };
    for (const auto& [operation, frame] : cases) {
        EXPECT_EQ(driver->openDoor("gate", 0x50002, operation, &comm), 0);
        EXPECT_THAT(controller.takeCommands(), ElementsAre(frame)) << operation;
    }
}

TEST_F(Commands, OpeningSucceedsWithAnyAnswerButAnErrorFrameAndIsTraced) {
    controller.script({Controller::answer(0), Controller::errorFrame()});
    EXPECT_EQ(driver->openDoor("gate", 1, 4, &comm), 0);
    EXPECT_EQ(driver->openDoor("gate", 1, 4, &comm), -1);
    EXPECT_EQ(comm.lastTimeout, 1000);
    comm.sendsToFail = 1;
    EXPECT_EQ(driver->openDoor("gate", 1, 4, &comm), -1);

    platform::setClock(test::saturdayMorning);
    host::setThreadBizId(42);
    EXPECT_EQ(driver->openDoor("gate", 2, 4, nullptr), -1);
    EXPECT_THAT(site.hostLog(), HasSubstr("TRACE5 07:05:30 [q7-42-" + std::to_string(gettid()) +
                                          "] CDoorQ7::openDoor[综合板远程开门] call with address=gate,door=2,op=4,"
                                          "comm=(nil) return 1024\r\n"));
}

TEST_F(Commands, OpeningReadsItsOwnTimeOutAndRetriesAtEachCall) {
    site.write("config/static.ini", "[q7]\nopen-door-timeouts=3\nopen-door-retryTimes=2");
    controller.script(std::vector(3, Controller::silence()));
    EXPECT_EQ(driver->openDoor("gate", 1, 4, &comm), -1);
    EXPECT_EQ(controller.takeRequests().size(), 3U);
    EXPECT_EQ(comm.lastTimeout, 3);
}

TEST_F(Commands, ACommandThatNeedsConfirmingFailsWithoutIt) {
    const std::map<std::string, std::function<int()>> commands{
        {"setTime", [&] { return driver->setTime("7", test::saturdayMorning, &comm); }},
        {"resetRecord", [&] { return driver->resetRecord("7", 0, &comm); }},
        {"callCmdText", [&] { return driver->callCmdText("7", "x", &comm); }},
    };
    for (const auto& [name, command] : commands) {
        controller.script(
            {Controller::answer(2), Controller::answer(0), Controller::errorFrame(), Controller::silence()});
        driver->setTimeout(longWait);
        EXPECT_EQ(command(), 0) << name;
        EXPECT_EQ(command(), -1) << name;
        EXPECT_EQ(command(), -1) << name;
        EXPECT_EQ(driver->setTimeout(1), longWait);
        EXPECT_EQ(command(), -1) << name;
        EXPECT_EQ(controller.takeRequests().size(), 4U) << name;
    }
}

TEST_F(Commands, TheClockIsSetToLocalTime) {
    driver->setTime("7", test::saturdayMorning, &comm);
    EXPECT_THAT(controller.takeCommands(), ElementsAre("26 00 00 07 24 03 09 07 05 30 06 9f"));
}

TEST_F(Commands, ClearingRecordsWaitsThirtyTimeOuts) {
    driver->resetRecord("7", 0, &comm);
    EXPECT_THAT(controller.takeCommands(), ElementsAre("40 00 00 00 40"));
    EXPECT_EQ(comm.lastTimeout, 30'000);
}

TEST_F(Commands, ATextCommandIsCutBetweenCharactersSoThatItsZeroByteStays) {
    driver->callCmdText("7", std::string(600, 'a'), &comm);
    Frame expected = test::bytes("94 00 02 08 00 00 00 00 00 00 00 00");
    expected.resize(12 + 511, 'a');
    expected.insert(expected.end(), {0x00, 0x3D});
    EXPECT_THAT(controller.takeCommands(), ElementsAre(test::hex(expected)));
    EXPECT_THAT(site.hostLog(), HasSubstr("callCmdText snId=7 cmd=aaa"));

    // 东 fits; 门 would end at byte 512, so none of it goes.
    driver->callCmdText("7", std::string(508, 'a') + "东门", &comm);
    expected.resize(12 + 508);
    expected.insert(expected.end(), {0xB6, 0xAB, 0x00, 0x00, 0x7B});
    EXPECT_THAT(controller.takeCommands(), ElementsAre(test::hex(expected)));
}

TEST_F(Commands, SettingAModeSendsItsStateAndThenAnyDuration) {
    struct Case {
        int door;
        int mode;
        int time;
        int result;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases{
        {1, 1, 1000, 0, {"10 00 00 03 01 fd eb fc", "10 00 00 03 01 ea 6a 68"}},
        {2, 2, 499'999, 0, {"10 00 00 03 02 fd ea fc", "10 00 00 03 02 fd e7 f9"}},
        {3, 3, 500'000, 0, {"10 00 00 03 03 fd e9 fc"}},
        {1, 3, -100, 0, {"10 00 00 03 01 fd e9 fa", "10 00 00 03 01 ea 60 5e"}}, // not 0xea5f, which would open
        {1, 4, 1000, -1, {}},
        {4, 1, 1000, 0, {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(driver->setControlMode("7", c.door, c.mode, c.time, &comm), c.result);
        EXPECT_EQ(controller.takeCommands(), c.frames);
    }
    EXPECT_THAT(site.hostLog(), HasSubstr("调用setControlMode配置综合门禁控制器=7，不支持对扩展继电器配置！"));
}

TEST_F(Commands, AModeThatWasNotSentIsNotHiddenByItsDuration) {
    comm.sendsToFail = 1;
    EXPECT_EQ(driver->setControlMode("7", 1, 1, 1000, &comm), WatchedCommunicator::sendFailure);
    EXPECT_THAT(controller.takeCommands(), IsEmpty());
    EXPECT_EQ(driver->setControlMode("7", 1, 1, 1000, nullptr), 1024);
}

TEST_F(Commands, AModeIsReadFromTheDoorsRelayInEveryLayout) {
    for (const SearchLayout layout : {SearchLayout::base, SearchLayout::compact, SearchLayout::full}) {
        Frame body = test::searchBody(layout);
        const std::size_t relaysAt = test::runInfoAt(layout) + (layout == SearchLayout::full ? 684 : 288);
        test::poke(body, relaysAt, "02 00 01 2c 01 00 00 32 09 00 ff ff 02 00 00 01");
        controller.script(std::vector(4, Controller::answer(1, body)));

        for (const auto& [door, expected] :
             {std::pair{1, std::pair{1, 3000}}, {2, {2, 500}}, {3, {3, 655'350}}, {4, {3, 3000}}}) {
            EXPECT_EQ(driver->getControlMode("7", door, mode, time, &comm), 0);
            EXPECT_EQ(std::pair(mode, time), expected) << door;
            EXPECT_THAT(controller.takeCommands(), ElementsAre("02 00 00 00 02"));
        }
    }
}

TEST_F(Commands, NoModeIsMadeUpForAShortAnswerOrADoorBelowOne) {
    // With zeros for what is missing, both would pass the block's check.
    Frame blockOnly = test::searchBody(SearchLayout::base);
    blockOnly.resize(116);
    controller.script({Controller::answer(1, blockOnly), Controller::answer(0xFD), Controller::errorFrame()});
    for (const int door : {1, 1, 5})
        EXPECT_EQ(driver->getControlMode("7", door, mode, time, &comm), -1);

    controller.script({Controller::answer(1, test::searchBody(SearchLayout::full))});
    EXPECT_EQ(driver->getControlMode("7", 0, mode, time, &comm), -1);
    EXPECT_EQ(mode, 0);
}

TEST_F(Commands, SoundAndFactoryResetSucceedExactlyWhenTheyAreSent) {
    controller.script(std::vector(3, Controller::silence()));
    EXPECT_EQ(driver->playSound("7", "12", {}, &comm), 0);
    site.write("config/static.ini", "[q7]\nsound-loop-times=3\nsound-direct=1");
    EXPECT_EQ(driver->playSound("7", "12", {}, &comm), 0);
    EXPECT_EQ(driver->resetToFactory("7", &comm), 0);
    EXPECT_THAT(controller.takeCommands(),
                ElementsAre("52 00 00 03 0c 01 00 62", "52 00 00 03 0c 03 01 65", "f3 00 00 04 0e 00 00 00 05"));

    comm.sendsToFail = 2;
    for (ICommunicator* const useless : std::array<ICommunicator*, 2>{&comm, nullptr}) {
        EXPECT_EQ(driver->playSound("7", "12", {}, useless), -1);
        EXPECT_EQ(driver->resetToFactory("7", useless), -1);
    }
}

TEST_F(Commands, TimeZonesAreRefusedWithANotice) {
    testing::internal::CaptureStderr();
    EXPECT_EQ(driver->readTimezone("7", &comm), -1);
    EXPECT_EQ(driver->writeTimezone("7", &comm), -1);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), test::utf8(u8"未支持！\n未支持！\n"));
}

TEST_F(Commands, OpeningByAddressGoesThroughTheServiceAndFailsWhenNothingIsSent) {
    start("service-enabled=1\nopen-door-by-remote-addr=1\nopen-delayms=3000");
    ASSERT_TRUE(test::eventually([&] { return test::countOf("服务启动完成", site.runLog()) == 1; }));
    const auto connected = test::Peer::connect(test::Peer::tcp, port.number());
    connected.receive(1);

    EXPECT_EQ(driver->openDoor(connected.address(), 0x50002, 7, nullptr), 0);
    EXPECT_EQ(test::fromCommand(connected.receive(37)), "10 00 00 04 02 fd ea 00 fd");

    // A stranger to the service is reached only for a caller that has a communicator.
    EXPECT_EQ(driver->openDoor(controller.address(), 1, 4, nullptr), -1);
    EXPECT_EQ(driver->openDoor("gate:", 1, 4, &comm), -1);
    controller.script({Controller::silence(), Controller::errorFrame()});
    EXPECT_EQ(driver->openDoor(controller.address(), 1, 4, &comm), 0);
    EXPECT_EQ(driver->openDoor("7", 3, 4, &comm), -1);
    EXPECT_THAT(controller.takeCommands(), ElementsAre("10 00 00 04 01 01 2c 00 42", "10 00 00 04 03 01 2c 00 44"));
}

} // namespace
} // namespace Q7

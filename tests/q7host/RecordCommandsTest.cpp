#include "tests/support/ChildProcess.h"
#include "tests/support/FakeController.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/SearchAnswers.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace {

using test::Frame;
using test::utf8;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using Controller = test::FakeController;

class RecordCommands : public testing::Test {
protected:
    RecordCommands() {
        site.write("config/controllers.ini", "[7]\naddress=" + controller.address() + "\n");
        site.write("config.ini", port.serviceSettings());
        site.write("config/static.ini", "[card]\nmsg-timeouts=1000\n");
    }

    test::ChildProcess::Result run(std::vector<std::string> words) const {
        words.insert(words.begin(), {test::buildFolder() / "bin/q7host", "--dir", site.path()});
        return test::ChildProcess{words, {"/", std::nullopt}}.wait();
    }

    const test::TestSite site;
    const test::ReservedPort port;
    Controller controller;
};

TEST_F(RecordCommands, GetInfoPrintsEveryAttributeOfTheVersionQuery) {
    controller.script({Controller::answer(1, test::searchBody(test::SearchLayout::full))});
    const auto result = run({"get-info", "7"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, utf8(u8"gate=192.168.0.1\nhardwareVer=1.2.3-c7700-B\nidCnt=0\nip=192.168.0.107\n"
                                  u8"ipAllocMode=2\nlogCnt=0\nmac=00.ab.cc.65.01.fe\nmask=255.255.255.0\nname=东门\n"
                                  u8"release-date=\nrightCnt=0\nrightMode=0\nrptCnt=0\nserver=192.168.0.2\n"
                                  u8"serverPort=50000\nstate=0\ntype=4\nver=1.2.3\n"));
    EXPECT_THAT(controller.takeCommands(), ElementsAre("02 00 00 00 02"));
}

TEST_F(RecordCommands, GetConfigPrintsTheConfigurationTextAsItStands) {
    controller.script({Controller::answer(1, test::searchBody(test::SearchLayout::full))});
    const auto result = run({"get-config", "7"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_THAT(result.output, testing::StartsWith(utf8(u8"服务运行=未知\n基本信息=产品序号:0000025600000042,")));
    // The text ends with two empty lines.
    EXPECT_THAT(result.output, testing::EndsWith(utf8(u8"时段8=00:00:00-00:00:00,星期0000000;预留:0,0,0\n\n\n")));
    EXPECT_THAT(controller.takeCommands(), ElementsAre("02 00 00 00 02"));
}

TEST_F(RecordCommands, GetTimePrintsTheControllersClockOrSaysThatItWasRefused) {
    const Frame clock = test::bytes("24 03 09 07 05 30 06");
    controller.script({Controller::answer(1, clock), Controller::answer(0, clock)});
    const auto result = run({"get-time", "7"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, "time=2024-03-09 07:05:30\n");

    const auto refused = run({"get-time", "7"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.output, "");
    EXPECT_THAT(refused.errors, HasSubstr("refused the command or gave no usable answer"));
    EXPECT_THAT(controller.takeCommands(), ElementsAre("28 00 00 00 28", "28 00 00 00 28"));
}

TEST_F(RecordCommands, GetRecordPrintsTheRecordAtThePosition) {
    Frame body(20);
    test::poke(body, 0, "05 00 00 00 00 00 00 00 87 d6 12 00 6f 2a 2f 4b 11 03 09 00");
    controller.script({Controller::answer(1, body)});
    const auto result = run({"get-record", "7", "3"});
    EXPECT_EQ(result.status, 0) << result.errors;
    EXPECT_EQ(result.output, utf8(u8"swipeTime=2021-03-15 09:25:30\ncardNo=0001234567\ndoorIndex=1\nreaderIndex=0\n"
                                  u8"passed=0\nresultInfo=超次\nrecordFlags=1\n"));
    EXPECT_THAT(controller.takeCommands(), ElementsAre("30 00 00 08 03 00 00 00 04 00 00 00 3f"));

    for (const char* index : {"-1", "x", "2147483647"}) {
        const auto wrong = run({"get-record", "7", index});
        EXPECT_EQ(wrong.status, 2) << index;
        EXPECT_THAT(wrong.errors, HasSubstr("INDEX must be")) << index;
    }
    EXPECT_THAT(controller.takeRequests(), IsEmpty());
}

} // namespace

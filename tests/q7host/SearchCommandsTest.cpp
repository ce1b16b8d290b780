#include "tests/support/ChildProcess.h"
#include "tests/support/FakeController.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/SearchAnswers.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

namespace {

using test::Frame;
using test::hex;
using test::utf8;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;
using testing::StartsWith;
using Controller = test::FakeController;
using Layout = test::SearchLayout;

class SearchCommands : public testing::Test {
protected:
    SearchCommands() {
        site.write("config.ini", port.serviceSettings());
        // Also the silence that ends a search.
        site.write("config/static.ini", "[card]\nmsg-timeouts=50\n");
    }

    test::ChildProcess::Result run(const std::string& line) const {
        std::vector<std::string> words{test::buildFolder() / "bin/q7host", "--dir", site.path()};
        std::istringstream given{line};
        words.insert(words.end(), std::istream_iterator<std::string>{given}, {});
        return test::ChildProcess{words, {"/", std::nullopt}}.wait();
    }

    std::string via() const { return " --via " + controller.address(); }

    const test::TestSite site;
    const test::ReservedPort port;
    Controller controller;
};

TEST_F(SearchCommands, SearchShowsEachControllerThatAnswered) {
    Frame second = test::searchBody(Layout::base);
    test::poke(second, 20, "00 02");
    test::poke(second, 0, "03 41 0a 42"); // a name with a line end, which must not start a line of its own
    test::sealBlock(second, Layout::base);
    controller.script({Controller::frames(
        {test::answerFrame(0x03, 1, test::searchBody(Layout::full)), test::answerFrame(0x03, 1, second)})});

    const auto result = run("search" + via());

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_THAT(result.output, StartsWith(utf8(u8"found=2\n"
                                               "device=1\nid=772\nname=东门\nmac=00.ab.cc.65.01.fe\n"
                                               "ip=192.168.0.107\nmask=255.255.255.0\ngate=192.168.0.1\nport=65534\n"
                                               "flag=00510\nserver=192.168.0.2:50000\nareaServer=10.0.0.9:65534\n"
                                               "groupNo=3\ndeviceNo=4\n"
                                               "attribute.gate=192.168.0.1\nattribute.globalId=0000025600000042\n"
                                               "attribute.hardwareVer=1.2.3-c7700-B\nattribute.idCnt=0\n"
                                               "attribute.ip=192.168.0.107\nattribute.ipAllocMode=2\n"
                                               "attribute.logCnt=0\nattribute.mac=00.ab.cc.65.01.fe\n"
                                               "attribute.mask=255.255.255.0\nattribute.name=东门\n"
                                               "attribute.release-date=\nattribute.rightCnt=0\n"
                                               "attribute.rightMode=0\nattribute.rptCnt=0\n"
                                               "attribute.server=192.168.0.2\nattribute.serverPort=50000\n"
                                               "attribute.state=0\nattribute.type=4\nattribute.ver=1.2.3\n"
                                               "device=2\nid=772\nname=A?B\nmac=00.ab.cc.65.00.02\n")));
    EXPECT_THAT(result.output, HasSubstr("\nareaServer=:65534\n"));
    EXPECT_THAT(controller.takeCommands(), ElementsAre("02 00 00 00 02"));
}

TEST_F(SearchCommands, ASearchThatNoOneAnswersFails) {
    controller.script({Controller::silence()});
    const auto result = run("search" + via());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_THAT(result.errors, HasSubstr("the search found no controller that answered"));
}

TEST_F(SearchCommands, SetIpGivesTheControllerWithThatMacItsSettings) {
    controller.describeAs(test::searchBody(Layout::full));
    const auto result = run(utf8(u8"set-ip 00.AB.cc.65.01.fe --ip 10.1.2.3 --mask 255.255.0.0 --gate 10.1.0.1 "
                                 u8"--server 10.1.0.5:8080 --name 北门") +
                            via());

    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, "result=confirmed\n");
    const std::vector<Frame> requests = controller.takeRequests();
    ASSERT_EQ(requests.size(), 2U);
    const std::span sent{requests[1]};
    ASSERT_EQ(sent.size(), 1185U);
    EXPECT_EQ(hex(sent.subspan(28, 4)), "04 01 04 80");
    EXPECT_EQ(hex(sent.subspan(32, 5)), "04 b1 b1 c3 c5");
    EXPECT_EQ(hex(sent.subspan(32 + 22, 20)), "0a 01 02 03 ff ff 00 00 0a 01 00 01 0a 01 00 05 ff fe 1f 90");
}

TEST_F(SearchCommands, SetIpForAMacThatNoOneHasFails) {
    controller.describeAs(test::searchBody(Layout::full));
    const auto result = run("set-ip 00.ab.cc.65.01.fd --ip 10.1.2.3 --mask 255.255.0.0 --gate 10.1.0.1" + via());
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(result.errors, HasSubstr("no controller with MAC 00.ab.cc.65.01.fd answered the search"));
    EXPECT_THAT(site.hostLog(), HasSubstr("configIpDevice: no controller with MAC 00.ab.cc.65.01.fd answered"));
    EXPECT_THAT(controller.takeCommands(), ElementsAre("02 00 00 00 02"));
}

TEST_F(SearchCommands, ABadMacOrAddressIsWrongUsageAndSendsNothing) {
    const std::string settings = " --ip 10.1.2.3 --mask 255.255.0.0 --gate 10.1.0.1";
    const std::map<std::string, std::string> cases{
        {"search --via 127.0.0.1", "--via must be of the form IP:PORT"},
        {"search --via localhost:80", "--via must be of the form IP:PORT"},
        {"set-ip 00.ab.cc.65.01" + settings, "MAC must be of the form xx.xx.xx.xx.xx.xx"},
        {"set-ip 00.ab.cc.65.01.fg" + settings, "MAC must be"},
        {"set-ip 00.ab.cc.65.01.fe --ip 10.1.2 --mask 255.255.0.0 --gate 10.1.0.1", "--ip must be of the form IP"},
        {"set-ip 00.ab.cc.65.01.fe --ip 10.1.2.3 --mask 255.255.0.0", "--gate is required"},
        {"set-ip 00.ab.cc.65.01.fe" + settings + " --server 10.1.0.5", "--server must be of the form IP:PORT"},
    };
    for (const auto& [line, reason] : cases) {
        const auto result = run(line + (line.find("--via") == std::string::npos ? via() : ""));
        EXPECT_EQ(result.status, 2) << line;
        EXPECT_THAT(result.errors, HasSubstr(reason)) << line;
    }
    EXPECT_THAT(controller.takeRequests(), IsEmpty());
}

} // namespace

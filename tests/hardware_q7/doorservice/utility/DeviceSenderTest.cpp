#include "hardware_q7/doorservice/utility/DeviceSender.h"

#include "hardware_q7/doorservice/utility/DevInfo.h"
#include "hardware_q7/doorservice/utility/ServiceLog.h"
#include "host/UdpCommunicator.h"
#include "platform/NamedPipe.h"
#include "tests/support/FakeController.h"
#include "tests/support/Peer.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/SearchAnswers.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <future>

namespace Q7 {
namespace {

using test::Frame;
using test::hex;
using test::Peer;
using test::SearchLayout;
using Controller = test::FakeController;

const std::string header = "55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 55 ff ff ff ff ff ff ff ff ff ff ";
const std::string fixedHeader = header + "ff ff ";
const std::string legacyHeader = "55 aa 55 aa 55 aa 55 aa 55 aa 55 aa 55 aa 55 aa "
                                 "ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ff ";

// A controller that the service does not know, with a port that it sends from and one that it listens on.
class DeviceSender : public testing::Test {
protected:
    Route route(Channel channel) const { return {host::parseAddress(source.address()).value(), channel, admin.port()}; }

    const test::TestSite site;
    const test::ReservedPort port;
    const Peer source = Peer::listeningAt(port.ownLoopbackIp());
    const Peer admin = Peer::listeningAt(port.ownLoopbackIp());
};

TEST_F(DeviceSender, CurrentFramesGoByTheChannelAndOnlySomeTakeASequenceNumber) {
    platform::setClock(test::saturdayMorning);
    EXPECT_FALSE(sendConnectionChange(route(Channel::registered)));
    EXPECT_TRUE(sendConnectionChange(route(Channel::datagram)));
    EXPECT_EQ(hex(admin.receive()), fixedHeader + "70 00 00 00 70");

    const Route back = route(Channel::registeredOrDatagram);
    setDeviceTime(back);
    EXPECT_EQ(hex(source.receive()), fixedHeader + "26 00 00 07 24 03 09 07 05 30 06 9f");
    sendRemoteOpen(back, FrameFormat::current, 0, 3009, 5);
    EXPECT_EQ(hex(source.receive()), fixedHeader + "10 00 00 04 01 01 2c 05 47");
    sendMessageConfirm(back, FrameFormat::current, 0x01020304);
    EXPECT_EQ(hex(source.receive()), fixedHeader + "44 00 00 04 04 03 02 01 52");
    EXPECT_FALSE(sendCommandFrame(back, FrameFormat::current, ControllerCommand{0x56}, 1, Frame(10'204)));
    sendCommandFrame(back, FrameFormat::current, ControllerCommand{0x58}, 1, Frame{7});
    EXPECT_EQ(hex(source.receive()), fixedHeader + "58 00 00 05 01 00 00 00 07 65");
    sendSwipeAck(back, 258);
    EXPECT_EQ(hex(source.receive()), header + "01 00 4a 00 00 04 02 01 00 00 51");
}

TEST_F(DeviceSender, LegacyFramesGoToTheAdminPortWhateverTheChannel) {
    sendRemoteOpen(route(Channel::registered), FrameFormat::legacy, 3, 3000, 5);
    EXPECT_EQ(hex(admin.receive()), legacyHeader + "10 01 2c");
    sendCommandFrame(route(Channel::registeredOrDatagram), FrameFormat::legacy, ControllerCommand{0x56}, 1, Frame{7});
    EXPECT_EQ(hex(admin.receive()), legacyHeader + "44");
}

TEST_F(DeviceSender, NothingGoesToTheAnyAddressWhichNamesNoController) {
    const ACE_INET_Addr nobody;
    EXPECT_FALSE(sendConnectionChange({nobody, Channel::datagram, admin.port()}));
    EXPECT_FALSE(sendConnectionChange({nobody, Channel::registeredOrDatagram, admin.port()}));
}

TEST_F(DeviceSender, ATextCommandIsCutAndGoesToTheFixedPort) {
    site.write("config.ini", "[net]\ndev-admin-port=" + std::to_string(admin.port()));
    const Peer fixed = Peer::listeningAt(port.ownLoopbackIp(), 65534);
    sendTextCommand(std::string(600, '\x01'), route(Channel::registered).peer);
    EXPECT_EQ(fixed.receive(),
              test::join({test::bytes(header + "01 00 94 00 02 08"), Frame(8), Frame(500, 1), Frame(12), {0x92}}));

    // 东 would end at byte 501, so none of it goes.
    sendTextCommand(std::string(499, 'a') + "东", route(Channel::registered).peer);
    EXPECT_EQ(fixed.receive(),
              test::join({test::bytes(header + "02 00 94 00 02 08"), Frame(8), Frame(499, 'a'), Frame(13), {0xB1}}));
}

// The pipe proxy's end, as far as channel 3 needs it: it keeps each request and answers with "xxx".
class PipeChannel : public DeviceSender {
protected:
    PipeChannel() { openLogFile("run.log"); }
    ~PipeChannel() override { closeLogFile(); }

    // What the sends that `sending` makes bring to the proxy. A send returns once the proxy has answered it.
    std::vector<Frame> requestsOf(const std::function<void()>& sending) {
        std::vector<Frame> requests;
        std::atomic<bool> sent = false;
        auto served = std::async(std::launch::async, [&] {
            while (!sent) {
                auto client = server->accept(std::chrono::milliseconds{20});
                if (!client)
                    continue;
                Frame request(65'000);
                request.resize(client->read(request, std::chrono::seconds{5}).value_or(0));
                requests.push_back(request);
                client->write(test::text("xxx"), std::chrono::seconds{5});
            }
        });
        sending();
        sent = true;
        served.get();
        return requests;
    }

    bool send(std::size_t size) { return sendToDevice(route(Channel::pipe), Frame(size, 0x55)); }

    std::optional<platform::PipeServer> server = platform::PipeServer::create(".", "ko-vex-q9");
};

TEST_F(PipeChannel, TheBytesGoToTheProxyAsADirectForwardToThePeer) {
    ASSERT_TRUE(server);
    const auto requests = requestsOf([&] { EXPECT_TRUE(sendConnectionChange(route(Channel::pipe))); });
    ASSERT_EQ(requests.size(), 1U);
    Frame target = test::text(source.address());
    target.resize(24);
    const std::string selector = " 30 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00";
    const std::string numbers = " 00 00 00 00 01 00 00 00 00 00 00 00 "; // time-out, expected answers, command
    EXPECT_EQ(hex(requests[0]), hex(target) + selector + numbers + fixedHeader + "70 00 00 00 70");
}

TEST_F(PipeChannel, TheSwitchAndTheNamesAreReadAtEverySend) {
    ASSERT_TRUE(server);
    const auto requests = requestsOf([&] {
        site.write("config.ini", "[net]\nenable-pipe=0\n");
        EXPECT_FALSE(send(1));
        site.write("config.ini", "[net]\npipe-name=other\n");
        EXPECT_FALSE(send(2));
        site.write("config.ini", "[net]\npipe-server=192.0.2.1\n");
        EXPECT_FALSE(send(3));
        site.write("config.ini", "[net]\nenable-pipe=2\npipe-server=LOCALHOST\n");
        EXPECT_TRUE(send(4));
    });
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].size(), 56U + 4U);
    EXPECT_THAT(site.read("run.log"), testing::HasSubstr("管道服务器192.0.2.1不是本机"));
}

TEST_F(PipeChannel, MoreThanFitsBesideTheHeadInTheAnswerAreaIsNotSent) {
    ASSERT_TRUE(server);
    const auto requests = requestsOf([&] {
        EXPECT_FALSE(send(1993));
        EXPECT_TRUE(send(1992));
    });
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].size(), 2048U);
    EXPECT_THAT(site.read("run.log"), testing::HasSubstr("1993"));
}

TEST_F(PipeChannel, WithoutAProxyNothingGoesAnywhere) {
    server.reset();
    EXPECT_FALSE(send(10));
}

class DevInfo : public testing::Test {
protected:
    int fetch(const Frame& answer, int serial = 7) {
        controller.script({Controller::frames({answer})});
        return fetchDevInfo(controller.address(), serial);
    }

    const test::TestSite site;
    Controller controller;
};

TEST_F(DevInfo, TheAnswerIsStoredInItsTwoHalves) {
    for (const auto& [layout, serial, name] :
         {std::tuple{SearchLayout::full, 7, "devInfo/00007"}, {SearchLayout::base, 123456, "devInfo/123456"}}) {
        const Frame body = test::searchBody(layout);
        EXPECT_EQ(fetch(test::answerFrame(3, 1, body), serial), 0);
        const std::string config = site.read(name + std::string{"-config.bin"});
        EXPECT_EQ(config.size(), test::runInfoAt(layout));
        EXPECT_EQ(test::text(config + site.read(name + std::string{"-runInfo.bin"})), body);
    }
    EXPECT_THAT(controller.takeCommands(), testing::Each("02 00 00 00 02"));
}

TEST_F(DevInfo, AnUnsoundAnswerOrAnUnwritableFileIsAFailure) {
    Frame body = test::searchBody(SearchLayout::full);
    const Frame sound = test::answerFrame(3, 1, body);
    Frame damaged = sound;
    ++damaged.back();
    body.resize(191);
    for (const Frame& answer : {damaged, Frame(sound.begin(), sound.end() - 1), test::answerFrame(3, 1, body),
                                test::answerFrame(3, 1, Frame(115))})
        EXPECT_EQ(fetch(answer), -1);
    EXPECT_FALSE(std::filesystem::exists("devInfo"));

    std::filesystem::create_directories("devInfo/00007-runInfo.bin");
    EXPECT_EQ(fetch(sound), -1);
}

TEST_F(DevInfo, OnlyTheControllerThatWasAskedCanAnswer) {
    controller.script({Controller::silence()});
    auto result = std::async(std::launch::async, [&] { return fetchDevInfo(controller.address(), 7); });
    ASSERT_TRUE(test::eventually([&] { return !controller.takeRequests().empty(); }));
    controller.sendFromElsewhere(test::answerFrame(3, 1, test::searchBody(SearchLayout::base)));
    EXPECT_EQ(result.get(), -1);
}

} // namespace
} // namespace Q7

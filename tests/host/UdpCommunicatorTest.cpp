#include "host/UdpCommunicator.h"

#include "tests/support/FakeController.h"

#include <gmock/gmock.h>

namespace host {
namespace {

using test::FakeController;

TEST(UdpCommunicator, OnlyANumericAddressWithAPortIsOne) {
    EXPECT_EQ(parseAddress("192.168.0.107:65534"), ACE_INET_Addr(65534, 0xC0A8006B));
    for (const char* text : {"", "127.0.0.1", "127.0.0.1:0", "127.0.0.1:65536", "127.0.0.1:80x", "127.0.1:80",
                             "localhost:80", "127.0.0.1:80:80"})
        EXPECT_FALSE(parseAddress(text)) << text;
}

TEST(UdpCommunicator, FramesFromAnyoneButTheControllerAreDropped) {
    FakeController controller;
    controller.script({FakeController::silence()});
    UdpCommunicator comm{parseAddress(controller.address()).value()};
    MsgBuffer message;
    ASSERT_EQ(comm.send(message), 0);

    controller.sendFromElsewhere(test::bytes("01"));
    controller.send(test::bytes("02 03"));
    controller.sendFromElsewhere(test::bytes("04"));
    ASSERT_EQ(comm.receive(message, 1000), 0);
    EXPECT_EQ(test::hex(message.bytes()), "02 03");

    const auto start = std::chrono::steady_clock::now();
    EXPECT_LT(comm.receive(message, 5), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds{50});
}

TEST(UdpCommunicator, ALengthBeyondTheBufferSendsNothing) {
    FakeController controller;
    UdpCommunicator comm{parseAddress(controller.address()).value()};
    MsgBuffer message;
    message.length = 2049;

    EXPECT_LT(comm.send(message), 0);
    EXPECT_EQ(comm.lastSendError(), std::errc::message_size);
    EXPECT_TRUE(controller.takeRequests().empty());
}

} // namespace
} // namespace host

/*
 * Checks address parsing and the filter on incoming datagrams over real sockets. A UdpCommunicator
 * is aimed at one address; receive then passes on only frames from there, unless the address is a
 * broadcast one, when any sender counts. FakeController plays the device and can also send from a
 * second, foreign address.
 */
#include "host/UdpCommunicator.h"

#include "tests/support/FakeController.h"

#include <gmock/gmock.h>

namespace host {
namespace {

using test::FakeController;

TEST(UdpCommunicator, OnlyANumericAddressWithAPortIsOne) {
    EXPECT_EQ(parseAddress("192.168.0.107:65534"), ACE_INET_Addr(65534, 0xC0A8006B));
    // Refused are a missing port, port 0, a port past 65535, trailing characters, an address of
    // three parts and a host name, which would need a lookup.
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

    // The foreign frames surround the real one: the first receive must skip 01 to reach 02 03, and
    // the second must skip 04 and then run out of time.
    controller.sendFromElsewhere(test::bytes("01"));
    controller.send(test::bytes("02 03"));
    controller.sendFromElsewhere(test::bytes("04"));
    ASSERT_EQ(comm.receive(message, 1000), 0);
    EXPECT_EQ(test::hex(message.bytes()), "02 03");

    const auto start = std::chrono::steady_clock::now();
    // Asks for 5 ms but must wait at least 50, so a very short time-out is raised to a minimum.
    EXPECT_LT(comm.receive(message, 5), 0);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds{50});
}

TEST(UdpCommunicator, ABroadcastAddressIsTheOneOfAllHostsOrOfALocalNetwork) {
    EXPECT_TRUE(isBroadcastAddress(parseAddress("255.255.255.255:65534").value()));
    for (const char* text : {"127.0.0.1:65534", "0.0.0.0:65534", "192.0.2.1:65534"})
        EXPECT_FALSE(isBroadcastAddress(parseAddress(text).value())) << text;
}

// Each controller answers a broadcast from its own address. This one never sends.
TEST(UdpCommunicator, ForABroadcastFramesFromAnyoneCount) {
    UdpCommunicator comm{parseAddress("255.255.255.255:65534").value()};
    // Aimed at the port comm listens on, so its frame arrives from a loopback address that is not
    // the broadcast one.
    UdpCommunicator answering{parseAddress("127.0.0.1:" + std::to_string(comm.localPort())).value()};
    MsgBuffer message;
    message.length = 1;
    ASSERT_EQ(answering.send(message), 0);
    ASSERT_EQ(comm.receive(message, 1000), 0);
    EXPECT_EQ(test::hex(message.bytes()), "00");
}

TEST(UdpCommunicator, ALengthBeyondTheBufferSendsNothing) {
    FakeController controller;
    UdpCommunicator comm{parseAddress(controller.address()).value()};
    MsgBuffer message;
    message.length = 2049;

    // The length is checked before anything goes out, and the reason stays readable through
    // lastSendError.
    EXPECT_LT(comm.send(message), 0);
    EXPECT_EQ(comm.lastSendError(), std::errc::message_size);
    EXPECT_TRUE(controller.takeRequests().empty());
}

} // namespace
} // namespace host

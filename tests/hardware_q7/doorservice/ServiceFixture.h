#pragma once

#include "hardware_q7/doorservice/BizHandler.h"
#include "hardware_q7/doorservice/utility/ServiceState.h"
#include "hardware_q7/doorservice/utility/StreamManager.h"
#include "host/UdpCommunicator.h"
#include "tests/support/Peer.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TestSite.h"
#include "tests/support/Wait.h"

#include <gmock/gmock.h>

#include <future>

namespace Q7 {

// The real service, in a site and on a port of its own.
class ServiceFixture : public testing::Test {
protected:
    using Frame = test::Frame;
    using Peer = test::Peer;

    static constexpr const char* connectionChange = "70 00 00 00 70";

    ~ServiceFixture() override { stop(); }

    // `settings` are lines of [net], and further sections.
    void launch(const std::string& settings = "") {
        site.write("config.ini", port.serviceSettings() + settings + "\n[tts]\nenabled=0\n");
        run();
    }

    void start(const std::string& settings = "") {
        const int earlierStarts = logCount("服务启动完成");
        launch(settings);
        ASSERT_TRUE(logs("服务启动完成", earlierStarts + 1));
    }

    // On config.ini as the last run left it.
    void restart() {
        stop();
        const int earlierStarts = logCount("服务启动完成");
        run();
        ASSERT_TRUE(logs("服务启动完成", earlierStarts + 1));
    }

    void stop() {
        if (!result.valid())
            return;
        stopDoorService();
        EXPECT_EQ(result.get(), 0);
    }

    int logCount(std::string_view text) const { return test::countOf(text, site.runLog()); }

    bool logs(std::string_view text, int times = 1) const {
        return test::eventually([&] { return logCount(text) >= times; });
    }

    // A controller that the service has greeted.
    Peer join(Peer::Protocol protocol, std::uint16_t ownPort = 0) const {
        Peer peer = Peer::connect(protocol, port.number(), port.ownLoopbackIp(), ownPort);
        if (protocol == Peer::udp)
            peer.send({0xC9});
        EXPECT_EQ(test::hex(peer.receive(1)), "ca");
        if (protocol == Peer::udp) {
            EXPECT_EQ(test::hex(peer.receive(1)), "c9");
        }
        return peer;
    }

    // The next byte that the peer gets after it has sent a link check.
    static std::string checkLink(const Peer& peer) {
        peer.sendPackage({0xC9});
        return test::hex(peer.receive(1));
    }

    // The same for a connection check. With one worker it shows that all before it is done, and sent nothing more.
    static bool checksIn(const Peer& peer, const std::string& globalId = "") {
        peer.sendPackage(test::report(4, "1|||||" + globalId));
        const Frame answer = peer.receive(33);
        return answer.size() == 33 && test::fromCommand(answer) == connectionChange;
    }

    static std::shared_ptr<SocketBase> endpointOf(const std::string& remote) {
        return StreamManager::instance().find(host::parseAddress(remote).value());
    }

    void run() {
        serviceRunning = true;
        clearStopAsked();
        result = std::async(std::launch::async, [this] { return service.runProcess(true, true); });
    }

    const test::TestSite site;
    const test::ReservedPort port;
    BizHandler& service = BizHandler::instance();
    std::future<int> result;
};

} // namespace Q7

#pragma once

#include "hardware_q7/CDoorQ7.h"
#include "host/UdpCommunicator.h"
#include "tests/support/FakeController.h"
#include "tests/support/ReservedPort.h"
#include "tests/support/TestSite.h"

#include <gmock/gmock.h>

#include <atomic>

namespace Q7 {

// The real communicator, with places to look and to interfere.
class WatchedCommunicator : public host::UdpCommunicator {
public:
    using UdpCommunicator::UdpCommunicator;

    static constexpr int sendFailure = -7;

    int send(const MsgBuffer& message) override {
        ++sends;
        if (sendsToFail > 0) {
            --sendsToFail;
            return sendFailure;
        }
        return UdpCommunicator::send(message);
    }

    int receive(MsgBuffer& message, int timeout) override {
        lastTimeout = timeout;
        beforeReceive();
        return UdpCommunicator::receive(message, timeout);
    }

    std::atomic<int> sends = 0; // tried, whether or not they failed
    int sendsToFail = 0;
    int lastTimeout = 0;
    std::function<void()> beforeReceive = [] {};
};

// A driver in a site of its own, and a controller for it to talk to.
class DriverFixture : public testing::Test {
protected:
    using Controller = test::FakeController;

    // For an answer that is meant to come, even on a busy machine; and for one that is not.
    static constexpr int longWait = 1000;
    static constexpr int shortWait = 2;

    // `settings` are lines of [q7]. The door service is off unless they say otherwise.
    void start(const std::string& settings = "") {
        driver.reset();
        site.write("WltRS.dll", "");
        site.write("config/static.ini", "[card]\nmsg-timeouts=1000\n[q7]\n" + settings + "\nservice-enabled=0");
        site.write("config.ini", port.serviceSettings());
        driver.emplace().initialize();
    }

    const test::TestSite site;
    const test::ReservedPort port;
    Controller controller;
    WatchedCommunicator comm{host::parseAddress(controller.address()).value()};
    std::optional<CDoorQ7> driver;
};

} // namespace Q7

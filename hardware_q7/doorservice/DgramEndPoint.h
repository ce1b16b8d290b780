#pragma once

#include "hardware_q7/doorservice/EventLoop.h"
#include "hardware_q7/doorservice/ReceivePath.h"
#include "hardware_q7/doorservice/utility/DgramEndPointBase.h"

namespace Q7 {

// The UDP side of the service port. It stays in the loop whatever one datagram holds.
class Dgram_Endpoint final : public DgramEndPointBase {
public:
    Dgram_Endpoint(const ACE_INET_Addr& local, BizHandler& owner, EventLoop& loop)
        : DgramEndPointBase{local}, owner{owner}, loop{loop} {}

    int handle_input(ACE_HANDLE handle) override;

private:
    void goOn(Inbox& inbox, ReceivePath::Outcome outcome);
    void sweepLater();

    BizHandler& owner;
    EventLoop& loop;

    // By sender, and only while it holds bytes: those wait for the same sender's next datagram, for one second.
    std::unordered_map<std::string, Inbox> inboxes;
    bool isSweepDue = false;
    bool hasBacklog = false;
    int takenInARow = 0; // datagrams taken since the loop last asked the system which handles are ready
};

} // namespace Q7
